// The pre-login, the first exchange of a TDS connection, read here only to word a refusal.
// FreeTDS, told to require encryption, gives up on a server that answers the pre-login with
// ENCRYPT_NOT_SUP and says only "Adaptive Server connection failed"; asking the server once more,
// with no sign-in, tells the user what is wrong. The bytes are the server's: the reader checks
// every length and offset before it trusts one.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quav::platform {

// The encryption word a server answers the pre-login with.
inline constexpr std::uint8_t kEncryptionNotSupported = 2;

// A whole pre-login packet asking for encryption (ENCRYPT_ON).
[[nodiscard]] std::string tds_prelogin_request();

// How many bytes of `packet` its header says the packet holds; none before the header is whole,
// or when it gives a length shorter than itself.
[[nodiscard]] std::optional<std::size_t> tds_packet_length(std::string_view packet);

// The encryption word of a server's pre-login answer (header included); none when the answer is
// not one whole, well-formed pre-login answer.
[[nodiscard]] std::optional<std::uint8_t> tds_prelogin_encryption(std::string_view reply);

// Whether the server at host:port answers a pre-login with ENCRYPT_NOT_SUP, asked within `within`;
// false when it cannot be reached or answers otherwise.
[[nodiscard]] bool server_offers_no_encryption(const std::string& host, std::uint16_t port,
                                               std::chrono::milliseconds within);

} // namespace quav::platform
