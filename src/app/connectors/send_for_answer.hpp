// The two halves of send_for_json, for a reader that decides by the answer's status what to do
// next (a service that may lack the newer interface): the answer whatever its status, after the
// same credential check, and the JSON value or the error text send_for_json would give for it.
#pragma once

#include "base/json/value.hpp"
#include "core/model/core_error.hpp"
#include "platform/http_client.hpp"

#include <expected>
#include <string_view>

namespace quav::app::connectors {

[[nodiscard]] core::model::CoreResult<platform::HttpAnswer>
send_for_answer(platform::HttpClient& client, platform::HttpRequest request, std::string_view label);

[[nodiscard]] core::model::CoreResult<base::json::Value> json_of_answer(const platform::HttpAnswer& answer,
                                                                        std::string_view label);

// The same refusals with the body left as text (a view of the answer's) for a reader that takes
// only what it needs from it; an empty body reads as "null".
[[nodiscard]] core::model::CoreResult<std::string_view> text_of_answer(const platform::HttpAnswer& answer,
                                                                       std::string_view label);

} // namespace quav::app::connectors
