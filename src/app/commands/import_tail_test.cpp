#include "app/commands/import_tail.hpp"

#include "app/commands/document_snapshot.hpp"

#include "base/json/parse.hpp"
#include "core/model/lookup.hpp"
#include "core/model/model.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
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

// The import's cases: small and large, landing on its copy or merged again.
struct TailCase {
    std::size_t elements;
    bool changed_meanwhile;
};
constexpr TailCase kTailCases[] = {{3, false}, {3, true}, {core::merge::kLargeImport, false}, {core::merge::kLargeImport, true}};

std::string case_name(const TailCase& c) {
    return fmt::format("{} elements, {}", c.elements, c.changed_meanwhile ? "changed" : "unchanged");
}

// Runs before each merge: the first time, with no lock held and when the case asks for it, the
// document changes under it.
BeforeMerge edit_once(AppStates& states, const TailCase& c) {
    return [&states, c, edited = std::make_shared<bool>(false)](const model::Model&, ImportBeforeMerge&) {
        if (!c.changed_meanwhile || *edited) return;
        *edited = true;
        auto document = states.document.lock();
        document->model.elements.push_back(model::share(model::new_element("mine", model::ElementKind::table, "Mine")));
        ++document->revision;
    };
}

// The reply's summary reads the same whether the merge landed on the copy it was worked out on
// or had to be merged again into a document that changed meanwhile, for a small import and for
// one large enough that its summary is written out early and its memory given back on the way:
// every element named once, the change made meanwhile kept.
TEST(ImportTail, TheSummaryNamesTheImportWhetherOrNotTheDocumentChangedMeanwhile) {
    for (const TailCase& c : kTailCases) {
        const std::string what = case_name(c);
        AppStates states(model::empty_model());
        auto merged = merge_import_locked(states, tables(c.elements), {}, edit_once(states, c));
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

// A step before the merge that changes the import (a code tree moving off another tree's ids) is
// handed the import as it came each time it runs: merged again into a document that changed
// meanwhile, each id it moves is moved once, and the import the command handed in is left as it was
// for that second merge.
TEST(ImportTail, AStepBeforeTheMergeChangesTheImportAsItCameEachTime) {
    for (const TailCase& c : kTailCases) {
        const std::string what = case_name(c);
        AppStates states(model::empty_model());
        const BeforeMerge meanwhile = edit_once(states, c);
        std::size_t runs = 0;
        const BeforeMerge move_ids = [&](const model::Model& into, ImportBeforeMerge& import) {
            ++runs;
            EXPECT_EQ(import.import().elements.front().id, "t0") << what;
            for (model::Element& element : import.change().elements) element.id += "-moved";
            meanwhile(into, import);
        };
        auto merged = merge_import_locked(states, tables(c.elements), {}, move_ids);
        ASSERT_TRUE(merged.has_value()) << what;
        EXPECT_EQ(runs, c.changed_meanwhile ? 2u : 1u) << what;
        EXPECT_EQ(merged->summary.elements_added, c.elements) << what;
        auto document = states.document.lock();
        EXPECT_EQ(document->model.elements.size(), c.elements + (c.changed_meanwhile ? 1 : 0)) << what;
        EXPECT_NE(model::find_element(document->model, "t0-moved"), nullptr) << what;
        EXPECT_EQ(model::find_element(document->model, "t0-moved-moved"), nullptr) << what;
        EXPECT_EQ(model::find_element(document->model, "t0"), nullptr) << what;
    }
}

// An import whose reply would be longer than the page can hold is refused before its step is put
// in, whether it landed on its copy or was merged again into a document that changed meanwhile;
// the refusal gives its counts and the reply's size, and the document stays as it was. At the
// length of the reply itself it lands.
TEST(ImportTail, RefusesAnImportWhoseReplyThePageCouldNotHoldBeforeItsStepIsIn) {
    for (const TailCase& c : kTailCases) {
        const std::string what = case_name(c);
        const auto import_into = [&](AppStates& states, std::size_t longest) {
            return merge_import_locked(states, tables(c.elements), {}, edit_once(states, c), longest);
        };
        std::size_t reply_size = 0;
        // Short of the model's own text by one byte.
        std::size_t too_short = 0;
        {
            AppStates states(model::empty_model());
            auto merged = import_into(states, kLongestPageText);
            ASSERT_TRUE(merged.has_value()) << what;
            too_short = snapshot_model_size(states.document.lock()->model) - 1;
            base::json::Writer writer;
            write_merged_import(writer, std::move(*merged));
            reply_size = writer.take().size();
        }
        {
            AppStates states(model::empty_model());
            const auto refused = import_into(states, too_short);
            ASSERT_FALSE(refused.has_value()) << what;
            const std::string text = core::model::fmt_core_error(refused.error());
            EXPECT_TRUE(text.starts_with(fmt::format("Nothing was added: with this import's {} elements and 0 "
                                                     "relationships the model's reply to the page would be ",
                                                     c.elements)))
                << text;
            EXPECT_NE(text.find(fmt::format("more than the {:.1f} MB", static_cast<double>(too_short) / 1e6)),
                      std::string::npos)
                << text;
            auto document = states.document.lock();
            EXPECT_EQ(document->model.elements.size(), c.changed_meanwhile ? 1u : 0u) << what;
            EXPECT_TRUE(document->undo.empty()) << what;
            EXPECT_FALSE(document->dirty) << what;
        }
        {
            AppStates states(model::empty_model());
            const auto landed = import_into(states, reply_size);
            ASSERT_TRUE(landed.has_value()) << what << ": " << core::model::fmt_core_error(landed.error());
            EXPECT_EQ(states.document.lock()->model.elements.size(), c.elements + (c.changed_meanwhile ? 1 : 0))
                << what;
        }
    }
}

} // namespace
} // namespace quav::app::commands
