// The generated stress models of the stress-test dialog, at the default size (2,500 tables of
// 8 columns) and at 10,000 tables of 20 columns: what the program does with such a model from the
// moment it is generated until the pages have it and the user starts editing. Beside each figure
// that plain JSON can also produce, nlohmann's own handling of the same document text in the same
// run, so the two can be read side by side on any machine.
//
// Figures: generating the model; writing and reading its document (MB/s), reading beside
// simdjson's own parse of the text as the ceiling, and the read in its three stages: the index
// (simdjson's structural index of the text), the parse (every value walked
// and checked through the reader's source, nothing kept) and the build (the records made from
// those values), each timed as the read cut short after it. The text is read as opening a file
// holds it, padded where it came off the disk, so no read copies it, and each model read is let
// go outside the time, as simdjson's parse frees nothing; copying the model
// (time and bytes added); validating it; one update_element round trip through the undo history
// with its delta reply (median); the memory 200 such edits add; the size of the snapshot
// reply the pages receive when the model is loaded; and the resident memory after each of four
// saves in a row, with the time of a save.
//
// The snapshot record itself belongs to the program's command layer, which this benchmark
// program does not link; the reply is written here from its two heavy parts, the compact model
// and its issues, which is what its size is made of.
//
// bench/run stress prints these as one table.
#include "base/json/padded_text.hpp"
#include "base/json/record.hpp"
#include "base/json/writer.hpp"
#include "bench_support.hpp"
#include "core/allocation.hpp"
#include "core/draft/document_state.hpp"
#include "core/model/document.hpp"
#include "core/sample/stress_model.hpp"
#include "core/validate/validate_model.hpp"
#include "base/reply_memory.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace json = quav::base::json;
namespace model = quav::core::model;
namespace validate = quav::core::validate;
using model::Model;
using quav::bench::heap_in_use;
using quav::bench::median;

namespace {

using Size = std::pair<std::uint64_t, std::uint64_t>;

Size size_of(const benchmark::State& state) {
    return {static_cast<std::uint64_t>(state.range(0)), static_cast<std::uint64_t>(state.range(1))};
}

const Model& generated(Size size) {
    static std::map<Size, std::unique_ptr<Model>> cache;
    auto& slot = cache[size];
    if (!slot) slot = std::make_unique<Model>(quav::core::sample::stress_model(size.first, size.second));
    return *slot;
}

const std::string& document_text(Size size) {
    static std::map<Size, std::string> cache;
    auto& text = cache[size];
    if (text.empty()) text = model::model_to_json(generated(size));
    return text;
}

// The document's text as opening its file holds it: padded once, where it was read.
const json::PaddedText& padded_document_text(Size size) {
    static std::map<Size, json::PaddedText> cache;
    auto [slot, added] = cache.try_emplace(size);
    if (added) slot->second = json::PaddedText(document_text(size));
    return slot->second;
}

const nlohmann::json& plain_document(Size size) {
    static std::map<Size, nlohmann::json> cache;
    auto [slot, added] = cache.try_emplace(size);
    if (added) slot->second = nlohmann::json::parse(document_text(size));
    return slot->second;
}

void describe(benchmark::State& state, const Model& m) {
    std::size_t columns = 0;
    for (const auto& element : m.elements) columns += element->columns.size();
    state.counters["elements"] = static_cast<double>(m.elements.size());
    state.counters["relationships"] = static_cast<double>(m.relationships.size());
    state.counters["columns"] = static_cast<double>(columns);
}

void BM_StressGenerate(benchmark::State& state) {
    const Size size = size_of(state);
    for (auto _ : state) {
        Model m = quav::core::sample::stress_model(size.first, size.second);
        benchmark::DoNotOptimize(m);
    }
    describe(state, generated(size));
}

void BM_StressWriteDocument(benchmark::State& state) {
    const Model& m = generated(size_of(state));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = model::model_to_json(m);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
    state.counters["doc_MB"] = static_cast<double>(bytes) / 1e6;
}

// The same layout as the model document (pretty, two spaces), so the byte counts match.
void BM_PlainJsonDump(benchmark::State& state) {
    const nlohmann::json& value = plain_document(size_of(state));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = value.dump(2);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
    state.counters["doc_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_StressReadDocument(benchmark::State& state) {
    const json::PaddedText& padded = padded_document_text(size_of(state));
    const std::string_view text = padded.view();
    std::optional<model::CoreResult<Model>> read;
    for (auto _ : state) {
        read.emplace(model::read_model_json(padded));
        if (!*read) {
            state.SkipWithError(model::fmt_core_error(read->error()).c_str());
            break;
        }
        benchmark::DoNotOptimize(*read);
        // simdjson's parse, beside it, frees nothing from parse to parse (its document stays in
        // the parser's buffers), so the model is let go outside the time, as opening a document
        // never pays for it either: its destruction was a twentieth of what this timed.
        state.PauseTiming();
        read.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size() * state.iterations()));
    state.counters["doc_MB"] = static_cast<double>(text.size()) / 1e6;
}

// The read cut short after its first stage: what read_valid_text does before any value is taken,
// stage one into buffers kept from read to read, as a document's are.
void BM_StressReadIndexStage(benchmark::State& state) {
    const std::string_view text = padded_document_text(size_of(state)).view();
    simdjson::ondemand::parser parser;
    for (auto _ : state) {
        simdjson::ondemand::document document;
        const simdjson::padded_string_view padded(text.data(), text.size(), text.size() + json::kTextPadding);
        if (parser.iterate(padded).get(document) != simdjson::SUCCESS) {
            state.SkipWithError("simdjson refused the document");
            break;
        }
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size() * state.iterations()));
}

// The read cut short after its second stage: the same walk over every value, each checked, none kept.
void BM_StressReadParseStage(benchmark::State& state) {
    const json::PaddedText& padded = padded_document_text(size_of(state));
    const std::string_view text = padded.view();
    const json::TextReader walk = [](json::Source& source, void*) { return source.skip().has_value(); };
    for (auto _ : state) {
        if (!json::read_valid_text(padded, walk, nullptr)) {
            state.SkipWithError("the fast reader refused the document");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size() * state.iterations()));
}

void BM_PlainJsonParse(benchmark::State& state) {
    const std::string& text = document_text(size_of(state));
    for (auto _ : state) {
        auto value = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size() * state.iterations()));
    state.counters["doc_MB"] = static_cast<double>(text.size()) / 1e6;
}

// simdjson's own parse of the same text into its document, the parser and the padded text
// made once as simdjson means them to be: the ceiling for reading it.
void BM_PlainJsonSimdjsonParse(benchmark::State& state) {
    const simdjson::padded_string text(document_text(size_of(state)));
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(text).get(root) != simdjson::SUCCESS) {
            state.SkipWithError("simdjson refused the document");
            break;
        }
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size() * state.iterations()));
    state.counters["doc_MB"] = static_cast<double>(text.size()) / 1e6;
}

void BM_StressCopyModel(benchmark::State& state) {
    const Model& m = generated(size_of(state));
    for (auto _ : state) {
        Model copy = model::clone_model(m);
        benchmark::DoNotOptimize(copy);
    }
    const std::size_t before = heap_in_use();
    const Model kept = model::clone_model(m);
    state.counters["bytes_added"] = static_cast<double>(heap_in_use() - before);
    benchmark::DoNotOptimize(kept);
}

// A plain JSON value has no sharing: its copy is a deep one.
void BM_PlainJsonCopy(benchmark::State& state) {
    const nlohmann::json& value = plain_document(size_of(state));
    for (auto _ : state) {
        nlohmann::json copy = value;
        benchmark::DoNotOptimize(copy);
    }
    const std::size_t before = heap_in_use();
    const nlohmann::json kept = value;
    state.counters["bytes_added"] = static_cast<double>(heap_in_use() - before);
    benchmark::DoNotOptimize(kept);
}

void BM_StressValidate(benchmark::State& state) {
    const Model& m = generated(size_of(state));
    std::size_t issues = 0;
    for (auto _ : state) {
        auto found = validate::validate_model(m);
        issues = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["issues"] = static_cast<double>(issues);
}

// The pages' round trip of one edit (validation included).
void BM_StressEditRoundTrip(benchmark::State& state) {
    const auto trips = quav::bench::time_edit_round_trips(state, model::clone_model(generated(size_of(state))));
    state.counters["median_ms"] = median(trips.total);
    state.counters["reply_bytes"] = static_cast<double>(trips.reply_bytes);
    state.counters["snapshots"] = static_cast<double>(trips.snapshots);
}

void BM_StressMemoryOf200Edits(benchmark::State& state) {
    const Model& base = generated(size_of(state));
    std::size_t added = 0;
    for (auto _ : state) added = quav::bench::heap_added_by_edits(state, base, 200, quav::bench::rename_element).first;
    state.counters["added_MB"] = static_cast<double>(added) / 1e6;
}

// What loading or saving the model sends the pages: the model written compact, then its issues.
std::string snapshot_reply(const Model& m, const std::vector<validate::ValidationIssue>& issues) {
    json::Writer writer(json::Layout::compact);
    writer.begin_object();
    writer.key("model");
    model::write_model(writer, m);
    writer.key("issues");
    json::Codec<std::vector<validate::ValidationIssue>>::write(writer, issues);
    writer.end_object();
    return writer.take();
}

void BM_StressSnapshotReply(benchmark::State& state) {
    const Model& m = generated(size_of(state));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = snapshot_reply(m, validate::validate_model(m));
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["reply_MB"] = static_cast<double>(bytes) / 1e6;
}

// Runs task(0), task(1), ... task(count - 1) one after the other, each on the next of `threads`
// threads, which all live until the last has run: the command pool's workers, each of which
// allocates from an arena of its own.
void in_turn_on_threads(std::size_t threads, std::size_t count, const std::function<void(std::size_t)>& task) {
    std::mutex mutex;
    std::condition_variable moved_on;
    std::size_t turn = 0;
    std::vector<std::jthread> pool;
    for (std::size_t t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            std::unique_lock lock(mutex);
            for (std::size_t i = t; i < count; i += threads) {
                moved_on.wait(lock, [&] { return turn == i; });
                lock.unlock();
                task(i);
                lock.lock();
                ++turn;
                moved_on.notify_all();
            }
            moved_on.wait(lock, [&] { return turn == count; });
        });
    }
}

// Four saves of the document in a row, as the program runs them: each on a worker of the
// command pool (a save is asynchronous), each writing the document to its file and then the
// snapshot reply, dropped as the doors drop it once sent. The process's resident memory after each save, less that before the first,
// and the time of a save (median).
void BM_StressSaveMemory(benchmark::State& state) {
    constexpr std::size_t kSaves = 4;
    constexpr std::size_t kWorkers = 4;
    const auto folder = std::filesystem::temp_directory_path() / fmt::format("quav-save-bench-{}", ::getpid());
    std::filesystem::create_directories(folder);
    std::vector<double> added_mb(kSaves), save_ms(kSaves);
    for (auto _ : state) {
        quav::core::draft::DocumentState document;
        document.model = model::clone_model(generated(size_of(state)));
        // The issues of the snapshot the document was opened with, in its cache already.
        benchmark::DoNotOptimize(quav::core::draft::current_issues(document));
        // What the benchmarks before this one freed goes back first: the first save's own release
        // would otherwise count it as a saving.
        quav::core::release_free_memory();
        const std::size_t before = quav::bench::resident_bytes();
        in_turn_on_threads(kWorkers, kSaves, [&](std::size_t i) {
            const auto start = std::chrono::steady_clock::now();
            if (!quav::core::draft::save_document(document, folder / "stress.quav.json")) {
                state.SkipWithError("the save failed");
                return;
            }
            std::string reply = snapshot_reply(document.model, quav::core::draft::current_issues(document));
            benchmark::DoNotOptimize(reply);
            // As the doors drop a reply once it is written out.
            quav::base::drop_reply(reply);
            save_ms[i] = quav::bench::milliseconds_since(start);
            added_mb[i] = (static_cast<double>(quav::bench::resident_bytes()) - static_cast<double>(before)) / 1e6;
        });
    }
    std::filesystem::remove_all(folder);
    for (std::size_t i = 0; i < kSaves; ++i) state.counters[fmt::format("added_MB_{}", i + 1)] = added_mb[i];
    state.counters["save_ms"] = median(save_ms);
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"tables", "columns"})->Args({2500, 8})->Args({10000, 20})->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_StressGenerate)->Apply(Sizes);
BENCHMARK(BM_StressWriteDocument)->Apply(Sizes);
BENCHMARK(BM_PlainJsonDump)->Apply(Sizes);
BENCHMARK(BM_StressReadDocument)->Apply(Sizes);
BENCHMARK(BM_StressReadIndexStage)->Apply(Sizes);
BENCHMARK(BM_StressReadParseStage)->Apply(Sizes);
BENCHMARK(BM_PlainJsonParse)->Apply(Sizes);
BENCHMARK(BM_PlainJsonSimdjsonParse)->Apply(Sizes);
BENCHMARK(BM_StressCopyModel)->Apply(Sizes);
BENCHMARK(BM_PlainJsonCopy)->Apply(Sizes);
BENCHMARK(BM_StressValidate)->Apply(Sizes);
BENCHMARK(BM_StressEditRoundTrip)->Apply(Sizes)->Iterations(200);
BENCHMARK(BM_StressMemoryOf200Edits)->Apply(Sizes)->Iterations(3);
BENCHMARK(BM_StressSnapshotReply)->Apply(Sizes);
BENCHMARK(BM_StressSaveMemory)->Apply(Sizes)->Iterations(1);
