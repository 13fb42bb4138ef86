// For tests that hand our files to the tools users and other programs read them with (unzip,
// xmllint, libvisio, LibreOffice) and read back what those tools write: a folder of the test's
// own, file reading and writing, and running a command line with its output captured.
#pragma once

#include "base/test_source_dir.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/wait.h>

namespace quav::core::interchange::testing {

// A folder of its own under the system's temporary folder, removed again at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quav-interchange-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    [[nodiscard]] std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct CommandResult {
    int status = -1;    // the exit code; -1 when the command did not end normally
    std::string output; // standard output and standard error together
};

// Runs `command` through the shell with its output captured.
inline CommandResult run_command(const std::string& command) {
    CommandResult result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
    const int status = ::pclose(pipe);
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

// True when `program` is on the search path.
inline bool have_program(std::string_view program) {
    return run_command(fmt::format("command -v {}", program)).status == 0;
}

// LibreOffice's PDF of `file` (a name inside `folder`), written beside it with the extension
// "pdf", through the tests' one way to LibreOffice (tests/support/libreoffice_pdf.sh): the
// profile lives in the folder, so parallel tests share none, and the machine's first start is
// made once, under a lock, before any test converts.
inline CommandResult libreoffice_pdf(const std::filesystem::path& folder, std::string_view file) {
    return run_command(
        fmt::format("'{}/tests/support/libreoffice_pdf.sh' '{}' '{}'", QUAV_SOURCE_DIR, folder.string(), file));
}

// The page count pdfinfo reports, or -1 with pdfinfo's output in `problem` when it reports none.
inline long pdf_page_count(const std::filesystem::path& pdf, std::string& problem) {
    const auto info = run_command(fmt::format("pdfinfo '{}'", pdf.string()));
    const auto at = info.output.find("Pages:");
    if (info.status != 0 || at == std::string::npos) {
        problem = info.output;
        return -1;
    }
    return std::strtol(info.output.c_str() + at + 6, nullptr, 10);
}

} // namespace quav::core::interchange::testing
