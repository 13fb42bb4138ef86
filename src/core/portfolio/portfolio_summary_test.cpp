/*
 * Builds small models in memory, runs portfolio_summary on them and checks categories, cost
 * roll-up, capability heat, cost sharing and the JSON text. Two lookup helpers find rows by id, so
 * the tests do not rely on row order except where they check it. Several models hold a cycle of
 * parent links, and those tests would hang if a walk up or down the tree lost its guard.
 */
#include "core/portfolio/portfolio_summary.hpp"

#include "core/portfolio/portfolio_test_support.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace quav::core::portfolio {
namespace {

using testing::ModelBuilder;
using testing::Properties;
using vocabulary::ElementKind;
using vocabulary::RelKind;

// Looks up by id, not by display name. The id must be in the summary, as the result of find is
// dereferenced unchecked, and the reference lives only as long as `summary`.
const PortfolioApp& app_named(const PortfolioSummary& summary, std::string_view id) {
    return *std::ranges::find(summary.apps, id, &PortfolioApp::id);
}

const CapabilityHeat& capability_named(const PortfolioSummary& summary, std::string_view id) {
    return *std::ranges::find(summary.capabilities, id, &CapabilityHeat::id);
}

TEST(PortfolioSummary, SuggestsTimeFromBothFitsAndCountsEachApplicationOnce) {
    struct Case {
        std::string business;
        std::string technical;
        std::string time;
        std::string suggested;
        std::string counted_under;
    };
    // The rows sit on both sides of the threshold of 3, then leave out one fit or both, then
    // record a category. The last one shows that a recorded category decides the count while the
    // suggestion is still worked out from the fits.
    const Case cases[] = {
        {"3", "2.5", "", "migrate", "migrate"}, {"2.9", "3", "", "tolerate", "tolerate"},
        {"3", "3", "", "invest", "invest"},     {"1", "1", "", "eliminate", "eliminate"},
        {"4", "", "", "", "unrated"},           {"4", "4", "Invest", "invest", "invest"},
        {"", "", "Keep", "", "keep"},           {"1", "1", "TOLERATE", "eliminate", "tolerate"},
    };
    for (const Case& c : cases) {
        ModelBuilder builder;
        model::Element element = model::new_element("a", ElementKind::service, "A");
        if (!c.business.empty()) element.properties["apm.business_fit"] = c.business;
        if (!c.technical.empty()) element.properties["apm.technical_fit"] = c.technical;
        // Empty strings in the table mean that the property is not set at all, rather than set to
        // nothing.
        if (!c.time.empty()) element.properties["apm.time"] = c.time;
        const auto summary = portfolio_summary(builder.add(element).model);
        ASSERT_EQ(summary.apps.size(), 1u);
        EXPECT_EQ(summary.apps[0].time_suggested, c.suggested) << c.business << "/" << c.technical;
        // Comparing the whole map also proves that no other category was counted.
        EXPECT_EQ(summary.by_time, (std::map<std::string, std::uint64_t>{{c.counted_under, 1}}))
            << c.business << "/" << c.technical << "/" << c.time;
    }
}

TEST(PortfolioSummary, RollsCostsUpTheParentsAndAddsEachOwnCostOnce) {
    // Two costs sit under one system, while tables a and b are each other's parent and only a has
    // a cost.
    const auto model = ModelBuilder{}
                           .element("sys", ElementKind::software_system, "Shop")
                           .element("web", ElementKind::container, "Web", {{"cost.annual", "10k"}}, "sys")
                           .element("db", ElementKind::container, "Db", {{"cost.annual", "$20,000"}}, "sys")
                           .element("a", ElementKind::table, "A", {{"cost.annual", "5"}}, "b")
                           .element("b", ElementKind::table, "B", {}, "a")
                           .model;
    const auto summary = portfolio_summary(model);
    const PortfolioApp& shop = app_named(summary, "sys");
    // The system has no cost of its own, so that stays empty although its total is 10000 + 20000.
    EXPECT_EQ(shop.cost, std::nullopt);
    EXPECT_EQ(shop.cost_total, 30000);
    // The two containers and table a: 10000 + 20000 + 5. The total takes in kinds that are not
    // applications.
    EXPECT_EQ(summary.total_cost, 30005);
    const auto totals = portfolio_cost_total(model);
    EXPECT_EQ(totals.at("a"), 5); // the cycle is walked once
    EXPECT_EQ(totals.at("b"), 5);
    EXPECT_EQ(summary.currency, "USD");
}

TEST(PortfolioSummary, HeatsCapabilitiesFromGapFitAndRisk) {
    const auto model =
        ModelBuilder{}
            .element("cap", ElementKind::capability, "Sell",
                     {{"cap.maturity", "2"}, {"cap.target_maturity", "4"}, {"cap.importance", "5"}})
            .element("app", ElementKind::application, "Till", {{"apm.technical_fit", "1"}, {"apm.time", "eliminate"}})
            .element("bare", ElementKind::capability, "Bare")
            .link(RelKind::realizes, "app", "cap")
            .model;
    const auto summary = portfolio_summary(model);
    const CapabilityHeat& sell = capability_named(summary, "cap");
    EXPECT_EQ(sell.gap, 2);
    EXPECT_EQ(sell.at_risk, 1u);
    // Gap 2 gives 0.5, technical fit 1 gives 1 and one application of one at risk gives 1. The
    // mean 0.8333 times 0.6 + 0.1 × 5 = 1.1 is 0.9167, rounded to 0.92.
    EXPECT_DOUBLE_EQ(sell.heat, 0.92);
    const CapabilityHeat& bare = capability_named(summary, "bare");
    // Without scores and applications there are no parts to average, and heat falls back to 0
    // while the gap stays empty.
    EXPECT_EQ(bare.heat, 0);
    EXPECT_EQ(bare.gap, std::nullopt);
    EXPECT_TRUE(bare.apps.empty());

    struct Case {
        Properties capability;
        Properties app;
        double heat;
    };
    const Case cases[] = {
        // Technology (5 - 3) × 0.25 and no risk among one application.
        {{}, {{"apm.technical_fit", "3"}}, 0.25},
        // Gap 1 (0.25), technology 0 and no risk: mean 0.0833, times 0.6 + 0.1 × 1 = 0.7.
        {{{"cap.maturity", "3"}, {"cap.target_maturity", "4"}, {"cap.importance", "1"}},
         {{"apm.technical_fit", "5"}},
         0.06},
        // A maturity above its target has gap 0; the suggested eliminate counts as a risk.
        {{{"cap.maturity", "5"}, {"cap.target_maturity", "4"}},
         {{"apm.technical_fit", "2.5"}, {"apm.business_fit", "1"}},
         0.54},
    };
    // In the last case the parts are 0 for the gap, (5 - 2.5) × 0.25 = 0.625 and 1 for the risk.
    // Their mean is 0.5417, and with no importance set it is only rounded, to 0.54.
    for (const Case& c : cases) {
        ModelBuilder builder;
        builder.element("cap", ElementKind::capability, "Cap", c.capability)
            .element("app", ElementKind::service, "App", c.app);
        // `auto` copies the row, which is needed because the summary it belongs to is a temporary
        // gone after this statement.
        const auto heat =
            capability_named(portfolio_summary(builder.link(RelKind::realizes, "app", "cap").model), "cap");
        EXPECT_DOUBLE_EQ(heat.heat, c.heat);
    }
}

// A chain of three capabilities and a ring of two share two applications, each with two
// realisation links, so each link carries half of the application's cost.
TEST(PortfolioSummary, SharesCostsAndApplicationsUpTheCapabilityTree) {
    const auto model = ModelBuilder{}
                           .element("top", ElementKind::capability, "Top")
                           .element("mid", ElementKind::capability, "mid", {}, "top")
                           .element("leaf", ElementKind::capability, "Leaf", {}, "mid")
                           .element("app", ElementKind::application, "App", {{"cost.annual", "100"}})
                           .element("other", ElementKind::application, "Other", {{"cost.annual", "30"}})
                           .element("ring-a", ElementKind::capability, "Ring A", {}, "ring-b")
                           .element("ring-b", ElementKind::capability, "Ring B", {}, "ring-a")
                           .link(RelKind::realizes, "app", "top")
                           .link(RelKind::realizes, "app", "mid")
                           .link(RelKind::realizes, "other", "leaf")
                           .link(RelKind::realizes, "other", "ring-a")
                           .model;
    const auto summary = portfolio_summary(model);
    const CapabilityHeat& top = capability_named(summary, "top");
    EXPECT_EQ(top.apps, (std::vector<std::string>{"app", "other"}));
    // Both links of "app" lie under "top", yet its share of 100 / 2 is added once. "other" gives
    // 30 / 2 through "leaf"; its other half belongs to the ring.
    EXPECT_DOUBLE_EQ(top.cost, 50 + 15);
    EXPECT_DOUBLE_EQ(capability_named(summary, "mid").cost, 50 + 15);
    EXPECT_EQ(capability_named(summary, "leaf").level, 2u);
    EXPECT_EQ(capability_named(summary, "leaf").parent, "mid");
    // The ring has no root, so the level runs up to the cap of 21.
    EXPECT_EQ(capability_named(summary, "ring-a").level, 21u);
    EXPECT_EQ(capability_named(summary, "ring-a").apps, (std::vector<std::string>{"other"}));
    EXPECT_EQ(app_named(summary, "app").capabilities, (std::vector<std::string>{"Top", "mid"}));
    // Level first, then the lower-cased name.
    std::vector<std::string> order;
    for (const auto& heat : summary.capabilities) order.push_back(heat.id);
    // "mid" is lower-case and "Leaf" is not, but level decides between them. The two rings tie at
    // level 21 and go by name.
    EXPECT_EQ(order, (std::vector<std::string>{"top", "mid", "leaf", "ring-a", "ring-b"}));
}

// Compares the full text, so a renamed, moved or added key fails here. "beta" is added first but
// comes out second, which shows the sort by name.
TEST(PortfolioSummary, WritesEveryKeyInOrderAndNonFiniteNumbersAsNull) {
    ModelBuilder builder;
    builder.model.properties["cost.currency"] = "EUR";
    // Two costs of 1e308 are finite one by one, but their sum overflows a double to infinity,
    // which is why total_cost is null in the expected text.
    builder.element("b", ElementKind::data_product, "beta", {{"cost.annual", "1e308"}}, std::nullopt, {"external"})
        .element("a", ElementKind::model_endpoint, "Alpha", {{"cost.annual", "1e308"}, {"apm.business_fit", "4"}})
        .element("c", ElementKind::capability, "Cap")
        .link(RelKind::realizes, "a", "c");
    const auto summary = portfolio_summary(builder.model);
    // Alpha has only a business fit, so there is no suggestion and both applications count as
    // unrated. Heat is 0.0 because the only part is the risk, 0 of 1.
    EXPECT_EQ(
        to_json_portfolio_report(summary),
        R"({"currency":"EUR","apps":[)"
        R"({"id":"a","name":"Alpha","kind":"model_endpoint","owner":"","lifecycle":"","live":"","sunset":"","retire":"",)"
        R"("time":"","time_suggested":"","business_fit":4.0,"technical_fit":null,"criticality":"","cost":1e+308,)"
        R"("cost_total":1e+308,"capabilities":["Cap"],"external":false},)"
        R"({"id":"b","name":"beta","kind":"data_product","owner":"","lifecycle":"","live":"","sunset":"","retire":"",)"
        R"("time":"","time_suggested":"","business_fit":null,"technical_fit":null,"criticality":"","cost":1e+308,)"
        R"("cost_total":1e+308,"capabilities":[],"external":true}],)"
        R"("capabilities":[{"id":"c","name":"Cap","parent":null,"level":0,"maturity":null,"target":null,)"
        R"("importance":null,"gap":null,"apps":["a"],"avg_technical_fit":null,"avg_business_fit":4.0,"at_risk":0,)"
        R"("cost":1e+308,"heat":0.0}],"total_cost":null,"by_time":{"unrated":2}})");
}

} // namespace
} // namespace quav::core::portfolio
