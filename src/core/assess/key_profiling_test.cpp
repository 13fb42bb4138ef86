/*
 * Tests key profiling from choosing the pairs to recording the outcomes, on small models built in
 * memory and without a warehouse. `profiled_model` supplies one run that both the collection tests
 * and the `ProfileResults` fixture start from, so a change to its suggestions or columns shifts
 * the expected counts in both. The tests in between take the steps singly: table references,
 * quoting, percentages, row reading and evidence. The fixture then applies ready-made outcomes to
 * the run and checks scores, notes and relationship properties.
 */
#include "core/assess/key_profiling.hpp"

#include "core/assess/profile_results.hpp"
#include "core/model/lookup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace quav::core::assess {
namespace {

using model::ElementKind;
using model::Model;
using vocabulary::RelKind;

// Each table is named "t", so an expected name such as "ORDERS" can only have come from the full
// name. An empty `full_name` leaves the property out altogether, which is a different case from an
// empty value.
void add_table(Model& model, std::string id, std::string full_name = {}, std::string technology = {},
               std::optional<std::string> parent = std::nullopt, ElementKind kind = ElementKind::table) {
    auto element = model::new_element(std::move(id), kind, "t");
    element.technology = std::move(technology);
    element.parent = std::move(parent);
    if (!full_name.empty()) element.properties["sql.full_name"] = std::move(full_name);
    model.elements.push_back(model::share(std::move(element)));
}

// `columns` holds the pairs as text, child before parent: "a>x, b>y" declares two.
void add_reference(Model& model, std::string id, std::string source, std::string target, std::string columns) {
    model::Relationship line;
    line.id = std::move(id);
    line.kind = RelKind::references;
    line.source = std::move(source);
    line.target = std::move(target);
    line.properties["columns"] = std::move(columns);
    model.relationships.push_back(model::share(std::move(line)));
}

// The suggestion starts without evidence; tests that check scores add their own.
Suggestion key_suggestion(std::string id, std::string source, std::string source_column, std::string target,
                          std::string target_column, double score = 0.6) {
    Suggestion suggestion;
    suggestion.id = std::move(id);
    suggestion.kind = SuggestionKind::foreign_key;
    suggestion.source = std::move(source);
    suggestion.source_column = std::move(source_column);
    suggestion.target = std::move(target);
    suggestion.target_column = std::move(target_column);
    suggestion.score = score;
    return suggestion;
}

// Two Unity Catalog keys proposed by the run and one declared Snowflake relationship of two pairs.
Model profiled_model(Scope scope = Scope{Scope::Model{}}) {
    Model model;
    // This host is recognised as Snowflake by its id alone; no technology is set.
    auto host = model::new_element("acme.snowflakecomputing.com", ElementKind::server, "host");
    model.elements.push_back(model::share(std::move(host)));
    // "orders" is on Snowflake only through its parent, against its own technology, while
    // "customers" has no parent and relies on its technology. The declared pair thus needs both
    // ways of finding the platform.
    add_table(model, "orders", "SALES.PUBLIC.ORDERS", "SQL Server", "acme.snowflakecomputing.com");
    add_table(model, "customers", "SALES.PUBLIC.CUSTOMERS", "Snowflake");
    add_reference(model, "r1", "orders", "customers", "a>x, b>y");
    Run run;
    run.id = "assess-1";
    run.scope = std::move(scope);
    // The "uc:" ids have no elements in this model, which shows that such tables need none. The
    // column "order.id" holds a dot and must stay one identifier.
    run.suggestions = {
        key_suggestion("fk:1", "uc:main.sales.orders", "customer_id", "uc:main.sales.customers", "id"),
        key_suggestion("fk:2", "uc:main.sales.lines", "order.id", "uc:main.sales.orders", "id"),
    };
    // A copy of the first key under another kind: with the same tables and columns, only its kind
    // can keep it out of the checks.
    run.suggestions.push_back(run.suggestions[0]);
    run.suggestions.back().kind = SuggestionKind::rename;
    run.suggestions.back().id = "rename:1";
    model.assessments.runs.push_back(quav::core::model::share(std::move(run)));
    return model;
}

// The order is part of the contract, since it decides which checks a maximum cuts off.
TEST(KeyProfiling, ChecksComeFromKeySuggestionsThenDeclaredPairsAndTheMaximumCountsAsSkipped) {
    const Model model = profiled_model();
    auto all = collect_profile_checks(model, "assess-1", 10, 50);
    ASSERT_TRUE(all);
    // Two foreign-key suggestions and two declared pairs; the rename suggestion adds neither a
    // check nor a skip.
    ASSERT_EQ(all->checks.size(), 4u);
    EXPECT_EQ(all->skipped, 0u);
    EXPECT_EQ(all->checks[0].suggestion, "fk:1");
    EXPECT_EQ(all->checks[1].suggestion, "fk:2");
    EXPECT_EQ(all->checks[0].platform, ProfilePlatform::databricks);
    EXPECT_EQ(all->checks[2].relationship, "r1");
    EXPECT_EQ(all->checks[2].platform, ProfilePlatform::snowflake);
    EXPECT_EQ(all->checks[2].child_column, "a");
    EXPECT_EQ(all->checks[3].child_column, "b");
    EXPECT_EQ(all->checks[3].parent_column, "y");
    // The whole statement is compared, so a change to its wording, quoting or column names shows
    // up here. `read_key_profile_row` finds its counts by these column names.
    EXPECT_EQ(all->checks[2].sql,
              "WITH c AS (SELECT \"a\" AS k FROM \"SALES\".\"PUBLIC\".\"ORDERS\" SAMPLE (10) LIMIT 200000), p AS "
              "(SELECT \"x\" AS k FROM \"SALES\".\"PUBLIC\".\"CUSTOMERS\") SELECT (SELECT COUNT(*) FROM c) AS child_rows, (SELECT COUNT(k) FROM c) AS "
              "child_values, (SELECT COUNT(*) FROM c LEFT JOIN p ON c.k = p.k WHERE c.k IS NOT NULL AND p.k IS NULL) "
              "AS orphans, (SELECT COUNT(*) FROM p) AS parent_rows, (SELECT COUNT(DISTINCT k) FROM p) AS "
              "parent_distinct, (SELECT COUNT(*) - COUNT(k) FROM p) AS parent_nulls");

    // The fourth check, the pair b>y, is cut and counted as skipped.
    auto three = collect_profile_checks(model, "assess-1", 10, 3);
    ASSERT_TRUE(three);
    EXPECT_EQ(three->checks.size(), 3u);
    EXPECT_EQ(three->skipped, 1u);
    // A maximum of zero is allowed: it returns no checks and counts all four as skipped.
    EXPECT_EQ(collect_profile_checks(model, "assess-1", 10, 0)->skipped, 4u);

    // Run ids are compared with their case, so "ASSESS-1" does not find "assess-1".
    auto missing = collect_profile_checks(model, "ASSESS-1", 10, 50);
    ASSERT_FALSE(missing);
    EXPECT_EQ(model::fmt_core_error(missing.error()), "assessment run ASSESS-1 not found");
}

// The suggestions' two checks remain in every case, because the scope governs only the declared
// relationships.
TEST(KeyProfiling, AScopeThatIsGoneOrEmptyAddsNoDeclaredPairAndSaysWhy) {
    struct Case {
        Scope scope;
        std::size_t checks;
        std::string_view problem;
    };
    // Four checks mean that the relationship was visited, two that it was not. The "customers"
    // scope resolves well, so it gives two checks without a problem text, while the last two cases
    // give two checks with a reason.
    const Case cases[] = {
        {Scope{Scope::Model{}}, 4, ""},
        {Scope{Scope::Within{{"orders"}}}, 4, ""},
        {Scope{Scope::Within{{"customers"}}}, 2, ""}, // the relationship starts outside the scope
        {Scope{Scope::View{"gone"}}, 2, "the run's scope is gone (view 'gone' not found)"},
        {Scope{Scope::Within{{"nothing-here"}}}, 2, "the run's scope holds no table"},
    };
    for (const Case& c : cases) {
        auto collected = collect_profile_checks(profiled_model(c.scope), "assess-1", 10, 50);
        ASSERT_TRUE(collected);
        EXPECT_EQ(collected->checks.size(), c.checks) << c.problem;
        // Compared for the good scopes too, where the text must be empty.
        EXPECT_EQ(collected->scope_problem, c.problem);
    }
}

// Each refused case fails at a different step: the number of dots, the platform, the missing full
// name or the unknown id.
TEST(KeyProfiling, TablesAreFoundOnUnityCatalogOrSnowflakeOnly) {
    Model model;
    auto host = model::new_element("sqlhost", ElementKind::server, "host");
    host.technology = "SQL Server";
    model.elements.push_back(model::share(std::move(host)));
    // Has a full name, but neither the table nor its host mentions Snowflake.
    add_table(model, "mssql", "dbo.orders", "SQL Server", "sqlhost");
    add_table(model, "under-sf", "DB.S.T", "", "acct.snowflakecomputing.com"); // parent names nothing
    // The reverse: the platform is clear, but there is no full name to query.
    add_table(model, "sf-no-name", "", "Snowflake");
    struct Case {
        std::string_view id;
        std::optional<TableRef> expected;
    };
    // A Unity Catalog id needs exactly three parts, so "main.orders" is too short and "a.b.c.d"
    // too long. "DB.S.T" is accepted without schema or database elements because its capitals show
    // that the name kept its case.
    const Case cases[] = {
        {"uc:main.sales.orders", TableRef{ProfilePlatform::databricks, {"main", "sales", "orders"}}},
        {"uc:main.orders", std::nullopt},
        {"uc:a.b.c.d", std::nullopt},
        {"mssql", std::nullopt},
        {"under-sf", TableRef{ProfilePlatform::snowflake, {"DB", "S", "T"}}},
        {"sf-no-name", std::nullopt},
        {"nowhere", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(profile_table_ref(model, c.id), c.expected) << c.id;
}

// A scan keeps "sql.full_name" lower-cased; the database, schema and table elements keep each
// name's own case, which a quoted Snowflake name needs. Every part comes from those elements or
// from a full name that keeps its case; a part only the lower-cased name gives would post another
// object, so a missing or renamed element leaves the table unprofiled.
TEST(KeyProfiling, ASnowflakeTableIsNamedInTheCaseItsElementsOrItsFullNameKeep) {
    Model model;
    auto database = model::new_element("db", ElementKind::database, "Sales");
    // The spaces around the name must be trimmed, or the lower-cased parts would not match
    // "sales.public".
    auto schema = model::new_element("schema", ElementKind::schema, " Public ");
    schema.parent = "db";
    auto orphan_schema = model::new_element("lone-schema", ElementKind::schema, "Public"); // no database above
    model.elements = {model::share(std::move(database)), model::share(std::move(schema)),
                      model::share(std::move(orphan_schema))};
    struct Case {
        const char* id;
        const char* name;
        const char* full_name;
        std::optional<std::string> parent;
        std::optional<std::vector<std::string>> parts;
    };
    // "lines" matches through its elements, which put the last dot inside the table's name.
    // "renamed" gives "sales.public.orders of the shop", which is not the stored key. The next
    // three lack a schema, a database or the parent itself, and a lower-cased name cannot replace
    // them. The last three have no parent and take their parts from the full name: by its
    // capitals, by its quotes, and by quotes with no capital at all, where the doubled quote in
    // "a""b" becomes one.
    const Case cases[] = {
        {"lines", "Order.Lines", "sales.public.order.lines", "schema", {{"Sales", "Public", "Order.Lines"}}},
        {"renamed", "Orders of the shop", "sales.public.orders", "schema", std::nullopt},
        {"no-schema", "Orders", "sales.public.orders", std::nullopt, std::nullopt},
        {"no-database", "Orders", "sales.public.orders", "lone-schema", std::nullopt},
        {"gone-parent", "Orders", "sales.public.orders", "nothing", std::nullopt},
        {"cased", "whatever", "SALES.PUBLIC.Orders", std::nullopt, {{"SALES", "PUBLIC", "Orders"}}},
        {"quoted", "x", "\"Sales\".\"Public\".\"Order.Lines\"", std::nullopt, {{"Sales", "Public", "Order.Lines"}}},
        {"quoted-lower", "x", "\"sales\".public.\"a\"\"b\"", std::nullopt, {{"sales", "public", "a\"b"}}},
    };
    for (const Case& c : cases) {
        auto table = model::new_element(c.id, ElementKind::table, c.name);
        table.technology = "Snowflake";
        table.parent = c.parent;
        table.properties["sql.full_name"] = c.full_name;
        model.elements.push_back(model::share(std::move(table)));
    }
    // A second loop, so each table is looked up in a model that already holds all of them.
    for (const Case& c : cases) {
        const auto found = profile_table_ref(model, c.id);
        // An absent list of parts stands for no reference at all, not for a reference with an
        // empty name.
        const auto expected =
            c.parts ? std::optional<TableRef>(TableRef{ProfilePlatform::snowflake, *c.parts}) : std::nullopt;
        EXPECT_EQ(found, expected) << c.id;
    }
}

// Each name is quoted twice, once as a dotted table name and once as a single column, to show that
// only the first is split.
TEST(KeyProfiling, NamesAreQuotedPerPlatformAndColumnsAsOneIdentifier) {
    struct Case {
        ProfilePlatform platform;
        std::string_view name;
        std::string_view table;
        std::string_view column;
    };
    // In "a`b..c" the backtick is doubled and the empty middle part is kept as an empty pair of
    // quotes. An empty name still gives one quoted part, not an empty string.
    const Case cases[] = {
        {ProfilePlatform::databricks, "main.sales.orders", "`main`.`sales`.`orders`", "`main.sales.orders`"},
        {ProfilePlatform::databricks, "a`b..c", "`a``b`.``.`c`", "`a``b..c`"},
        {ProfilePlatform::snowflake, "SALES.PUBLIC.ORDERS", "\"SALES\".\"PUBLIC\".\"ORDERS\"", "\"SALES.PUBLIC.ORDERS\""},
        {ProfilePlatform::snowflake, "S.Order Lines", "\"S\".\"Order Lines\"", "\"S.Order Lines\""},
        {ProfilePlatform::snowflake, "a\"b$_1", "\"a\"\"b$_1\"", "\"a\"\"b$_1\""},
        // A bare $$ would open a string that a later name closes; a bare mixed-case name is
        // read upper-cased.
        {ProfilePlatform::snowflake, "$$.CustomerId", "\"$$\".\"CustomerId\"", "\"$$.CustomerId\""},
        {ProfilePlatform::snowflake, "", "\"\"", "\"\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quote_qualified_name(c.platform, c.name), c.table) << c.name;
        EXPECT_EQ(quote_identifier_part(c.platform, c.name), c.column) << c.name;
    }
    const std::vector<std::string> lines{"m", "s", "lines"}, orders{"m", "s", "orders"};
    // The leading space in " id" must survive, as it is part of the column's name, and the
    // percentage 0 must come out as 0.01. Only the start of the statement is compared, since the
    // rest is covered by the full text in the first test.
    const auto sql = profile_check_sql(ProfilePlatform::databricks, lines, "order.id", orders, " id", 0);
    EXPECT_TRUE(sql.starts_with("WITH c AS (SELECT `order.id` AS k FROM `m`.`s`.`lines` TABLESAMPLE (0.01 PERCENT) "
                                "LIMIT 200000), p AS (SELECT ` id` AS k FROM `m`.`s`.`orders`)"))
        << sql;
}

// Clamping and printing are tested together, because that pair of calls makes the number in the
// statement.
TEST(KeyProfiling, SamplePercentagesAreClampedAndWrittenPlainly) {
    struct Case {
        double pct;
        std::string_view written;
    };
    // Zero, a negative number and NaN all end at the lower bound and 250 at the upper one. Whole
    // numbers print without a decimal point, so 10 is not "10.0".
    const Case cases[] = {{0, "0.01"},    {-3, "0.01"}, {std::nan(""), "0.01"}, {0.5, "0.5"}, {10, "10"},
                          {12.5, "12.5"}, {250, "100"}};
    for (const Case& c : cases) EXPECT_EQ(plain_percent(clamp_sample_pct(c.pct)), c.written) << c.pct;
}

TEST(KeyProfiling, TheFirstRowIsReadByColumnNameAndBadCellsCountZero) {
    // "CHILD_ROWS" and "Orphans" test the case-blind match. The second "child_rows" at the end
    // holds 99 in every row, so that value would appear if the last match won.
    const std::vector<std::string> columns{"CHILD_ROWS",      "child_values", "Orphans",   "parent_rows",
                                           "parent_distinct", "parent_nulls", "child_rows"};
    struct Case {
        std::optional<std::string> cell;
        std::uint64_t value;
    };
    // A count may have a fraction part or a plus sign, but no minus sign and no exponent. The last
    // two cases lie on either side of the 64-bit limit: one above it counts 0, the limit itself is
    // read in full.
    const Case cases[] = {{"42", 42},
                          {"42.0", 42},
                          {"+7", 7},
                          {std::nullopt, 0},
                          {"", 0},
                          {"+", 0},
                          {"-1", 0},
                          {"1e3", 0},
                          {"x", 0},
                          {"18446744073709551616", 0},
                          {"18446744073709551615", UINT64_MAX}};
    for (const Case& c : cases) {
        // Only the first cell changes; checking the last count as well shows that a bad cell
        // leaves the others alone.
        const std::vector<std::optional<std::string>> row{c.cell, "1", "2", "3", "4", "5", "99"};
        const auto outcome = read_key_profile_row(columns, row);
        EXPECT_EQ(outcome.child_rows, c.value) << c.cell.value_or("null");
        EXPECT_EQ(outcome.parent_nulls, 5u);
        EXPECT_TRUE(outcome.error.empty());
    }
    // One cell for seven columns: `orphans` is third, past the end of the row, and counts 0.
    const std::vector<std::optional<std::string>> short_row{"1"};
    EXPECT_EQ(read_key_profile_row(columns, short_row).orphans, 0u);
}

// Tests the verdict and the exact wording of the detail for each.
TEST(KeyProfiling, CountsBecomeEvidenceWithTheFivePercentOrphanLine) {
    struct Case {
        Outcome outcome;
        double weight;
        bool violated;
        std::string_view detail;
    };
    // The counts stand in member order: child rows, child values, orphans, parent rows, distinct,
    // nulls. 50 orphans in 1000 are exactly 5.0% and pass with the lower weight; 60 are 6.0% and
    // contradict the key. With 99 distinct keys and 1 null the sum matches the 100 rows, but the
    // null alone breaks uniqueness. The last case has no child values, so it is not a violation
    // although its parent is empty.
    const Case cases[] = {
        {{1200, 1180, 0, 50, 50, 0, ""},
         0.8,
         false,
         "sampled 1200 rows (10%): 1180 values, 0 with no parent (0.0%); the parent key is unique and never null"},
        {{1000, 1000, 50, 50, 50, 0, ""},
         0.5,
         false,
         "sampled 1000 rows (10%): 1000 values, 50 with no parent (5.0%); the parent key is unique and never null"},
        {{1000, 1000, 60, 50, 50, 0, ""},
         0,
         true,
         "sampled 1000 rows (10%): 1000 values, 60 with no parent (6.0%); the parent key is unique and never null"},
        {{10, 10, 0, 100, 99, 0, ""},
         0,
         true,
         "sampled 10 rows (10%): 10 values, 0 with no parent (0.0%); the parent key is not unique (99 distinct in "
         "100 rows, 0 null)"},
        {{10, 10, 0, 100, 99, 1, ""},
         0,
         true,
         "sampled 10 rows (10%): 10 values, 0 with no parent (0.0%); the parent key is not unique (99 distinct in "
         "100 rows, 1 null)"},
        {{5, 0, 0, 0, 0, 0, ""},
         0,
         false,
         "sampled 5 rows (10%): 0 values, 0 with no parent (0.0%); the parent key is not unique (0 distinct in 0 "
         "rows, 0 null)"},
    };
    for (const Case& c : cases) {
        const auto result = profile_evidence(c.outcome, 10);
        EXPECT_EQ(result.evidence.signal, "profile");
        // Exact comparison works here because the weights are returned as the same constants, not
        // calculated.
        EXPECT_EQ(result.evidence.weight, c.weight) << c.detail;
        EXPECT_EQ(result.violated, c.violated) << c.detail;
        EXPECT_EQ(result.evidence.detail, c.detail);
    }
}

// Recording outcomes in the run: scores, the relationship's properties, the one note.
class ProfileResults : public testing::Test {
protected:
    // Builds a fresh model for each test, as applying results changes the run and the
    // relationship. Runs are held shared, hence the change through `edit`.
    void SetUp() override {
        model_ = profiled_model();
        quav::core::model::edit(model_.assessments.runs[0], [](quav::core::assess::Run& run) {
            // Single pieces of evidence make the later scores easy to trace: 0.9 for "fk:1" and
            // 0.6 for "fk:2".
            run.suggestions[0].evidence = {{"name", 0.9, "named like the key"}};
            run.suggestions[1].evidence = {{"name", 0.6, "named like the key"}};
            // The first note begins with "Profiling" and has to give way to the new one; the other
            // has to stay.
            run.notes = {"Profiling will follow", "Other note"};
        });
    }

    // Sets just the two ids and leaves tables, columns and statement empty, so these tests also
    // show that the results are matched by id.
    static ProfileResult result(std::string suggestion, std::string relationship, Outcome outcome) {
        Check check;
        check.suggestion = std::move(suggestion);
        check.relationship = std::move(relationship);
        return {std::move(check), outcome};
    }

    const quav::core::assess::Run& run() const { return *model_.assessments.runs[0]; }
    // Looks up by id because applying results may reorder the suggestions. The id must exist,
    // since the found position is dereferenced directly.
    const Suggestion& suggestion(std::string_view id) const {
        return *std::ranges::find(run().suggestions, id, &Suggestion::id);
    }

    // Both have a unique parent of 10 keys, so the orphans alone separate them: none give weight
    // 0.8, and 60 in 1000 are 6%, a contradiction.
    static constexpr Outcome kClean{1000, 1000, 0, 10, 10, 0, ""};
    static constexpr Outcome kOrphaned{1000, 1000, 60, 10, 10, 0, ""};
    Model model_;
};

TEST_F(ProfileResults, ContradictedKeysDropToHintsAndCleanOnesRise) {
    // One contradicted key, one clean key that also belongs to a relationship, one query that
    // failed, and one result whose ids match nothing. The failed query comes after the clean
    // result for "r1" and must not mark it as violated.
    const std::vector<ProfileResult> results{
        result("fk:1", "", kOrphaned),
        result("fk:2", "r1", kClean),
        result("", "r1", Outcome{.error = "not connected to Snowflake"}),
        result("fk:unknown", "r-unknown", kClean),
    };
    ASSERT_TRUE(apply_profile_results(model_, "assess-1", results, 10, "2026-01-01T00:00:00Z"));
    // The 0.9 from the name evidence times 0.4, the factor for a contradicted key.
    EXPECT_DOUBLE_EQ(suggestion("fk:1").score, 0.36);
    EXPECT_EQ(suggestion("fk:1").tier, Tier::hint);
    EXPECT_NEAR(suggestion("fk:2").score, 0.92, 1e-12); // 1 - 0.4 x 0.2
    EXPECT_EQ(suggestion("fk:2").tier, Tier::strong);
    // With 0.92 against 0.36, "fk:2" has moved ahead of "fk:1".
    EXPECT_EQ(run().suggestions[0].id, "fk:2"); // re-sorted
    EXPECT_EQ(run().depth, Depth::profiling);
    EXPECT_EQ(run().notes, (std::vector<std::string>{
                               "Other note",
                               "Profiling: 3 key(s) checked on a 10% sample; 1 contradicted by the data, 1 could not "
                               "be queried.",
                           }));
    // The time is the text passed in, stored as it is. A relationship that holds up has no
    // "profile.violated" entry at all, rather than one that says "false".
    const auto& properties = model::find_relationship(model_, "r1")->properties;
    EXPECT_EQ(properties.at("profile.at"), "2026-01-01T00:00:00Z");
    EXPECT_FALSE(properties.contains("profile.violated"));

    // Again, now contradicted: the evidence is replaced, the note is the newest only.
    const std::vector<ProfileResult> again{result("fk:2", "r1", kOrphaned)};
    ASSERT_TRUE(apply_profile_results(model_, "assess-1", again, 12.5, "t2"));
    // Exactly one "profile" entry may remain, or each repeated run would count the same test
    // again.
    EXPECT_EQ(std::ranges::count(suggestion("fk:2").evidence, std::string("profile"), &Evidence::signal), 1);
    // The clean weight of 0.8 from the first round is gone: just the name evidence of 0.6 counts,
    // times 0.4.
    EXPECT_NEAR(suggestion("fk:2").score, 0.4 * 0.6, 1e-12);
    EXPECT_EQ(model::find_relationship(model_, "r1")->properties.at("profile.violated"), "true");
    // No mention of failed queries this time, because that part of the note appears only when
    // there are some.
    EXPECT_EQ(run().notes.back(), "Profiling: 1 key(s) checked on a 12.5% sample; 1 contradicted by the data.");
    EXPECT_EQ(std::ranges::count_if(run().notes, [](auto& n) { return n.starts_with("Profiling"); }), 1);
}

// Even declared evidence of full weight must not keep a key high once the data contradicts it.
TEST_F(ProfileResults, StrongEvidenceStillCapsAContradictedKeyAndTheSampleIsRecordedClamped) {
    quav::core::model::edit(model_.assessments.runs[0], [](quav::core::assess::Run& run) {
        run.suggestions[0].evidence = {{"platform", 1.0, "declared"}, {"name", 2.0, "over one"}};
    });
    const std::vector<ProfileResult> results{result("fk:1", "", kOrphaned)};
    ASSERT_TRUE(apply_profile_results(model_, "assess-1", results, 250, "t"));
    // The score is the factor 0.4 on a combined evidence of 1, although one of the weights is 2.0.
    EXPECT_DOUBLE_EQ(suggestion("fk:1").score, 0.4);
    EXPECT_EQ(run().notes.back(), "Profiling: 1 key(s) checked on a 100% sample; 1 contradicted by the data.");
    // The note and the evidence must both state the clamped 100%, not the 250 passed in.
    EXPECT_TRUE(suggestion("fk:1").evidence.back().detail.starts_with("sampled 1000 rows (100%)"));
}

// An empty list is a valid result: the run still changes its depth and gets a note with zero
// counts.
TEST_F(ProfileResults, NoResultsStillMarkTheRunAndAnUnknownRunChangesNothing) {
    ASSERT_TRUE(apply_profile_results(model_, "assess-1", {}, 10, "t"));
    EXPECT_EQ(run().depth, Depth::profiling);
    EXPECT_EQ(run().notes.back(), "Profiling: 0 key(s) checked on a 10% sample; 0 contradicted by the data.");

    // Copied after the first call, so the comparison below covers only what the failing call does.
    const Model before = model_;
    // Differs from the real id in the case of one letter, which is enough not to find it.
    auto missing = apply_profile_results(model_, "Assess-1", {}, 10, "t");
    ASSERT_FALSE(missing);
    EXPECT_EQ(model::fmt_core_error(missing.error()), "assessment run Assess-1 not found");
    // A failed call has to leave the assessments as they were, with no note and no new depth.
    EXPECT_EQ(model_.assessments, before.assessments);
}

} // namespace
} // namespace quav::core::assess
