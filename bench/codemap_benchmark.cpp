// The code scan over three real trees (the installed Python library, the first 5,000 files of
// Go's own sources, the JavaScript packages npm bundles), each step side by side:
//   Parse      tree-sitter's parse of every file and nothing else: the floor;
//   Walk       the per-file walk (one parse each, then tags, docs, bases, locals, imports and
//              the identifiers the shared-variable pass keeps or drops);
//   Scan       scan_sources: the walk, shared variables, linking, the code map, the ML marks;
//   CodeScan   the blocking half of code_scan: the folder collected and read from disk, then
//              scan_sources (what the command adds after it is the merge into the document).
// Walk over Parse is what extraction costs; bytes per second are the trees' source bytes.
// Each figure carries peak_MB, the process's peak resident size: bench/run codemap runs every
// benchmark in a process of its own so that it is that step's peak. With QUAV_CODEMAP_LISTS=dir
// the file lists are written there (one absolute path a line, dir/<tree>.txt) for ctags to read
// the same files. A tree that is not installed is skipped.
#include "core/code/grammar.hpp"
#include "core/code/language.hpp"
#include "core/code/parse_context.hpp"
#include "core/code/scan_options.hpp"
#include "core/code/scan_pipeline.hpp"
#include "core/code/scan_preparation.hpp"
#include "core/code/source_walk.hpp"

#include <benchmark/benchmark.h>
#include <tree_sitter/api.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

namespace code = quav::core::code;

namespace {

struct Tree {
    const char* name;
    const char* root;
};

// The Go tree is cut at the scan's own default file limit, 5,000 files.
constexpr Tree kTrees[] = {
    {"python", "/usr/lib/python3.11"},
    {"go", "/usr/share/go-1.19/src"},
    {"npm", "/usr/lib/node_modules/npm/node_modules"},
};

code::ScanOptions options_for(const Tree& tree) {
    return code::ScanOptions{.path = tree.root, .name = std::nullopt};
}

const std::vector<code::SourceFile>* files_of(const Tree& tree) {
    static std::map<std::string, std::optional<std::vector<code::SourceFile>>> loaded;
    auto [at, fresh] = loaded.try_emplace(tree.name);
    if (fresh && std::filesystem::is_directory(tree.root)) {
        if (auto prepared = code::prepare_code_scan(options_for(tree), [](const std::string&) {})) {
            at->second = std::move(prepared->files);
            if (const char* lists = std::getenv("QUAV_CODEMAP_LISTS")) {
                std::ofstream list(std::filesystem::path(lists) / (std::string(tree.name) + ".txt"));
                for (const auto& file : *at->second) list << (std::filesystem::path(tree.root) / file.path).string() << "\n";
            }
        }
    }
    return at->second ? &*at->second : nullptr;
}

void count_throughput(benchmark::State& state, const std::vector<code::SourceFile>& files) {
    std::int64_t bytes = 0;
    for (const auto& file : files) bytes += static_cast<std::int64_t>(file.text.size());
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(files.size()));
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["files"] = static_cast<double>(files.size());
}

struct ParserDeleter {
    void operator()(TSParser* parser) const { ts_parser_delete(parser); }
};

void BM_CodemapParse(benchmark::State& state, const Tree& tree) {
    const auto* files = files_of(tree);
    if (files == nullptr) return state.SkipWithError("tree not installed");
    const std::unique_ptr<TSParser, ParserDeleter> parser(ts_parser_new());
    for (auto _ : state) {
        for (const auto& file : *files) {
            ts_parser_set_language(parser.get(), code::grammar_for(code::language_from_extension(file.path)));
            TSTree* parsed = ts_parser_parse_string(parser.get(), nullptr, file.text.data(),
                                                    static_cast<std::uint32_t>(file.text.size()));
            benchmark::DoNotOptimize(parsed);
            ts_tree_delete(parsed);
        }
    }
    count_throughput(state, *files);
}

void BM_CodemapWalk(benchmark::State& state, const Tree& tree) {
    const auto* files = files_of(tree);
    if (files == nullptr) return state.SkipWithError("tree not installed");
    for (auto _ : state) {
        code::ParseContext context;
        for (const auto& file : *files) {
            code::UseCandidates candidates;
            auto index = code::parse_source_file(context, file.path, code::language_from_extension(file.path), file.text,
                                                 &candidates);
            benchmark::DoNotOptimize(index);
            benchmark::DoNotOptimize(candidates);
        }
    }
    count_throughput(state, *files);
}

void BM_CodemapScan(benchmark::State& state, const Tree& tree) {
    const auto* files = files_of(tree);
    if (files == nullptr) return state.SkipWithError("tree not installed");
    for (auto _ : state) {
        auto result = code::scan_sources(tree.name, *files, [](const std::string&) {});
        benchmark::DoNotOptimize(result);
    }
    count_throughput(state, *files);
}

void BM_CodemapCodeScan(benchmark::State& state, const Tree& tree) {
    const auto* files = files_of(tree);
    if (files == nullptr) return state.SkipWithError("tree not installed");
    for (auto _ : state) {
        auto prepared = code::prepare_code_scan(options_for(tree), [](const std::string&) {});
        if (!prepared) return state.SkipWithError(prepared.error().text().c_str());
        auto result = code::scan_sources(prepared->name, prepared->files, [](const std::string&) {});
        benchmark::DoNotOptimize(result);
    }
    count_throughput(state, *files);
}

const bool registered = [] {
    for (const auto& tree : kTrees) {
        // The two per-file steps thrice, their ratio being the figure; the whole scans once, as
        // linking all of Go's packages takes minutes.
        for (const auto& [step, run, iterations] :
             {std::tuple{"Parse", &BM_CodemapParse, 3}, std::tuple{"Walk", &BM_CodemapWalk, 3},
              std::tuple{"Scan", &BM_CodemapScan, 1}, std::tuple{"CodeScan", &BM_CodemapCodeScan, 1}}) {
            const std::string name = std::string("BM_Codemap") + step + "/" + tree.name;
            // The whole scans parse on a thread per core: the processor time is the process's, not
            // the calling thread's, which only waits for them.
            benchmark::RegisterBenchmark(name.c_str(), [run, &tree](benchmark::State& state) { run(state, tree); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(iterations)
                ->MeasureProcessCPUTime();
        }
    }
    return true;
}();

} // namespace
