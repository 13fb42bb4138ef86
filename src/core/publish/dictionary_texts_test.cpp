/*
 * Pins down the dictionary from the single field up to the finished texts. The first tests feed
 * tables of cases to csv_field and sensitivity_class. The others build a model in memory, run it
 * through build_data_dictionary or one of the two writers, and compare the result with literal
 * values or rows. Rows are searched for as exact pieces of text, so a changed separator, column
 * order or escape fails here and the whole output is printed.
 */
#include "core/publish/dictionary_texts.hpp"

#include "core/exports/export_test_model.hpp"
#include "core/publish/data_dictionary.hpp"

#include <gtest/gtest.h>

namespace quav::core::publish {
namespace {

using exports::testing::add;
using exports::testing::relate;
using vocabulary::ElementKind;
using vocabulary::RelKind;

TEST(CsvField, QuotesAndDefusesFormulas) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // A carriage return inside a text only causes quoting; the apostrophe depends on the first
    // character alone. The last case needs both steps: the apostrophe first, then the quotes
    // around it with the inner ones doubled.
    const std::vector<Case> cases = {
        {"", ""},
        {"plain", "plain"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"carriage\rreturn", "\"carriage\rreturn\""},
        {"=SUM(A1)", "'=SUM(A1)"},
        {"+1", "'+1"},
        {"-2", "'-2"},
        {"@cmd", "'@cmd"},
        {"\tx", "'\tx"},
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
    };
    for (const auto& entry : cases) EXPECT_EQ(csv_field(entry.text), entry.expected) << entry.text;
}

TEST(SensitivityClass, FollowsMaskPiiAndTags) {
    struct Case {
        base::json::TextMap details;
        bool sensitive;
    };
    // A mask entry counts even with an empty value, while pii counts for "true" and not for "yes".
    // Tags count by their name or by their value and in any case shown here, but the same word
    // under an ordinary key such as "note" does not.
    const std::vector<Case> cases = {
        {{}, false},
        {{{"mask", ""}}, true},
        {{{"pii", "true"}}, true},
        {{{"pii", "yes"}}, false},
        {{{"tag.classification", "Confidential"}}, true},
        {{{"TAG.Personal", ""}}, true},
        {{{"tag.domain", "finance"}}, false},
        {{{"note", "personal"}}, false},
    };
    for (const auto& entry : cases) {
        const model::Column column = exports::testing::column("c", "", "", "", entry.details);
        // The first case has no details, so begin() must not be read for the failure message
        // there.
        EXPECT_EQ(sensitivity_class(column), entry.sensitive) << (entry.details.empty() ? "" : entry.details.begin()->first);
    }
}

TEST(DataDictionary, GathersOwnersLineageTermsAndSortsByPath) {
    model::Model model = model::empty_model();
    model.views.clear();
    add(model, "cat", ElementKind::catalog, "main");
    add(model, "sch", ElementKind::schema, "sales", "cat");
    // The term detail holds the id of a glossary element, not its name; the dictionary is expected
    // to turn "t" into "Banana". The tag has an empty value, and its name alone makes the column
    // sensitive.
    add(model, "o", ElementKind::table, "Orders", "sch").columns = {exports::testing::column("email", "text", "", "",
                                                                                             {{"term", "t"}, {"tag.pii", ""}})};
    add(model, "a", ElementKind::table, "accounts", "sch");
    add(model, "rep", ElementKind::report, "Revenue");
    add(model, "t", ElementKind::glossary_term, "Banana");
    add(model, "t2", ElementKind::glossary_term, "apple");
    add(model, "ana", ElementKind::person, "Ana");
    // Both owners are set on the schema and none on a table, so the owner checked below must have
    // come down from the parent.
    relate(model, "r1", RelKind::owned_by, "sch", "ana");
    relate(model, "r2", RelKind::owned_by, "sch", "Bob");
    // The report reads Orders, so data flows from Orders to the report and Revenue is expected
    // downstream of Orders.
    relate(model, "r3", RelKind::reads, "rep", "o");
    relate(model, "r4", RelKind::data_flow, "a", "o", {{"derived", "true"}});
    relate(model, "r5", RelKind::describes, "t", "a");
    const DataDictionary dictionary = build_data_dictionary(model);
    // Nine elements would be too simple a count to expect here: the catalog, schema, terms and
    // person are no assets, which leaves the report and the two tables.
    ASSERT_EQ(dictionary.assets.size(), 3U);
    EXPECT_EQ(dictionary.assets[0].name, "Revenue"); // empty path first
    EXPECT_EQ(dictionary.assets[1].name, "Orders");  // upper case before lower case
    EXPECT_EQ(dictionary.assets[2].name, "accounts");
    const DataAsset& orders = dictionary.assets[1];
    EXPECT_EQ(orders.path, "main.sales");
    EXPECT_EQ(orders.owner, "Bob"); // the later owned_by of the schema, an id no element has
    ASSERT_EQ(orders.downstream.size(), 1U);
    EXPECT_EQ(orders.downstream[0].name, "Revenue");
    EXPECT_TRUE(orders.upstream.empty()); // the derived flow is left out
    EXPECT_EQ(orders.columns[0].term, "Banana");
    EXPECT_EQ(orders.columns[0].tags, std::vector<std::string>{"pii"});
    EXPECT_TRUE(orders.columns[0].sensitive);
    ASSERT_EQ(dictionary.terms.size(), 2U);
    // Terms sort without regard to case, unlike the assets above: in byte order "Banana" would
    // come first, as B is 66 and a is 97.
    EXPECT_EQ(dictionary.terms[0].name, "apple");
    // The uses come from two places: accounts through the describes relationship, and the email
    // column through its term detail, written as asset and column.
    EXPECT_EQ(dictionary.terms[1].used_by, (std::vector<std::string>{"accounts", "Orders.email"}));
}

TEST(DictionaryTexts, EveryRowKeepsItsShapeWithAwkwardTexts) {
    const model::Model model = exports::testing::awkward_model();
    const std::string csv = data_dictionary_csv(model);
    EXPECT_TRUE(csv.starts_with("asset,path,kind,owner,certification,last_used,column,data_type,key,nullable,sensitive,mask,term,description\n"));
    // Owner, certification and last use are empty, hence the four commas after "Table". The
    // description holds a comma and a line break, so it is quoted and keeps the break; one record
    // then spans two lines of the file.
    EXPECT_NE(csv.find("Employee,hr,Table,,,,full name,varchar(200),,true,true,,,\"Name | shown,\r\nas typed\"\n"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find(",salary,\"decimal(10,2)\",,true,true,,,\"'=HYPERLINK(\"\"x\"\")\"\n"), std::string::npos) << csv;
    // A dataset without a path or columns: the row still has fourteen fields and ends with the
    // asset's own description.
    EXPECT_NE(csv.find("\"Landing \"\"raw\"\" files\",,Dataset,,,,,,,,,,,No columns yet\n"), std::string::npos) << csv;
    const std::string markdown = data_dictionary_markdown(model);
    EXPECT_TRUE(markdown.starts_with("# People & \"Pay\" <HR> data dictionary\n\n## Glossary\n\n"));
    // The same description as in the CSV, now as a cell: the bar gets a backslash, and the
    // carriage return and line feed each become a space, hence two spaces after the comma.
    EXPECT_NE(markdown.find("| full name | varchar(200) |  | yes | yes |  | Name \\| shown,  as typed |\n"), std::string::npos)
        << markdown;
    EXPECT_NE(markdown.find("| **Employee** | Someone on the payroll \\| token=abc |  | Employee |\n"), std::string::npos)
        << markdown;
}

// What a database holds beside a column's type is in the dictionary: the columns' defaults,
// identities and constraints in a Rules column, the table's constraints over several columns
// under its table.
TEST(DictionaryTexts, ConstraintsReadFromADatabaseAreListed) {
    model::Model model = model::empty_model();
    model.name = "M";
    model::Element table;
    table.id = "t";
    table.kind = ElementKind::table;
    table.name = "department";
    model::Column id;
    id.name = "id";
    id.data_type = "integer";
    id.details = {{"identity", "always"}};
    model::Column budget;
    budget.name = "budget";
    budget.data_type = "numeric";
    // The details are listed as check, default, unique, but the row is expected as default,
    // unique, check: the order of the rules does not follow the order of the keys.
    budget.details = {{"check", "CHECK (budget >= 0)"}, {"default", "0"}, {"unique", "yes"}};
    table.columns = {id, budget};
    table.properties = {{"sql.unique", "id, budget"}, {"sql.check", "CHECK (id < budget)"}};
    model.elements.push_back(model::share(std::move(table)));
    const std::string markdown = data_dictionary_markdown(model);
    EXPECT_NE(markdown.find("| Description | Rules |\n"), std::string::npos) << markdown;
    // Nullable was not set on this column, and the expected cell is "yes".
    EXPECT_NE(markdown.find("| id | integer |  | yes |  |  |  | identity (always) |\n"), std::string::npos) << markdown;
    EXPECT_NE(markdown.find("|  | DEFAULT 0; UNIQUE; CHECK (budget >= 0) |\n"), std::string::npos) << markdown;
    EXPECT_NE(markdown.find("\nConstraints: UNIQUE (id, budget); CHECK (id < budget)\n"), std::string::npos) << markdown;
}

// The site's catalog and the dictionary call a view or a materialized view a connector read by
// what it is, not "Table"; a table stays a table.
TEST(DictionaryTexts, ViewsReadFromADatabaseAreCalledViews) {
    model::Model model = model::empty_model();
    model.name = "M";
    const std::pair<const char*, const char*> read[] = {{"PostgreSQL table", "Table"},
                                                        {"PostgreSQL view", "View"},
                                                        {"PostgreSQL materialized view", "Materialized view"},
                                                        {"View", "View"}};
    for (const auto& [technology, kind] : read) {
        // The technology text also serves as id and name, so each element can be found again by it
        // after the dictionary has sorted the assets.
        model::Element element = model::new_element(technology, ElementKind::table, technology);
        element.technology = technology;
        element.columns = {model::Column{.name = "id", .data_type = "integer"}};
        model.elements.push_back(model::share(std::move(element)));
    }
    const auto dictionary = build_data_dictionary(model);
    ASSERT_EQ(dictionary.assets.size(), std::size(read));
    for (const auto& [technology, kind] : read) {
        const auto asset = std::ranges::find(dictionary.assets, std::string(technology), &DataAsset::name);
        // Stops the test before the iterator is dereferenced below.
        ASSERT_NE(asset, dictionary.assets.end()) << technology;
        EXPECT_EQ(asset->kind, kind) << technology;
    }
}

TEST(DictionaryTexts, EmptyModelGivesHeaderAndHeadingOnly) {
    model::Model model = model::empty_model();
    model.name = "M";
    // The header row is written even with no assets, so a reader of the CSV still finds its
    // columns.
    EXPECT_EQ(data_dictionary_csv(model),
              "asset,path,kind,owner,certification,last_used,column,data_type,key,nullable,sensitive,mask,term,description\n");
    EXPECT_EQ(data_dictionary_markdown(model), "# M data dictionary\n\n## Data assets\n\n");
}

} // namespace
} // namespace quav::core::publish
