// draw.io interchange at the stress size: the view of stress:10000:20 (10,999 shapes, 200,000
// column rows) written as draw.io, that text read back, the same page compressed as draw.io
// compresses it (10,000-odd shapes in one Base64 block) read back, and the read diagram applied
// to the model, each timed apart. The uncompressed text is also written to a file, where
// bench/drawio_baselines.mjs parses and rebuilds it with fast-xml-parser under Node, so that
// bench/run drawio can show both side by side.
#include "core/interchange/deflate.hpp"
#include "core/interchange/diagram_import_step.hpp"
#include "core/interchange/drawio_export.hpp"
#include "core/interchange/drawio_reader.hpp"
#include "core/sample/stress_model.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace interchange = quav::core::interchange;
namespace model = quav::core::model;

namespace {

const model::Model& stress() {
    static const model::Model model = quav::core::sample::stress_model(10000, 20);
    return model;
}

const model::View& largest_view() {
    const model::View* largest = stress().views.front().get();
    for (const auto& view : stress().views)
        if (view->nodes.size() > largest->nodes.size()) largest = view.get();
    return *largest;
}

const std::string& stress_text() {
    static const std::string text = [] {
        const model::View* views[] = {&largest_view()};
        std::string written = interchange::export_drawio(stress(), views);
        const char* path = std::getenv("QUAV_DRAWIO_BENCH_FILE");
        std::ofstream(path ? path : "/tmp/ruvek-stress.drawio", std::ios::binary) << written;
        return written;
    }();
    return text;
}

std::string base64(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    auto byte = [&](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])); };
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        for (int s = 18; s >= 0; s -= 6) out.push_back(kAlphabet[(v >> s) & 63]);
    }
    std::size_t left = bytes.size() - i;
    if (left > 0) {
        unsigned v = byte(i) << 16 | (left == 2 ? byte(i + 1) << 8 : 0);
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(left == 2 ? kAlphabet[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

// The same view with its boxes showing no columns (10,999 shapes without rows; with them the
// page unpacks past the 32 MB a compressed page may hold), stored as draw.io stores a compressed
// page: encodeURIComponent, raw deflate, Base64.
const std::string& compressed_plain_text() {
    static const std::string text = [] {
        model::View view = largest_view();
        view.properties["style.fields"] = "none";
        const model::View* views[] = {&view};
        return interchange::export_drawio(stress(), views);
    }();
    return text;
}

const std::string& compressed_text() {
    static const std::string text = [] {
        const std::string& plain = compressed_plain_text();
        auto start = plain.find("<mxGraphModel");
        auto end = plain.find("</mxGraphModel>") + std::string_view("</mxGraphModel>").size();
        std::string encoded;
        for (unsigned char c : std::string_view(plain).substr(start, end - start)) {
            if (std::isalnum(c) || std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos) {
                encoded.push_back(static_cast<char>(c));
                continue;
            }
            static constexpr char kHex[] = "0123456789ABCDEF";
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
        return "<mxfile><diagram name=\"Stress\">" + base64(interchange::deflate_raw(encoded)) + "</diagram></mxfile>";
    }();
    return text;
}

void BM_DrawioWrite(benchmark::State& state) {
    const model::View* views[] = {&largest_view()};
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = interchange::export_drawio(stress(), views);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["doc_MB"] = static_cast<double>(bytes) / 1e6;
}

// Reads `text` over and over; throughput counted in `page_bytes`, the page once unpacked.
void time_read(benchmark::State& state, const std::string& text, std::size_t page_bytes) {
    std::size_t shapes = 0;
    for (auto _ : state) {
        auto read = interchange::import_drawio("Stress", text);
        if (!read) {
            state.SkipWithError(read.error().text().c_str());
            return;
        }
        shapes = read->diagrams[0].elements.size();
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page_bytes));
    state.counters["shapes"] = static_cast<double>(shapes);
}

void BM_DrawioRead(benchmark::State& state) { time_read(state, stress_text(), stress_text().size()); }

void BM_DrawioReadCompressed(benchmark::State& state) {
    time_read(state, compressed_text(), compressed_plain_text().size());
    state.counters["file_MB"] = static_cast<double>(compressed_text().size()) / 1e6;
    state.counters["page_MB"] = static_cast<double>(compressed_plain_text().size()) / 1e6;
}

// The re-import of an export onto the model it came from: every shape meets its element.
void BM_DrawioApply(benchmark::State& state) {
    const auto read = interchange::import_drawio("Stress", stress_text());
    for (auto _ : state) {
        state.PauseTiming();
        quav::core::draft::DocumentState document;
        document.model = model::clone_model(stress());
        interchange::DiagramImport diagram = *read;
        state.ResumeTiming();
        auto outcome = interchange::apply_diagram_import(document, std::move(diagram));
        benchmark::DoNotOptimize(outcome);
        state.PauseTiming();
        document = {};
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_DrawioWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawioRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawioReadCompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawioApply)->Unit(benchmark::kMillisecond)->Iterations(3);
