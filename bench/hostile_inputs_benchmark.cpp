// Inputs built to make a reader slow, at three sizes each (1x, 10x, 100x), so that the times
// show how they grow: linear or n log n reads keep a factor of about 10 between sizes, where a
// quadratic step shows 100 (bench/run hostile prints the factors). draw.io pages of many unnamed
// rectangles, boxes nested one in the next through the merge that lays out the imported view, a
// dotted name of many segments in a repository's Python file, a draw.io file of packed pages
// refused at its budget, truncated SQL, DBML and Mermaid ER texts whose blocks never close, a
// draw.io parent chain 2,000 to 20,000 deep, and a Visio page list naming one page thousands of
// times.
#include "base/base64.hpp"
#include "core/interchange/deflate.hpp"
#include "core/interchange/drawio_reader.hpp"
#include "core/interchange/visio.hpp"
#include "core/interchange/zip_writer.hpp"
#include "core/merge/merge_model.hpp"
#include "core/repo/repository_model.hpp"
#include "core/scan/source_scan.hpp"
#include "core/schema/schema_import.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace interchange = quav::core::interchange;
namespace merge = quav::core::merge;
namespace model = quav::core::model;

namespace {

std::string cell(const std::string& id, double x, double y, double w, double h) {
    return "<mxCell id=\"" + id + "\" value=\"\" style=\"\" vertex=\"1\" parent=\"1\"><mxGeometry x=\"" +
           std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" + std::to_string(w) + "\" height=\"" +
           std::to_string(h) + "\" as=\"geometry\"/></mxCell>";
}

std::string page(const std::string& cells) {
    return "<mxGraphModel><root><mxCell id=\"0\"/><mxCell id=\"1\" parent=\"0\"/>" + cells + "</root></mxGraphModel>";
}

// Unnamed rectangles in a grid, every fourth around two smaller ones.
void BM_DrawioManyUnnamedRectangles(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    std::string cells;
    for (int i = 0; i < count; i += 4) {
        const double x = (i % 400) * 30.0;
        const double y = (i / 400) * 100.0;
        cells += cell("f" + std::to_string(i), x, y, 90, 90) + cell("m" + std::to_string(i), x + 5, y + 5, 60, 60) +
                 cell("a" + std::to_string(i), x + 10, y + 10, 20, 20) + cell("b" + std::to_string(i), x + 35, y + 35, 20, 20);
    }
    const std::string text = page(cells);
    for (auto _ : state) benchmark::DoNotOptimize(interchange::import_drawio("grid", text));
    state.SetComplexityN(count);
}

// Rectangles each inside the one before, read from draw.io.
void BM_DrawioNestedRectangles(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    std::string cells;
    for (int i = 0; i < count; ++i) {
        const double side = 10.0 * (count - i) + 10;
        cells += cell("n" + std::to_string(i), 5.0 * i, 5.0 * i, side, side);
    }
    const std::string text = page(cells);
    for (auto _ : state) benchmark::DoNotOptimize(interchange::import_drawio("nested", text));
    state.SetComplexityN(count);
}

// Elements each the parent of the next, all on one new view: the merge lays it out.
void BM_MergeNestedElements(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    merge::ImportResult import;
    import.source = "bench";
    merge::ImportViewSpec view{.id = "view-nested", .name = "Nested", .description = "", .element_ids = {}};
    for (int i = 0; i < count; ++i) {
        model::Element element =
            model::new_element("e" + std::to_string(i), quav::core::vocabulary::ElementKind::container, "");
        if (i > 0) element.parent = "e" + std::to_string(i - 1);
        view.element_ids.push_back(element.id);
        import.elements.push_back(std::move(element));
    }
    import.views.push_back(std::move(view));
    for (auto _ : state) {
        model::Model target;
        target.name = "Bench";
        benchmark::DoNotOptimize(merge::merge_model(target, import, {}));
    }
    state.SetComplexityN(count);
}

// spark.table('a.a.….b') with `segments` parts in a Python file, scanned as the repository
// scan does and turned into elements.
void BM_RepositoryLongDottedName(benchmark::State& state) {
    const auto segments = static_cast<std::size_t>(state.range(0));
    std::string name;
    for (std::size_t i = 0; i + 1 < segments; ++i) name += "a.";
    name += "b";
    const std::string text = "df = spark.table('" + name + "')\n";
    for (auto _ : state) {
        quav::core::repo::RepoScan scan;
        scan.name = "bench";
        scan.projects.push_back({.folder = "", .name = "bench", .technology = "Python"});
        scan.files.push_back({{.path = "job.py",
                               .findings = quav::core::scan::scan_source("job.py", text,
                                                                         quav::core::scan::ScanLanguage::python)}});
        benchmark::DoNotOptimize(quav::core::repo::scan_repository(scan, {.path = "/bench"}));
    }
    state.SetComplexityN(static_cast<benchmark::IterationCount>(segments));
}

// Packed pages of percent-escapes, each unpacking to 30 MiB: refused once their inflated bytes
// pass the file's budget, after `pages` pages (3, 9: the ninth passes it).
void BM_DrawioPackedPagesBudget(benchmark::State& state) {
    std::string escaped = "<mxGraphModel><root>";
    for (int i = 0; i < (10 << 20); ++i) escaped += "%20";
    escaped += "</root></mxGraphModel>";
    const std::string packed = interchange::deflate_raw(escaped);
    const std::string base64 = quav::base::encode_base64(packed);
    std::string file = "<mxfile>";
    for (int p = 0; p < state.range(0); ++p) file += "<diagram>" + base64 + "</diagram>";
    file += "</mxfile>";
    for (auto _ : state) benchmark::DoNotOptimize(interchange::import_drawio("bomb", file));
}

// A truncated dump: `blocks` headers, none of whose blocks ever closes.
void unclosed_blocks(benchmark::State& state, std::string_view opening, std::string_view header,
                     std::string_view line, quav::core::schema::Format format) {
    const auto blocks = static_cast<std::size_t>(state.range(0));
    std::string text(opening);
    for (std::size_t i = 0; i < blocks; ++i) {
        text += header;
        text += line;
    }
    for (auto _ : state) benchmark::DoNotOptimize(quav::core::schema::read_schema(text, format));
    state.SetComplexityN(static_cast<benchmark::IterationCount>(blocks));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_SqlUnclosedTables(benchmark::State& state) {
    unclosed_blocks(state, "", "CREATE TABLE t (\n", "  id int,\n", quav::core::schema::Format::sql);
}

void BM_DbmlUnclosedTables(benchmark::State& state) {
    unclosed_blocks(state, "", "Table t {\n", "  id int\n", quav::core::schema::Format::dbml);
}

void BM_MermaidUnclosedEntities(benchmark::State& state) {
    unclosed_blocks(state, "erDiagram\n", "  E {\n", "    int id\n", quav::core::schema::Format::mermaid);
}

// Boxes each the parent of the next, `depth` deep, each placed relative to its parent.
void BM_DrawioParentChain(benchmark::State& state) {
    const auto depth = static_cast<int>(state.range(0));
    std::string cells;
    for (int i = 0; i < depth; ++i) {
        const std::string parent = i == 0 ? "1" : "c" + std::to_string(i - 1);
        cells += "<mxCell id=\"c" + std::to_string(i) + "\" value=\"B" + std::to_string(i) +
                 "\" vertex=\"1\" parent=\"" + parent +
                 "\"><mxGeometry x=\"1\" y=\"1\" width=\"10\" height=\"10\" as=\"geometry\"/></mxCell>";
    }
    const std::string text = page(cells);
    for (auto _ : state) benchmark::DoNotOptimize(interchange::import_drawio("chain", text));
    state.SetComplexityN(depth);
}

// A page list naming one 2,000-shape page part `listings` times: 10 and 100 read, 3,000 refused.
void BM_VisioPageListedManyTimes(benchmark::State& state) {
    const auto listings = static_cast<int>(state.range(0));
    std::string shapes;
    for (int i = 0; i < 2000; ++i)
        shapes += "<Shape ID='" + std::to_string(i + 1) + "'><Text>S" + std::to_string(i) + "</Text></Shape>";
    const auto rels = [](const std::string& body) {
        return "<Relationships xmlns='http://schemas.openxmlformats.org/package/2006/relationships'>" + body +
               "</Relationships>";
    };
    std::string list = "<Pages xmlns:r='http://schemas.openxmlformats.org/officeDocument/2006/relationships'>";
    for (int i = 0; i < listings; ++i) list += "<Page Name='P" + std::to_string(i) + "'><Rel r:id='rId1'/></Page>";
    list += "</Pages>";
    const std::vector<interchange::ZipEntry> entries{
        {"_rels/.rels", rels("<Relationship Id='rId1' Target='visio/document.xml'/>")},
        {"visio/document.xml", "<VisioDocument/>"},
        {"visio/_rels/document.xml.rels", rels("<Relationship Id='rId1' Target='pages/pages.xml'/>")},
        {"visio/pages/pages.xml", list},
        {"visio/pages/_rels/pages.xml.rels", rels("<Relationship Id='rId1' Target='page1.xml'/>")},
        {"visio/pages/page1.xml", "<PageContents><Shapes>" + shapes + "</Shapes></PageContents>"}};
    const std::string package = interchange::write_zip(entries);
    for (auto _ : state) benchmark::DoNotOptimize(interchange::import_visio("bomb", package));
    state.counters["package_KB"] = static_cast<double>(package.size()) / 1024;
}

} // namespace

BENCHMARK(BM_SqlUnclosedTables)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_DbmlUnclosedTables)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_MermaidUnclosedEntities)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_DrawioParentChain)->Arg(2000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_VisioPageListedManyTimes)->Arg(10)->Arg(100)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawioManyUnnamedRectangles)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_DrawioNestedRectangles)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_MergeNestedElements)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_RepositoryLongDottedName)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_DrawioPackedPagesBudget)->Arg(3)->Arg(9)->Unit(benchmark::kMillisecond)->Iterations(2);
