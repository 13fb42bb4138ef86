// A throwaway moto server on 127.0.0.1 and a wrapper `aws` that sends the real AWS CLI to it,
// for tests of the readers that run the CLI.
//
//     std::string why;
//     auto moto = quav::checks::MotoServer::start(&why);
//     if (!moto) GTEST_SKIP() << why;                 // moto_server or aws not installed
//     moto->aws("s3api create-bucket --bucket lake-raw");  // seed through the CLI itself
//     PathFirst path(moto->bin());                    // readers now find the wrapper first
//
// The wrapper adds --endpoint-url (CLI v1 ignores the endpoint variable for some services),
// dummy keys, no config files, one attempt per call, and switches the instance metadata
// look-up off, so no test ever reaches the cloud metadata address. Every call is appended to
// calls(). The server belongs to a shell that waits on a pipe held here: the destructor closes
// it, and so does the kernel when the test dies, and the shell then stops the server.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "closed_port.hpp"

namespace quav::checks {

inline std::string find_on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(dir) / program;
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

// Puts a folder first on PATH for the life of the object.
class PathFirst {
public:
    explicit PathFirst(const std::filesystem::path& folder) {
        if (const char* path = std::getenv("PATH")) old_ = path;
        ::setenv("PATH", (folder.string() + ":" + old_).c_str(), 1);
    }
    PathFirst(const PathFirst&) = delete;
    PathFirst& operator=(const PathFirst&) = delete;
    ~PathFirst() { ::setenv("PATH", old_.c_str(), 1); }

private:
    std::string old_;
};

// pyenv's shim for a program starts a shell and pyenv itself before the program: a second per
// call that the AWS readers' tests, some twenty calls each, can do without.
inline std::string past_pyenv_shim(const std::string& program, const std::string& found) {
    if (found.find("/shims/") == std::string::npos) return found;
    FILE* pipe = ::popen(("pyenv which " + program + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return found;
    char line[4096] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    std::string real = read ? line : "";
    while (!real.empty() && (real.back() == '\n' || real.back() == '\r')) real.pop_back();
    return !real.empty() && ::access(real.c_str(), X_OK) == 0 ? real : found;
}

class MotoServer {
public:
    static std::unique_ptr<MotoServer> start(std::string* why) {
        const std::string moto = past_pyenv_shim("moto_server", find_on_path("moto_server"));
        const std::string aws = past_pyenv_shim("aws", find_on_path("aws"));
        if (moto.empty() || aws.empty()) {
            *why = "moto_server and the aws CLI are not installed (Debian packages neither, so scripts/setup cannot)";
            return nullptr;
        }
        std::unique_ptr<MotoServer> server(new MotoServer());
        server->launch(moto, aws);
        if (!server->wait_until_listening()) {
            *why = "moto_server did not start: " + server->log_tail();
            return nullptr;
        }
        return server;
    }

    MotoServer(const MotoServer&) = delete;
    MotoServer& operator=(const MotoServer&) = delete;
    ~MotoServer() {
        if (watchdog_) ::pclose(watchdog_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    const std::filesystem::path& bin() const { return bin_; }
    int port() const { return port_; }

    // Runs the wrapper with these arguments (a shell line) and --region us-east-1; true on success.
    bool aws(const std::string& arguments) const {
        const std::string line = (bin_ / "aws").string() + " " + arguments + " --region us-east-1 >/dev/null 2>>" +
                                 (folder_ / "seed.log").string();
        return std::system(line.c_str()) == 0;
    }

    // The argument lines the wrapper was called with since the last clear_calls.
    std::vector<std::string> calls() const {
        std::ifstream in(folder_ / "calls.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    void clear_calls() const { std::ofstream(folder_ / "calls.log", std::ios::trunc); }

    // A wrapper folder whose `aws` points at a port where nothing listens, for as long as the
    // server lives.
    std::filesystem::path unreachable_bin() const { return folder_ / "unreachable"; }

private:
    MotoServer() = default;

    void write_wrapper(const std::filesystem::path& folder, const std::string& aws, int port) const {
        std::filesystem::create_directories(folder);
        std::ofstream script(folder / "aws");
        script << "#!/bin/sh\n"
               << "printf '%s\\n' \"$*\" >> '" << (folder_ / "calls.log").string() << "'\n"
               << "export AWS_ACCESS_KEY_ID=testing AWS_SECRET_ACCESS_KEY=testing AWS_SESSION_TOKEN=testing\n"
               << "export AWS_EC2_METADATA_DISABLED=true AWS_MAX_ATTEMPTS=1 AWS_RETRY_MODE=standard\n"
               << "export AWS_CONFIG_FILE='" << (folder_ / "none").string() << "' AWS_SHARED_CREDENTIALS_FILE='"
               << (folder_ / "none").string() << "'\n"
               << "exec '" << aws << "' --endpoint-url http://127.0.0.1:" << port << " \"$@\"\n";
        script.close();
        ::chmod((folder / "aws").c_str(), 0755);
    }

    void launch(const std::string& moto, const std::string& aws) {
        folder_ = std::filesystem::temp_directory_path() /
                  ("quav-moto-" + std::to_string(::getpid()) + "-" + std::to_string(port_ = free_loopback_port()));
        bin_ = folder_ / "bin";
        write_wrapper(bin_, aws, port_);
        write_wrapper(unreachable_bin(), aws, unreachable_.port());
        const std::string line = "'" + moto + "' -H 127.0.0.1 -p " + std::to_string(port_) + " >'" +
                                 (folder_ / "moto.log").string() + "' 2>&1 & pid=$!; cat >/dev/null; kill $pid";
        watchdog_ = ::popen(line.c_str(), "w");
    }

    bool wait_until_listening() const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<std::uint16_t>(port_));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            ::close(fd);
            if (connected) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    std::string log_tail() const {
        std::ifstream in(folder_ / "moto.log");
        std::stringstream text;
        text << in.rdbuf();
        const std::string all = text.str();
        return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
    }

    std::filesystem::path folder_;
    std::filesystem::path bin_;
    int port_ = 0;
    ClosedPort unreachable_;
    FILE* watchdog_ = nullptr;
};

} // namespace quav::checks
