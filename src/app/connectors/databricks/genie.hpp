// One question to a Genie space of the connected workspace: a new conversation or a follow-up in
// the caller's, polled with a growing interval until Genie answers, fails or the five minutes
// are up, then its text, SQL, first result rows and suggested follow-ups as one answer. The
// conversation id comes back beside it; the callers keep it.
#pragma once

#include "app/connectors/databricks/dbx_client.hpp"
#include "core/assist/context_answer.hpp"

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quav::app::connectors::databricks {

inline constexpr std::chrono::milliseconds kGenieFirstPoll{800};
inline constexpr std::chrono::milliseconds kGeniePollCap{4000};
inline constexpr std::chrono::seconds kGenieLimit{300};

struct GenieReply {
    core::assist::ContextAnswer answer;
    std::string conversation_id;
};

// `conversation` none or empty starts a new conversation. Waits through the client's clock.
[[nodiscard]] CoreResult<GenieReply> genie_ask(const std::optional<DbxClient>& connection, std::string_view space,
                                               const std::string& question,
                                               const std::optional<std::string>& conversation);

} // namespace quav::app::connectors::databricks
