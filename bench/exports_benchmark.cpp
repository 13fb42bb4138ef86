// The text exports and the published site at the stress size (stress:2500:8): the site beside
// nlohmann's dump of the same data, the Markdown report and the data dictionary. With
// QUAV_EXPORT_BENCH_DIR set, the site and the report's table rows are written there, where
// bench/run exports times markdown-table on the same rows, Chromium listing the site's assets and
// a search keystroke in the catalog of a site of stress:10000:20.
#include "core/schema/dbml_export.hpp"
#include "core/exports/markdown_report.hpp"
#include "core/secrets/mask_secrets.hpp"
#include "core/interchange/masked_model.hpp"
#include "core/schema/mermaid_export.hpp"
#include "core/publish/dictionary_texts.hpp"
#include "core/publish/publish_site.hpp"
#include "core/sample/stress_model.hpp"

#include "core/vocabulary/element_kind.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace publish = quav::core::publish;
namespace exports = quav::core::exports;
namespace secrets = quav::core::secrets;
namespace schema = quav::core::schema;
namespace model = quav::core::model;

namespace {

const model::Model& stress() {
    static const model::Model model = quav::core::sample::stress_model(2500, 8);
    return model;
}

// A picture the size the pages draw of a view: a group, a box and two texts per node.
std::string view_picture(const model::View& view) {
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 4000 3000\">";
    for (const auto& node : view.nodes)
        svg += fmt::format("<g transform=\"translate({} {})\"><rect width=\"180\" height=\"60\" rx=\"6\" fill=\"#fff\" "
                           "stroke=\"#0d9488\" stroke-width=\"1.5\"/><text x=\"10\" y=\"24\" font-family=\"DM Sans\" "
                           "font-size=\"13\">{}</text><text x=\"10\" y=\"44\" font-size=\"11\">Table</text></g>",
                           node.x, node.y, node.element);
    return svg + "</svg>";
}

const std::vector<publish::PublishedView>& published_views() {
    static const std::vector<publish::PublishedView> views = [] {
        std::vector<publish::PublishedView> out;
        for (const auto& view : stress().views) out.push_back({.name = view->name, .svg = view_picture(*view)});
        const char* folder = std::getenv("QUAV_EXPORT_BENCH_DIR");
        if (folder != nullptr) {
            std::ofstream(fmt::format("{}/site.html", folder), std::ios::binary)
                << publish::publish_site(stress(), out, "bench").value();
            // The report's inventory rows as JSON arrays of cells, for markdown-table.
            nlohmann::json rows = nlohmann::json::array();
            for (const auto& element : stress().elements)
                rows.push_back({element->name, std::string(quav::core::vocabulary::element_kind_label(element->kind)),
                                element->technology, element->parent.value_or(""), element->description});
            std::ofstream(fmt::format("{}/rows.json", folder), std::ios::binary) << rows.dump();
            // The catalog alone at ten thousand tables of twenty columns, where a search
            // keystroke is timed.
            std::ofstream(fmt::format("{}/site-10000.html", folder), std::ios::binary)
                << publish::publish_site(quav::core::sample::stress_model(10000, 20), {}, "bench").value();
        }
        return out;
    }();
    return views;
}

nlohmann::json links_json(const std::vector<publish::AssetLink>& links) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& link : links) out.push_back({{"id", link.id}, {"name", link.name}});
    return out;
}

// The same data as a generic value: what a writer built on nlohmann would dump.
nlohmann::json site_value(const publish::DataDictionary& dictionary) {
    nlohmann::json assets = nlohmann::json::array();
    for (const auto& asset : dictionary.assets) {
        nlohmann::json columns = nlohmann::json::array();
        for (const auto& column : asset.columns)
            columns.push_back({{"data_type", column.data_type}, {"description", column.description}, {"key", column.key},
                               {"mask", column.mask}, {"name", column.name}, {"nullable", column.nullable},
                               {"sensitive", column.sensitive}, {"tags", column.tags}, {"term", column.term}});
        assets.push_back({{"certification", asset.certification}, {"columns", columns}, {"description", asset.description},
                          {"downstream", links_json(asset.downstream)}, {"facts", asset.facts}, {"id", asset.id},
                          {"kind", asset.kind}, {"name", asset.name}, {"owner", asset.owner}, {"path", asset.path},
                          {"tags", asset.tags}, {"technology", asset.technology}, {"terms", asset.terms},
                          {"upstream", links_json(asset.upstream)}});
    }
    return {{"dictionary", {{"assets", assets}, {"description", dictionary.description}, {"model", dictionary.model}}},
            {"published", "bench"}};
}

void BM_PublishSiteStress(benchmark::State& state) {
    const auto& views = published_views();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string page = publish::publish_site(stress(), views, "bench").value();
        bytes = page.size();
        benchmark::DoNotOptimize(page.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PublishSiteStress)->Unit(benchmark::kMillisecond);

// The site's data alone, ours beside nlohmann building and dumping the same value.
void BM_SiteDataStress(benchmark::State& state) {
    const auto dictionary = publish::build_data_dictionary(stress());
    for (auto _ : state) benchmark::DoNotOptimize(publish::site_data_text(dictionary, published_views(), "bench"));
}
BENCHMARK(BM_SiteDataStress)->Unit(benchmark::kMillisecond);

void BM_SiteDataNlohmannDumpStress(benchmark::State& state) {
    const auto dictionary = publish::build_data_dictionary(stress());
    for (auto _ : state) benchmark::DoNotOptimize(site_value(dictionary).dump());
}
BENCHMARK(BM_SiteDataNlohmannDumpStress)->Unit(benchmark::kMillisecond);

void BM_ExportMarkdownStress(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(exports::export_markdown(stress()));
}
BENCHMARK(BM_ExportMarkdownStress)->Unit(benchmark::kMillisecond);

// The report's inventory table alone, on the rows markdown-table is given: export_markdown above
// also runs the validation rules, which no table writer does.
void BM_MarkdownRowsStress(benchmark::State& state) {
    for (auto _ : state) {
        std::string out = "| Name | Kind | Technology | Part of | Description |\n|---|---|---|---|---|\n";
        for (const auto& element : stress().elements) {
            for (const std::string_view cell :
                 {std::string_view(element->name), quav::core::vocabulary::element_kind_label(element->kind),
                  std::string_view(element->technology), std::string_view(element->parent ? *element->parent : ""),
                  std::string_view(element->description)}) {
                out += "| ";
                exports::append_md_cell(out, cell);
                out += ' ';
            }
            out += "|\n";
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MarkdownRowsStress)->Unit(benchmark::kMillisecond);

// The secret rules over every view's picture of the stress model, as the published site masks
// them, beside the same rules each searched for at every place of the text.
void mask_pictures(benchmark::State& state, std::string (*mask)(std::string_view)) {
    std::size_t bytes = 0;
    for (const auto& view : published_views()) bytes += view.svg.size();
    for (auto _ : state)
        for (const auto& view : published_views()) benchmark::DoNotOptimize(mask(view.svg));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

void BM_MaskSecretsPicturesStress(benchmark::State& state) { mask_pictures(state, secrets::mask_secrets); }
BENCHMARK(BM_MaskSecretsPicturesStress)->Unit(benchmark::kMillisecond);

// Every text of the model masked on its own, as each export, the DDL and the site take the model
// before any writer quotes or escapes a text.
void BM_MaskedModelStress(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(quav::core::interchange::masked_model(stress()));
}
BENCHMARK(BM_MaskedModelStress)->Unit(benchmark::kMillisecond);

void BM_MaskSecretsPicturesStressSearchingEverywhere(benchmark::State& state) {
    mask_pictures(state, secrets::mask_secrets_searching_everywhere);
}
BENCHMARK(BM_MaskSecretsPicturesStressSearchingEverywhere)->Unit(benchmark::kMillisecond);

void BM_DictionaryCsvStress(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(secrets::mask_secrets(publish::data_dictionary_csv(stress())));
}
BENCHMARK(BM_DictionaryCsvStress)->Unit(benchmark::kMillisecond);

void BM_DbmlAndMermaidStress(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(schema::export_dbml(stress(), std::nullopt));
        for (const auto& view : stress().views) benchmark::DoNotOptimize(schema::export_mermaid(stress(), view->id));
    }
}
BENCHMARK(BM_DbmlAndMermaidStress)->Unit(benchmark::kMillisecond);

} // namespace
