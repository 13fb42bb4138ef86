/*
 * Drives the settings parser and the default direction with tables of inputs. The main table
 * compares whole settings structs, so a property that disturbs an unrelated field fails its case
 * too. Refused gaps and the viewpoint defaults have tests of their own.
 */
#include "core/layout/layout_settings.hpp"

#include <gtest/gtest.h>

namespace quav::core::layout {
namespace {

using model::Viewpoint;
constexpr auto TD = LayoutDirection::top_down;
constexpr auto LR = LayoutDirection::left_right;

// The expected settings are written as an aggregate in field order, up to wrap. The last field,
// fit_window, is left out and so stays false, which fits because no case uses the data model
// viewpoint. A field added to LayoutSettings ahead of wrap would shift these values.
struct Case {
    const char* name;
    base::json::TextMap properties;
    Viewpoint viewpoint;
    LayoutSettings expected;
};

TEST(LayoutSettings, ReadsEveryKeyWithItsFallbacks) {
    // Each case sets only the keys it is about, so the other fields show the fallbacks. For the
    // derived group gap, a node gap of 100 gives 1.4 * 100 = 140, above the standard 70, while 10
    // gives 14, below the compact 34, which therefore stays. The signed rank gap "+5e1" shows that
    // exponents are read: it means 50.
    const Case cases[] = {
        {"no keys, top-down viewpoint", {}, Viewpoint::container, {110, 50, 70, false, LayoutStyle::flow, TD, false}},
        {"no keys, left-right viewpoint", {}, Viewpoint::data_flow, {110, 50, 70, false, LayoutStyle::flow, LR, false}},
        {"bare wrap suffix keeps the default direction and wraps",
         {{"layout.direction", "-wrap"}},
         Viewpoint::container,
         {110, 50, 70, false, LayoutStyle::flow, TD, true}},
        {"wrap without a dash is no wrap",
         {{"layout.direction", "wrap"}},
         Viewpoint::container,
         {110, 50, 70, false, LayoutStyle::flow, TD, false}},
        {"direction words are case-sensitive",
         {{"layout.direction", "LR"}},
         Viewpoint::container,
         {110, 50, 70, false, LayoutStyle::flow, TD, false}},
        {"top-down-wrap on a data-flow view",
         {{"layout.direction", "top-down-wrap"}},
         Viewpoint::data_flow,
         {110, 50, 70, false, LayoutStyle::flow, TD, true}},
        {"repeated wrap suffixes are all removed",
         {{"layout.direction", "lr-wrap-wrap"}},
         Viewpoint::container,
         {110, 50, 70, false, LayoutStyle::flow, LR, true}},
        {"present empty spacing wins over mode",
         {{"layout.spacing", ""}, {"layout.mode", "compact"}},
         Viewpoint::custom,
         {110, 50, 70, false, LayoutStyle::flow, TD, false}},
        {"compact mode without spacing",
         {{"layout.mode", "compact"}},
         Viewpoint::custom,
         {60, 18, 34, true, LayoutStyle::flow, TD, false}},
        {"roomy",
         {{"layout.spacing", "roomy"}},
         Viewpoint::custom,
         {170, 90, 110, false, LayoutStyle::flow, TD, false}},
        {"spacious",
         {{"layout.spacing", "spacious"}},
         Viewpoint::custom,
         {240, 140, 160, false, LayoutStyle::flow, TD, false}},
        {"node gap raises the group gap",
         {{"layout.node_gap", "100"}},
         Viewpoint::custom,
         {110, 100, 140, false, LayoutStyle::flow, TD, false}},
        {"small node gap keeps the preset's group gap and compact",
         {{"layout.spacing", "compact"}, {"layout.node_gap", "10"}},
         Viewpoint::custom,
         {60, 10, 34, true, LayoutStyle::flow, TD, false}},
        {"rank gap is trimmed",
         {{"layout.rank_gap", "  80 "}},
         Viewpoint::custom,
         {80, 50, 70, false, LayoutStyle::flow, TD, false}},
        {"rank gap of exactly 1000",
         {{"layout.rank_gap", "1000"}},
         Viewpoint::custom,
         {1000, 50, 70, false, LayoutStyle::flow, TD, false}},
        {"signed rank gap",
         {{"layout.rank_gap", "+5e1"}},
         Viewpoint::custom,
         {50, 50, 70, false, LayoutStyle::flow, TD, false}},
        {"grid", {{"layout.style", "grid"}}, Viewpoint::custom, {110, 50, 70, false, LayoutStyle::grid, TD, false}},
        {"Grid is not grid",
         {{"layout.style", "Grid"}},
         Viewpoint::custom,
         {110, 50, 70, false, LayoutStyle::flow, TD, false}},
        {"star is hub",
         {{"layout.style", "star"}},
         Viewpoint::custom,
         {110, 50, 70, false, LayoutStyle::hub, TD, false}},
        {"radial is hub",
         {{"layout.style", "radial"}},
         Viewpoint::custom,
         {110, 50, 70, false, LayoutStyle::hub, TD, false}},
        {"columns is zones",
         {{"layout.style", "columns"}},
         Viewpoint::custom,
         {110, 50, 70, false, LayoutStyle::zones, TD, false}},
    };
    // A fresh view for each case keeps one case's properties out of the next.
    for (const auto& c : cases) {
        model::View view;
        view.viewpoint = c.viewpoint;
        view.properties = c.properties;
        EXPECT_EQ(parse_layout_settings(view), c.expected) << c.name;
    }
}

TEST(LayoutSettings, IgnoresGapsThatAreNotNumbersFromZeroToAThousand) {
    // The values fail at different steps: "1000.5", "1e4" and "-1" are numbers outside the range,
    // "5px" leaves characters unread, "++5" has a second sign, "wide" is no number at all, and the
    // NaN and infinity spellings must not slip through the range test.
    for (const char* value : {"1000.5", "-1", "wide", "NaN", "nan", "inf", "", "++5", "5px", "1e4"}) {
        model::View view;
        // Both gaps get the same bad text, so the group gap staying at 70 shows that a refused
        // node gap does not feed the derived value either.
        view.properties = {{"layout.rank_gap", value}, {"layout.node_gap", value}};
        LayoutSettings settings = parse_layout_settings(view);
        EXPECT_EQ(settings.rank_gap, 110) << value;
        EXPECT_EQ(settings.node_gap, 50) << value;
        EXPECT_EQ(settings.group_gap, 70) << value;
    }
}

TEST(LayoutSettings, EveryViewpointHasItsDefaultDirection) {
    using enum Viewpoint;
    const std::pair<Viewpoint, LayoutDirection> table[] = {
        {system_context, TD}, {container, TD},  {component, TD},      {application_landscape, LR},
        {integration, LR},    {data_flow, LR},  {data_lineage, LR},   {logical_model, LR},
        {data_model, LR},     {governance, LR}, {infrastructure, TD}, {deployment, TD},
        {capability_map, TD}, {security, LR},   {sequence, LR},       {threat_model, LR},
        {code_structure, LR}, {custom, TD},
    };
    // Ties the table's length to the vocabulary's count, so a viewpoint added there stops the
    // build until it gets a row here.
    static_assert(std::size(table) == vocabulary::kViewpointCount);
    for (auto [viewpoint, direction] : table) {
        // A scoped enum does not turn into a number by itself; the cast lets a failure message
        // show which viewpoint it was.
        EXPECT_EQ(default_direction(viewpoint), direction) << static_cast<int>(viewpoint);
    }
}

} // namespace
} // namespace quav::core::layout
