// One code scan from start to end, the caller's thread waiting for it: every file parsed with its
// language's grammar on a thread per core (progress is still told on the caller's thread),
// shared-variable reads and writes found, the files linked and turned into the code map,
// and functions that look like machine-learning work marked. It never reads the disk, never
// reorders or limits its input and never fails as a whole: a file that does not parse becomes a
// warning.
#pragma once

#include "core/code/code_index.hpp"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace quav::core::code {

using ScanProgress = std::function<void(const std::string&)>;

// Where the files are parsed. The code map is the same either way; one thread is for the tests
// that hold it so.
enum class ScanThreads : std::uint8_t { every_core, one };

[[nodiscard]] CodeScanResult scan_sources(std::string_view name, std::span<const SourceFile> files,
                                          const ScanProgress& progress, ScanThreads threads = ScanThreads::every_core);

// The ML pass on its own: code.path / code.line / code.end_line of each function cut out of the
// files' texts, then ml.role and ml.models set where the readers find something; on the cores
// the scan parses on, the marks the same either way.
void mark_ml_functions(merge::ImportResult& import, std::span<const SourceFile> files,
                       ScanThreads threads = ScanThreads::every_core);

} // namespace quav::core::code
