/*
 * Checks the catalog mapping from rows to import result, and the builders it is made of. Most
 * mapping tests read the JSON fixture through the same row and job readers and code scanner as the
 * program, map it, then look up elements and relationships by id; the others write a few rows by
 * hand so that one rule stands alone. The builder tests fill a bare state and read it back without
 * a full mapping. One test compares the whole result with a stored text, so a change of output
 * shows there first and the narrower tests tell which rule moved. The tests share no state.
 */
#include "base/json/full_value.hpp"
#include "core/databricks/catalog_mapping.hpp"

#include "base/json/parse.hpp"
#include "base/json/record.hpp"
#include "base/json/writer.hpp"
#include "base/test_source_dir.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <random>
#include <sstream>

namespace quav::core::databricks {
namespace {

namespace json = base::json;
using merge::ImportResult;
using model::Element;
using vocabulary::RelKind;

// Opened in binary so that line ends come back as they are stored: the golden test compares this
// text character for character with the writer's output.
std::string fixture_text(const std::string& name) {
    std::ifstream in(std::string(QUAV_SOURCE_DIR) + "/tests/fixtures/databricks/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Takes one result as the fixture stores it, the column names in `columns` and the cells by
// position in `data_array`. The mapping finds cells through the names, so the two must stay in the
// same order.
Rows statement_rows(const json::Value& result) {
    Rows rows;
    for (const auto& column : result.at("columns")) rows.columns.push_back(column.get<std::string>());
    rows.rows = rows_from_data_array(result.at("data_array"));
    return rows;
}

// Only "sql" is told apart; a code entry with another language name is scanned as Python.
scan::ScanLanguage language(std::string_view name) {
    return name == "sql" ? scan::ScanLanguage::sql : scan::ScanLanguage::python;
}

// The fixture holds the rows as the statement interface returns them and the jobs and code as
// the jobs stage reads them; the code goes through the real scanner.
CatalogRows fixture_rows(bool with_jobs = true) {
    const json::Value value = *json::parse(fixture_text("catalog_rows.json"));
    CatalogRows rows;
    rows.table_rows = statement_rows(value.at("tables"));
    rows.column_rows = statement_rows(value.at("columns"));
    rows.column_detail_rows = statement_rows(value.at("details"));
    rows.key_rows = statement_rows(value.at("keys"));
    rows.column_lineage_rows = statement_rows(value.at("column_lineage"));
    rows.table_lineage_rows = statement_rows(value.at("lineage"));
    rows.entity_name_rows = statement_rows(value.at("names"));
    rows.metric_rows = statement_rows(value.at("metrics"));
    rows.usage_days = value.at("usage_days").get<std::uint32_t>();
    // Without jobs `jobs_data` stays unset, as when no live sync ran. Jobs and notebooks can still
    // appear in the result, since lineage rows make elements for them too; what goes missing is
    // the names, schedules, flows and "runs" links that job records and code bring.
    if (!with_jobs) return rows;
    JobsData jobs;
    for (const auto& pipeline : value.at("pipelines"))
        jobs.pipeline_records.push_back({pipeline.at("id").get<std::string>(), pipeline.at("name").get<std::string>(),
                                         pipeline.at("continuous").get<bool>()});
    std::vector<std::string> warnings;
    for (const auto& job : value.at("jobs")) jobs.job_records.push_back(job_from_json(job, warnings));
    for (const auto& code : value.at("code")) {
        CodeFile file;
        file.path = code.at("path").get<std::string>();
        // The object id is optional in the fixture as it is in `CodeFile`, so that code known by
        // its id and code known only by its path both reach the mapping.
        if (code.contains("object_id")) file.object_id = code.at("object_id").get<std::string>();
        file.scan = scan::scan_source(file.path, code.at("text").get<std::string>(),
                                      language(code.at("language").get<std::string>()));
        jobs.code_records.push_back(std::move(file));
    }
    rows.jobs_data = std::move(jobs);
    return rows;
}

MapOptions options_for(std::vector<std::string> catalogs) {
    MapOptions options;
    options.catalogs = std::move(catalogs);
    return options;
}

// Throws where the id is absent, so a test stops with the id in its message instead of reading
// past the list. The reference points into `result`, which therefore has to be a variable that
// outlives it, not the temporary a call returns.
const Element& element(const ImportResult& result, std::string_view id) {
    const auto found = std::ranges::find(result.elements, id, &Element::id);
    if (found == result.elements.end()) throw std::runtime_error("no element " + std::string(id));
    return *found;
}

bool has_element(const ImportResult& result, std::string_view id) {
    return std::ranges::find(result.elements, id, &Element::id) != result.elements.end();
}

// The first relationship of that kind between the two ids, or null. Tests use the null to show
// that a link was not made, so a caller that goes on to read the label or properties asserts on
// the pointer first where absence is a likely failure.
const ImportRelationship* relationship(const ImportResult& result, RelKind kind, std::string_view source,
                                       std::string_view target) {
    for (const auto& record : result.relationships)
        if (record.kind == kind && record.source == source && record.target == target) return &record;
    return nullptr;
}

std::string property(const Element& element, std::string_view key) {
    const auto found = element.properties.find(key);
    return found == element.properties.end() ? "<none>" : std::string(found->second);
}

// Holds the whole result for the fixture, in pretty layout, against the stored text, so order, ids
// and properties are all covered at once.
TEST(CatalogMapping, FixtureMatchesItsReviewedResult) {
    const ImportResult result = map_unity_catalog(fixture_rows(), options_for({"main", "hr"}));
    const std::string text = json::to_text(result, json::Layout::pretty);
    // With the variable set, the result is written over the stored text first. The stream is a
    // temporary, closed at the end of the statement, so the comparison below already reads the new
    // file and passes; the change then has to be judged from the file's diff.
    if (std::getenv("QUAV_WRITE_DATABRICKS_GOLDEN") != nullptr) {
        std::ofstream(std::string(QUAV_SOURCE_DIR) + "/tests/fixtures/databricks/catalog_rows.result.json") << text;
    }
    EXPECT_EQ(text, fixture_text("catalog_rows.result.json"));
}

// Maps the same rows in twenty other orders and expects an equal result each time. Anything in the
// mapping that lets the first or last row win without a rule of its own, or that walks a hash
// table into the output, would show up here.
TEST(CatalogMapping, RowOrderDoesNotChangeTheResult) {
    const CatalogRows rows = fixture_rows();
    const ImportResult expected = map_unity_catalog(rows, options_for({"main", "hr"}));
    // A fixed seed, so a failing round can be run again with the same orders; the round number is
    // in the message.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        CatalogRows shuffled = rows;
        // Table and name rows keep their order: there the later row names the object by rule.
        for (Rows* field :
             {&shuffled.column_rows, &shuffled.column_detail_rows, &shuffled.key_rows, &shuffled.column_lineage_rows,
              &shuffled.table_lineage_rows, &shuffled.metric_rows, &shuffled.table_rows, &shuffled.entity_name_rows}) {
            // Columns are found by name, so their order is free everywhere.
            std::vector<std::size_t> order(field->columns.size());
            // `order` is a permutation of the column indexes. Names and cells are both moved
            // through it, so each cell stays under its own name: with order 2, 0, 1 the new first
            // column has the old third name and the old third cell.
            std::iota(order.begin(), order.end(), 0);
            std::ranges::shuffle(order, random);
            Rows moved;
            for (std::size_t index : order) moved.columns.push_back(field->columns[index]);
            for (const auto& row : field->rows) {
                OptionalCells cells;
                // A row may be shorter than the list of columns. Its absent cells become empty
                // ones, because after the move a short row could no longer leave out just its last
                // columns.
                for (std::size_t index : order) cells.push_back(index < row.size() ? row[index] : std::nullopt);
                moved.rows.push_back(std::move(cells));
            }
            if (field != &shuffled.table_rows && field != &shuffled.entity_name_rows)
                std::ranges::shuffle(moved.rows, random);
            *field = std::move(moved);
        }
        ASSERT_EQ(map_unity_catalog(shuffled, options_for({"main", "hr"})), expected) << "round " << round;
    }
}

// A sync reads each catalog's column rows as they arrive and keeps columns, not rows: cut
// anywhere, even inside a table's rows, the parts joined in order must map as the rows do,
// whether each part's lists are made as it is read, when it is joined, or only by the mapping,
// and with parts of each kind joined together. A second row for a column at the same place
// shows that the parts keep their order.
TEST(CatalogMapping, ColumnsReadInPartsMapAsTheirRowsDo) {
    // The whole rows are mapped once for the expected result, then cut at several places, read
    // part by part, joined and mapped again.
    CatalogRows rows = fixture_rows();
    // The cuts below must go upwards and stay inside the rows. With six rows and the one added
    // below there are at least seven, so cuts 1 to 5 and `count / 2`, at least 3, are all in
    // range.
    ASSERT_GE(rows.column_rows.rows.size(), 6u);
    OptionalCells again = rows.column_rows.rows.front();
    const auto type_at = connectors::column_index(rows.column_rows.columns, "full_data_type");
    ASSERT_TRUE(type_at.has_value());
    // Repeats the first row at the very end with its type set to STRING. Both rows claim the same
    // place in the same table, so only the order of the rows decides between them, and parts
    // joined in the wrong order would give a different table.
    again[*type_at] = "STRING";
    rows.column_rows.rows.push_back(again);
    const ImportResult expected = map_unity_catalog(rows, options_for({"main", "hr"}));

    // When the columns' lists are made: while each part is read, just before it is joined, or not
    // until the mapping meets columns still pending. `mixed` alternates, leaving the even parts
    // pending and listing the odd ones, so one joined value holds both kinds.
    enum class Lists { as_read, when_joined, by_the_mapping, mixed };
    const std::size_t count = rows.column_rows.rows.size();
    for (const Lists lists : {Lists::as_read, Lists::when_joined, Lists::by_the_mapping, Lists::mixed}) {
        // Each entry lists where parts end, and `count` is added as the last end. {3} gives rows 0
        // to 2 and the rest; {0, count} gives an empty part, all the rows, and another empty part,
        // so joining nothing before or after real columns is covered too.
        for (const std::vector<std::size_t>& cuts :
             std::vector<std::vector<std::size_t>>{{0, count}, {1, count / 2}, {3}, {count - 1}, {1, 2, 3, 4, 5}}) {
            TableColumns joined;
            std::size_t from = 0;
            std::vector<std::size_t> ends = cuts;
            ends.push_back(count);
            for (std::size_t at = 0; at < ends.size(); ++at) {
                Rows part{rows.column_rows.columns, {}};
                part.rows.assign(rows.column_rows.rows.begin() + static_cast<std::ptrdiff_t>(from),
                                 rows.column_rows.rows.begin() + static_cast<std::ptrdiff_t>(ends[at]));
                from = ends[at];
                if (lists == Lists::as_read || (lists == Lists::mixed && at % 2 == 1)) {
                    add_table_columns(joined, read_table_columns(part));
                    continue;
                }
                TableColumns taken = read_pending_table_columns(part);
                if (lists == Lists::when_joined) list_pending_columns(taken);
                add_table_columns(joined, std::move(taken));
            }
            // The count covers the rows read, used or not, and must add up over the parts, empty
            // ones included.
            EXPECT_EQ(joined.rows, count);
            CatalogRows without = rows;
            // Column rows left here would be mapped after the columns already read, giving each
            // column twice. Only the rows go; the names of the columns stay.
            without.column_rows.rows.clear();
            EXPECT_EQ(map_unity_catalog(without, std::move(joined), options_for({"main", "hr"})), expected)
                << "cut at " << cuts.front() << ", lists made " << static_cast<int>(lists);
        }
    }
}

// A table's columns are read in runs of rows, most of whose places simply count up from the
// first; each case's rows are also read cut after every row, so every run is joined to others.
TEST(CatalogMapping, ColumnsTakeTheirPlacesWhateverRunsTheyComeIn) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, std::optional<std::string>>> rows; // column, place
        std::vector<std::string> expected;
    };
    // Places are texts, as in the rows, and only their order matters, not where they start. In
    // "counting up, then back" a has 2, b has 3 and c has 1: the run cannot be told by its first
    // place alone, so it must keep all three, and sorting gives c, a, b. Columns without a place
    // go after those with one, and equal places fall back on the order of the rows.
    const std::vector<Case> cases = {
        {"counting up from five", {{"a", "5"}, {"b", "6"}, {"c", "7"}}, {"a", "b", "c"}},
        {"counting up, then back", {{"a", "2"}, {"b", "3"}, {"c", "1"}}, {"c", "a", "b"}},
        {"counting down", {{"a", "3"}, {"b", "2"}, {"c", "1"}}, {"c", "b", "a"}},
        {"a gap", {{"a", "1"}, {"b", "3"}, {"c", "2"}}, {"a", "c", "b"}},
        {"no places keep their row order last",
         {{"a", std::nullopt}, {"b", std::nullopt}, {"c", "1"}},
         {"c", "a", "b"}},
        {"the same place twice keeps row order", {{"a", "1"}, {"b", "1"}, {"c", "0"}}, {"c", "a", "b"}},
    };
    for (const Case& each : cases) {
        CatalogRows rows;
        rows.table_rows.columns = {"table_catalog", "table_schema", "table_name"};
        rows.table_rows.rows = {{"main", "sales", "orders"}};
        Rows columns;
        columns.columns = {"table_catalog", "table_schema", "table_name", "column_name", "ordinal_position"};
        for (const auto& [name, place] : each.rows) columns.rows.push_back({"main", "sales", "orders", name, place});
        // The same rows are read twice: `whole` sees one run of three rows, while `cut` joins
        // three readings of one row each. A one-row run has just its first place, so joining must
        // work out anew whether the places still count up.
        TableColumns whole = read_table_columns(columns);
        TableColumns cut;
        for (const OptionalCells& row : columns.rows)
            add_table_columns(cut, read_table_columns(Rows{columns.columns, {row}}));
        for (TableColumns* read : {&whole, &cut}) {
            // The columns are moved into the mapping, so each reading serves once. `rows` has no
            // column rows of its own here, and the table row is what makes the element the columns
            // hang on.
            const ImportResult result = map_unity_catalog(rows, std::move(*read), {});
            std::vector<std::string> names;
            for (const model::Column& column : element(result, "uc:main.sales.orders").columns)
                names.push_back(column.name);
            EXPECT_EQ(names, each.expected) << each.name << (read == &cut ? ", cut" : "");
        }
    }
}

// Names and data types are pooled through a small table of recent texts: many distinct ones,
// more than it holds, each column still reads back its own, in tables read one after another.
TEST(CatalogMapping, EveryColumnKeepsItsOwnNameAndType) {
    Rows columns;
    columns.columns = {"table_catalog", "table_schema", "table_name", "column_name", "ordinal_position",
                       "full_data_type"};
    // Even tables name their columns c0, c1 and so on, odd ones 0c, 1c. Tables 0 and 2 therefore
    // repeat each other's names with table 1's in between, so a text is met again after many
    // others have passed through the pool.
    const auto name_of = [](int table, int column) {
        return table % 2 == 0 ? fmt::format("c{}", column) : fmt::format("{}c", column);
    };
    // A third of the columns share one type; the others shift by table. Column 4 is decimal(4,2)
    // in t0, decimal(5,2) in t1 and decimal(6,2) in t2, so a type taken from the same column of
    // another table is noticed.
    const auto type_of = [](int table, int column) {
        return column % 3 == 0 ? std::string("bigint") : fmt::format("decimal({},2)", column + table);
    };
    for (int table = 0; table < 3; ++table)
        for (int column = 0; column < 700; ++column)
            columns.rows.push_back({"main", "sales", fmt::format("t{}", table), name_of(table, column),
                                    std::to_string(column + 1), type_of(table, column)});
    CatalogRows rows;
    rows.table_rows.columns = {"table_catalog", "table_schema", "table_name"};
    for (int table = 0; table < 3; ++table)
        rows.table_rows.rows.push_back({"main", "sales", fmt::format("t{}", table)});
    const ImportResult result = map_unity_catalog(rows, read_table_columns(columns), {});
    for (int table = 0; table < 3; ++table) {
        const Element& read = element(result, fmt::format("uc:main.sales.t{}", table));
        // The loop below indexes up to 699, so a shorter list has to stop the test here.
        ASSERT_EQ(read.columns.size(), 700u);
        for (int column = 0; column < 700; ++column) {
            EXPECT_EQ(read.columns[column].name.view(), name_of(table, column)) << table << " " << column;
            EXPECT_EQ(read.columns[column].data_type.view(), type_of(table, column)) << table << " " << column;
        }
    }
}

// Ids are lower-case while names keep the case of a row: the catalog is found as uc:main but shown
// as "Main".
TEST(CatalogMapping, TablesTakeTheirLastRowAndKeepTheFirstCatalogCase) {
    const ImportResult result = map_unity_catalog(fixture_rows(false), {});
    const Element& orders = element(result, "uc:main.sales.orders");
    EXPECT_EQ(orders.name, "Orders");
    EXPECT_EQ(orders.technology, "Delta table");
    EXPECT_EQ(orders.parent, "uc:main.sales");
    EXPECT_EQ(property(orders, "uc.table_type"), "MANAGED");
    EXPECT_EQ(property(orders, "owner"), "sales-team");
    EXPECT_EQ(element(result, "uc:main").name, "Main");
    EXPECT_EQ(element(result, "uc:main").icon, "brand:databricks");
    EXPECT_EQ(element(result, "uc:main.sales.customers").technology, "Parquet table");
    EXPECT_EQ(element(result, "uc:main.gold.revenue").technology, "Materialized view");
    EXPECT_EQ(element(result, "uc:hr.core.people").technology, "View");
    EXPECT_EQ(element(result, "uc:hr.core.people").description, "");
    // Ids join their parts with dots, so a table name with a dot of its own would read as a name
    // of four parts. No element is expected for it.
    EXPECT_FALSE(has_element(result, "uc:main.sales.bad.name"));
    // Columns never make tables, a foreign key does.
    EXPECT_FALSE(has_element(result, "uc:ghost"));
    // This table is known as the target of a foreign key and has no type or format to go by, so it
    // gets the technology of a table with neither, "Delta table".
    EXPECT_EQ(element(result, "uc:main.ref.order_ids").technology, "Delta table");
    EXPECT_EQ(result.source, "databricks");
    for (const Element& each : result.elements) EXPECT_EQ(property(each, "source"), "databricks") << each.id;
}

TEST(CatalogMapping, ColumnsComeInPositionOrderWithKeysAndDetails) {
    const ImportResult result = map_unity_catalog(fixture_rows(false), {});
    const Element& orders = element(result, "uc:main.sales.orders");
    std::vector<std::string> names;
    for (const auto& column : orders.columns) names.push_back(column.name);
    // The columns are checked in their final order first, because the checks below reach them by
    // index: 0 is id, 1 customer_id, 2 amount and 3 note.
    EXPECT_EQ(names, (std::vector<std::string>{"id", "customer_id", "amount", "note"}));
    EXPECT_EQ(orders.columns[0].key, "pk"); // primary and foreign: primary wins in either order
    EXPECT_EQ(orders.columns[0].details.at("identity"), "yes");
    EXPECT_FALSE(orders.columns[0].nullable);
    EXPECT_EQ(orders.columns[1].key, "fk");
    EXPECT_EQ(orders.columns[1].data_type, "LONG");
    EXPECT_EQ(orders.columns[1].details.at("partition"), "1");
    // An empty value is still a detail: `at` needs the key to be there, so this shows that it was
    // kept and not dropped as blank.
    EXPECT_EQ(orders.columns[1].details.at("generated"), "");
    EXPECT_TRUE(orders.columns[2].nullable);
    EXPECT_EQ(orders.columns[3].details.at("default"), "'none'");
    const Element& customers = element(result, "uc:main.sales.customers");
    EXPECT_EQ(customers.columns[1].details.at("mask"), "main.security.mask_email");
    EXPECT_EQ(customers.columns[1].details.at("tag.pii"), "email");
    EXPECT_EQ(property(customers, "uc.tag.owner"), "crm");
    EXPECT_EQ(customers.columns.size(), 2u); // a detail of a missing column is dropped, not moved

    const ImportRelationship* reference =
        relationship(result, RelKind::references, "uc:main.sales.orders", "uc:main.sales.customers");
    ASSERT_NE(reference, nullptr);
    // Each pair reads from the column that holds the key to the column it points at, so
    // orders.customer_id refers to customers.id.
    EXPECT_EQ(reference->properties.at("columns"), "customer_id>id");
    ASSERT_NE(relationship(result, RelKind::references, "uc:main.sales.orders", "uc:main.ref.order_ids"), nullptr);
    EXPECT_EQ(relationship(result, RelKind::references, "uc:main.sales.orders", "uc:main.ref.order_ids")
                  ->properties.at("columns"),
              "id>id");
    // Column lineage lies on the table that is written, under a key that ends in the id of the
    // table read. Its pairs run from source to target column, sorted and joined by commas: amount
    // feeds total, and id feeds orders.
    EXPECT_EQ(property(element(result, "uc:main.gold.revenue"), "lineage.columns.uc:main.sales.orders"),
              "amount>total,id>orders");
}

TEST(CatalogMapping, LineageRowsBecomeFlowsThroughEntities) {
    const ImportResult result = map_unity_catalog(fixture_rows(false), options_for({"main"}));
    // A lineage row that names a job is split in two: table to job, then job to table. The job
    // then stands between the tables, and a direct flow beside it would show the same movement
    // twice, which is why none is expected further down.
    const ImportRelationship* into_job = relationship(result, RelKind::data_flow, "uc:main.sales.orders", "dbx:job:11");
    const ImportRelationship* out_of_job =
        relationship(result, RelKind::data_flow, "dbx:job:11", "uc:main.gold.revenue");
    ASSERT_NE(into_job, nullptr);
    ASSERT_NE(out_of_job, nullptr);
    EXPECT_EQ(into_job->properties.at("lineage.events"), "7");
    EXPECT_EQ(into_job->properties.at("lineage.last_seen"), "2024-04-30 00:00:00");
    // The flow into the job names the tables the job writes, and the flow out of it names those it
    // reads. Each half thus still tells which tables lie on the far side of the job.
    EXPECT_EQ(into_job->properties.at("lineage.outputs"), "uc:main.gold.revenue");
    EXPECT_EQ(out_of_job->properties.at("lineage.inputs"), "uc:main.sales.orders");
    EXPECT_EQ(into_job->properties.at("lineage.source"), "system tables");
    EXPECT_EQ(relationship(result, RelKind::data_flow, "uc:main.sales.orders", "uc:main.gold.revenue"), nullptr);

    const Element& job = element(result, "dbx:job:11");
    EXPECT_EQ(job.name, "Nightly revenue");
    EXPECT_EQ(job.kind, model::ElementKind::pipeline);
    EXPECT_EQ(job.technology, "Databricks job");
    // The entity type is lower-case within the id, while the property keeps it as DASHBOARD_V3.
    const Element& board = element(result, "dbx:dashboard_v3:d1");
    EXPECT_EQ(board.kind, model::ElementKind::report);
    EXPECT_EQ(property(board, "databricks.entity_type"), "DASHBOARD_V3");
    // A count that is not a number is one event.
    EXPECT_EQ(relationship(result, RelKind::data_flow, "uc:main.gold.revenue", "dbx:dashboard_v3:d1")
                  ->properties.at("lineage.events"),
              "1");
    const Element& landing = element(result, "path:s3://landing/orders");
    EXPECT_EQ(landing.kind, model::ElementKind::dataset);
    EXPECT_NE(std::ranges::find(landing.tags, "external"), landing.tags.end());

    // Rolled up: one flow from the sales schema to the gold schema through the job.
    const ImportRelationship* rolled = relationship(result, RelKind::data_flow, "uc:main.sales", "uc:main.gold");
    ASSERT_NE(rolled, nullptr);
    EXPECT_EQ(rolled->label, "1 table flow");
    EXPECT_EQ(rolled->properties.at("derived"), "true");
}

// A pair of tables counts once in its schemas' flow, however many jobs and direct rows carry it;
// pairs within one schema count for nothing.
TEST(CatalogMapping, RolledUpFlowsCountEachPairOfTablesOnce) {
    Rows lineage{{"source_table_full_name", "target_table_full_name", "entity_type", "entity_id"}, {}};
    // From s1 to s2 the rows give t1 to u1 by job 1 and again by job 2, t2 to u1 by job 1, and t2
    // to u2 directly. That is four rows but three distinct pairs, hence "3 table flows". From s2
    // to s3 there is u2 to v1 alone.
    lineage.rows = {{"a.s1.t1", "a.s2.u1", "JOB", "1"}, {"a.s1.t2", "a.s2.u1", "JOB", "1"},
                    {"a.s1.t1", "a.s1.t3", "JOB", "1"}, {"a.s1.t1", "a.s2.u1", "JOB", "2"},
                    {"a.s1.t2", "a.s2.u2", std::nullopt, std::nullopt}, {"a.s2.u2", "a.s3.v1", "JOB", "3"}};
    CatalogRows rows;
    rows.table_lineage_rows = lineage;
    const ImportResult result = map_unity_catalog(rows, MapOptions{});
    const ImportRelationship* s1_s2 = relationship(result, RelKind::data_flow, "uc:a.s1", "uc:a.s2");
    ASSERT_NE(s1_s2, nullptr);
    EXPECT_EQ(s1_s2->label, "3 table flows");
    const ImportRelationship* s2_s3 = relationship(result, RelKind::data_flow, "uc:a.s2", "uc:a.s3");
    ASSERT_NE(s2_s3, nullptr);
    EXPECT_EQ(s2_s3->label, "1 table flow");
    // The pair t1 to t3 stays within s1 and makes no flow of the schema to itself.
    EXPECT_EQ(relationship(result, RelKind::data_flow, "uc:a.s1", "uc:a.s1"), nullptr);
    // Pairs are not chained: t2 feeds u2 and u2 feeds v1, yet nothing links s1 to s3.
    EXPECT_EQ(relationship(result, RelKind::data_flow, "uc:a.s1", "uc:a.s3"), nullptr);
}

TEST(CatalogMapping, WithoutEntitiesTheJobsBecomeTheFlowLabel) {
    Rows lineage{{"source_table_full_name", "target_table_full_name", "entity_type", "entity_id"}, {}};
    // The jobs come as 3, 1, 2 to show that the label does not follow the rows. Their type is in
    // lower case and still reads "Job", though `entity_type_label` itself gives "Process" for
    // "job".
    for (const char* job : {"3", "1", "2"}) lineage.rows.push_back({"a.b.c", "a.b.d", "job", job});
    for (int extra = 0; extra < 2; ++extra) lineage.rows.push_back({"a.b.c", "a.b.d", std::nullopt, std::nullopt});
    CatalogRows rows;
    rows.table_lineage_rows = lineage;
    MapOptions options;
    options.include_entities = false;
    const ImportResult result = map_unity_catalog(rows, options);
    const ImportRelationship* flow = relationship(result, RelKind::data_flow, "uc:a.b.c", "uc:a.b.d");
    ASSERT_NE(flow, nullptr);
    // The label names the first job in order and counts the others: jobs 1, 2 and 3 give "Job 1
    // +2", and the full list is in the property below. The two rows without a job add to the
    // events but not to the names, so three and two make 5.
    EXPECT_EQ(flow->label, "Job 1 +2");
    EXPECT_EQ(flow->properties.at("lineage.via"), "Job 1, Job 2, Job 3");
    EXPECT_EQ(flow->properties.at("lineage.events"), "5");
    EXPECT_FALSE(has_element(result, "dbx:job:1"));
    // One schema: no roll-up; no table rows: the lineage catalogs make the scope.
    EXPECT_EQ(std::ranges::count(result.relationships, "true",
                                 [](const ImportRelationship& r) {
                                     // Most relationships lack this property; the empty text
                                     // stands in for it so that `at` is reached only when the key
                                     // is there.
                                     return r.properties.contains("derived") ? r.properties.at("derived") : "";
                                 }),
              0);
}

TEST(CatalogMapping, JobCodeAddsFlowsRunsLinksAndSchedules) {
    const ImportResult result = map_unity_catalog(fixture_rows(), options_for({"main"}));
    // The notebook lineage made under a placeholder takes its file name.
    const Element& load = element(result, "dbx:notebook:501");
    // The name is the last part of the path /Repos/team/etl/load. The element keeps the id that
    // lineage gave it, so the code record completes it instead of adding a second notebook.
    EXPECT_EQ(load.name, "load");
    EXPECT_EQ(load.kind, model::ElementKind::pipeline);
    EXPECT_EQ(property(load, "databricks.path"), "/Repos/team/etl/load");
    // "orders" is known as one table; backticks do not reach the id.
    const ImportRelationship* read =
        relationship(result, RelKind::data_flow, "uc:main.sales.orders", "dbx:notebook:501");
    ASSERT_NE(read, nullptr);
    // Tells a flow found by scanning code from one out of lineage rows, which says "system
    // tables". Its evidence is the path of the code and, after the colon, the line.
    EXPECT_EQ(read->properties.at("lineage.source"), "code");
    EXPECT_EQ(read->properties.at("lineage.evidence"), "/Repos/team/etl/load:1");
    ASSERT_NE(relationship(result, RelKind::data_flow, "uc:main.sales.customers", "dbx:notebook:501"), nullptr);
    const ImportRelationship* write =
        relationship(result, RelKind::data_flow, "dbx:notebook:501", "uc:main.gold.revenue");
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(write->properties.at("lineage.inputs"), "uc:main.sales.customers,uc:main.sales.orders");
    for (const Element& each : result.elements) EXPECT_FALSE(each.id.contains('`')) << each.id;

    // The notebooks run each other: two links, one each way.
    ASSERT_NE(relationship(result, RelKind::uses, "dbx:notebook:501", "dbx:notebook:502"), nullptr);
    ASSERT_NE(relationship(result, RelKind::uses, "dbx:notebook:502", "dbx:notebook:501"), nullptr);

    // Jobs run what they name, once each, never themselves.
    EXPECT_EQ(std::ranges::count_if(
                  result.relationships,
                  [](const ImportRelationship& r) { return r.kind == RelKind::triggers && r.source == "dbx:job:11"; }),
              3);
    // Job 11 has three such links in all, counted above: this notebook, pipeline p1 and job 12,
    // each checked here.
    EXPECT_EQ(relationship(result, RelKind::triggers, "dbx:job:11", "dbx:notebook:501")->label, "runs");
    ASSERT_NE(relationship(result, RelKind::triggers, "dbx:job:11", "dbx:pipeline:p1"), nullptr);
    ASSERT_NE(relationship(result, RelKind::triggers, "dbx:job:11", "dbx:job:12"), nullptr);
    ASSERT_NE(relationship(result, RelKind::triggers, "dbx:job:12", "dbx:file:/shared/report"), nullptr);
    const Element& job = element(result, "dbx:job:11");
    EXPECT_EQ(job.name, "Nightly revenue"); // lineage named it first
    EXPECT_EQ(property(job, "schedule.cron"), "0 0 2 * * ?");
    EXPECT_EQ(property(job, "health.status"), "failed");
    EXPECT_EQ(property(element(result, "dbx:job:12"), "health.status"), "ok");
    // The two pipelines cover both schedule texts: one for a pipeline that runs continuously, one
    // for a pipeline that waits to be started.
    EXPECT_EQ(property(element(result, "dbx:pipeline:p1"), "schedule"), "Continuous");
    EXPECT_EQ(property(element(result, "dbx:pipeline:p1"), "cost.dbus"), "4.5");
    EXPECT_EQ(property(element(result, "dbx:pipeline:p2"), "schedule"),
              "Triggered: started by hand or by another tool");

    // JDBC: the SQL Server chain and a read flow.
    EXPECT_TRUE(std::ranges::any_of(result.relationships, [](const ImportRelationship& r) {
        // Only the start of the id and the table name at its end are checked, so the parts between
        // them may change without breaking this test.
        return r.target == "dbx:notebook:501" && r.source.starts_with("sqlobj:") && r.source.ends_with(".invoices");
    }));
}

TEST(CatalogMapping, MetricsWriteOntoElementsAndCompleteUsage) {
    const ImportResult result = map_unity_catalog(fixture_rows(false), {});
    const Element& orders = element(result, "uc:main.sales.orders");
    EXPECT_EQ(property(orders, "usage.reads"), "12");
    // The window is the fixture's `usage_days`, without which a count of reads could not be
    // judged.
    EXPECT_EQ(property(orders, "usage.window_days"), "30");
    EXPECT_EQ(property(orders, "freshness.hours"), "<none>");
    EXPECT_NE(property(orders, "usage.last_used"), "<none>");
    // Zero reads is a value and is written on a table; the notebook below has no usage property at
    // all. The two must not be mixed up, since one says unused and the other says not measured.
    EXPECT_EQ(property(element(result, "uc:main.sales.customers"), "usage.reads"), "0");
    EXPECT_EQ(property(element(result, "dbx:notebook:501"), "health.runs"), "<none>");
    EXPECT_EQ(property(element(result, "dbx:notebook:501"), "usage.reads"), "<none>");
}

// Each table's properties come from several passes over the rows; of one key set twice, by one
// pass or by two, the later value stands, and no table takes another's.
TEST(CatalogMapping, TheLaterOfTwoValuesOfAPropertyStandsOnEveryTable) {
    // Values for one table are set in separate passes over table, detail and metric rows and
    // grouped by element only at the end. The grouping has to keep the order within each element,
    // or an earlier value could win.
    CatalogRows rows;
    rows.table_rows.columns = {"table_catalog", "table_schema", "table_name", "table_type", "table_owner"};
    rows.column_detail_rows.columns = {"table_catalog", "table_schema", "table_name", "detail", "value"};
    rows.metric_rows.columns = {"subject_type", "subject", "metric", "value"};
    constexpr int kTables = 300;
    // Each value ends in its table's number, so one that lands on a wrong table is seen. Table 10
    // lies in schema s3 and must end with type VIEW10, note second10 and reads "210", the later of
    // "110" and "210".
    for (int i = 0; i < kTables; ++i) {
        const std::string table = fmt::format("t{}", i);
        const std::string n = std::to_string(i);
        rows.table_rows.rows.push_back({"c", fmt::format("s{}", i % 7), table, "MANAGED", "owner" + n});
        // A detail row over the table row's type, then a detail given twice.
        rows.column_detail_rows.rows.push_back({"c", fmt::format("s{}", i % 7), table, "table_type", "VIEW" + n});
        rows.column_detail_rows.rows.push_back({"c", fmt::format("s{}", i % 7), table, "note", "first" + n});
        rows.column_detail_rows.rows.push_back({"c", fmt::format("s{}", i % 7), table, "note", "second" + n});
        rows.metric_rows.rows.push_back({"table", fmt::format("c.s{}.", i % 7) + table, "usage.reads", "1" + n});
        rows.metric_rows.rows.push_back({"table", fmt::format("c.s{}.", i % 7) + table, "usage.reads", "2" + n});
    }
    rows.usage_days = 30;
    const ImportResult result = map_unity_catalog(rows, {});
    for (int i = 0; i < kTables; ++i) {
        const std::string n = std::to_string(i);
        const Element& table = element(result, fmt::format("uc:c.s{}.t", i % 7) + n);
        EXPECT_EQ(property(table, "uc.table_type"), "VIEW" + n);
        EXPECT_EQ(property(table, "uc.note"), "second" + n);
        EXPECT_EQ(property(table, "owner"), "owner" + n);
        EXPECT_EQ(property(table, "usage.reads"), "2" + n);
        EXPECT_EQ(property(table, "usage.window_days"), "30");
        EXPECT_EQ(property(table, "uc.full_name"), fmt::format("c.s{}.t", i % 7) + n);
        EXPECT_EQ(property(table, "source"), "databricks");
    }
    // Schemas and catalogs carry the property too, shortened to their own level.
    EXPECT_EQ(property(element(result, "uc:c.s3"), "uc.full_name"), "c.s3");
    EXPECT_EQ(property(element(result, "uc:c"), "uc.full_name"), "c");
}

TEST(CatalogMapping, HealthVerdictFollowsTheLastStateAndFailures) {
    struct Case {
        std::optional<std::string> last_state;
        std::optional<std::string> failures;
        const char* status;
    };
    // A failed or timed-out last run decides alone, in either letter case and even with no
    // failures counted. Otherwise a positive count gives "warning", with or without a known state.
    // "x" and 99999999999, too large for 32 bits, count as no number, while "+1" counts as one.
    // With no state and zero failures there is nothing to judge by, so no status is set.
    const Case cases[] = {
        {"failed", std::nullopt, "failed"}, {"TIMED_OUT", "0", "failed"}, {"CANCELED", "0", "ok"},
        {"SUCCESS", "2", "warning"},        {"SUCCESS", "x", "ok"},       {std::nullopt, "3", "warning"},
        {std::nullopt, "0", "<none>"},      {"SUCCESS", "+1", "warning"}, {"SUCCESS", "99999999999", "ok"},
    };
    for (const Case& c : cases) {
        CatalogRows rows;
        // The metric needs an element to be written on, and this lineage row makes job 7. It names
        // no target table, which is enough for the job to exist.
        rows.table_lineage_rows = {{"source_table_full_name", "entity_type", "entity_id"}, {{"a.b.c", "JOB", "7"}}};
        rows.metric_rows.columns = {"subject_type", "subject", "metric", "value"};
        if (c.last_state) rows.metric_rows.rows.push_back({"job", "7", "health.last_state", *c.last_state});
        if (c.failures) rows.metric_rows.rows.push_back({"job", "7", "health.failures", *c.failures});
        const ImportResult result = map_unity_catalog(rows, {});
        EXPECT_EQ(property(element(result, "dbx:job:7"), "health.status"), c.status)
            << c.last_state.value_or("-") << " " << c.failures.value_or("-");
    }
}

TEST(CatalogMapping, ScopeNamesElementIdsAndViewsFollowTheRunCatalogs) {
    struct Case {
        std::vector<std::string> catalogs;
        std::vector<std::string> schemas;
        std::vector<std::string> tables;
        std::vector<std::string> scope;
    };
    // With no choice made, the scope is the catalogs found in the rows, in order. Chosen names are
    // trimmed and lower-cased, " Main " becoming uc:main, with catalogs before schemas. A run
    // limited to single tables has an empty scope, as it covers no catalog or schema as a whole.
    const Case cases[] = {
        {{}, {}, {}, {"uc:hr", "uc:main"}},
        {{" Main "}, {"HR.Core"}, {}, {"uc:main", "uc:hr.core"}},
        {{}, {}, {"main.sales.orders"}, {}},
    };
    for (const Case& c : cases) {
        MapOptions options;
        options.catalogs = c.catalogs;
        options.schemas = c.schemas;
        options.tables = c.tables;
        EXPECT_EQ(map_unity_catalog(fixture_rows(false), options).scope_ids, c.scope);
    }
    const ImportResult result = map_unity_catalog(fixture_rows(false), options_for({"main"}));
    // One view for the estate, which holds catalogs and schemas but no tables, and one lineage
    // view for the chosen catalog.
    ASSERT_EQ(result.views.size(), 2u);
    EXPECT_EQ(result.views[0].id, "view-dbx-estate");
    // hr.core.people is on lineage, so its catalog and schema join the estate.
    EXPECT_EQ(result.views[0].element_ids, (std::vector<std::string>{"uc:hr", "uc:hr.core", "uc:main", "uc:main.gold",
                                                                     "uc:main.ref", "uc:main.sales"}));
    EXPECT_EQ(result.views[1].id, "view-dbx-lineage-main");
    EXPECT_EQ(result.views[1].name, "Lineage · main");
    // A direct neighbour in another catalog comes with its schema and catalog.
    const auto& members = result.views[1].element_ids;
    for (const char* id : {"uc:hr", "uc:hr.core", "uc:hr.core.people", "dbx:job:11", "path:s3://landing/orders"})
        EXPECT_NE(std::ranges::find(members, id), members.end()) << id;
    // View members are sorted like the rest of the result, so a repeated sync does not change
    // them.
    EXPECT_TRUE(std::ranges::is_sorted(members));

    MapOptions no_views = options_for({"main"});
    no_views.create_views = false;
    EXPECT_TRUE(map_unity_catalog(fixture_rows(false), no_views).views.empty());
}

TEST(CatalogMapping, EmptyRowsGiveAnEmptyResult) {
    // Neither rows nor options: no element, link or view is made, not even an empty estate view,
    // but the result still names its source.
    const ImportResult result = map_unity_catalog({}, {});
    EXPECT_TRUE(result.elements.empty());
    EXPECT_TRUE(result.relationships.empty());
    EXPECT_TRUE(result.views.empty());
    EXPECT_EQ(result.source, "databricks");
}

TEST(CatalogMappingBuilders, EnsureUcTableNeedsThreePartsAndKeepsWhatExists) {
    CatalogMapState state;
    // The first call also makes the catalog and the schema, naming them as spelled there. The
    // second call writes the schema as SCH, finds uc:cat.sch already there and leaves its name as
    // "Sch".
    EXPECT_EQ(ensure_uc_table(state, "Cat.Sch.Tbl"), "uc:cat.sch.tbl");
    EXPECT_EQ(ensure_uc_table(state, "cat.SCH.other"), "uc:cat.sch.other");
    ASSERT_NE(state.elements.find("uc:cat.sch"), nullptr);
    EXPECT_EQ(state.elements.find("uc:cat.sch")->name, "Sch");
    ASSERT_NE(state.elements.find("uc:cat.sch.other"), nullptr);
    EXPECT_EQ(state.elements.find("uc:cat.sch.other")->parent, "uc:cat.sch");
    // Two, four, one and four parts: the empty text counts as a single part, and the double dot in
    // "a..b.c" holds an empty one. A refused name must leave nothing behind, so the size is
    // compared as well; a catalog made before the parts were counted would show here.
    for (const char* bad : {"a.b", "a.b.c.d", "", "a..b.c"}) {
        const auto before = state.elements.size();
        EXPECT_EQ(ensure_uc_table(state, bad), std::nullopt) << bad;
        EXPECT_EQ(state.elements.size(), before) << bad;
    }
    // Empty parts count as parts.
    EXPECT_EQ(ensure_uc_table(state, "a..c"), "uc:a..c");

    // Of the four calls two stay. The link from x to itself is dropped, "second" repeats a known
    // kind, source and target, and the link of another kind counts as new. The label is not part
    // of the key, so the first one stands.
    add_pending_relationship(state, RelKind::uses, "x", "x", "self");
    add_pending_relationship(state, RelKind::uses, "x", "y", "first");
    add_pending_relationship(state, RelKind::uses, "x", "y", "second");
    add_pending_relationship(state, RelKind::triggers, "x", "y", "other kind");
    ASSERT_EQ(state.pending.size(), 2u);
    EXPECT_EQ(state.pending[0].label, "first");
}

TEST(CatalogMappingBuilders, TableTechnologyFromTypeAndFormat) {
    struct Case {
        std::optional<std::string> type;
        std::optional<std::string> format;
        const char* technology;
    };
    // A view, foreign, metric view or streaming type decides by itself, so the MYSQL and DELTA
    // formats beside them are ignored. Otherwise the format names the table, "CSV" becoming "Csv",
    // and without a format it is taken as Delta.
    const Case cases[] = {
        {"view", std::nullopt, "View"},
        {"MANAGED", "DELTA", "Delta table"},
        {"MANAGED", std::nullopt, "Delta table"},
        {std::nullopt, std::nullopt, "Delta table"},
        {"EXTERNAL", "iceberg", "Iceberg table"},
        {"EXTERNAL", "CSV", "Csv table"},
        {"foreign", "MYSQL", "Foreign table"},
        {"METRIC_VIEW", std::nullopt, "Metric view"},
        {"STREAMING_TABLE", "DELTA", "Streaming table"},
    };
    for (const Case& c : cases) {
        CatalogRows rows;
        rows.table_rows = {{"table_catalog", "table_schema", "table_name", "table_type", "data_source_format"},
                           {{"c", "s", "t", c.type, c.format}}};
        // The row makes uc:c, uc:c.s and uc:c.s.t. The elements come in the order of their ids, so
        // the table is the last one.
        EXPECT_EQ(map_unity_catalog(rows, {}).elements.back().technology, c.technology)
            << c.type.value_or("-") << " " << c.format.value_or("-");
    }
}

TEST(CatalogMappingBuilders, WorkspacePathsAndEntityLabels) {
    struct PathCase {
        const char* path;
        const char* key;
    };
    // The key loses its case, the workspace prefix and each trailing ".py", so x.py.py ends as x.
    // Paths that reach the same notebook in different ways meet in one key only if both sides go
    // through this function.
    for (const PathCase& c : std::initializer_list<PathCase>{{"/Workspace/Shared/job.py", "/shared/job"},
                                                             {"/Users/a@b.c/x.py.py", "/users/a@b.c/x"},
                                                             {"/Repos/team/etl/load.py", "/repos/team/etl/load"}})
        EXPECT_EQ(workspace_path_key(c.path), c.key) << c.path;

    struct ResolveCase {
        const char* base;
        const char* reference;
        const char* path;
    };
    // A relative reference starts from the folder of the base, not from the notebook itself:
    // "../lib/util" from /Repos/team/etl/main goes up from etl to team. An absolute one ignores
    // the base. Trailing ".py" goes here too, but the case stays, unlike in the key. The last case
    // climbs past the root and keeps just what is left, "x".
    for (const ResolveCase& c :
         std::initializer_list<ResolveCase>{{"/Repos/team/etl/main", "../lib/util", "/Repos/team/lib/util"},
                                            {"/Repos/team/etl/main", "./common", "/Repos/team/etl/common"},
                                            {"/Repos/team/etl/main", "/Shared/x.py.py", "/Shared/x"},
                                            {"/a/main", "../../../x", "x"}})
        EXPECT_EQ(resolve_workspace_path(c.base, c.reference), c.path) << c.reference;

    // The match is exact, so lower-case "job" falls to "Process" like a type that is not known.
    // Callers with types in another case must bring them to upper case first.
    for (const auto& [type, label] :
         std::initializer_list<std::pair<const char*, const char*>>{{"JOB", "Job"},
                                                                    {"PIPELINE", "Lakeflow pipeline"},
                                                                    {"NOTEBOOK", "Notebook"},
                                                                    {"DBSQL_QUERY", "SQL query"},
                                                                    {"DASHBOARD_V3", "Dashboard"},
                                                                    {"DBSQL_DASHBOARD", "Legacy dashboard"},
                                                                    {"WORKFLOW", "Process"},
                                                                    {"job", "Process"}})
        EXPECT_EQ(entity_type_label(type), label) << type;
}

TEST(CatalogMappingBuilders, CodeTableNamesAreQualified) {
    CatalogMapState state;
    // "orders" exists once and "accounts" in two schemas, which gives the cases below one bare
    // name that can be matched and one that cannot.
    for (const char* name : {"main.sales.orders", "main.crm.accounts", "main.ops.accounts"})
        (void)ensure_uc_table(state, name);
    // The names are collected from the state at this moment; tables added afterwards would not be
    // matched.
    const KnownTables known = known_table_names(state);
    struct Case {
        const char* name;
        std::optional<std::string> catalog;
        const char* qualified;
    };
    // A bare "accounts" fits two known tables, so neither is picked: it goes to schema default of
    // the given catalog, or of "unresolved" without one. "crm.accounts" has enough parts to fit
    // just one. "other.accounts" fits none and gains only the catalog. A name of four parts is
    // returned as it is, and backticks and blanks go before the matching, so "` orders `" is found
    // as orders.
    const Case cases[] = {
        {"orders", std::nullopt, "main.sales.orders"},
        {"Sales.Orders", std::nullopt, "main.sales.orders"},
        {"accounts", std::nullopt, "unresolved.default.accounts"},
        {"accounts", "main", "main.default.accounts"},
        {"crm.accounts", std::nullopt, "main.crm.accounts"},
        {"other.accounts", "main", "main.other.accounts"},
        {"a.b.c.d", std::nullopt, "a.b.c.d"},
        {"`main`.`sales`.` orders `", std::nullopt, "main.sales.orders"},
        {"`orders`", std::nullopt, "main.sales.orders"},
        {"missing", std::nullopt, "unresolved.default.missing"},
    };
    for (const Case& c : cases) EXPECT_EQ(qualify_table_name(known, c.catalog, c.name), c.qualified) << c.name;
}

} // namespace
} // namespace quav::core::databricks
