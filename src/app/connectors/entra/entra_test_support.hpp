// What the Entra sign-in tests share: a replay server standing in for the sign-in endpoint and
// the identity endpoint, fake command-line tools first on PATH that log their arguments, and
// unsigned tokens whose payload names an expiry.
#pragma once

#include "app/connectors/entra/entra_token.hpp"
#include "app/connectors/entra/entra_sign_in.hpp"
#include "base/json/full_value.hpp"
#include "platform/replay_server_test_support.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

namespace quav::app::connectors::testing {

namespace fs = std::filesystem;
using platform::testing::ReplayServer;
using platform::testing::ScriptedReply;

inline EntraEndpoints local_endpoints(const ReplayServer& server) {
    return {.authority = server.origin(), .device_login = server.url("/devicelogin"),
            .instance_metadata = server.origin()};
}

// A token whose payload says it expires `seconds` from now; the signature is not checked here.
inline std::string token_expiring_in(long long seconds) {
    const nlohmann::json claims{{"exp", static_cast<long long>(std::time(nullptr)) + seconds}};
    return "eyJhbGciOiJub25lIn0." + base64url(claims.dump()) + ".sig";
}

// The form pairs of a logged body, decoded.
inline std::map<std::string, std::string> form_of(const std::string& body) {
    std::map<std::string, std::string> pairs;
    std::stringstream in(body);
    for (std::string pair; std::getline(in, pair, '&');) {
        const auto equals = pair.find('=');
        auto decode = [](std::string text) {
            std::string out;
            for (std::size_t i = 0; i < text.size(); ++i) {
                if (text[i] == '%' && i + 2 < text.size()) {
                    out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                    i += 2;
                } else {
                    out += text[i] == '+' ? ' ' : text[i];
                }
            }
            return out;
        };
        pairs[decode(pair.substr(0, equals))] = decode(pair.substr(equals + 1));
    }
    return pairs;
}

// Fake tools first on PATH, for one test; each writes its arguments, one a line, to its log.
class FakeTools {
public:
    FakeTools() {
        static int made = 0;
        bin_ = fs::temp_directory_path() / fmt::format("quav-entra-tools-{}-{}", ::getpid(), made++);
        fs::create_directories(bin_);
        if (const char* path = std::getenv("PATH")) old_path_ = path;
        ::setenv("PATH", (bin_.string() + ":" + old_path_).c_str(), 1);
    }
    ~FakeTools() {
        ::setenv("PATH", old_path_.c_str(), 1);
        // A fake browser may still be writing the page it was answered when the sign-in it
        // served has already returned; try again for a moment rather than throw from here.
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::error_code failed;
            fs::remove_all(bin_, failed);
            if (!failed) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    FakeTools(const FakeTools&) = delete;
    FakeTools& operator=(const FakeTools&) = delete;

    // `body` runs after the arguments were logged.
    void tool(const std::string& name, const std::string& body) const {
        std::ofstream(bin_ / name) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '"
                                   << log(name).string() << "'\n"
                                   << body;
        fs::permissions(bin_ / name, fs::perms::owner_all);
    }
    [[nodiscard]] fs::path log(const std::string& name) const { return bin_ / (name + ".log"); }
    [[nodiscard]] std::vector<std::string> arguments(const std::string& name) const {
        std::vector<std::string> lines;
        std::ifstream in(log(name));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        fs::remove(log(name));
        return lines;
    }
    [[nodiscard]] const fs::path& folder() const { return bin_; }

private:
    fs::path bin_;
    std::string old_path_;
};

} // namespace quav::app::connectors::testing
