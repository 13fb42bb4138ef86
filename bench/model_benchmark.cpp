// The model document and the model in memory, on generated models of 2,000 and 20,000
// elements with relationships, views and 10 saved versions (each version holding the whole
// model as a document text, which is most of a real file's size).
//
// What it shows: reading and writing the document in MB/s; how long copying a model takes and
// how many bytes a copy adds (a copy shares every record, so it adds only its list arrays);
// how long comparing a model with its copy takes (pointers only) beside comparing it with a
// deep copy (every value); and what a history of 200 one-element edits costs in memory.
#include "bench_support.hpp"
#include "core/model/document.hpp"
#include "core/model/ids.hpp"
#include "core/model/record_edit.hpp"
#include "core/model/stress_relationship.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace model = quav::core::model;
using model::ElementKind;
using model::Model;
using model::RelKind;

namespace {

// A small pseudo-random generator with a fixed seed: each new Sequence starts from the same state
// and repeats the same numbers. Since every call moves the state on, adding, removing or
// reordering a draw in the generator below changes all the values drawn after it.
class Sequence {
public:
    std::uint64_t next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        // The multiplication wraps modulo 2^64, as unsigned arithmetic does. The low bits of such
        // a generator repeat after short periods, so only the upper 31 bits are handed out.
        return state_ >> 33;
    }
    // The result lies in 0 to count - 1. count must not be zero, because the remainder would then
    // divide by zero.
    std::size_t below(std::size_t count) { return static_cast<std::size_t>(next() % count); }
    // Steps of a thousandth from 0 to 3999.999, so most coordinates have a fractional part for the
    // document to write and read: a draw of 1,234,567 gives 1234.567.
    double coordinate() { return static_cast<double>(next() % 4'000'000) / 1000.0; }

private:
    std::uint64_t state_ = 0x5eedULL;
};

// Kinds are drawn evenly from this list, so about one element in eight is a table, the one kind
// that gets columns. Adding a kind changes that share and with it the size of the model.
constexpr std::array<ElementKind, 8> kKinds = {ElementKind::software_system, ElementKind::container,
                                               ElementKind::application,     ElementKind::service,
                                               ElementKind::database,        ElementKind::table,
                                               ElementKind::queue,           ElementKind::api};
constexpr std::array<RelKind, 5> kRelKinds = {RelKind::uses, RelKind::calls, RelKind::data_flow, RelKind::reads,
                                              RelKind::writes};
// Beside plain ASCII there are multi-byte UTF-8 words, a word with quotation marks and one with a
// line break, so that writing and reading the texts also exercises JSON escaping.
constexpr std::array<std::string_view, 10> kWords = {"orders", "customer", "ledger", "señal", "Größe",
                                                     "日本語", "nightly",  "audit",  "\"q\"", "line\nbreak"};

// Joins count words, drawn with repetition, by single spaces; a count of zero gives an empty text
// and draws nothing.
std::string words(Sequence& seq, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) out += ' ';
        out += kWords[seq.below(kWords.size())];
    }
    return out;
}

// One generated model per size: elements nested a level or two deep, tables with columns,
// 1.5 relationships per element, a view per 100 elements with sized nodes, and 10 versions
// saved as the model grew.
Model generate(std::size_t element_count) {
    Sequence seq;
    Model m = model::empty_model();
    m.name = fmt::format("Generated {}", element_count);
    m.properties = {{"owner", "architecture"}, {"review.cycle", "quarterly"}};
    std::int32_t line_counter = 0;
    // With fewer than ten elements this is zero, which the version step below tests before it
    // takes a remainder by it.
    const std::size_t per_version = element_count / 10;
    for (std::size_t i = 0; i < element_count; ++i) {
        const ElementKind kind = kKinds[seq.below(kKinds.size())];
        model::Element element = model::new_element(model::new_element_id(m, kind), kind, words(seq, 2));
        element.description = words(seq, 8);
        element.technology = "PostgreSQL";
        // The element is not in the list yet, so below(i) picks one of the i before it. Parents
        // therefore always point backwards and cannot form a cycle. The first eleven elements stay
        // at the top, and about a third of the later ones do.
        if (i > 10 && seq.below(3) != 0) element.parent = m.elements[seq.below(i)]->id;
        // The remainder makes 97 different hosts, so the value repeats: with 2,000 elements each
        // host is named 20 or 21 times.
        element.properties = {{"source", "generator"}, {"key.host", fmt::format("host-{}", i % 97)}};
        if (kind == ElementKind::table) {
            for (std::size_t c = 0; c < 6; ++c) {
                model::Column column;
                column.name = fmt::format("col_{}", c);
                column.data_type = "varchar";
                column.nullable = c != 0;
                column.key = c == 0 ? model::ColumnKey::primary : model::ColumnKey::none;
                element.columns.push_back(std::move(column));
            }
        }
        m.elements.push_back(model::share(std::move(element)));
        // The first element has none before it to draw a line to, and below(0) would divide by
        // zero. The lines come after the push because they read elements[i]; their other end is an
        // earlier element, so no line joins an element to itself.
        if (i > 0) {
            const std::size_t lines = 1 + seq.below(2);
            for (std::size_t l = 0; l < lines; ++l) {
                model::add_stress_relationship(line_counter, m, kRelKinds[seq.below(kRelKinds.size())],
                                               m.elements[i]->id, m.elements[seq.below(i)]->id);
            }
        }
        // At 2,000 elements a version is saved after 200, 400 and so on up to 2,000, which
        // together cover 11,000 elements, 5.5 times the live model. The limit of ten matters for
        // uneven sizes: 25 elements give a step of 2, which would otherwise save twelve.
        if (per_version > 0 && (i + 1) % per_version == 0 && m.versions.size() < 10) {
            model::Version version;
            version.name = fmt::format("v{}", m.versions.size() + 1);
            version.saved_at = "2024-06-01T12:00:00Z";
            version.note = words(seq, 4);
            version.elements = m.elements.size();
            version.relationships = m.relationships.size();
            version.views = m.views.size();
            // The text is made before this version joins the list, so no snapshot can contain
            // itself. The generated views are added only after this loop, so no version holds or
            // counts them.
            version.snapshot = model::model_to_json(quav::bench::without_history(m));
            m.versions.push_back(model::share(std::move(version)));
        }
    }
    // View v takes elements v * 100 to v * 100 + 99, so each element is in at most one view.
    // Rounding down keeps the index in range: 250 elements give two views, and the last 50 appear
    // in none.
    for (std::size_t v = 0; v < element_count / 100; ++v) {
        model::View view;
        view.id = model::new_id(m, "view");
        view.name = words(seq, 2);
        view.viewpoint = model::Viewpoint::container;
        for (std::size_t n = 0; n < 100; ++n) {
            view.nodes.push_back(model::place_node(m.elements[v * 100 + n]->id, seq.coordinate(), seq.coordinate(),
                                                   n % 2 == 0 ? std::optional<double>(160.0) : std::nullopt,
                                                   n % 2 == 0 ? std::optional<double>(90.5) : std::nullopt));
        }
        m.views.push_back(model::share(std::move(view)));
    }
    return m;
}

// Builds each size once and keeps it for the whole run, as the library may call a benchmark
// function several times while it settles the number of iterations. The model is shared by the
// benchmarks, hence const.
const Model& generated(std::size_t element_count) {
    static std::map<std::size_t, std::unique_ptr<Model>> cache;
    auto& slot = cache[element_count];
    if (!slot) slot = std::make_unique<Model>(generate(element_count));
    return *slot;
}

const std::string& generated_text(std::size_t element_count) {
    static std::map<std::size_t, std::string> cache;
    auto& text = cache[element_count];
    // A JSON document is never empty, so an empty text marks a size not written yet.
    if (text.empty()) text = model::model_to_json(generated(element_count));
    return text;
}

// A copy that shares nothing with the original: what a copy of owned records would cost.
Model deep_copy(const Model& source) {
    // The plain copy brings the lists and other fields; the loops then go by reference, to replace
    // each pointer in the copy's lists with one to a new record. The source keeps its own
    // pointers.
    Model copy = source;
    for (auto& e : copy.elements) e = model::share(*e);
    for (auto& r : copy.relationships) r = model::share(*r);
    for (auto& v : copy.views) v = model::share(*v);
    for (auto& v : copy.versions) v = model::share(*v);
    for (auto& d : copy.drafts) d = model::share(*d);
    return copy;
}

using quav::bench::heap_in_use;

void BM_WriteDocumentPretty(benchmark::State& state) {
    const Model& m = generated(static_cast<std::size_t>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        // The text is also freed within the iteration, so the measured time includes that.
        std::string text = model::model_to_json(m);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    // Every iteration writes the same model, so the last length times the iterations is the total
    // from which the library works out the rate.
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
    state.counters["doc_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_WriteDocumentCompact(benchmark::State& state) {
    const Model& m = generated(static_cast<std::size_t>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = model::model_to_compact_json(m);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
    state.counters["doc_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_ReadDocument(benchmark::State& state) {
    const std::string& text = generated_text(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto m = model::read_model_json(text);
        // A failed read is reported as an error, so the time of a rejected document does not pass
        // for a reading speed.
        if (!m) state.SkipWithError(model::fmt_core_error(m.error()).c_str());
        benchmark::DoNotOptimize(m);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size() * state.iterations()));
    state.counters["doc_MB"] = static_cast<double>(text.size()) / 1e6;
}

void BM_CopyModel(benchmark::State& state) {
    const Model& m = generated(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        Model copy = model::clone_model(m);
        benchmark::DoNotOptimize(copy);
    }
    // Measured after the loop, when its copies are freed, and outside the timing. kept has to be
    // alive at the second reading, or the difference would miss the copy.
    const std::size_t before = heap_in_use();
    const Model kept = model::clone_model(m);
    state.counters["bytes_added"] = static_cast<double>(heap_in_use() - before);
    benchmark::DoNotOptimize(kept);
}

void BM_DeepCopyModel(benchmark::State& state) {
    const Model& m = generated(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        Model copy = deep_copy(m);
        benchmark::DoNotOptimize(copy);
    }
    const std::size_t before = heap_in_use();
    const Model kept = deep_copy(m);
    state.counters["bytes_added"] = static_cast<double>(heap_in_use() - before);
    benchmark::DoNotOptimize(kept);
}

void BM_EqualToCopy(benchmark::State& state) {
    const Model& m = generated(static_cast<std::size_t>(state.range(0)));
    const Model copy = model::clone_model(m);
    // The two models are equal, so the comparison cannot stop early at a difference.
    for (auto _ : state) benchmark::DoNotOptimize(m == copy);
}

void BM_EqualToDeepCopy(benchmark::State& state) {
    const Model& m = generated(static_cast<std::size_t>(state.range(0)));
    const Model copy = deep_copy(m);
    for (auto _ : state) benchmark::DoNotOptimize(m == copy);
}

// An undo history as the edit engine keeps it: each step a whole model, the next step a copy
// with one element renamed. Memory should grow by one element and the list arrays per step,
// not by a model.
void BM_HistoryOf200Edits(benchmark::State& state) {
    const Model& m = generated(static_cast<std::size_t>(state.range(0)));
    std::size_t added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Model> history;
        // Room for the starting model and 200 edits, taken before the first heap reading: the
        // vector then neither grows in the timed part nor counts towards the edits. The 200 recurs
        // in the loop and in the final division, so they must change together.
        history.reserve(201);
        history.push_back(model::clone_model(m));
        const std::size_t before = heap_in_use();
        state.ResumeTiming();
        for (std::size_t step = 0; step < 200; ++step) {
            Model next = model::clone_model(history.back());
            // A stride of 97 spreads the edits over the list: at 2,000 elements step 21 gives
            // 2,037, which wraps to index 37. As 97 shares no factor with 2,000 or 20,000, the 200
            // steps rename 200 different elements. The id is copied to a string of its own, so it
            // does not depend on the record being edited.
            const std::string id = next.elements[(step * 97) % next.elements.size()]->id;
            auto done = model::edit_element(next, id, [step](model::Element& e) { e.name = fmt::format("renamed {}", step); });
            benchmark::DoNotOptimize(done);
            history.push_back(std::move(next));
        }
        state.PauseTiming();
        // Read while the history still holds every step; clearing comes after it and, like the
        // reading, stays outside the timing.
        added = heap_in_use() - before;
        history.clear();
        state.ResumeTiming();
    }
    state.counters["bytes_per_edit"] = static_cast<double>(added) / 200.0;
}

// Both sizes divide evenly by 10 and by 100, so each model gets its ten versions and every element
// a place in a view: 20 views at 2,000 elements, 200 at 20,000.
void Sizes(benchmark::internal::Benchmark* b) { b->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMicrosecond); }

} // namespace

BENCHMARK(BM_WriteDocumentPretty)->Apply(Sizes);
BENCHMARK(BM_WriteDocumentCompact)->Apply(Sizes);
BENCHMARK(BM_ReadDocument)->Apply(Sizes);
BENCHMARK(BM_CopyModel)->Apply(Sizes);
BENCHMARK(BM_DeepCopyModel)->Apply(Sizes);
BENCHMARK(BM_EqualToCopy)->Apply(Sizes);
BENCHMARK(BM_EqualToDeepCopy)->Apply(Sizes);
BENCHMARK(BM_HistoryOf200Edits)->Apply(Sizes);
