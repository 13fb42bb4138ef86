// Reading and writing a model-shaped document of about 10 MB, ours beside nlohmann's own parse
// and dump of the same text, so that one run shows both in MB/s. The writer is meant to be at
// least as fast as dump.
#include "base/json/parse.hpp"
#include "base/json/source.hpp"
#include "base/json/writer.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace json = quav::base::json;

namespace {

// A fixed generator, so that every machine and every run measures the same document.
class Sequence {
public:
    // A linear congruential step. Unsigned overflow wraps, which makes it arithmetic modulo 2^64.
    // The low bits of such a generator repeat after short periods, so the shift drops 33 of them
    // and leaves 0 to 2^31 - 1.
    std::uint64_t next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return state_ >> 33;
    }
    // `count` must not be zero. The slight bias of the modulo is of no matter at these small
    // counts.
    std::size_t below(std::size_t count) { return static_cast<std::size_t>(next() % count); }
    // Coordinates as a layout leaves them: mostly fractional, now and then whole.
    double coordinate() {
        // From 0 to 3999.999 in steps of a thousandth. A draw of 1234567 gives 1234.567, or 1234.0
        // in the one case in four where the next draw cuts the fraction. Both draws are made every
        // time.
        const double v = static_cast<double>(next() % 4'000'000) / 1000.0;
        return below(4) == 0 ? static_cast<double>(static_cast<int>(v)) : v;
    }

private:
    // Changing the seed changes the document, and with it every figure compared with earlier runs.
    std::uint64_t state_ = 0x5eedULL;
};

// make_element compares against "table" and "database" by text, so renaming either here would drop
// its columns and shrink the document.
constexpr std::array<std::string_view, 8> kKinds = {"system", "container", "component", "database",
                                                    "table",  "queue",     "person",    "api"};
constexpr std::array<std::string_view, 7> kTechnologies = {"PostgreSQL", "Kafka", "C++",      "TypeScript",
                                                           "Snowflake",  "",      "REST/JSON"};
// Plain words, and the texts that make a writer work: non-ASCII, quotes, control characters.
constexpr std::array<std::string_view, 18> kWords = {
    "orders", "customer", "ledger",    "invoice", "stream",      "gateway",    "señal",     "Größe",       "日本語",
    "batch",  "nightly",  "reconcile", "export",  "audit trail", "\"quoted\"", "tab\there", "line\nbreak", "data"};
constexpr std::array<std::string_view, 6> kColumnTypes = {"bigint",  "varchar", "timestamp",
                                                          "decimal", "boolean", "date"};

// A count of zero gives an empty string and draws nothing from the sequence.
std::string words(Sequence& seq, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) out += ' ';
        out += kWords[seq.below(kWords.size())];
    }
    return out;
}

// Elements, relationships and view nodes all take their ids from here, so a reference built from a
// number below the element count always names an existing element.
std::string element_id(std::size_t index) { return fmt::format("el-{:06}", index); }

json::Value make_element(Sequence& seq, std::size_t index) {
    const std::string_view kind = kKinds[seq.below(kKinds.size())];
    // The count is drawn once, when the loop starts, and gives zero to four tags, so some arrays
    // are empty.
    json::Value tags = json::Value::array();
    for (std::size_t t = seq.below(5); t > 0; --t) tags.push_back(words(seq, 1));
    json::Value properties = json::Value::object();
    // Keys may repeat, and a later one overwrites the earlier, so five rounds can leave fewer than
    // five properties. The right side of an assignment is evaluated first, so the value is drawn
    // before the key on every compiler.
    for (std::size_t p = seq.below(6); p > 0; --p) properties[words(seq, 1)] = words(seq, 1 + seq.below(3));
    // A braced list is evaluated from left to right, which fixes the order of the draws.
    // Reordering the fields would give a different document.
    json::Value element = {
        {"id", element_id(index)},
        {"kind", kind},
        {"name", words(seq, 2)},
        {"description", words(seq, 4 + seq.below(16))},
        {"technology", kTechnologies[seq.below(kTechnologies.size())]},
        {"tags", std::move(tags)},
        {"properties", std::move(properties)},
    };
    // Two kinds of eight, so about a quarter of the elements carry 3 to 14 columns and nest one
    // level deeper than the rest.
    if (kind == "table" || kind == "database") {
        json::Value columns = json::Value::array();
        for (std::size_t c = 3 + seq.below(12); c > 0; --c) {
            columns.push_back({
                {"name", words(seq, 1)},
                {"data_type", kColumnTypes[seq.below(kColumnTypes.size())]},
                {"nullable", seq.below(2) == 0},
                {"length", static_cast<std::uint64_t>(seq.below(4000))},
            });
        }
        element["columns"] = std::move(columns);
    }
    return element;
}

json::Value make_document() {
    // These counts set the document's size. The views add 150 * 80 = 12,000 nodes, nearly all
    // numbers, beside elements that are mostly text.
    constexpr std::size_t kElements = 9000;
    constexpr std::size_t kRelationships = 14000;
    constexpr std::size_t kViews = 150;
    constexpr std::size_t kNodesPerView = 80;
    // One sequence feeds all three parts in turn, so an extra draw in the elements also changes
    // the relationships and views after them.
    Sequence seq;

    json::Value elements = json::Value::array();
    for (std::size_t i = 0; i < kElements; ++i) elements.push_back(make_element(seq, i));

    json::Value relationships = json::Value::array();
    for (std::size_t i = 0; i < kRelationships; ++i) {
        // Dividing by 7 gives weights such as 1 / 7 that need many digits to read back exactly,
        // the costly case for parsing and printing doubles. Multiples of 7 come out whole.
        relationships.push_back({
            {"id", fmt::format("rel-{:06}", i)},
            {"kind", seq.below(3) == 0 ? "flows_to" : "depends_on"},
            {"source", element_id(seq.below(kElements))},
            {"target", element_id(seq.below(kElements))},
            {"label", words(seq, 1 + seq.below(4))},
            {"weight", static_cast<double>(seq.below(1000)) / 7.0},
        });
    }

    json::Value views = json::Value::array();
    for (std::size_t v = 0; v < kViews; ++v) {
        json::Value nodes = json::Value::array();
        for (std::size_t n = 0; n < kNodesPerView; ++n) {
            nodes.push_back({
                {"element", element_id(seq.below(kElements))},
                {"x", seq.coordinate()},
                {"y", seq.coordinate()},
                {"width", 160.0},
                {"height", 90.0},
            });
        }
        views.push_back({{"id", fmt::format("view-{:03}", v)}, {"name", words(seq, 3)}, {"nodes", std::move(nodes)}});
    }

    // clang-format off
    return {
        {"name", "Benchmark estate"},
        {"version", 3},
        {"elements", std::move(elements)},
        {"relationships", std::move(relationships)},
        {"views", std::move(views)},
    };
    // clang-format on
}

struct Document {
    json::Value value;
    // Written by nlohmann, so that a fault in our writer cannot shape what the readers read.
    std::string pretty;
};

const Document& document() {
    // Built by the first call and shared by all the benchmarks after it, so they all work on one
    // tree and one text.
    static const Document made = [] {
        Document d;
        d.value = make_document();
        d.pretty = d.value.dump(2);
        return d;
    }();
    return made;
}

// Call it after the loop, when iterations() is final. `bytes` is the size of one pass and the
// library wants the total, so five passes over 10,000,000 bytes report 50,000,000. The cast to 64
// bits comes before the multiplication.
void report_size(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
    state.counters["doc_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_ParseOurs(benchmark::State& state) {
    const std::string& text = document().pretty;
    for (auto _ : state) {
        // The value dies at the end of each pass, so freeing the tree is timed along with building
        // it, here and in the nlohmann version.
        auto value = json::parse(text);
        if (!value) {
            // Static, so that the pointer handed to SkipWithError stays valid after this block.
            // The library does not leave the loop by itself, hence the break.
            static std::string message;
            message = value.error().text();
            state.SkipWithError(message.c_str());
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    report_size(state, text.size());
}

void BM_ParseNlohmann(benchmark::State& state) {
    const std::string& text = document().pretty;
    for (auto _ : state) {
        // Needs no check: nlohmann throws on text it cannot parse.
        auto value = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(value);
    }
    report_size(state, text.size());
}

// The text reader alone, as when a record skips what it does not know.
void BM_TextReaderSkipOurs(benchmark::State& state) {
    const std::string& text = document().pretty;
    for (auto _ : state) {
        // A new source each pass, so that every skip starts at the beginning of the text. The
        // document is a single value, so one skip goes through all of it without building a tree.
        json::TextSource source(text);
        auto skipped = source.skip();
        benchmark::DoNotOptimize(skipped);
    }
    report_size(state, text.size());
}

void BM_WritePrettyOurs(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = json::to_text(document().value, json::Layout::pretty);
        // Measured on the writer's own output, so each rate refers to the bytes that writer made,
        // even if the two lay out the text differently.
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    report_size(state, bytes);
}

void BM_WritePrettyNlohmannDump2(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = document().value.dump(2);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    report_size(state, bytes);
}

void BM_WriteCompactOurs(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        // The same tree without indentation gives fewer bytes, so compare this rate with the
        // compact dump and not with the pretty writers.
        std::string text = json::to_text(document().value, json::Layout::compact);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    report_size(state, bytes);
}

void BM_WriteCompactNlohmannDump(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = document().value.dump();
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    report_size(state, bytes);
}

// Benchmarks run in the order registered, so each of ours is printed just above its nlohmann
// counterpart, with the skip, which has none, in between.
BENCHMARK(BM_ParseOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseNlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextReaderSkipOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePrettyOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePrettyNlohmannDump2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCompactOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCompactNlohmannDump)->Unit(benchmark::kMillisecond);

} // namespace
