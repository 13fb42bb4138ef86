// The floor the connector benchmarks compare against: Debian's curl sending the requests a
// reader sent, in its order, from one process over one connection (one operation per request in
// a config file), each answer into a file of its own; then nlohmann parsing every answer.
#pragma once

#include "platform/replay_server_test_support.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quav::bench {

// The headers a reader signs or types its requests with; the rest are the client's own.
inline constexpr const char* kReplayedHeaders[] = {"authorization", "x-tableau-auth", "token", "content-type",
                                                   "accept"};

// Sends `requests` again to `origin` with curl; the answers' files, in order. Exits when curl fails.
inline std::vector<std::filesystem::path> curl_replay(const std::filesystem::path& folder,
                                                      const std::vector<platform::testing::LoggedRequest>& requests,
                                                      const std::string& origin, const std::string& ca_file) {
    std::filesystem::create_directories(folder);
    std::vector<std::filesystem::path> answers;
    std::ofstream config(folder / "curl.conf");
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const auto& request = requests[i];
        answers.push_back(folder / fmt::format("answer{}.json", i));
        if (i > 0) config << "next\n";
        config << fmt::format("url = \"{}{}\"\ncacert = \"{}\"\ncompressed\nsilent\noutput = \"{}\"\n", origin,
                              request.target, ca_file, answers.back().string());
        for (const char* name : kReplayedHeaders)
            if (const auto found = request.headers.find(name); found != request.headers.end())
                config << fmt::format("header = \"{}: {}\"\n", name, found->second);
        if (request.method == "POST") {
            const auto body = folder / fmt::format("request{}.json", i);
            std::ofstream(body, std::ios::binary) << request.body;
            config << fmt::format("data-binary = \"@{}\"\n", body.string());
        }
    }
    config.close();
    if (std::system(fmt::format("curl -K '{}'", (folder / "curl.conf").string()).c_str()) != 0) {
        std::fprintf(stderr, "curl failed\n");
        std::exit(1);
    }
    return answers;
}

// Every answer that is not empty parsed with nlohmann, one after another; the bytes parsed.
inline std::size_t parse_answers(const std::vector<std::filesystem::path>& answers) {
    std::size_t bytes = 0;
    for (const auto& path : answers) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string body = text.str();
        if (body.empty()) continue;
        bytes += body.size();
        if (nlohmann::json::parse(body, nullptr, false).is_discarded()) {
            std::fprintf(stderr, "curl brought back an answer that is not JSON: %s\n", path.c_str());
            std::exit(1);
        }
    }
    return bytes;
}

} // namespace quav::bench
