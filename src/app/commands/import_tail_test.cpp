#include "app/commands/import_tail.hpp"

#include "base/json/parse.hpp"
#include "core/model/lookup.hpp"
#include "core/model/model.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

namespace quav::app::commands {
namespace {

namespace model = core::model;

core::merge::ImportResult tables(std::size_t count) {
    core::merge::ImportResult import;
    import.source = "Tool";
    import.elements.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        import.elements.push_back(model::new_element(fmt::format("t{}", i), model::ElementKind::table, "T"));
    return import;
}

// The reply's summary reads the same whether the merge landed on the copy it was worked out on
// or had to be merged again into a document that changed meanwhile, for a small import and for
// one large enough that its summary is written out early and its memory given back on the way:
// every element named once, the change made meanwhile kept.
TEST(ImportTail, TheSummaryNamesTheImportWhetherOrNotTheDocumentChangedMeanwhile) {
    struct Case {
        std::size_t elements;
        bool changed_meanwhile;
    };
    for (const Case c : {Case{3, false}, Case{3, true}, Case{core::merge::kLargeImport, false},
                         Case{core::merge::kLargeImport, true}}) {
        const std::string what = fmt::format("{} elements, {}", c.elements, c.changed_meanwhile ? "changed" : "unchanged");
        AppStates states(model::empty_model());
        bool edited = false;
        // Runs before each merge: the first time, with no lock held, the document changes under it.
        const BeforeMerge edit_once = [&](const model::Model&, core::merge::ImportResult&) {
            if (!c.changed_meanwhile || edited) return;
            edited = true;
            auto document = states.document.lock();
            document->model.elements.push_back(
                model::share(model::new_element("mine", model::ElementKind::table, "Mine")));
            ++document->revision;
        };
        auto merged = merge_import_locked(states, tables(c.elements), {}, edit_once);
        ASSERT_TRUE(merged.has_value()) << what;
        EXPECT_EQ(merged->summary.elements_added, c.elements) << what;
        EXPECT_EQ(merged->written_summary.empty(), c.elements < core::merge::kLargeImport) << what;

        base::json::Writer writer;
        write_merged_import(writer, std::move(*merged));
        const auto reply = base::json::parse(writer.take());
        ASSERT_TRUE(reply.has_value()) << what;
        const auto& summary = (*reply)["summary"];
        EXPECT_EQ(summary["elements_added"], c.elements) << what;
        EXPECT_EQ(summary["changes"]["added"].size(), c.elements) << what;

        auto document = states.document.lock();
        EXPECT_EQ(document->model.elements.size(), c.elements + (c.changed_meanwhile ? 1 : 0)) << what;
        EXPECT_EQ(model::find_element(document->model, "mine") != nullptr, c.changed_meanwhile) << what;
        EXPECT_EQ((*reply)["snapshot"]["model"]["elements"].size(), document->model.elements.size()) << what;
    }
}

} // namespace
} // namespace quav::app::commands
