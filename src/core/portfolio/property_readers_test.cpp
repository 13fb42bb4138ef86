/*
 * Pins which hand-typed scores and amounts are read, which are refused, and where an owner is
 * looked for first. The score and amount tests run a table of inputs through one reader; an empty
 * optional `{}` stands for a refusal, and the failing input is printed because the rows have no
 * names. The owner test builds one model and expects the same answers from both `element_owner`
 * overloads.
 */
#include "core/portfolio/property_readers.hpp"

#include "core/portfolio/portfolio_test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quav::core::portfolio {
namespace {

using testing::ModelBuilder;
using vocabulary::ElementKind;
using vocabulary::RelKind;

TEST(ScoreProperty, ReadsScoresFromZeroToFiveAndNothingElse) {
    struct Case {
        std::string value;
        std::optional<double> score;
    };
    // "nan" and "1e999" do parse, the latter as infinity, and are refused by the range check,
    // while "1e-999" underflows to 0 and passes it. "+-3" loses one sign and fails on the second.
    const Case cases[] = {
        {" 3 ", 3},  {"0", 0},    {"4.5", 4.5}, {"5", 5},      {"+2", 2},     {".5", 0.5},
        {"5.", 5},   {"2e0", 2},  {"5.01", {}}, {"-1", {}},    {"high", {}},  {"nan", {}},
        {"NaN", {}}, {"inf", {}}, {"", {}},     {"0x3", {}},   {"3 4", {}},   {"nan(1)", {}},
        {"+-3", {}}, {"1e", {}},  {"-0", -0.0}, {"1e-999", 0}, {"1e999", {}}, {"three", {}},
    };
    for (const Case& c : cases) {
        const auto element = [&] {
            auto built = model::new_element("a", ElementKind::application, "A");
            built.properties["apm.business_fit"] = c.value;
            return built;
        }();
        EXPECT_EQ(score_property(element, "apm.business_fit"), c.score) << '"' << c.value << '"';
    }
    // A missing key ends before any parsing, unlike the empty value above, which fails as a
    // decimal.
    EXPECT_EQ(score_property(model::new_element("a", ElementKind::application, "A"), "apm.business_fit"), std::nullopt);
}

TEST(ParseAmount, ReadsCurrencySignsSeparatorsAndSuffixes) {
    struct Case {
        std::string_view text;
        std::optional<double> amount;
    };
    // One suffix at most is taken off, so "12km" leaves "12k" and is refused. "1e308k" is finite
    // until it is multiplied by 1000. "0,75k" has a lone comma before two digits, so it becomes
    // 0.75 and then 750.
    const Case cases[] = {
        {"120000", 120000},
        {"$1,200.50", 1200.5},
        {"\u20ac2.5M", 2500000},
        {"12 K", 12000},
        {"1e3", 1000},
        {"0", 0},
        {"\u00a3 3k", 3000},
        {"  7m ", 7000000},
        {"1 000", 1000},
        // Both decimal conventions: the mark that stands last is the decimal one.
        {"1.200,50", 1200.5},
        {"1.234.567,89 \u20ac", 1234567.89},
        {"12,5", 12.5},
        {"0,75k", 750},
        {"1,200", 1200},
        {"1,234,567", 1234567},
        {"1.234.567", 1234567},
        {"1.200", 1.2},
        {"1.2.3", {}},
        {"1.200,50,1", {}},
        {"-5", {}},
        {"", {}},
        {"k", {}},
        {"12kk", {}},
        {"USD 100", {}},
        {"inf", {}},
        {"nan", {}},
        {"1\t000", {}},
        {"1e308k", {}},
        {"12km", {}},
        {"$", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_amount(c.text), c.amount) << '"' << c.text << '"';
    // Negative zero is zero, and zero is an amount.
    const auto zero = parse_amount("-0");
    ASSERT_TRUE(zero.has_value());
    EXPECT_EQ(*zero, 0.0);
}

TEST(ElementOwner, WalksOwnedByThenPropertiesThenParents) {
    // "linked" has two owned_by links and the first counts. The link of "dangling" leads to no
    // element, which gives the empty text and not its `owner` property. "child" climbs through
    // "hidden", whose empty `owner` passes the question on to "parent".
    const auto model =
        ModelBuilder{}
            .element("team", ElementKind::team, "Payments team")
            .element("linked", ElementKind::application, "Linked", {{"owner", "Ignored"}})
            .element("dangling", ElementKind::application, "Dangling", {{"owner", "Ignored"}})
            .element("parent", ElementKind::software_system, "Parent", {{"owner", "Finance"}})
            .element("hidden", ElementKind::container, "Hidden", {{"owner", ""}, {"databricks.owner", "dbx"}}, "parent")
            .element("child", ElementKind::component, "Child", {}, "hidden")
            .element("dbx", ElementKind::table, "Dbx", {{"databricks.owner", "data@x"}})
            .element("lost", ElementKind::table, "Lost", {}, "nowhere")
            .element("loop-a", ElementKind::table, "A", {}, "loop-b")
            .element("loop-b", ElementKind::table, "B", {}, "loop-a")
            .element("self", ElementKind::table, "Self", {}, "self")
            .link(RelKind::owned_by, "linked", "team")
            .link(RelKind::owned_by, "linked", "dbx")
            .link(RelKind::owned_by, "dangling", "missing")
            .model;
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"linked", "Payments team"}, {"dangling", ""}, {"hidden", "Finance"}, {"child", "Finance"},
        {"dbx", "data@x"},           {"lost", ""},     {"loop-a", ""},        {"self", ""},
    };
    // The index keeps pointers and string views into `model`, so the model has to outlive it.
    const OwnerIndex index(model);
    for (const auto& [id, owner] : cases) {
        const model::Element& element = **std::ranges::find(model.elements, id, [](const auto& e) { return e->id; });
        EXPECT_EQ(element_owner(model, element), owner) << id;
        EXPECT_EQ(element_owner(index, element), owner) << id;
    }
}

} // namespace
} // namespace quav::core::portfolio
