/*
 * Drives governance_findings over small models built in memory and checks the risks, counts,
 * coverage and score it returns, and the JSON written from a report. Many cases compare the whole
 * list of risk lines, so an extra risk or a changed order fails a case as surely as a missing one.
 * Their models therefore give elements an owner, or stay below the size at which a model-wide risk
 * appears, unless that risk is the one under test. Where validation feeds the result, the
 * expectation is computed by running validate_model on the same model.
 */
#include "core/governance/governance_findings.hpp"

#include "core/portfolio/portfolio_test_support.hpp"
#include "core/validate/validate_model.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <map>

namespace quav::core::governance {
namespace {

using portfolio::testing::ModelBuilder;
using portfolio::testing::Properties;
using vocabulary::ElementKind;
using vocabulary::RelKind;

// Flattens each risk into one line, `severity category: message`, with ` @id` added when the risk
// names an element. The order of the report is kept, so a comparison also pins the order of the
// risks.
std::vector<std::string> risks_of(const model::Model& model) {
    std::vector<std::string> lines;
    for (const auto& risk : governance_findings(model).risks)
        lines.push_back(fmt::format("{} {}: {}{}", risk.severity, risk.category, risk.message,
                                    risk.element ? " @" + *risk.element : ""));
    return lines;
}

// `hub` of `kind` with `count` relationships of `relation` between it and fresh tables.
model::Model hub_with(ElementKind kind, RelKind relation, int count, bool hub_is_source, Properties properties = {},
                      std::vector<std::string> tags = {}) {
    ModelBuilder builder;
    builder.element("hub", kind, "Hub", properties, std::nullopt, std::move(tags));
    for (int at = 0; at < count; ++at) {
        const std::string other = fmt::format("t{}", at);
        // Each neighbour is a queue with its own owner. Ten queues without one would pull
        // ownership coverage down and add a second risk to the single line a case expects.
        builder.element(other, ElementKind::queue, other, {{"owner", "o"}});
        if (hub_is_source) builder.link(relation, "hub", other);
        else builder.link(relation, other, "hub");
    }
    return builder.model;
}

// The limits are tested from both sides: four dependents give nothing, five give a medium risk and
// ten a high one, while seven outgoing depends_on lines give nothing and eight give a medium risk.
TEST(GovernanceFindings, FlagsSinglePointsOfFailureAndTangledElements) {
    struct Case {
        std::string_view name;
        model::Model model;
        std::vector<std::string> risks;
    };
    const std::string spof5 = "medium Reliability: Hub is depended on by 5 elements with no redundancy recorded "
                              "(single point of failure?) @hub";
    const std::string spof10 = "high Reliability: Hub is depended on by 10 elements with no redundancy recorded "
                               "(single point of failure?) @hub";
    // A `uses` line counts for its target, but a `writes` line counts for its source: the hub that
    // writes into five others is the one depended on. The tag `ha`, or a `redundancy` key even
    // with an empty value, silences the risk. A person as hub gets none, and owned_by lines add no
    // dependents.
    const Case cases[] = {
        {"five uses", hub_with(ElementKind::service, RelKind::uses, 5, false, {{"owner", "o"}}), {spof5}},
        {"four uses", hub_with(ElementKind::service, RelKind::uses, 4, false, {{"owner", "o"}}), {}},
        {"ten uses", hub_with(ElementKind::service, RelKind::uses, 10, false, {{"owner", "o"}}), {spof10}},
        {"five writes into others",
         hub_with(ElementKind::pipeline, RelKind::writes, 5, true, {{"owner", "o"}}),
         {spof5}},
        {"tag ha", hub_with(ElementKind::service, RelKind::uses, 10, false, {{"owner", "o"}}, {"ha"}), {}},
        {"redundancy",
         hub_with(ElementKind::service, RelKind::uses, 10, false, {{"owner", "o"}, {"redundancy", ""}}),
         {}},
        {"person", hub_with(ElementKind::person, RelKind::uses, 10, false), {}},
        {"owned_by is no dependency",
         hub_with(ElementKind::service, RelKind::owned_by, 10, false, {{"owner", "o"}}),
         {}},
        {"eight depends_on",
         hub_with(ElementKind::person, RelKind::depends_on, 8, true),
         {"medium Architecture: Hub depends on 8 elements; consider decomposing it @hub"}},
        {"seven depends_on", hub_with(ElementKind::person, RelKind::depends_on, 7, true), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(risks_of(c.model), c.risks) << c.name;
}

// Covers the risks that belong to the model as a whole, which is why none of the expected lines
// ends in ` @id`.
TEST(GovernanceFindings, ModelWideSecurityDataFreshnessAndOwnershipRisks) {
    const auto apps = [](int count) {
        ModelBuilder builder;
        for (int at = 0; at < count; ++at)
            builder.element(fmt::format("a{}", at), ElementKind::container, "A", {{"owner", "o"}});
        // The builder is handed back instead of the model, so that a case can add further elements
        // before the review runs.
        return builder;
    };
    // Three containers are too few to ask for an identity provider; the fourth brings the risk.
    EXPECT_EQ(risks_of(apps(3).model), std::vector<std::string>{});
    EXPECT_EQ(risks_of(apps(4).model),
              std::vector<std::string>{
                  "high Security: No identity provider is modelled: how do users and services authenticate?"});
    // A database without a key vault adds the second question, listed after the one about
    // identity.
    EXPECT_EQ(risks_of(apps(4).element("db", ElementKind::database, "Db", {{"owner", "o"}}).model),
              (std::vector<std::string>{
                  "high Security: No identity provider is modelled: how do users and services authenticate?",
                  "medium Security: Data stores but no key vault: where do connection secrets live?"}));

    // Builds one owned table whose only column has the given name and details, so a risk that
    // comes back stems from that column.
    const auto table_with = [](std::string column_name, base::json::TextMap details) {
        model::Element table = model::new_element("t", ElementKind::table, "T");
        table.properties["owner"] = "o";
        table.columns.push_back(model::Column{.name = std::move(column_name), .details = std::move(details)});
        return ModelBuilder{}.add(std::move(table));
    };
    const std::vector<std::string> personal{
        "high Data governance: 1 data asset(s) have personal-looking fields but no policy or control attached"};
    // The personal word is found inside a longer name and in either letter case. A `mask` key
    // guards the column even with an empty value.
    EXPECT_EQ(risks_of(table_with("Customer_Email", {}).model), personal);
    EXPECT_EQ(risks_of(table_with("Customer_Email", {{"mask", ""}}).model), std::vector<std::string>{});
    // Details can mark a column whose name says nothing: a `tag.classification` of `PII`, or the
    // mere key `tag.pii`, which counts even with the value `no`. The key is matched by exact case,
    // so `Tag.pii` marks nothing.
    EXPECT_EQ(risks_of(table_with("notes", {{"tag.classification", "PII"}}).model), personal);
    EXPECT_EQ(risks_of(table_with("notes", {{"tag.pii", "no"}}).model), personal);
    EXPECT_EQ(risks_of(table_with("notes", {{"Tag.pii", "yes"}}).model), std::vector<std::string>{});
    // A governed_by line from the table to a policy clears the risk, although the column stays
    // unmasked.
    EXPECT_EQ(risks_of(table_with("Customer_Email", {})
                           .element("p", ElementKind::policy, "P")
                           .link(RelKind::governed_by, "t", "p")
                           .model),
              std::vector<std::string>{});

    // The first `owned` of six queues get an `owner` key, and the first queue is tagged stale. The
    // owner's value is left empty on purpose of the count below: the key alone makes an element
    // owned.
    const auto owned_of_six = [](int owned) {
        ModelBuilder builder;
        for (int at = 0; at < 6; ++at)
            builder.element(fmt::format("q{}", at), ElementKind::queue, "Q",
                            at < owned ? Properties{{"owner", ""}} : Properties{}, std::nullopt,
                            at == 0 ? std::vector<std::string>{"stale"} : std::vector<std::string>{});
        return builder.model;
    };
    // Two of six is floor(200 / 6) = 33 percent and raises the ownership risk, which comes before
    // freshness in the list. Three of six is 50 percent, which is already enough to raise none.
    EXPECT_EQ(risks_of(owned_of_six(2)),
              (std::vector<std::string>{"medium Ownership: Only 33% of systems and data have an owner",
                                        "low Freshness: 1 element(s) were not found in the last sync (tagged stale)"}));
    EXPECT_EQ(risks_of(owned_of_six(3)),
              std::vector<std::string>{"low Freshness: 1 element(s) were not found in the last sync (tagged stale)"});
    // Five queues without an owner raise nothing even at 0 percent coverage, because the ownership
    // risk waits for a larger model; the six above were enough.
    ModelBuilder five;
    for (int at = 0; at < 5; ++at) five.element(fmt::format("q{}", at), ElementKind::queue, "Q");
    EXPECT_EQ(risks_of(five.model), std::vector<std::string>{});
}

// Large models read their columns apart from the rest of the review; small ones in line. Both
// must count the same assets: personal, unmasked and not governed.
TEST(GovernanceFindings, CountsUnguardedPersonalAssetsAtEverySize) {
    for (const int tables : {300, 3000}) {
        ModelBuilder builder;
        builder.element("p", ElementKind::policy, "P");
        std::uint64_t expected = 0;
        for (int at = 0; at < tables; ++at) {
            const std::string id = fmt::format("t{}", at);
            // Even numbers become tables and odd ones datasets, so both kinds have to be counted
            // as data assets to reach the expected number.
            model::Element table = model::new_element(id, at % 2 == 0 ? ElementKind::table : ElementKind::dataset, id);
            // The steps 7, 5 and 3 share no factor, so every mix of personal, masked and governed
            // occurs within 105 tables. Table 0 has all three marks and does not count; table 7 is
            // only personal and is the first that does. Of 300 tables 43 are personal and 22
            // count; of 3000 it is 229.
            const bool personal = at % 7 == 0;
            const bool masked = at % 5 == 0;
            const bool governed = at % 3 == 0;
            // A harmless column comes first, so the personal one is found only if the search goes
            // on past it.
            table.columns.push_back(model::Column{.name = "notes"});
            table.columns.push_back(
                model::Column{.name = personal ? "Home_Address" : "amount",
                              .details = masked ? base::json::TextMap{{"mask", "hash"}} : base::json::TextMap{}});
            builder.add(std::move(table));
            if (governed) builder.link(RelKind::governed_by, id, "p");
            if (personal && !masked && !governed) ++expected;
        }
        // A queue is no data asset: its personal column never counts.
        model::Element queue = model::new_element("q", ElementKind::queue, "Q");
        queue.columns.push_back(model::Column{.name = "email"});
        builder.add(std::move(queue));
        const auto risks = governance_findings(builder.model).risks;
        // The tables have no owner, so other risks are listed as well. The entry is therefore
        // picked by its category instead of comparing the whole list.
        const auto found = std::ranges::find(risks, std::string("Data governance"), &GovernanceFinding::category);
        // The assertion ends the test when the category is absent, before `found` is dereferenced
        // below.
        ASSERT_NE(found, risks.end()) << tables;
        EXPECT_EQ(
            found->message,
            fmt::format("{} data asset(s) have personal-looking fields but no policy or control attached", expected))
            << tables;
    }
}

TEST(GovernanceFindings, ReadsColumnNamesInLowerCaseWhateverTheirLetters) {
    struct Case {
        std::string column;
        bool personal;
    };
    // Separators are kept when a name is read, so `e_mail` is not taken for `email`, while an
    // empty name simply matches nothing.
    const Case cases[] = {
        {"CUSTOMER_EMAIL", true}, {"col_01", false},       {"", false},
        {"e_mail", false},        {"Creditcard", true},    {"ssn", true},
        {"Straße_Phone", true},   // a byte outside ASCII before the word
        {"ÄDRESS_address", true}, // the word after a letter that lowers to two bytes
        {"ÉMAIL", false},         // É is no e
        {"Kunde_ß", false},       {"Date of BIRTH", true},
    };
    for (const Case& c : cases) {
        model::Element table = model::new_element("t", ElementKind::table, "T");
        table.properties["owner"] = "o";
        // The table has an owner and a plain first column, so the list of risks stays empty unless
        // the second column's name is read as personal.
        table.columns.push_back(model::Column{.name = "id"});
        table.columns.push_back(model::Column{.name = c.column});
        const auto risks = risks_of(ModelBuilder{}.add(std::move(table)).model);
        EXPECT_EQ(!risks.empty(), c.personal) << c.column;
    }
}

// Two queues share the id `q` and only the first has an owner. Ownership and dependents are looked
// up by id, so both count as owned and both are listed with the same five dependents.
TEST(GovernanceFindings, ElementsSharingAnIdShareOwnershipAndDependents) {
    ModelBuilder builder;
    builder.element("q", ElementKind::queue, "First", {{"owner", "o"}});
    builder.element("q", ElementKind::queue, "Second");
    for (int at = 0; at < 5; ++at) {
        const std::string user = fmt::format("p{}", at);
        builder.element(user, ElementKind::person, user);
        builder.link(RelKind::uses, user, "q");
        // No element has the id `ghost`. Its five users must not produce a reliability risk,
        // although they are as many as `q` has.
        builder.link(RelKind::uses, user, "ghost");
    }
    builder.link(RelKind::owned_by, "ghost", "p0");
    const GovernanceReport report = governance_findings(builder.model);
    // The total is 2 and not 7, since the five people are not among the elements that need an
    // owner.
    EXPECT_EQ(report.ownership.covered, 2U);
    EXPECT_EQ(report.ownership.total, 2U);
    // The repeated id and the six lines to "ghost" are errors of the validation the review runs.
    std::map<std::string, std::uint64_t> issues;
    for (const auto& issue : validate::validate_model(builder.model))
        ++issues[issue.severity == validate::Severity::error     ? "errors"
                 : issue.severity == validate::Severity::warning ? "warnings"
                                                                 : "info"];
    // Reading with [] would insert a zero for a key that is absent. As there are seven errors it
    // inserts nothing, and the map can still equal the report's, which leaves out zero counts.
    EXPECT_EQ(issues["errors"], 7U);
    EXPECT_EQ(report.issues, issues);
    EXPECT_EQ(risks_of(builder.model),
              (std::vector<std::string>{
                  "medium Reliability: First is depended on by 5 elements with no redundancy recorded (single "
                  "point of failure?) @q",
                  "medium Reliability: Second is depended on by 5 elements with no redundancy recorded (single "
                  "point of failure?) @q"}));
}

TEST(GovernanceFindings, OwnerPropertiesCountWhateverElseTheElementCarries) {
    // Small and large property maps are read by different paths; each must find both keys and
    // only the exact ones.
    struct Case {
        std::string_view name;
        std::vector<std::pair<std::string, std::string>> properties;
        std::uint64_t covered;
    };
    // The presence of the exact key decides, so an empty `owner` counts. A capital letter, a
    // trailing blank, a plural or a dropped letter makes it a different key, and the element stays
    // without an owner.
    const Case cases[] = {
        {"none", {}, 0},
        {"owner alone", {{"owner", ""}}, 1},
        {"databricks owner alone", {{"databricks.owner", "x"}}, 1},
        {"owner among few", {{"a", "1"}, {"owner", "o"}, {"z", "2"}}, 1},
        {"owner among many", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"owner", "o"}, {"z", "5"}}, 1},
        {"databricks owner among many",
         {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"databricks.owner", "o"}, {"e", "4"}, {"z", "5"}},
         1},
        {"near misses among few", {{"Owner", "o"}, {"owners", "o"}, {"databricks.owners", "o"}}, 0},
        {"near misses among many",
         {{"Owner", "o"}, {"owner ", "o"}, {"owners", "o"}, {"databricks.Owner", "o"}, {"ownr", "o"}},
         0},
    };
    for (const Case& c : cases) {
        model::Element service = model::new_element("s", ElementKind::service, "S");
        service.properties = base::json::TextMap(c.properties.begin(), c.properties.end());
        model::Model model;
        model.elements.push_back(model::share(std::move(service)));
        EXPECT_EQ(governance_findings(model).ownership.covered, c.covered) << c.name;
    }
}

// Builds 25 owned queues with 22 different technologies, so that the list must be cut, and three
// decisions that differ in how their status is given.
TEST(GovernanceFindings, CountsCoverageTechnologiesDecisionsAndScore) {
    ModelBuilder builder;
    for (int at = 0; at < 25; ++at) {
        model::Element element = model::new_element(fmt::format("e{}", at), ElementKind::queue, "Q");
        element.technology = fmt::format("tech{:02}", at);
        // Queues 0 to 2 share `Kafka`, queue 3 has `kafka`, which counts apart, and queue 4 has
        // only white space, which counts as no technology. Queues 5 to 24 keep names of their own.
        if (at < 3) element.technology = "Kafka";
        if (at == 3) element.technology = "kafka";
        if (at == 4) element.technology = " \t ";
        // A description of blanks does not count as documentation, which leaves 10 of 25, or 40
        // percent.
        element.description = at < 10 ? "does things" : "  ";
        element.properties["owner"] = "o";
        builder.add(std::move(element));
    }
    builder.element("d1", ElementKind::decision, "Use Kafka", {{"adr.status", "Accepted"}, {"adr.date", "2024-Q1"}})
        .element("d2", ElementKind::decision, "Undecided")
        .element("d3", ElementKind::decision, "Blank", {{"adr.status", ""}});
    const GovernanceReport report = governance_findings(builder.model);
    // Of the 22 names 20 are kept: the highest count first, then the equal counts by name. After
    // `Kafka` and `kafka` there is room for 18 more, tech05 to tech22. The size is asserted first
    // because the lines below index into the list.
    ASSERT_EQ(report.technologies.size(), 20u);
    EXPECT_EQ(report.technologies[0], (std::pair<std::string, std::uint64_t>{"Kafka", 3}));
    EXPECT_EQ(report.technologies[1], (std::pair<std::string, std::uint64_t>{"kafka", 1}));
    EXPECT_EQ(report.technologies[2].first, "tech05");
    EXPECT_EQ(report.technologies[19].first, "tech22");
    ASSERT_EQ(report.decisions.size(), 3u);
    EXPECT_EQ(report.decisions[0].date, "2024-Q1");
    // A decision without a status is reported as `Proposed`, but a status that is present and
    // empty stays empty.
    EXPECT_EQ(report.decisions[1].status, "Proposed");
    EXPECT_EQ(report.decisions[2].status, "");
    EXPECT_EQ(report.ownership.covered, 25u);
    EXPECT_EQ(report.ownership.total, 25u);
    EXPECT_EQ(report.documented.covered, 10u);
    EXPECT_EQ(report.policy.total, 0u);
    EXPECT_EQ(report.by_domain, (std::map<std::string, std::uint64_t>{{"Governance", 3}, {"Integration", 25}}));
    // Coverage 100, 40 and 100 average 80: 60 + 32 less the validation penalty.
    std::int64_t penalty = 0;
    std::uint64_t warnings = 0;
    for (const auto& issue : validate::validate_model(builder.model)) {
        if (issue.severity == validate::Severity::error) penalty += 5;
        if (issue.severity == validate::Severity::warning) ++warnings;
    }
    // An error costs 5 points and a warning 1, with all warnings together capped at 20; an info
    // costs nothing. Risks lower the score too, but the owned queues raise none here.
    penalty += static_cast<std::int64_t>(std::min<std::uint64_t>(warnings, 20));
    EXPECT_EQ(report.score, static_cast<std::uint32_t>(std::clamp<std::int64_t>(92 - penalty, 0, 100)));
}

// With nothing to cover each coverage is 100, so the score is 60 + 40 = 100. Empty lists and maps
// are still written, so a reader of the JSON finds each key.
TEST(GovernanceFindings, EmptyModelScoresFullCoverageAndWritesEveryKey) {
    model::Model empty;
    const GovernanceReport report = governance_findings(empty);
    EXPECT_EQ(report.score, 100u);
    EXPECT_EQ(
        to_json_governance_overview(report),
        R"({"elements":0,"relationships":0,"views":0,"by_domain":{},"ownership":{"covered":0,"total":0},)"
        R"("policy":{"covered":0,"total":0},"documented":{"covered":0,"total":0},"technologies":[],"decisions":[],)"
        R"("stale":0,"external":0,"issues":{},"risks":[],"score":100})");
    // This report is filled by hand, as only the writer is under test: one risk without an element
    // and one with.
    GovernanceReport with_risks;
    with_risks.risks = {{"low", "Freshness", "m", std::nullopt}, {"high", "Reliability", "n", "e1"}};
    with_risks.issues = {{"errors", 2}, {"warnings", 1}};
    const std::string json = to_json_governance_overview(with_risks);
    // The searched text is one unbroken piece. It therefore shows that the first risk closes right
    // after its message, with no `element` key, and that the risks keep their order.
    EXPECT_NE(json.find(R"("issues":{"errors":2,"warnings":1},)"
                        R"("risks":[{"severity":"low","category":"Freshness","message":"m"},)"
                        R"({"severity":"high","category":"Reliability","message":"n","element":"e1"}])"),
              std::string::npos)
        << json;
}

} // namespace
} // namespace quav::core::governance
