// A fresh import of a valid C4 workspace raises no validation warning of the import's own making:
// an archetype that extends a container stays a container on a container view, whatever its tags
// say; a container tagged "Database" is a data store, so lines that read from it point at one;
// messages of different texts between one pair are not one line modelled twice; and the lines
// implied between the owners of related elements are no duplicates either.
#include "base/test_source_dir.hpp"
#include "core/draft/document_state.hpp"
#include "core/interchange/diagram_import_step.hpp"
#include "core/interchange/sniff_diagram_format.hpp"
#include "core/model/model.hpp"
#include "core/validate/validate_model.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quav::core {
namespace {

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path fixture(std::string_view folder, std::string_view file) {
    return std::filesystem::path(QUAV_SOURCE_DIR) / "tests/fixtures/interchange" / folder / file;
}

// The public examples beside the checkout, when they are there.
std::filesystem::path public_input(std::string_view folder, std::string_view file) {
    for (std::string_view up : {"..", "../.."}) {
        auto path = std::filesystem::path(QUAV_SOURCE_DIR) / up / "shared/fixtures/public-inputs" / folder / file;
        if (std::filesystem::exists(path)) return path;
    }
    return {};
}

TEST(C4ImportValidation, AFreshImportOfAValidWorkspaceRaisesNoWarning) {
    struct Case {
        std::filesystem::path file;
    };
    std::vector<Case> cases{
        {fixture("structurizr", "microservices-excerpt.dsl")}, {fixture("structurizr", "archetypes-blog.dsl")},
        {fixture("structurizr", "bank-context.dsl")},          {fixture("structurizr", "c4-implied-desc-tags.dsl")},
        {fixture("structurizr", "groups-nested.dsl")},         {fixture("c4-plantuml", "c4puml-component.puml")},
        {fixture("mermaid", "mermaid-c4context.mmd")},
    };
    if (auto whole = public_input("structurizr", "microservices.dsl"); !whole.empty()) cases.push_back({whole});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        auto diagram = interchange::sniff_diagram_format(c.file.filename().string(), read_text(c.file));
        ASSERT_TRUE(diagram.has_value()) << diagram.error().text();
        draft::DocumentState state;
        state.model = model::empty_model();
        state.model.views.clear();
        ASSERT_TRUE(interchange::apply_diagram_import(state, std::move(*diagram)).has_value());
        std::vector<std::string> warnings;
        // A container the file gives no technology is the author's to document, not the import's.
        for (const auto& issue : validate::validate_model(state.model))
            if (issue.rule != "c4-technology") warnings.push_back(fmt::format("{}: {}", issue.rule, issue.message));
        EXPECT_EQ(warnings, std::vector<std::string>{});
    }
}

} // namespace
} // namespace quav::core
