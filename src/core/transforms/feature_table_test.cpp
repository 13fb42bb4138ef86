// The joined table as the engine meets it: a feature room's record built in memory is the very
// operation its text reads to (the same entry, whichever file made it), and every transform
// stands at its own number under its own tag.
#include "core/edit/feature_table.hpp"

#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "core/assess/assessment_edits.hpp"
#include "core/datamodel/data_model_edits.hpp"
#include "core/derived/derived_view_edits.hpp"
#include "core/edit/edit_label.hpp"
#include "core/edit/op_reader.hpp"
#include "core/layout/layout_edits.hpp"
#include "core/planner/reference_architecture_edit.hpp"
#include "core/templates/template_edit.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace quav::core::edit {
namespace {

// Lets two operations be compared by the text they write, which catches a difference in output
// even where `==` holds.
std::string written(const Op& op) {
    base::json::Writer writer;
    write_op(writer, op);
    return writer.take();
}

// Each case goes from text to JSON value to operation, and the result is held against the built
// record three ways: by equality, by number and by label. The last part checks access to the
// record by its type.
TEST(FeatureTable, ARecordBuiltInMemoryIsTheOperationItsTextReadsTo) {
    struct Case {
        Op built;
        std::string text;
        std::size_t number;
        std::string label;
    };
    // The `decide_assessment` text leaves out `by` and `at`, so that case also pins what absent
    // members are read as. `reference_architecture` has no members besides its tag.
    const Case cases[] = {
        {Op{layout::AutoLayout{.view = "v", .grid = 20.0}}, R"({"op":"auto_layout","view":"v","grid":20.0})", 18,
         "Auto layout v"},
        {Op{derived::CallGraph{.element = "f", .callers = 2, .callees = 2}},
         R"({"op":"call_graph","element":"f","callers":2,"callees":2})", 25, "Call graph of f"},
        {Op{planner::ReferenceArchitecture{}}, R"({"op":"reference_architecture"})", 22, "Reference architecture view"},
        {Op{assess::DecideAssessment{.run = "r", .suggestion = "s", .accept = true, .by = "", .at = ""}},
         R"({"op":"decide_assessment","run":"r","suggestion":"s","accept":true})", 30, "Accept assessment suggestion"},
    };
    // The labels are made against a default-constructed model, so "Auto layout v" has to come out
    // even though no view `v` was added to it.
    const model::Model empty;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto value = base::json::parse(c.text);
        // ASSERT leaves the whole test, not just this case, because `*value` and `*read` may not
        // be dereferenced when empty.
        ASSERT_TRUE(value.has_value());
        const auto read = deserialize_op(*value);
        ASSERT_TRUE(read.has_value()) << read.error().text();
        EXPECT_EQ(*read, c.built);
        EXPECT_EQ(written(*read), written(c.built));
        EXPECT_EQ(static_cast<std::size_t>(c.built.kind()), c.number);
        EXPECT_EQ(edit_label(c.built, empty), c.label);
    }
    // A room's record sits inside the variant's FeatureOp alternative. Asking that for the type it
    // holds gives the record, and asking for another type, even one of the same room, gives null.
    const Op trace{derived::TraceView{.element = "o1", .column = "id", .depth = std::nullopt}};
    const auto* feature = std::get_if<FeatureOp>(&trace.variant);
    ASSERT_NE(feature, nullptr);
    ASSERT_NE(feature->get_if<derived::TraceView>(), nullptr);
    EXPECT_EQ(feature->get_if<derived::TraceView>()->column, "id");
    EXPECT_EQ(feature->get_if<derived::LineageView>(), nullptr);
}

TEST(FeatureTable, EveryTransformStandsAtItsNumberUnderItsTag) {
    const FeatureTable& table = feature_table();
    // The loop below uses one number to index both lists, so their sizes must agree first.
    ASSERT_EQ(table.tags.size(), table.transforms.size());
    // Every room's table joined: none left out of the join.
    ASSERT_EQ(table.tags.size(), kEngineTags.size() + layout::kLayoutTransforms.size() +
                                     templates::kTemplateTransforms.size() + derived::kDerivedViewTransforms.size() +
                                     planner::kPlannerTransforms.size() + datamodel::kDataModelTransforms.size() +
                                     assess::kAssessmentTransforms.size());
    std::size_t engine_kinds = 0;
    for (std::size_t number = 0; number < table.transforms.size(); ++number) {
        const Transform* transform = table.transforms[number];
        // A null entry marks a number that belongs to one of the engine's own tags.
        if (transform == nullptr) {
            ++engine_kinds;
            continue;
        }
        EXPECT_EQ(transform->number, number) << transform->tag;
        EXPECT_EQ(table.tags[number], transform->tag);
    }
    // The table's size is engine tags plus transforms, so exactly this many nulls means that every
    // remaining number holds a transform.
    EXPECT_EQ(engine_kinds, kEngineTags.size());
    for (const EngineTag& engine : kEngineTags) {
        EXPECT_EQ(table.tags[static_cast<std::size_t>(engine.kind)], engine.tag);
        EXPECT_EQ(table.transforms[static_cast<std::size_t>(engine.kind)], nullptr) << engine.tag;
    }
    EXPECT_NE(table.auto_layout, nullptr);
}

} // namespace
} // namespace quav::core::edit
