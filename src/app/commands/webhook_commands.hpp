// Posting the portfolio's notifications to a chat channel through the incoming-webhook address
// the user pasted. The address is a secret (its path is the channel's token): it is checked,
// used once and forgotten, never logged, stored or quoted in an error text.
#pragma once

#include "app/commands/command.hpp"
#include "core/model/core_error.hpp"

#include <array>
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quav::app::commands {

inline constexpr std::size_t kMostWebhookAddressBytes = 2000;

// The trimmed address when it may be posted to: https only, at most 2000 bytes, no user name or
// password before the host; otherwise "the webhook address must start with https://".
[[nodiscard]] core::model::CoreResult<std::string> webhook_address(std::string_view url);

// {"text": the first 3500 characters of `text`}, never splitting a character.
[[nodiscard]] std::string webhook_body(std::string_view text);

// "400 Bad Request"; "599 <unknown status code>" for a status without a standard phrase.
[[nodiscard]] std::string status_line(long status);

struct WebhookPost {
    std::string_view address; // checked by webhook_address
    std::string_view body;
    std::chrono::milliseconds timeout{20'000};
    // Trusted beside the system's bundle; tests point it at their receiver's certificate.
    std::string extra_ca_file;
};

// The status the channel answered (a redirect is reported, never followed), or the transport
// failure, whose text names neither the address nor its host. The answer's body is not kept.
[[nodiscard]] core::model::CoreResult<long> send_webhook(const WebhookPost& post);

// `url` and `text`: null when the channel accepted the message, else the failure's text.
[[nodiscard]] CommandResult post_webhook(CommandCall& call);

inline constexpr std::array kWebhookCommands{
    CommandEntry{"post_webhook", Runs::async, post_webhook},
};

} // namespace quav::app::commands
