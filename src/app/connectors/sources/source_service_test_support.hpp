// The replay server of the source reader tests, started once per test program and reached as the
// services' own addresses, with the requests it logged and the progress texts a reader sent.
#pragma once

#include "app/background_server_test_support.hpp"
#include "app/connectors/sources/source_read.hpp"
#include "base/json/full_value.hpp"
#include "base/json/value.hpp"
#include "base/test_source_dir.hpp"
#include "core/model/core_error.hpp"
#include "support/scoped_environment.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace quav::app::connectors::sources::testing {

struct Captured {
    std::vector<std::string> progress;
    // The returned function holds a pointer to this object, so the object must stay in place and
    // outlive the reader that uses it.
    Progress sink() {
        return [this](const std::string& text) { progress.push_back(text); };
    }
};

// Success becomes the text "read", so a test can compare either outcome with one string.
inline std::string error_text(const CoreResult<SourceRead>& result) {
    return result ? std::string("read") : core::model::fmt_core_error(result.error());
}

class SourceService : public ::testing::Test {
protected:
    // The order matters: the log path goes into the server's command line, and origin() needs the
    // server's port before the two addresses can be set. The process id in the name keeps test
    // programs running at the same time from sharing a log.
    static void SetUpTestSuite() {
        log_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                         fmt::format("quav-sources-{}.log", ::getpid()));
        server_ = new app::testing::BackgroundServer(
            fmt::format("exec node {}/tests/support/sources_replay_server.mjs '{}'", QUAV_SOURCE_DIR, log_->string()));
        environment_ =
            new checks::ScopedEnvironment{{"RUVEK_BASE_URL_PURVIEW", origin()}, {"RUVEK_BASE_URL_ARM", origin()}};
    }
    static void TearDownTestSuite() {
        // Taken down in reverse, so the environment object goes before the server its addresses
        // point to, and the log is removed while its path still exists.
        delete environment_;
        delete server_;
        std::filesystem::remove(*log_);
        delete log_;
    }
    void SetUp() override {
        ASSERT_GT(server_->port(), 0);
        // Opening with trunc empties the log, so requests() starts from nothing in each test.
        std::ofstream(*log_, std::ios::trunc);
    }
    static std::string origin() { return fmt::format("http://127.0.0.1:{}", server_->port()); }
    static std::vector<base::json::Value> requests() {
        std::vector<base::json::Value> lines;
        std::ifstream in(*log_);
        for (std::string line; std::getline(in, line);) lines.push_back(base::json::Value::parse(line));
        return lines;
    }

    static inline app::testing::BackgroundServer* server_ = nullptr;
    static inline std::filesystem::path* log_ = nullptr;
    static inline checks::ScopedEnvironment* environment_ = nullptr;
};

} // namespace quav::app::connectors::sources::testing
