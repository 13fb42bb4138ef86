// The code scan over the installed Python library (/usr/lib/python3.11, some 660 files), read
// into memory once: the per-file walk alone (parsing and extraction, each file once), then the
// whole pipeline (shared variables, linking, the code map and its machine-learning marks).
// Bytes per second are the library's source bytes; the gap between the two is what linking and
// the map cost. Skipped on a machine without that library.
#include "core/code/language.hpp"
#include "core/code/parse_context.hpp"
#include "core/code/scan_options.hpp"
#include "core/code/scan_pipeline.hpp"
#include "core/code/scan_preparation.hpp"
#include "core/code/source_walk.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace code = quav::core::code;

namespace {

const std::vector<code::SourceFile>* python_library() {
    static const auto files = []() -> std::optional<std::vector<code::SourceFile>> {
        if (!std::filesystem::is_directory("/usr/lib/python3.11")) return std::nullopt;
        auto prepared = code::prepare_code_scan(code::ScanOptions{.path = "/usr/lib/python3.11", .name = std::nullopt},
                                                [](const std::string&) {});
        if (!prepared) return std::nullopt;
        return std::move(prepared->files);
    }();
    return files ? &*files : nullptr;
}

std::int64_t total_bytes(const std::vector<code::SourceFile>& files) {
    std::int64_t bytes = 0;
    for (const auto& file : files) bytes += static_cast<std::int64_t>(file.text.size());
    return bytes;
}

void BM_CodeWalkPythonLibrary(benchmark::State& state) {
    const auto* files = python_library();
    if (files == nullptr) return state.SkipWithError("no /usr/lib/python3.11");
    for (auto _ : state) {
        code::ParseContext context;
        for (const auto& file : *files) {
            auto index = code::parse_source_file(context, file.path, code::language_from_extension(file.path), file.text);
            benchmark::DoNotOptimize(index);
        }
    }
    state.SetBytesProcessed(state.iterations() * total_bytes(*files));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(files->size()));
}
BENCHMARK(BM_CodeWalkPythonLibrary)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CodeScanPythonLibrary(benchmark::State& state) {
    const auto* files = python_library();
    if (files == nullptr) return state.SkipWithError("no /usr/lib/python3.11");
    for (auto _ : state) {
        auto result = code::scan_sources("Python", *files, [](const std::string&) {});
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * total_bytes(*files));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(files->size()));
}
BENCHMARK(BM_CodeScanPythonLibrary)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
