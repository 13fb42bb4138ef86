// A test server started in the background (a Node script that prints "<port> <pid>" once it
// listens), ended by its id when the test ends, and by itself after two minutes whatever happens.
#pragma once

#include <csignal>
#include <cstdio>
#include <string>

#include <sys/types.h>

namespace quav::app::testing {

class BackgroundServer {
public:
    explicit BackgroundServer(const std::string& command) {
        pipe_ = ::popen(command.c_str(), "r");
        if (pipe_ == nullptr) return;
        char line[128] = {};
        if (std::fgets(line, sizeof line, pipe_) != nullptr) std::sscanf(line, "%d %d", &port_, &pid_);
    }
    ~BackgroundServer() {
        if (pid_ > 0) ::kill(pid_, SIGTERM);
        if (pipe_ != nullptr) ::pclose(pipe_);
    }
    BackgroundServer(const BackgroundServer&) = delete;
    BackgroundServer& operator=(const BackgroundServer&) = delete;
    [[nodiscard]] int port() const { return port_; }

private:
    FILE* pipe_ = nullptr;
    int port_ = 0;
    int pid_ = 0;
};

} // namespace quav::app::testing
