// What the schema import's checks against outside tools share: the source tree, whole files,
// ASCII lower case, and a command's output.
#pragma once

#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace quav::checks {

inline std::filesystem::path source_dir() {
    if (const char* dir = std::getenv("QUAV_SOURCE_DIR")) return dir;
#ifdef QUAV_FALLBACK_SOURCE_DIR
    return QUAV_FALLBACK_SOURCE_DIR;
#else
    return ".";
#endif
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Whether the shell command succeeded, and what it wrote (its errors too when asked).
inline std::pair<bool, std::string> run_command(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {false, {}};
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, output};
}

} // namespace quav::checks
