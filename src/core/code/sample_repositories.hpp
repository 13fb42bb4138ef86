// The small source repositories the program carries, so a code map can be shown without a folder
// of code at hand. A sample is scanned in memory by the ordinary pipeline; the source of its
// elements is read back from the same table. Nothing is read from or written to disk.
#pragma once

#include "core/code/code_index.hpp"

#include <optional>
#include <span>
#include <string_view>

namespace quav::core::code {

struct SampleFile {
    std::string_view path;
    std::string_view text;
};

struct SampleRepository {
    std::string_view id;
    // Also the scan's name: it names the package element and the code-map view.
    std::string_view title;
    std::string_view languages;
    std::string_view description;
    std::span<const SampleFile> files;
};

// In their fixed order.
[[nodiscard]] std::span<const SampleRepository> sample_repositories();

struct SampleScan {
    const SampleRepository* sample = nullptr;
    CodeScanResult result;
};

// None for an id that names no sample (compared exactly).
[[nodiscard]] std::optional<SampleScan> scan_sample_repository(std::string_view id);

// The text of `path` in the sample whose package id ("src:" and the slug of its title) is
// `root_id`; none when no sample has that id or that sample has no such file.
[[nodiscard]] std::optional<std::string_view> sample_file_text(std::string_view root_id, std::string_view path);

} // namespace quav::core::code
