// For tests that check a written PDF the way a user's tools see it: poppler's pdftotext,
// pdffonts and pdfinfo, run on the file.
#pragma once

#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace quav::platform::testing {

// What `tool` (with any options) prints about `pdf`; pdftotext is told to print the text.
inline std::string poppler_output(std::string_view tool, const std::filesystem::path& pdf) {
    const std::string_view to_output = tool.starts_with("pdftotext") ? " -" : "";
    const std::string command = fmt::format("{} '{}'{} 2>&1", tool, pdf.string(), to_output);
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r"); pipe != nullptr) {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
        ::pclose(pipe);
    }
    return out;
}

} // namespace quav::platform::testing
