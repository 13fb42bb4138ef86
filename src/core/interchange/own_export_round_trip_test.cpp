// The retail sample's views exported to draw.io and Visio and imported again into the model they
// came from, as a user does to bring a drawing back: every element and relationship stays as it
// was. Views nest an element inside its nearest placed ancestor, and shapes carry only part of
// what the model holds (no column details, no relationship without a label), so the import must
// neither take a view's nesting for the model's nor lose what the shape leaves out.
#include "core/interchange/diagram_import_step.hpp"
#include "core/interchange/export_diagrams.hpp"
#include "core/interchange/sniff_diagram_format.hpp"
#include "core/model/lookup.hpp"
#include "core/sample/sample_model.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace quav::core::interchange {
namespace {

std::string describe_column_differences(const model::Element& before, const model::Element& after) {
    std::string out;
    for (std::size_t i = 0; i < std::max(before.columns.size(), after.columns.size()); ++i) {
        if (i < before.columns.size() && i < after.columns.size() && before.columns[i] == after.columns[i]) continue;
        out += fmt::format(" column {}", i < before.columns.size() ? before.columns[i].name : after.columns[i].name);
    }
    return out;
}

TEST(OwnExportRoundTrip, ReimportingAnUnchangedExportChangesNoElementOrRelationship) {
    struct Case {
        const char* format;
        const char* file;
    };
    const Case cases[] = {{"drawio", "Retail.drawio"}, {"vsdx", "Retail.vsdx"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const model::Model model = sample::sample_model();
        auto file = export_diagrams(model, {}, c.format);
        ASSERT_TRUE(file.has_value()) << file.error().text();
        auto diagram = sniff_diagram_format(c.file, *file);
        ASSERT_TRUE(diagram.has_value()) << diagram.error().text();
        draft::DocumentState state;
        state.model = model;
        const auto outcome = apply_diagram_import(state, std::move(*diagram));
        ASSERT_TRUE(outcome.has_value()) << model::fmt_core_error(outcome.error());
        EXPECT_EQ(outcome->summary.elements_added, 0u);
        EXPECT_EQ(outcome->summary.elements_updated, 0u);
        EXPECT_EQ(outcome->summary.relationships_added, 0u);
        EXPECT_EQ(outcome->summary.relationships_updated, 0u);
        ASSERT_EQ(state.model.elements.size(), model.elements.size());
        for (const auto& element : model.elements) {
            const auto* after = model::find_element(state.model, element->id);
            ASSERT_NE(after, nullptr) << element->id;
            EXPECT_EQ(after->parent.value_or("-"), element->parent.value_or("-")) << element->id;
            EXPECT_EQ(*after, *element) << element->id << describe_column_differences(*element, *after);
        }
        ASSERT_EQ(state.model.relationships.size(), model.relationships.size());
        for (const auto& relationship : model.relationships) {
            const auto* after = model::find_relationship(state.model, relationship->id);
            ASSERT_NE(after, nullptr) << relationship->id;
            EXPECT_EQ(after->label, relationship->label) << relationship->id;
            EXPECT_EQ(*after, *relationship) << relationship->id;
        }
        // The model's own views are as they were; the import adds one view per page beside them.
        for (const auto& view : model.views) {
            const auto* after = model::find_view(state.model, view->id);
            ASSERT_NE(after, nullptr) << view->id;
            EXPECT_EQ(*after, *view) << view->id;
        }
    }
}

} // namespace
} // namespace quav::core::interchange
