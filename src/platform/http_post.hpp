// One small HTTPS client for the program's outgoing posts (chat webhooks now; the connectors'
// requests reuse it): libcurl with TLS checks on, the system's trusted certificates, no
// redirect followed and one deadline for the whole request.
//
// The address often carries a secret (a webhook's token is its path), so nothing here logs it,
// keeps it or puts it in a failure text: libcurl's own descriptions are used, and those that
// would quote the address are replaced by the error's generic wording.
#pragma once

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quav::platform {

struct JsonPost {
    std::string_view url; // https only
    std::string_view body;
    std::chrono::milliseconds timeout{20'000};
    // A certificate file trusted beside the system's own; tests point it at the certificate
    // their loopback receiver made. Empty in the program.
    std::string extra_ca_file;
};

// The response's status code, or the transport failure's description (never the address).
[[nodiscard]] std::expected<long, std::string> post_json(const JsonPost& post);

} // namespace quav::platform
