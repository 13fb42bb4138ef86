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
// holds it, padded where it came off the disk, so no read copies it; copying the model
// (time and bytes added); validating it; one update_element round trip through the undo history
// with its delta reply (median); the memory 200 such edits add; and the size of the snapshot
// reply the pages receive when the model is loaded.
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
#include "core/model/document.hpp"
#include "core/sample/stress_model.hpp"
#include "core/validate/validate_model.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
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
    for (auto _ : state) {
        auto m = model::read_model_json(padded);
        if (!m) {
            state.SkipWithError(model::fmt_core_error(m.error()).c_str());
            break;
        }
        benchmark::DoNotOptimize(m);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size() * state.iterations()));
    state.counters["doc_MB"] = static_cast<double>(text.size()) / 1e6;
}

// The read cut short after its first stage: what read_valid_text does before any value is taken,
// with a parser of its own as a document gets one.
void BM_StressReadIndexStage(benchmark::State& state) {
    const std::string_view text = padded_document_text(size_of(state)).view();
    for (auto _ : state) {
        simdjson::ondemand::parser parser;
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

// What loading the model sends the pages: the model written compact, then its issues.
void BM_StressSnapshotReply(benchmark::State& state) {
    const Model& m = generated(size_of(state));
    std::size_t bytes = 0;
    for (auto _ : state) {
        json::Writer writer(json::Layout::compact);
        writer.begin_object();
        writer.key("model");
        model::write_model(writer, m);
        writer.key("issues");
        json::Codec<std::vector<validate::ValidationIssue>>::write(writer, validate::validate_model(m));
        writer.end_object();
        std::string text = writer.take();
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["reply_MB"] = static_cast<double>(bytes) / 1e6;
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
