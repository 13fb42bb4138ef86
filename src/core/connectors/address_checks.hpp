// What every REST and command-line connector checks before it uses an address or a value the
// user typed, and the host key that names a service instance in ids.
#pragma once

#include "base/json/value.hpp"
#include "core/model/core_error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quav::core::connectors {

// The lower-cased host of an address, port kept ("airflow.acme:8080"); never fails.
[[nodiscard]] std::string url_host_key(std::string_view address);

// The address trimmed, trailing "/" gone, `fallback` when that leaves nothing, its scheme in
// lower case; refused unless that scheme is http or https in any case ("HTTP://h" is http://h),
// it holds no white space and is at most 300 bytes. An address that carries a user or password
// is refused too, and the message shows it without them.
[[nodiscard]] model::CoreResult<std::string> check_http_url(std::string_view address, std::string_view fallback);

// The scheme an address writes before "://" as written (letters, then letters, digits, "+", "-"
// or "."); none when the text before "://" is no scheme ("host/x?to=http://…"). Every reader of
// a typed address takes its scheme through this, whatever its case.
[[nodiscard]] std::optional<std::string_view> written_scheme(std::string_view address);

// The trimmed value, 1 to 120 bytes of ASCII letters, digits and "-_.:/@", not starting with "-"
// (so it can never be read as an option of the program it is handed to).
[[nodiscard]] model::CoreResult<std::string> check_cli_value(std::string_view value, std::string_view label);

// "RUNNING", "FAILED", "SUCCEEDED", "CANCELLED" or "DISABLED" from a record's "status".
[[nodiscard]] std::string_view run_status_word(const base::json::Value& record);

} // namespace quav::core::connectors
