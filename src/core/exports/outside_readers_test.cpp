// The text exports handed to the readers their users open them with (@dbml/core, Mermaid in
// Chromium, markdown-it, csv-parse; tools/text_checks/check_texts.mjs). A writer that quotes or
// escapes one name wrongly makes the reader refuse the whole file.
#include "core/exports/dbml_export.hpp"
#include "core/exports/export_test_model.hpp"
#include "core/exports/markdown_report.hpp"
#include "core/exports/mermaid_export.hpp"
#include "core/interchange/outside_tool_test_support.hpp"
#include "core/publish/dictionary_texts.hpp"
#include "core/sample/sample_model.hpp"
#include "core/sample/stress_model.hpp"

#include <gtest/gtest.h>

namespace quav::core::exports {
namespace {

using interchange::testing::ScratchFolder;

// Writes the whole-model texts once and the DBML and Mermaid texts once per view. The prefix keeps
// the files of different models apart in one folder, and the view id becomes part of the file
// name. An export that fails throws from value(), so the test fails before the checker is started.
void write_texts(const ScratchFolder& folder, std::string_view prefix, const model::Model& model) {
    using interchange::testing::write_file;
    write_file(folder / fmt::format("{}-report.md", prefix), export_markdown(model));
    write_file(folder / fmt::format("{}-dictionary.md", prefix), publish::data_dictionary_markdown(model));
    write_file(folder / fmt::format("{}-dictionary.csv", prefix), publish::data_dictionary_csv(model));
    // Without a view id the export is not tied to any one view.
    write_file(folder / fmt::format("{}-all.dbml", prefix), export_dbml(model, std::nullopt).value());
    for (const auto& view : model.views) {
        write_file(folder / fmt::format("{}-{}.dbml", prefix, view->id), export_dbml(model, view->id).value());
        write_file(folder / fmt::format("{}-{}.mmd", prefix, view->id), export_mermaid(model, view->id).value());
    }
}

TEST(OutsideReaders, AcceptEveryTextOfTheBuiltInAndAwkwardModels) {
    const std::string checker = QUAV_SOURCE_DIR "/tools/text_checks/check_texts.mjs";
    // Tested before anything is written, so a machine without the readers reports a skip and not a
    // failure.
    if (!interchange::testing::have_program("node") ||
        !std::filesystem::exists(QUAV_SOURCE_DIR "/node_modules/@dbml/core/package.json"))
        GTEST_SKIP() << "node or the npm readers are missing: run scripts/setup";
    // All three models share this folder, so a single checker run reads their texts together.
    ScratchFolder folder;
    write_texts(folder, "retail", sample::sample_model());
    write_texts(folder, "stress", sample::stress_model(60, 6));
    write_texts(folder, "awkward", testing::awkward_model());
    const auto result = interchange::testing::run_command(
        fmt::format("NODE_PATH={}/node_modules node {} {}", QUAV_SOURCE_DIR, checker, folder.path().string()));
    EXPECT_EQ(result.status, 0) << result.output;
    // Exit status zero alone does not show that the script got as far as reporting, so its output
    // must also contain this word.
    EXPECT_NE(result.output.find("checked"), std::string::npos) << result.output;
}

} // namespace
} // namespace quav::core::exports
