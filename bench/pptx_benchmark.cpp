// The PowerPoint deck writer on slide pictures the pages drew: QUAV_SLIDES names a folder of
// decks that bench/slide_pictures.mjs wrote (one JSON file of {deck, slides} per model), and each
// deck is written as the command writes it, from the page's data URLs to the zipped package.
// Without QUAV_SLIDES the benchmark is skipped. bench/run slides runs it beside pptxgenjs on the
// same pictures (bench/pptx_baselines.mjs); the goal is at least twice as fast.
#include "base/json/parse.hpp"
#include "base/json/record.hpp"
#include "core/interchange/pptx.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace interchange = quav::core::interchange;
namespace json = quav::base::json;

namespace {

using Deck = interchange::SlideDeck;

std::vector<std::pair<std::string, Deck>> decks() {
    std::vector<std::pair<std::string, Deck>> out;
    const char* folder = std::getenv("QUAV_SLIDES");
    if (folder == nullptr) return out;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        auto value = json::parse(text.str());
        if (!value) continue;
        auto deck = json::from_value<Deck>(*value);
        if (deck) out.emplace_back(entry.path().stem().string(), std::move(*deck));
    }
    return out;
}

void BM_WritePptx(benchmark::State& state, const Deck& deck) {
    std::size_t size = 0;
    for (auto _ : state) {
        auto written = interchange::write_pptx(deck.deck, deck.slides);
        if (!written) {
            state.SkipWithError(written.error().text().c_str());
            return;
        }
        size = written->size();
        benchmark::DoNotOptimize(written);
    }
    state.counters["slides"] = static_cast<double>(deck.slides.size());
    state.counters["deck_MB"] = static_cast<double>(size) / 1e6;
}

const bool registered = [] {
    static const auto loaded = decks();
    for (const auto& [name, deck] : loaded)
        benchmark::RegisterBenchmark(("BM_WritePptx/" + name).c_str(), BM_WritePptx, deck)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
