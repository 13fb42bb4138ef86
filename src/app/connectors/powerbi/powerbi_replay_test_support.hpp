// The Power BI and Fabric replay server (tests/support/powerbi_replay_server.mjs) for the
// reader tests: started once per suite, pointed at by the service address settings, its request
// log emptied before each test and read back as JSON lines.
#pragma once

#include "app/background_server_test_support.hpp"
#include "base/json/full_value.hpp"
#include "base/json/value.hpp"
#include "base/test_source_dir.hpp"
#include "support/scoped_environment.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace quav::app::connectors::testing {

// One server for the whole test program, named by the service address settings while each
// test runs.
class PowerBiReplay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(replay().server.port(), 0);
        std::ofstream(replay().log, std::ios::trunc);
        const std::string origin = fmt::format("http://127.0.0.1:{}", replay().server.port());
        for (const char* service : {"RUVEK_BASE_URL_POWERBI", "RUVEK_BASE_URL_FABRIC", "RUVEK_BASE_URL_ENTRA"})
            environment_.set(service, origin);
    }
    static std::vector<base::json::Value> requests() {
        std::vector<base::json::Value> lines;
        std::ifstream in(replay().log);
        for (std::string line; std::getline(in, line);) lines.push_back(base::json::Value::parse(line));
        return lines;
    }
    static std::vector<std::string> urls() {
        std::vector<std::string> out;
        for (const base::json::Value& line : requests()) out.push_back(line["url"].get<std::string>());
        return out;
    }

private:
    checks::ScopedEnvironment environment_;

    struct Replay {
        std::filesystem::path log =
            std::filesystem::temp_directory_path() / fmt::format("quav-powerbi-{}.log", ::getpid());
        app::testing::BackgroundServer server{
            fmt::format("exec node {}/tests/support/powerbi_replay_server.mjs '{}'", QUAV_SOURCE_DIR, log.string())};
        ~Replay() { std::filesystem::remove(log); }
    };
    static Replay& replay() {
        static Replay instance;
        return instance;
    }
};

} // namespace quav::app::connectors::testing
