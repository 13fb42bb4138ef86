#include "core/code/scan_pipeline.hpp"

#include "base/first_failure.hpp"
#include "base/shares.hpp"
#include "base/unicode_text.hpp"
#include "core/code/code_model.hpp"
#include "core/code/code_text.hpp"
#include "core/code/ml_marks.hpp"
#include "core/code/parse_context.hpp"
#include "core/code/shared_variables.hpp"
#include "core/code/source_walk.hpp"
#include "core/model/code_property_keys.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/shared_property_keys.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace quav::core::code {
namespace {

constexpr std::size_t kProgressEvery = 200;

// What one file's parse leaves for the scan to gather: nothing for a file in no language this
// scan reads, no index for one that did not parse.
struct ParsedFile {
    Language language = Language::none;
    std::optional<FileIndex> index;
    UseCandidates uses;
};

ParsedFile parse_one(ParseContext& context, const SourceFile& file) {
    ParsedFile parsed{.language = language_from_extension(file.path), .index = std::nullopt, .uses = {}};
    if (parsed.language == Language::none) return parsed;
    auto index = parse_source_file(context, file.path, parsed.language, file.text, &parsed.uses);
    if (!index) return parsed;
    // A function's local names only tell the walk's candidates apart from shared variables:
    // nothing after the walk reads them, so no file keeps its sets until the scan's end.
    for (Definition& definition : index->definitions) definition.locals = {};
    // The files wait for the model in their thousands: room a list grew into and never used,
    // a third of the calls' in Go's sources, is given back.
    index->definitions.shrink_to_fit();
    index->calls.shrink_to_fit();
    parsed.index = std::move(*index);
    return parsed;
}

// One thread per core the process may use, and none idle: each file is parsed on its own, and a
// scan of the Python library on one core took ten times universal-ctags' wall time; a program
// started on some of the machine's cores (taskset, a container's share) that made a thread for
// each of the machine's ran several on each core, every one with its own compiled queries and parser.
std::size_t scan_workers(std::size_t files, ScanThreads threads) {
    if (threads == ScanThreads::one) return 1;
    return std::clamp<std::size_t>(files, 1, base::usable_cores());
}

// Runs `work(worker, index)` once for every index below `count`, on `workers` threads taking the
// next index as each finishes one; `worker` numbers the thread, for state each keeps of its own.
// The caller's thread waits, and hears `finished(done)` on its own thread each time the count of
// finished indexes passes a multiple of kProgressEvery, and once at the end. A `work` that throws
// still counts as finished, so the wait ends, and the first exception is thrown again on the
// caller's thread once every thread has stopped: thrown on a worker's, it ended the program.
void on_every_worker(std::size_t count, std::size_t workers, const std::function<void(std::size_t, std::size_t)>& work,
                     const std::function<void(std::size_t)>& finished) {
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable moved_on;
    std::size_t done = 0;
    base::FirstFailure failure;
    {
        std::vector<std::jthread> threads;
        threads.reserve(workers);
        for (std::size_t worker = 0; worker < workers; ++worker)
            threads.emplace_back([&, worker] {
                for (std::size_t i = next++; i < count; i = next++) {
                    failure.run([&] { work(worker, i); });
                    const std::lock_guard lock(mutex);
                    if (++done % kProgressEvery == 0 || done == count) moved_on.notify_one();
                }
            });
        std::unique_lock lock(mutex);
        std::size_t heard = 0;
        while (heard < count) {
            moved_on.wait(lock, [&] { return done / kProgressEvery > heard / kProgressEvery || done == count; });
            heard = done;
            lock.unlock();
            finished(heard);
            lock.lock();
        }
    }
    failure.rethrow();
}

// An optional "+" and at least one decimal digit, nothing else, within 64 bits.
std::optional<std::uint64_t> plain_number(const model::BoxedTextMap& properties, std::string_view key) {
    const auto found = properties.find(key);
    if (found == properties.end()) return std::nullopt;
    std::string_view text = found->second;
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string cut_lines(std::span<const std::string_view> lines, std::uint64_t first, std::uint64_t last) {
    const std::uint64_t skip = first == 0 ? 0 : first - 1;
    const std::uint64_t take = last < first ? 1 : last - first + 1;
    std::string out;
    for (std::uint64_t i = skip; i < lines.size() && i - skip < take; ++i) {
        if (i > skip) out += '\n';
        out += lines[i];
    }
    return out;
}

} // namespace

namespace {

using FileTexts = std::unordered_map<std::string_view, std::string_view>;

// The marks of one run of the import's elements. The lines of the file of the last function
// looked at are kept: a file's functions come one after another, and splitting the whole file
// again for each of them cost more than the marks.
void mark_ml_range(std::span<model::Element> elements, const FileTexts& texts) {
    std::unordered_map<std::string_view, std::map<std::string, std::string>> assignments;
    std::string_view lines_path;
    std::vector<std::string_view> lines;
    for (model::Element& element : elements) {
        if (element.kind != vocabulary::ElementKind::code_function || element.properties.empty()) continue;
        const auto path = element.properties.find(model::kCodePath);
        if (path == element.properties.end()) continue;
        const auto text = texts.find(path->second);
        if (text == texts.end()) continue;
        const auto first = plain_number(element.properties, model::kCodeLine);
        const auto last = plain_number(element.properties, model::kCodeEndLine);
        if (!first || !last) continue;
        if (lines_path.data() != text->first.data() || lines.empty()) {
            lines_path = text->first;
            lines = text_lines(text->second);
        }
        const std::string code = cut_lines(lines, *first, *last);
        if (!has_ml_marker(base::to_lower(code))) continue;
        auto cached = assignments.find(text->first);
        if (cached == assignments.end()) cached = assignments.emplace(text->first, model_variables(text->second)).first;
        const auto models = find_ml_models_in_code(code, cached->second);
        if (const auto role = ml_code_role(code)) element.properties[std::string(model::kMlRole)] = std::string(*role);
        if (!models.empty()) {
            std::string joined;
            for (const auto& model : models) {
                if (!joined.empty()) joined += ',';
                joined += model;
            }
            element.properties[std::string(model::kMlModels)] = std::move(joined);
        }
    }
}

// Elements to a run of the ML pass: runs of neighbouring elements keep a file's functions
// together, and enough of them keep every thread busy to the end.
constexpr std::size_t kMarkRunLength = 512;

} // namespace

void mark_ml_functions(merge::ImportResult& import, std::span<const SourceFile> files, ScanThreads threads) {
    FileTexts texts;
    for (const SourceFile& file : files) texts[file.path] = file.text;
    // Each element's marks depend on it and its file alone, so the runs share nothing but the
    // texts: the lower-casing of every function's code took a tenth of the Python library's scan
    // on the caller's thread while the other cores waited.
    const std::span<model::Element> elements(import.elements);
    const std::size_t runs = (elements.size() + kMarkRunLength - 1) / kMarkRunLength;
    on_every_worker(
        runs, scan_workers(runs, threads),
        [&](std::size_t, std::size_t run) {
            const std::size_t from = run * kMarkRunLength;
            mark_ml_range(elements.subspan(from, std::min(kMarkRunLength, elements.size() - from)), texts);
        },
        [](std::size_t) {});
}

CodeScanResult scan_sources(std::string_view name, std::span<const SourceFile> files, const ScanProgress& progress,
                            ScanThreads threads) {
    CodeScanResult result;
    CodeScanStats& stats = result.stats;
    std::vector<ParsedFile> slots(files.size());
    const std::size_t workers = scan_workers(files.size(), threads);
    std::vector<ParseContext> contexts(workers);
    std::size_t reported = 0;
    on_every_worker(
        files.size(), workers,
        [&](std::size_t worker, std::size_t i) {
            // A file whose parse throws is one that did not parse: the scan goes on without it.
            try {
                slots[i] = parse_one(contexts[worker], files[i]);
            } catch (const std::exception&) {
                slots[i] = ParsedFile{.language = language_from_extension(files[i].path), .index = std::nullopt, .uses = {}};
            }
        },
        [&](std::size_t done) {
            // As a scan on one thread said it, before the file at each two hundredth place.
            for (std::size_t at = reported + kProgressEvery; at <= done && at < files.size(); at += kProgressEvery) {
                progress(fmt::format("Parsed {} of {} files\u2026", at, files.size()));
                reported = at;
            }
        });
    contexts.clear();

    // Gathered in the files' order, so the code map is the same however the files were shared out.
    std::vector<FileIndex> parsed;
    std::vector<std::string_view> texts;
    std::vector<UseCandidates> candidates;
    for (std::size_t i = 0; i < files.size(); ++i) {
        ParsedFile& slot = slots[i];
        if (slot.language == Language::none) continue;
        if (!slot.index) {
            stats.warnings.push_back(fmt::format("Could not parse {}.", files[i].path));
            continue;
        }
        ++stats.languages[language_display_name(slot.language)];
        parsed.push_back(std::move(*slot.index));
        texts.push_back(files[i].text);
        candidates.push_back(std::move(slot.uses));
        slot = ParsedFile();
    }
    slots = {};

    progress("Finding where shared variables are read and written\u2026");
    const NameSet shared = collect_shared_variables(parsed);
    on_every_worker(
        parsed.size(), scan_workers(parsed.size(), threads),
        [&](std::size_t, std::size_t i) {
            find_shared_variable_uses(parsed[i], candidates[i], texts[i], shared);
            // Assigned a fresh list: `= {}` would empty it and keep its storage.
            candidates[i] = UseCandidates();
        },
        [](std::size_t) {});

    progress("Linking calls, imports and inheritance\u2026");
    result.import = build_code_model(name, std::move(parsed), stats);
    mark_ml_functions(result.import, files, threads);
    return result;
}

} // namespace quav::core::code
