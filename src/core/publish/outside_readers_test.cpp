// The text exports handed to the readers their users open them with (@dbml/core, Mermaid in
// Chromium, markdown-it, csv-parse; tools/text_checks/check_texts.mjs). A writer that quotes or
// escapes one name wrongly makes the reader refuse the whole file.
#include "base/json/parse.hpp"
#include "base/test_source_dir.hpp"
#include "core/datamodel/data_model_edits.hpp"
#include "core/edit/apply_edit.hpp"
#include "core/schema/dbml_export.hpp"
#include "core/exports/export_test_model.hpp"
#include "core/exports/markdown_report.hpp"
#include "core/schema/mermaid_export.hpp"
#include "core/interchange/outside_tool_test_support.hpp"
#include "core/publish/dictionary_texts.hpp"
#include "core/sample/example_models.hpp"
#include "core/sample/examples.hpp"
#include "core/sample/hr_sample.hpp"
#include "core/sample/sample_model.hpp"
#include "core/sample/stress_model.hpp"

#include <gtest/gtest.h>

#include <set>

namespace quav::core::publish {
namespace {

using interchange::testing::ScratchFolder;

// Writes the texts of one model into the shared folder: report, dictionary in both forms, the
// whole model as DBML, then a DBML and a Mermaid file for each view. The prefix keeps models
// apart, so it must be unique within a test or files would overwrite each other. An export that
// returns an error makes value() throw, which fails the test.
void write_texts(const ScratchFolder& folder, std::string_view prefix, const model::Model& model) {
    using interchange::testing::write_file;
    write_file(folder / fmt::format("{}-report.md", prefix), exports::export_markdown(model));
    write_file(folder / fmt::format("{}-dictionary.md", prefix), data_dictionary_markdown(model));
    write_file(folder / fmt::format("{}-dictionary.csv", prefix), data_dictionary_csv(model));
    write_file(folder / fmt::format("{}-all.dbml", prefix), schema::export_dbml(model, std::nullopt).value());
    for (const auto& view : model.views) {
        write_file(folder / fmt::format("{}-{}.dbml", prefix, view->id), schema::export_dbml(model, view->id).value());
        write_file(folder / fmt::format("{}-{}.mmd", prefix, view->id),
                   schema::export_mermaid(model, view->id).value());
    }
}

TEST(OutsideReaders, AcceptEveryTextOfTheBuiltInAndAwkwardModels) {
    const std::string checker = std::string(QUAV_SOURCE_DIR) + "/tools/text_checks/check_texts.mjs";
    // Missing readers fail this test instead of skipping it, so a machine without them cannot
    // report success.
    ASSERT_TRUE(interchange::testing::have_program("node") &&
        std::filesystem::exists(std::string(QUAV_SOURCE_DIR) + "/node_modules/@dbml/core/package.json"))
        << "node or the npm readers are missing: run scripts/setup";
    // The files of all models are collected first and the checker then runs once over the folder,
    // which starts node a single time.
    ScratchFolder folder;
    write_texts(folder, "retail", sample::sample_model());
    write_texts(folder, "stress", sample::stress_model(60, 6));
    write_texts(folder, "awkward", exports::testing::awkward_model());
    write_texts(folder, "hr", sample::build_hr_sample());
    // The data-model example derives its tables with derive_physical; until that edit is in the
    // build, its builder stops, so it is left out.
    model::Model probe = sample::build_data_model_logical();
    // Only the success of the edit matters and its result is thrown away. Whatever makes the edit
    // fail also sets derives to false and leaves out the one example that depends on it.
    const bool derives =
        edit::apply_edit(probe, edit::Op{datamodel::DerivePhysical{
                                    .entities = {"e_customer"}, .dialect = "postgres", .view = std::nullopt}})
            .has_value();
    for (const auto& example : sample::list_examples()) {
        if (example.id == "ex-data-model" && !derives) continue;
        if (auto built = sample::build_examples(example.id)) write_texts(folder, example.id, *built);
    }
    const auto result = interchange::testing::run_command(
        fmt::format("NODE_PATH={}/node_modules node {} {}", QUAV_SOURCE_DIR, checker, folder.path().string()));
    EXPECT_EQ(result.status, 0) << result.output;
    // An exit status of zero could also come from a run that did nothing, so the checker must have
    // printed its word as well.
    EXPECT_NE(result.output.find("checked"), std::string::npos) << result.output;
}

// Names that are markup, entities or Markdown to Mermaid, drawn by Mermaid itself: every node
// and edge shows the name as typed, and no chart is refused.
TEST(OutsideReaders, MermaidDrawsNamesAsTyped) {
    const std::string oracle = std::string(QUAV_SOURCE_DIR) + "/tests/support/mermaid_label_oracle.mjs";
    if (!interchange::testing::have_program("node") || !std::filesystem::exists("/usr/bin/chromium") ||
        !std::filesystem::exists(std::string(QUAV_SOURCE_DIR) + "/node_modules/mermaid/package.json"))
        GTEST_SKIP() << "node, Chromium or mermaid is missing: run scripts/setup";
    // Each name means something to a Markdown, HTML or Mermaid parser: code marks, paired and
    // alone, tags, a number sign with a semicolon as in Mermaid's own character codes, an HTML
    // entity, double quotes and emphasis marks.
    const std::vector<std::string> names = {"`code`",       "`",          "R&D <b>bold</b>", "<x>",
                                            "C# #1; &amp;", "say \"hi\"", "*a* _b_"};
    ScratchFolder folder;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // One chart per name, numbered by its place in the list, so a refused chart points to the
        // name that caused it and cannot spoil the others.
        model::Model model = model::empty_model();
        model.views.clear();
        // The same name is used as system name, service name, technology and edge label, which
        // puts it in each kind of place where the chart shows text. Service b keeps a plain name
        // for comparison.
        exports::testing::add(model, "sys", vocabulary::ElementKind::software_system, names[i]);
        exports::testing::add(model, "a", vocabulary::ElementKind::service, names[i], "sys").technology = names[i];
        exports::testing::add(model, "b", vocabulary::ElementKind::service, "B");
        exports::testing::relate(model, "r", vocabulary::RelKind::calls, "a", "b", {}, names[i]);
        model.views.push_back(model::share(exports::testing::view("v", "V", {"sys", "a", "b"})));
        interchange::testing::write_file(folder / fmt::format("chart{}.mmd", i),
                                         schema::export_mermaid(model, "v").value());
    }
    const auto result = interchange::testing::run_command(
        fmt::format("NODE_PATH={0}/node_modules node {1} {2}", QUAV_SOURCE_DIR, oracle, folder.path().string()));
    // Has to stop the test here: after a failed run the output need not be the JSON that is parsed
    // next.
    ASSERT_EQ(result.status, 0) << result.output;
    const auto drawn = base::json::parse(result.output);
    ASSERT_TRUE(drawn.has_value()) << result.output;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The result is one object keyed by file name, so the key must be formatted exactly like
        // the name the chart was written under.
        const auto& chart = (*drawn)[fmt::format("chart{}.mmd", i)];
        ASSERT_FALSE(chart.contains("error")) << names[i] << ": " << chart["error"];
        // A multiset ignores the order in which labels were drawn but still notices one that is
        // missing or drawn twice.
        std::multiset<std::string> labels;
        for (const auto& label : chart["labels"]) labels.insert(label.get<std::string>());
        // For the name "<x>" the four labels are "<x> [Software system]", "<x>[Service: <x>]",
        // "B[Service]" and the edge's "<x>". The system, which contains service a, has a space
        // before its bracket; b has no technology, so its bracket holds the kind alone.
        const std::multiset<std::string> expected = {names[i] + " [Software system]",
                                                     names[i] + "[Service: " + names[i] + "]", "B[Service]", names[i]};
        EXPECT_EQ(labels, expected) << names[i];
    }
}

// The HR sample's report has one table row per element, relationship and view-less line; its
// dictionary one CSV row per column, each with the header's fourteen fields.
TEST(OutsideReaders, HrTextsKeepTheirShape) {
    ASSERT_TRUE(interchange::testing::have_program("node") &&
        std::filesystem::exists(std::string(QUAV_SOURCE_DIR) + "/node_modules/markdown-it/package.json"))
        << "node or the npm readers are missing: run scripts/setup";
    const model::Model hr = sample::build_hr_sample();
    ScratchFolder folder;
    interchange::testing::write_file(folder / "hr-report.md", exports::export_markdown(hr));
    interchange::testing::write_file(folder / "hr-dictionary.csv", data_dictionary_csv(hr));
    // Doubled braces are fmt's escape and reach node as single ones, and the script quotes its
    // strings with single quotes because the shell holds it in double ones. It counts the cells of
    // each table row inside a body: rows of five, and rows of neither five nor two. For the CSV it
    // prints how many different row lengths occur, the length of the header and the number of rows
    // after it.
    const auto result = interchange::testing::run_command(fmt::format(
        "NODE_PATH={0}/node_modules node -e \"const md=new (require('markdown-it'))();"
        "const t=md.parse(require('fs').readFileSync('{1}/hr-report.md','utf8'),{{}});"
        "let five=0,odd=0,c=0,body=false;for(const x of t){{if(x.type==='tbody_open')body=true;if(x.type==='tbody_close')body=false;"
        "if(x.type==='tr_open')c=0;if(x.type==='td_open')c++;if(x.type==='tr_close'&&body){{if(c===5)five++;else if(c!==2)odd++;}}}}"
        "const csv=require('csv-parse/sync').parse(require('fs').readFileSync('{1}/hr-dictionary.csv','utf8'));"
        "console.log(five,odd,new Set(csv.map(r=>r.length)).size,csv[0].length,csv.length-1)\"",
        QUAV_SOURCE_DIR, folder.path().string()));
    ASSERT_EQ(result.status, 0) << result.output;
    const std::size_t body_rows = hr.elements.size() + hr.relationships.size();
    std::size_t columns = 0;
    for (const auto& element : hr.elements) {
        const auto kind = element->kind;
        using vocabulary::ElementKind;
        // These kinds must match the ones build_data_dictionary takes as assets; if the sample
        // holds an element of a kind listed on one side only, the row count below no longer
        // agrees.
        const bool asset = kind == ElementKind::database || kind == ElementKind::data_warehouse ||
                           kind == ElementKind::data_lake || kind == ElementKind::dataset || kind == ElementKind::table ||
                           kind == ElementKind::entity || kind == ElementKind::report || kind == ElementKind::data_product ||
                           kind == ElementKind::ml_model || kind == ElementKind::model_version;
        // An asset without columns still fills one CSV row, so assets with 3, 0 and 5 columns
        // count as 3 + 1 + 5 = 9 rows.
        if (asset) columns += std::max<std::size_t>(element->columns.size(), 1);
    }
    // Every inventory and relationship row keeps its five cells (the summary's rows have two),
    // and every CSV row its fourteen fields.
    EXPECT_EQ(result.output, fmt::format("{} 0 1 14 {}\n", body_rows, columns));
}

} // namespace
} // namespace quav::core::publish
