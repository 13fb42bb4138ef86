// The retail sample's views written as a Visio package and handed to the programs people open
// such files with: xmllint for every part, libvisio (the engine LibreOffice reads Visio with)
// for the names, labels and pages, LibreOffice itself for a PDF, and our own reader for the
// round trip onto the model the package came from.
#include "core/interchange/diagram_import_step.hpp"
#include "core/interchange/export_diagrams.hpp"
#include "core/layout/export_nodes.hpp"
#include "core/interchange/outside_tool_test_support.hpp"
#include "core/interchange/sniff_diagram_format.hpp"
#include "core/interchange/visio.hpp"
#include "core/interchange/zip_reader.hpp"
#include "core/model/lookup.hpp"
#include "core/model/view_membership.hpp"
#include "core/sample/sample_model.hpp"
#include "core/vocabulary/rel_kind.hpp"

#include <gtest/gtest.h>


namespace quav::core::interchange {
namespace {

// The pointers are borrowed from the model, which must outlive the list. They keep the model's
// view order, on which the byte comparison with the fixture's package relies.
std::vector<const model::View*> all_views(const model::Model& model) {
    std::vector<const model::View*> views;
    for (const auto& view : model.views) views.push_back(view.get());
    return views;
}

// Counts matches that don't overlap: "aa" occurs once in "aaa". `part` must not be empty, since
// the search moves on by its length.
std::size_t count_of(const std::string& text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// Each test gets a new fixture, hence its own model, package and scratch folder. SetUp leaves the
// package both in memory, for our own reader, and on disk as retail.vsdx, for the outside
// programs.
class RetailVisio : public ::testing::Test {
protected:
    void SetUp() override {
        // Through the export dispatcher, as the export command calls it.
        auto package = export_diagrams(model_, {}, "vsdx");
        // A fatal failure in SetUp keeps the test body from running, so the tests may rely on
        // package_ being filled.
        ASSERT_TRUE(package.has_value()) << package.error().text();
        package_ = std::move(*package);
        testing::write_file(folder_ / "retail.vsdx", package_);
    }
    model::Model model_ = sample::sample_model();
    std::string package_;
    testing::ScratchFolder folder_;
};

TEST_F(RetailVisio, IsTheSameBytesTwiceAndEveryPartIsWellFormed) {
    // The fixture passed an empty view list to the dispatcher and this call names every view
    // directly; both must give the same bytes. A time stamp or an unstable iteration order in the
    // output would break the match.
    EXPECT_EQ(export_visio(model_, all_views(model_)), package_);
    const auto archive = read_zip(package_);
    ASSERT_TRUE(archive.has_value()) << archive.error().text();
    // The total rises by one with each view on top of a constant, so a writer that gains or loses
    // a part fails here.
    EXPECT_EQ(archive->members().size(), model_.views.size() + 9);
    for (const auto& [name, member] : archive->members()) {
        testing::write_file(folder_ / "parts" / name, *archive->read(name));
        // The quotes keep a name with brackets, such as "[Content_Types].xml", from being taken as
        // a shell pattern. With --noout a well-formed part prints nothing, so the output shown on
        // failure is just the complaint.
        const auto checked =
            testing::run_command(fmt::format("xmllint --noout '{}'", (folder_ / "parts" / name).string()));
        EXPECT_EQ(checked.status, 0) << name << ": " << checked.output;
    }
    // unzip -t inflates the members and compares their checksums, a second opinion on the
    // container that doesn't depend on read_zip.
    const auto tested = testing::run_command(fmt::format("unzip -t '{}'", (folder_ / "retail.vsdx").string()));
    EXPECT_EQ(tested.status, 0) << tested.output;
}

TEST_F(RetailVisio, LibvisioReadsEveryNameLabelAndPage) {
    // The text of all pages comes back as one string, so a name is looked for anywhere in it and
    // not on its own page. The view's name in the failure message tells where it was expected.
    const auto text = testing::run_command(fmt::format("vsd2text '{}'", (folder_ / "retail.vsdx").string()));
    ASSERT_EQ(text.status, 0) << text.output;
    for (const auto& view : model_.views) {
        for (const layout::ExportNode& node : layout::layout_export_nodes(model_, *view)) {
            EXPECT_NE(text.output.find(node.element->name), std::string::npos)
                << view->name << ": " << node.element->name;
        }
        for (const model::Relationship* relationship : model::view_relationships(model_, *view)) {
            // A relationship without a label is expected to show the verb of its kind instead.
            const std::string label = relationship->label.empty()
                                          ? std::string(vocabulary::rel_kind_verb(relationship->kind))
                                          : relationship->label;
            EXPECT_NE(text.output.find(label), std::string::npos) << view->name << ": " << label;
        }
    }
    const auto pages = testing::run_command(fmt::format("vsd2xhtml '{}'", (folder_ / "retail.vsdx").string()));
    // The XHTML holds the drawings of all pages, so the message is cut to its first 2000
    // characters.
    ASSERT_EQ(pages.status, 0) << pages.output.substr(0, 2000);
    // Each page is expected as one svg element. The pattern begins with "<", so closing tags,
    // which start with "</", are not counted.
    EXPECT_EQ(count_of(pages.output, "<svg:svg"), model_.views.size());
}

TEST_F(RetailVisio, LibreOfficeMakesAPdfPageOfEveryView) {
    // The converted file is expected in the same folder under the same stem, retail.pdf.
    const auto converted = testing::libreoffice_pdf(folder_.path(), "retail.vsdx");
    ASSERT_EQ(converted.status, 0) << converted.output;
    std::string problem;
    // The cast keeps both sides of the comparison signed. `problem` is passed for the helper to
    // explain a failed count and is printed after the converter's own output.
    EXPECT_EQ(testing::pdf_page_count(folder_ / "retail.pdf", problem), static_cast<long>(model_.views.size()))
        << converted.output << problem;
}

TEST_F(RetailVisio, ReimportMeetsTheModelsOwnElementsAndAddsNothing) {
    // Through format recognition, as the import commands call it: the zip signature wins.
    auto diagram = sniff_diagram_format("Retail.drawio", package_);
    ASSERT_TRUE(diagram.has_value()) << diagram.error().text();
    // These checks have to come before the import, which moves the diagram away. The name "Retail"
    // is the given file name without its extension.
    ASSERT_EQ(diagram->diagrams.size(), model_.views.size());
    EXPECT_EQ(diagram->source, "visio");
    EXPECT_EQ(diagram->name, "Retail");
    draft::DocumentState state;
    // The import runs on a copy of the model the package was made from, so model_ stays as the
    // reference to compare with.
    state.model = model_;
    const auto outcome = apply_diagram_import(state, std::move(*diagram));
    ASSERT_TRUE(outcome.has_value()) << model::fmt_core_error(outcome.error());
    EXPECT_EQ(outcome->summary.elements_added, 0u);
    EXPECT_EQ(outcome->summary.relationships_added, 0u);
    // Zero additions alone would not reveal a lost element or relationship; the unchanged totals
    // cover that as well.
    EXPECT_EQ(state.model.elements.size(), model_.elements.size());
    EXPECT_EQ(state.model.relationships.size(), model_.relationships.size());
    for (const auto& element : model_.elements) {
        const auto* after = model::find_element(state.model, element->id);
        // Fatal, because the lines below dereference the result.
        ASSERT_TRUE(after) << element->id;
        EXPECT_EQ(after->kind, element->kind) << element->id;
        EXPECT_EQ(after->name, element->name) << element->id;
        if (element->columns.empty()) continue;
        // The sizes must agree before the loop indexes both lists, and the comparison by index
        // also checks that the column order survived.
        ASSERT_EQ(after->columns.size(), element->columns.size()) << element->id;
        for (std::size_t i = 0; i < element->columns.size(); ++i) {
            EXPECT_EQ(after->columns[i].name, element->columns[i].name) << element->id;
            EXPECT_EQ(after->columns[i].key, element->columns[i].key) << element->id;
        }
    }
    // With the totals equal, finding each id again shows that the relationships were matched and
    // not replaced by new ones.
    for (const auto& relationship : model_.relationships) {
        const auto* after = model::find_relationship(state.model, relationship->id);
        ASSERT_TRUE(after) << relationship->id;
        EXPECT_EQ(after->kind, relationship->kind) << relationship->id;
    }
}

} // namespace
} // namespace quav::core::interchange
