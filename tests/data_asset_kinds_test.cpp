// What counts as a data asset, through each feature that asks: the data dictionary lists the
// vocabulary's data assets, the governance review's policy coverage the ones where rows rest, the
// glossary page links terms to the physical data and reports, and a template line carries data
// when either end holds or moves data. A kind moved into or out of one set shows here beside the
// others.
#include "core/governance/governance_findings.hpp"
#include "core/model/document.hpp"
#include "core/publish/data_dictionary.hpp"
#include "core/templates/instantiate_template.hpp"
#include "core/vocabulary/element_kind.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

namespace {

namespace vocabulary = quav::core::vocabulary;
using vocabulary::ElementKind;

std::string page_module() {
    const char* tree = std::getenv("QUAV_SOURCE_DIR");
    const std::string path = std::string(tree ? tree : ".") + "/ui/js/features/glossary.js";
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << "cannot open " << path << " (outside ctest, run from the source tree or set QUAV_SOURCE_DIR)";
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The names in the page's `DATA_ASSET_KINDS = new Set([...])`, as written.
std::set<std::string, std::less<>> page_kinds() {
    const std::string text = page_module();
    constexpr std::string_view opening = "export const DATA_ASSET_KINDS = new Set([";
    const auto start = text.find(opening);
    EXPECT_NE(start, std::string::npos) << "the glossary page no longer declares " << opening;
    if (start == std::string::npos) return {};
    const auto end = text.find("]);", start);
    std::set<std::string, std::less<>> kinds;
    std::string_view list = std::string_view(text).substr(start + opening.size(), end - start - opening.size());
    while (true) {
        const auto open = list.find('\'');
        if (open == std::string_view::npos) break;
        const auto close = list.find('\'', open + 1);
        kinds.emplace(list.substr(open + 1, close - open - 1));
        list.remove_prefix(close + 1);
    }
    return kinds;
}

quav::core::model::Model one_element_of(ElementKind kind) {
    auto model = quav::core::model::read_model_text(fmt::format(
        R"({{"name": "m", "elements": [{{"id": "x", "kind": "{}", "name": "X"}}]}})", vocabulary::name(kind)));
    EXPECT_TRUE(model.has_value()) << vocabulary::name(kind);
    return model ? std::move(*model) : quav::core::model::Model{};
}

TEST(DataAssetKinds, EachFeatureCountsItsOwnSelectionOfTheOneList) {
    struct Row {
        ElementKind kind;
        bool dictionary;
        bool governance;
        bool glossary_page;
        bool template_data_flow;
    };
    const Row rows[] = {
        {ElementKind::database, true, true, true, true},
        {ElementKind::data_warehouse, true, true, true, true},
        {ElementKind::data_lake, true, true, true, true},
        {ElementKind::dataset, true, true, true, true},
        {ElementKind::table, true, true, true, true},
        {ElementKind::data_product, true, true, true, true},
        {ElementKind::report, true, false, true, true},
        {ElementKind::entity, true, false, false, true},
        {ElementKind::ml_model, true, false, false, true},
        {ElementKind::model_version, true, false, false, true},
        {ElementKind::catalog, false, false, false, true},
        {ElementKind::schema, false, false, false, true},
        {ElementKind::pipeline, false, false, false, true},
        {ElementKind::queue, false, false, false, true},
        {ElementKind::event_stream, false, false, false, true},
    };
    const auto page = page_kinds();
    for (const ElementKind kind : vocabulary::all_element_kinds()) {
        Row expected{kind, false, false, false, false};
        for (const Row& row : rows)
            if (row.kind == kind) expected = row;
        const auto name = vocabulary::name(kind);
        const auto model = one_element_of(kind);
        EXPECT_EQ(vocabulary::is_data_asset(kind), expected.dictionary) << name;
        EXPECT_EQ(quav::core::publish::build_data_dictionary(model).assets.size(), expected.dictionary ? 1u : 0u) << name;
        EXPECT_EQ(quav::core::governance::governance_findings(model).policy.total, expected.governance ? 1u : 0u) << name;
        EXPECT_EQ(page.contains(name), expected.glossary_page) << name;
        EXPECT_EQ(quav::core::templates::carries_data(kind), expected.template_data_flow) << name;
    }
    // Every name the page lists is a kind the vocabulary has.
    for (const auto& name : page) EXPECT_TRUE(vocabulary::find_element_kind(name)) << name;
}

} // namespace
