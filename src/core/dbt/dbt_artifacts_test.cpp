/*
 * Checks the path from dbt's manifest and catalog JSON to an import result of elements,
 * relationships and views. Most tests build a small manifest in memory and pass it to the reader
 * through the helper read; those about files write a temporary project folder and go through the
 * loading or task entry points. Expected ids such as sqlobj:dbt-duckdb/jaffle_shop.main.orders pin
 * how host, database, schema and name are joined, so a change of naming shows up in many tests at
 * once. Larger cases read JSON fixtures from the source tree, and the counts they expect belong to
 * those fixtures.
 */
#include "base/json/full_value.hpp"
#include "core/dbt/dbt_artifacts.hpp"

#include "core/merge/import_builders.hpp"
#include "base/test_source_dir.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace quav::core::dbt {
namespace {

namespace fs = std::filesystem;
using base::json::Value;
using Strings = std::vector<std::string>;

// The path starts at QUAV_SOURCE_DIR, so a fixture is looked up from the source tree and not from
// the directory the tests run in.
Value fixture_json(std::string_view name) {
    std::ifstream in(std::string(QUAV_SOURCE_DIR) + "/tests/fixtures/dbt/" + std::string(name));
    return Value::parse(in);
}

// Owns one directory on disk for the length of a test. The removal sits in the destructor, so it
// also runs when a fatal ASSERT returns from the test early.
class TempFolder {
public:
    TempFolder() {
        // The process id keeps test processes running side by side apart, and the counter
        // separates folders within one process: process 4242 gets quav-dbt-4242-0, then
        // quav-dbt-4242-1.
        path_ = fs::temp_directory_path() /
                fs::path("quav-dbt-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        fs::create_directories(path_);
    }
    ~TempFolder() { fs::remove_all(path_); }
    [[nodiscard]] const fs::path& path() const { return path_; }
    // Parent directories are made first because std::ofstream does not create them. Writing a path
    // again replaces its content, which LocatingAndLoadingFailures relies on. The stream is a
    // temporary, so the file is flushed and closed before the call returns; binary mode keeps the
    // text byte for byte.
    void write(const fs::path& relative, std::string_view text) const {
        fs::create_directories((path_ / relative).parent_path());
        std::ofstream(path_ / relative, std::ios::binary) << text;
    }

private:
    fs::path path_;
    // Shared by all folders of the process and not reset, so a later folder gets a new name even
    // after an earlier one is gone.
    static inline int counter_ = 0;
};

// Returns a pointer into result.elements, or null when no element has the id, so tests can check
// for absence as well as presence. The pointer lasts only as long as the result is alive and its
// elements are not changed.
const model::Element* element(const merge::ImportResult& result, std::string_view id) {
    const auto found = std::ranges::find(result.elements, id, &model::Element::id);
    return found == result.elements.end() ? nullptr : &*found;
}

// The match is exact, case included. Callers pass the lower-case form the reader stores, so
// \"PARENT_ID\" in a test's arguments is looked up as parent_id.
const model::Column* column(const model::Element& element, std::string_view name) {
    const auto found = std::ranges::find(element.columns, name, &model::Column::name);
    return found == element.columns.end() ? nullptr : &*found;
}

// std::ranges::count returns a signed number; the cast lets it be compared with the unsigned
// literals in the expectations.
std::size_t count_kind(const merge::ImportResult& result, vocabulary::RelKind kind) {
    return static_cast<std::size_t>(std::ranges::count(result.relationships, kind, &merge::ImportRelationship::kind));
}

// Runs the reader on values already parsed, with an empty path because no file is involved.
// Without a host the ids take one from the adapter, such as host:dbt-duckdb; without a catalog the
// column facts come from the manifest alone.
merge::ImportResult read(const Value& manifest, const Value* catalog = nullptr, std::string host = "") {
    return read_dbt_manifest(manifest, catalog, DbtOptions{"", std::move(host)});
}

TEST(DbtArtifacts, JaffleShopBecomesTablesWithLineageKeysAndViews) {
    TempFolder folder;
    // The files go into target/ while the option names the folder above it, so the test also
    // covers the search in the target folder.
    folder.write("target/manifest.json", fixture_json("manifest_1.12.json").dump());
    folder.write("target/catalog.json", fixture_json("catalog_1.12.json").dump());

    // The blanks around the path must be trimmed before it is used, or no folder would be found.
    auto read_result = read_dbt_artifacts_task(DbtOptions{"  " + folder.path().string() + "  ", ""});
    ASSERT_TRUE(read_result) << model::fmt_core_error(read_result.error());
    EXPECT_EQ(read_result->note, "Read manifest.json and catalog.json (duckdb adapter).");
    EXPECT_FALSE(read_result->cloud_project_id);
    const auto& result = read_result->import;

    const auto* host = element(result, "host:dbt-duckdb");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->kind, model::ElementKind::server);
    Strings tables;
    for (const auto& e : result.elements)
        if (e.kind == model::ElementKind::table) tables.push_back(e.id);
    EXPECT_EQ(tables.size(), 19U);
    for (const auto& id : tables)
        EXPECT_TRUE(id.starts_with("sqlobj:dbt-duckdb/jaffle_shop.main.") ||
                    id.starts_with("sqlobj:dbt-duckdb/jaffle_shop.raw."))
            << id;
    EXPECT_EQ(count_kind(result, vocabulary::RelKind::data_flow), 17U);
    EXPECT_EQ(count_kind(result, vocabulary::RelKind::references), 3U);
    // A primary key is a mark on a column and not a relationship, so the marks are summed over the
    // columns of every element.
    std::size_t primary_keys = 0;
    for (const auto& e : result.elements)
        primary_keys +=
            static_cast<std::size_t>(std::ranges::count(e.columns, model::ColumnKey::primary, &model::Column::key));
    EXPECT_EQ(primary_keys, 9U);

    // The seed and the source name one relation: one element, the seed's facts (read later).
    const auto* raw_orders = element(result, "sqlobj:dbt-duckdb/jaffle_shop.raw.raw_orders");
    ASSERT_NE(raw_orders, nullptr);
    EXPECT_EQ(raw_orders->properties.at("dbt.unique_id"), "seed.jaffle_shop.raw_orders");
    EXPECT_EQ(raw_orders->tags, (Strings{"dbt", "seed"}));

    // Catalog order and types, manifest descriptions, keys from tests.
    const auto* orders = element(result, "sqlobj:dbt-duckdb/jaffle_shop.main.orders");
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->technology, "dbt model (table)");
    EXPECT_EQ(orders->properties.at("dbt.path"), "models/marts/orders.sql");
    EXPECT_EQ(orders->properties.at("dbt.fqn"), "jaffle_shop.marts.orders");
    // Fatal on purpose: the lines below index columns 0 and 17, which would read past the end of a
    // shorter list.
    ASSERT_EQ(orders->columns.size(), 18U);
    EXPECT_EQ(orders->columns[0].name, "order_id");
    EXPECT_EQ(orders->columns[0].data_type, "VARCHAR");
    EXPECT_EQ(orders->columns[0].description, "The unique key of the orders mart.");
    // The key compares with text here and with model::ColumnKey in the count above. The text forms
    // used are pk, fk and the empty string for no key.
    EXPECT_EQ(orders->columns[0].key, "pk");
    EXPECT_FALSE(orders->columns[0].nullable);
    EXPECT_EQ(column(*orders, "customer_id")->key, "fk");
    EXPECT_EQ(orders->columns[17].name, "customer_order_number");

    ASSERT_EQ(result.views.size(), 2U);
    // The id holds a slug of the project name, with the underscore turned into a hyphen, while
    // name and description keep jaffle_shop as written. map_dbt_cloud_jobs finds this view by its
    // dbt-lineage: prefix, so the prefix must stay the same in both places.
    EXPECT_EQ(result.views[0].id, "dbt-lineage:jaffle-shop");
    EXPECT_EQ(result.views[0].name, "dbt lineage: jaffle_shop");
    EXPECT_EQ(result.views[0].description, "Models, sources and exposures of the jaffle_shop dbt project (duckdb)");
    EXPECT_EQ(result.views[0].element_ids.size(), 19U);
    // The data-model view comes after the lineage view, and is there because the fixture's
    // relationships tests gave references.
    EXPECT_EQ(result.views[1].id, "dbt-erd:jaffle-shop");
    EXPECT_EQ(result.views[1].viewpoint, vocabulary::Viewpoint::data_model);
}

// The files are read as the members the reader reads; the code and settings dbt keeps beside them
// (most of a large manifest) are never built, and the import does not move.
TEST(DbtArtifacts, OnlyTheMembersReadAreKept) {
    // The host is part of the ids, so the comparison runs once with a host taken from the adapter
    // and once with a given one.
    for (const char* host : {"", "warehouse.example.com"}) {
        const Value manifest = fixture_json("manifest_1.12.json");
        const Value catalog = fixture_json("catalog_1.12.json");
        // Each fixture is read in two ways, from its text by the member reader and as a whole
        // tree. Equal import results show that nothing the import needs from these fixtures was
        // dropped. When the import starts to use another member, the member reader must keep it
        // too.
        const auto kept_manifest = read_manifest_members(manifest.dump());
        const auto kept_catalog = read_catalog_members(catalog.dump());
        ASSERT_TRUE(kept_manifest && kept_catalog);
        EXPECT_EQ(read(*kept_manifest, &*kept_catalog, host), read(manifest, &catalog, host)) << host;
        const Value& orders = (*kept_manifest)["nodes"]["model.jaffle_shop.orders"];
        // The key of the nodes map already carries this id: TableIdentityAndFacts gives no
        // unique_id member and still gets dbt.unique_id.
        EXPECT_FALSE(orders.contains("unique_id"));
        EXPECT_FALSE(kept_manifest->contains("macros"));
        EXPECT_FALSE(orders["config"].contains("enabled"));
        EXPECT_EQ(orders["config"]["materialized"], "table");
        EXPECT_EQ((*kept_manifest)["metadata"], manifest["metadata"]);
    }
    // Members given twice keep the later value, as the whole tree does; a value of another kind
    // than expected is kept whole.
    const std::string_view text =
        R"({"nodes": {"a": {"name": "first", "name": "second", "config": [1, {"x": 2}], "raw_code": "x"}},
            "nodes": {"b": {"alias": "kept", "fqn": ["p", "b"]}}, "sources": 5, "macros": {"m": {}}})";
    const auto kept = read_manifest_members(text);
    ASSERT_TRUE(kept);
    // The later nodes object replaces the earlier one whole instead of merging with it, so a is
    // gone. The number 5 stays under sources although an object is expected there, and macros is
    // dropped.
    EXPECT_EQ(*kept, Value::parse(R"({"nodes": {"b": {"alias": "kept", "fqn": ["p", "b"]}}, "sources": 5})"));
    // A complete object followed by more text must fail, not pass as a successful read of its
    // first part.
    const auto broken = read_manifest_members(R"({"nodes": {} } trailing)");
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().message, "trailing characters");
}

TEST(DbtArtifacts, SparkAndDatabricksProjectsUseUnityCatalogNames) {
    // Only the adapter changes from the duckdb fixture, so the different ids below come from the
    // adapter alone.
    auto manifest = fixture_json("manifest_1.12.json");
    manifest["metadata"]["adapter_type"] = "databricks";
    const auto result = read(manifest);
    EXPECT_NE(element(result, "uc:jaffle_shop.main.orders"), nullptr);
    // Unity Catalog ids carry catalog, schema and name but no host, and no host element is made
    // for them.
    EXPECT_EQ(element(result, "host:dbt-databricks"), nullptr);

    // Three edge cases at once: a model without a database falls back to hive_metastore, a name
    // with a dot in it, and mixed case that must be lowered. The adapter is spelled Spark to show
    // that its case does not matter either.
    const Value spark = {
        {"metadata", {{"adapter_type", "Spark"}}},
        {"nodes",
         {{"model.p.no_db", {{"resource_type", "model"}, {"schema", "s"}, {"name", "Orders"}}},
          {"model.p.dotted", {{"resource_type", "model"}, {"database", "c"}, {"schema", "s"}, {"name", "a.b"}}},
          {"model.p.cased",
           {{"resource_type", "model"}, {"database", "Main"}, {"schema", "Sales"}, {"name", "Orders"}}}}}};
    const auto spark_result = read(spark);
    EXPECT_NE(element(spark_result, "uc:hive_metastore.s.orders"), nullptr);
    EXPECT_NE(element(spark_result, "uc:main.sales.orders"), nullptr);
    // Three models give two tables. The one named a.b is left out, since its dot would turn the
    // three-part name c.s.name into four parts.
    EXPECT_EQ(std::ranges::count_if(spark_result.elements,
                                    [](const model::Element& e) { return e.kind == model::ElementKind::table; }),
              2);
}

TEST(DbtArtifacts, TableIdentityAndFacts) {
    const std::string long_text(1000, 'x');
    // The source's name and the model's alias are both orders_v2 in schema raw, so the two
    // describe one relation and must meet in one element. The model's own name, orders, plays no
    // part in the id.
    const Value manifest = {
        {"metadata", {{"adapter_type", "snowflake"}, {"project_name", "shop"}}},
        {"sources",
         {{"source.shop.raw.orders",
           {{"schema", "raw"}, {"name", "orders_v2"}, {"description", "from the source"}, {"tags", {"raw"}}}}}},
        {"nodes",
         {{"model.shop.orders",
           {{"resource_type", "model"},
            {"schema", "raw"},
            {"name", "orders"},
            {"alias", "orders_v2"},
            {"description", long_text},
            {"tags", {"dbt", "model", "daily", "daily"}},
            {"meta", {{"owner", ""}}},
            {"config", {{"meta", {{"owner", "ana"}}}}},
            {"columns", {{"Customer_ID", {{"description", "who"}, {"data_type", "int"}}}}}}},
          {"model.shop.nameless", {{"resource_type", "model"}, {"alias", ""}, {"name", ""}}},
          {"test.shop.t", {{"resource_type", "test"}, {"name", "t"}}},
          {"analysis.shop.a", {{"resource_type", "analysis"}, {"name", "a"}}}}}};
    // The host is padded to show that it is trimmed before it enters the ids.
    const auto result = read(manifest, nullptr, " acme.snowflakecomputing.com ");
    // The manifest names no database, so the id has default in that place.
    const auto* table = element(result, "sqlobj:acme.snowflakecomputing.com/default.raw.orders_v2");
    ASSERT_NE(table, nullptr);
    // The adapter decides the kind of the host: snowflake gives a data warehouse, where duckdb
    // gave a server.
    EXPECT_EQ(element(result, "host:acme.snowflakecomputing.com")->kind, model::ElementKind::data_warehouse);
    // The config has no materialized value, so model stands in the brackets where the jaffle_shop
    // orders had table.
    EXPECT_EQ(table->technology, "dbt model (model)");
    // Descriptions are cut: of the 1000 characters given, the first 600 remain.
    EXPECT_EQ(table->description, std::string(600, 'x'));
    // The source came first: "dbt", its own tag, then the model's resource type and tags.
    EXPECT_EQ(table->tags, (Strings{"dbt", "raw", "model", "daily"}));
    // The model is read after the source, so its id and description replace the source's on the
    // shared element.
    EXPECT_EQ(table->properties.at("dbt.unique_id"), "model.shop.orders");
    // The node's own meta is taken before config.meta, and a member that is present counts even
    // when empty, so ana does not fill the gap.
    EXPECT_EQ(table->properties.at("owner"), "");
    ASSERT_EQ(table->columns.size(), 1U);
    EXPECT_EQ(table->columns[0].name, "customer_id");
    EXPECT_EQ(table->columns[0].data_type, "int");
    // One table in all: the source and the model merged, the model with empty name and alias gives
    // none, and neither do the test and the analysis.
    EXPECT_EQ(std::ranges::count_if(result.elements,
                                    [](const model::Element& e) { return e.kind == model::ElementKind::table; }),
              1);
}

TEST(DbtArtifacts, CatalogColumnsComeInWarehouseOrderWithManifestDescriptions) {
    // The indexes are chosen to be awkward: out of order, one negative, and one written as the
    // floating-point number 2.0.
    const Value catalog = {{"nodes",
                            {{"model.p.t",
                              {{"columns",
                                {{"c", {{"index", 3}, {"name", "C"}, {"type", "int"}}},
                                 {"a", {{"index", 1}, {"name", "A"}, {"type", "text"}}},
                                 {"b", {{"index", 2.0}, {"name", "B"}, {"type", "date"}}},
                                 {"d", {{"index", -2}, {"name", "D"}, {"type", ""}}}}}}}}}};
    const Value manifest = {{"nodes",
                             {{"model.p.t",
                               {{"resource_type", "model"},
                                {"name", "t"},
                                {"columns",
                                 {{"a", {{"description", "first"}, {"data_type", "varchar"}}},
                                  {"d", {{"description", "dee"}, {"data_type", "float"}}},
                                  {"z", {{"description", "only here"}}}}}}}}}};
    const auto result = read(manifest, &catalog);
    // With no adapter the host is dbt-sql, and with no schema the two dots stand next to each
    // other. Both parts keep their place in the id.
    const auto* table = element(result, "sqlobj:dbt-sql/default..t");
    ASSERT_NE(table, nullptr) << result.elements.size();
    Strings names;
    for (const auto& c : table->columns) names.push_back(c.name);
    // d has -2, a has 1 and c has 3. b comes before a because its 2.0 is not an integer and does
    // not rank as 2. z is missing from the catalog and follows all the columns that are in it.
    EXPECT_EQ(names, (Strings{"d", "b", "a", "c", "z"}));
    EXPECT_EQ(table->columns[0].data_type, "float"); // the catalog had none
    EXPECT_EQ(table->columns[2].data_type, "text");  // the catalog's wins
    EXPECT_EQ(table->columns[2].description, "first");
}

// The outcome must not depend on the order in which dbt's tests are met: a gets primary and then
// foreign, b gets them the other way round, and both end as pk.
TEST(DbtArtifacts, SetColumnKeyLetsPrimaryKeysWin) {
    merge::ImportAccumulator accumulator("dbt");
    auto table = model::new_element("t", model::ElementKind::table, "t");
    for (const auto* name : {"a", "b", "c"}) {
        model::Column c;
        c.name = name;
        table.columns.push_back(c);
    }
    // The table is moved into the accumulator, so from here on it is reached through
    // accumulator.elements.
    merge::add_element(accumulator, std::move(table));
    // The upper-case A must find column a, since dbt tests may spell a column in another case than
    // the table does.
    set_column_key(accumulator, "t", "A", model::ColumnKey::primary);
    set_column_key(accumulator, "t", "a", model::ColumnKey::foreign);
    set_column_key(accumulator, "t", "b", model::ColumnKey::foreign);
    set_column_key(accumulator, "t", "b", model::ColumnKey::primary);
    set_column_key(accumulator, "t", "c", model::ColumnKey::foreign);
    // An unknown column, and on the next line an unknown table, are passed over: the call neither
    // throws nor adds anything.
    set_column_key(accumulator, "t", "missing", model::ColumnKey::primary);
    set_column_key(accumulator, "nope", "a", model::ColumnKey::primary);
    const auto& columns = accumulator.elements.at("t").columns;
    EXPECT_EQ(columns[0].key, "pk");
    EXPECT_FALSE(columns[0].nullable);
    EXPECT_EQ(columns[1].key, "pk");
    EXPECT_FALSE(columns[1].nullable);
    EXPECT_EQ(columns[2].key, "fk");
    // Only a primary key makes a column not nullable; a foreign key leaves the flag as it was.
    EXPECT_TRUE(columns[2].nullable);
}

TEST(DbtArtifacts, ExposuresAndTheirAddresses) {
    // Three exposures cover the choices made for them. The type sets the kind: ml gives a
    // pipeline, dashboard a report, and none at all an application. The first also depends on a
    // node that is not in the manifest.
    const Value manifest = {
        {"metadata", {{"project_name", "p"}}},
        {"nodes", {{"model.p.m", {{"resource_type", "model"}, {"name", "m"}}}}},
        {"exposures",
         {{"exposure.p.ml",
           {{"type", "ml"},
            {"name", "ml_name"},
            {"label", "  "},
            {"url", "https://bi.example.com/x"},
            {"owner", {{"email", ""}, {"name", "Ann"}}},
            {"depends_on", {{"nodes", {"model.p.m", "model.p.other"}}}}}},
          {"exposure.p.dash", {{"type", "dashboard"}, {"label", "Sales"}, {"url", "javascript:alert(1)"}}},
          {"exposure.p.app", {{"name", "app"}, {"url", "file:///etc/passwd"}, {"owner", {{"name", "Bo"}}}}}}}};
    const auto result = read(manifest);
    const auto* ml = element(result, "dbt:exposure:exposure-p-ml");
    ASSERT_NE(ml, nullptr);
    EXPECT_EQ(ml->kind, model::ElementKind::pipeline);
    // The label is only blanks, so the name is used instead.
    EXPECT_EQ(ml->name, "ml_name");
    EXPECT_EQ(ml->technology, "dbt exposure (ml)");
    EXPECT_EQ(ml->properties.at("url"), "https://bi.example.com/x");
    // The owner's email is taken before the name, and here it is present though empty, so Ann is
    // not used. The app exposure below has no email and gets Bo.
    EXPECT_EQ(ml->properties.at("owner"), "");
    const auto* dash = element(result, "dbt:exposure:exposure-p-dash");
    EXPECT_EQ(dash->kind, model::ElementKind::report);
    EXPECT_EQ(dash->name, "Sales");
    // Only the https address above became a url property; a javascript: or file: address is left
    // out entirely and not stored as empty text.
    EXPECT_FALSE(dash->properties.contains("url"));
    EXPECT_FALSE(dash->properties.contains("owner"));
    const auto* app = element(result, "dbt:exposure:exposure-p-app");
    EXPECT_EQ(app->kind, model::ElementKind::application);
    EXPECT_EQ(app->technology, "dbt exposure ()");
    EXPECT_FALSE(app->properties.contains("url"));
    EXPECT_EQ(app->properties.at("owner"), "Bo");
    // One flow, from model.p.m. The dependency on model.p.other makes none because it has no
    // element to start from.
    EXPECT_EQ(count_kind(result, vocabulary::RelKind::data_flow), 1U);
    EXPECT_EQ(result.views.size(), 1U); // no relationships test: no data-model view
}

TEST(DbtArtifacts, ProjectNameAndAdapterFallBack) {
    // There is no metadata at all, so the project name has to come from the node's package_name
    // and the adapter stays unknown.
    const Value bare = {
        {"nodes", {{"model.pkg.m", {{"resource_type", "model"}, {"package_name", "pkg"}, {"name", "m"}}}}}};
    const auto result = read(bare);
    ASSERT_EQ(result.views.size(), 1U);
    EXPECT_EQ(result.views[0].id, "dbt-lineage:pkg");
    // An unknown adapter leaves the brackets empty in the view's description, while the summary
    // note spells it out in words.
    EXPECT_TRUE(result.views[0].description.ends_with("()"));
    EXPECT_NE(element(result, "sqlobj:dbt-sql/default..m"), nullptr);
    EXPECT_EQ(dbt_summary_note(bare, false), "Read manifest.json (unknown adapter).");

    // An empty nodes object is still a valid manifest, but it gives nothing, not even a host
    // element or an empty view.
    const Value empty = {{"nodes", Value::object()}};
    const auto nothing = read(empty);
    EXPECT_TRUE(nothing.views.empty());
    EXPECT_TRUE(nothing.elements.empty());
}

TEST(DbtArtifacts, LocatingAndLoadingFailures) {
    // The steps share this folder, and each adds to or replaces what the last one left, so their
    // order is part of the test.
    TempFolder folder;
    const auto text = [](const auto& result) { return model::fmt_core_error(result.error()); };

    const auto none = load_dbt_artifacts(DbtOptions{fmt::format(" {} ", folder.path().string()), ""});
    ASSERT_FALSE(none);
    EXPECT_EQ(text(none), "no manifest.json in " + folder.path().string() +
                              " or its target folder; run `dbt compile` or `dbt docs generate` first");

    // Valid JSON without a nodes member is told apart from a file that cannot be parsed, and gets
    // its own message.
    folder.write("manifest.json", "{}");
    const auto not_manifest = load_dbt_artifacts(DbtOptions{folder.path().string(), ""});
    ASSERT_FALSE(not_manifest);
    EXPECT_EQ(text(not_manifest), (folder.path() / "manifest.json").string() + " is not a dbt manifest");

    folder.write("manifest.json", R"({"nodes": {}})");
    // The folder's own manifest.json must be taken before the one in target/. This one cannot be
    // parsed, so reading it would give an error naming the target file, where the test expects
    // catalog.json to be named.
    folder.write("target/manifest.json", "not json");
    folder.write("catalog.json", "{broken");
    const auto bad_catalog = load_dbt_artifacts(DbtOptions{folder.path().string(), ""});
    ASSERT_FALSE(bad_catalog);
    // A file of the project is named with what is wrong in it, not as a service's answer.
    EXPECT_TRUE(text(bad_catalog).starts_with("could not read " + (folder.path() / "catalog.json").string() + ": "))
        << text(bad_catalog);

    // A missing catalog is no failure, while the broken one above stopped the load: only a file
    // that exists has to be readable.
    fs::remove(folder.path() / "catalog.json");
    const auto own_first = load_dbt_artifacts(DbtOptions{folder.path().string(), ""});
    // The streamed text is evaluated only when the assertion fails, so error() is not called on a
    // result that holds a value.
    ASSERT_TRUE(own_first) << text(own_first);
    EXPECT_FALSE(own_first->catalog);

    // The path may name a manifest file of any name, and the catalog is then looked for beside it.
    // The note says manifest.json all the same.
    folder.write("any/my.json", R"({"nodes": {}})");
    folder.write("any/catalog.json", R"({"nodes": {}})");
    const auto named = read_dbt_artifacts_task(DbtOptions{(folder.path() / "any/my.json").string(), ""});
    ASSERT_TRUE(named) << text(named);
    EXPECT_EQ(named->note, "Read manifest.json and catalog.json (unknown adapter).");

    folder.write("bad/manifest.json", "{\"nodes\": {}} trailing");
    EXPECT_TRUE(text(load_dbt_artifacts(DbtOptions{(folder.path() / "bad").string(), ""}))
                    .starts_with("could not read " + (folder.path() / "bad" / "manifest.json").string() + ": "));
}

TEST(DbtArtifacts, AManifestTextReadElsewhereNeedsNoFolder) {
    // With the text given in the options no file is opened, and path serves only to name the
    // manifest in messages. The local read hides the helper of that name inside this test.
    const auto read = read_dbt_artifacts_task(
        DbtOptions{.path = "manifest.json", .host = "", .manifest = fixture_json("manifest_1.12.json").dump()});
    ASSERT_TRUE(read) << model::fmt_core_error(read.error());
    EXPECT_FALSE(read->import.elements.empty());
    // The bracket straight after manifest.json shows that no catalog was joined in.
    EXPECT_TRUE(read->note.starts_with("Read manifest.json ("));

    const auto other = load_dbt_artifacts(DbtOptions{.path = "package.json", .host = "", .manifest = R"({"name": "x"})"});
    ASSERT_FALSE(other);
    EXPECT_EQ(model::fmt_core_error(other.error()), "package.json is not a dbt manifest");
    EXPECT_TRUE(model::fmt_core_error(
                    load_dbt_artifacts(DbtOptions{.path = "m.json", .host = "", .manifest = "{broken"}).error())
                    .starts_with("could not read m.json: "));
}

TEST(DbtArtifacts, CloudProjectIdComesFromTheManifestEnvironment) {
    TempFolder folder;
    // The id sits in the env object of the metadata, as text. map_dbt_cloud_jobs takes an optional
    // id of this kind to tell the jobs of other projects apart.
    folder.write("manifest.json", R"({"metadata": {"env": {"DBT_CLOUD_PROJECT_ID": "77"}}, "nodes": {}})");
    const auto read_result = read_dbt_artifacts_task(DbtOptions{folder.path().string(), ""});
    ASSERT_TRUE(read_result);
    EXPECT_EQ(read_result->cloud_project_id, std::optional<std::string>("77"));
}

TEST(DbtArtifacts, RelationshipTestsNeedBothEndsAndKeysNeedBothTests) {
    // The child of a relationships test is its attached_node, and the parent is the other node it
    // depends on. The first test quotes and upper-cases its column names, so they match only once
    // quotes are stripped and case is lowered.
    const Value manifest = {
        {"nodes",
         {{"model.p.child",
           {{"resource_type", "model"},
            {"name", "child"},
            {"columns", {{"parent_id", Value::object()}, {"u", Value::object()}}}}},
          {"model.p.parent", {{"resource_type", "model"}, {"name", "parent"}, {"columns", {{"id", Value::object()}}}}},
          {"test.p.rel",
           {{"resource_type", "test"},
            {"attached_node", "model.p.child"},
            {"depends_on", {{"nodes", {"model.p.parent", "model.p.child"}}}},
            {"test_metadata",
             {{"name", "relationships"}, {"kwargs", {{"column_name", "\"PARENT_ID\""}, {"field", "ID"}}}}}}},
          {"test.p.rel_missing",
           {{"resource_type", "test"},
            {"attached_node", "model.p.child"},
            {"depends_on", {{"nodes", {"model.p.gone", "model.p.child"}}}},
            {"test_metadata", {{"name", "relationships"}, {"kwargs", {{"column_name", "u"}, {"field", "x"}}}}}}},
          {"test.p.unique_only",
           {{"resource_type", "test"},
            {"column_name", "u"},
            {"depends_on", {{"nodes", {"model.p.child"}}}},
            {"test_metadata", {{"name", "unique"}}}}}}}};
    const auto result = read(manifest);
    EXPECT_EQ(count_kind(result, vocabulary::RelKind::references), 1U);
    const auto* child = element(result, "sqlobj:dbt-sql/default..child");
    const auto* parent = element(result, "sqlobj:dbt-sql/default..parent");
    EXPECT_EQ(column(*child, "parent_id")->key, "fk");
    // Two tests name u and neither makes it a key: the parent model.p.gone has no node, and unique
    // without not_null is not enough for a primary key.
    EXPECT_EQ(column(*child, "u")->key, "");
    // No unique or not_null test names id; it becomes a primary key because a relationships test
    // points at it.
    EXPECT_EQ(column(*parent, "id")->key, "pk");
    ASSERT_EQ(result.views.size(), 2U);
    EXPECT_EQ(result.views[1].element_ids, (Strings{child->id, parent->id}));
}

// Each relationships test is a key of its own: two from one model to one parent would otherwise
// make one key of two columns that points twice at the parent's one key column.
TEST(DbtArtifacts, TwoRelationshipTestsToOneParentAreTwoKeys) {
    const Value manifest = fixture_json("two_relationships_manifest.json");
    const auto result = read(manifest);
    // Each references line carries its columns as child>parent. One key made of both columns would
    // show here as a single entry instead of two.
    std::vector<std::string> pairs;
    for (const auto& line : result.relationships)
        if (line.kind == vocabulary::RelKind::references) pairs.push_back(line.properties.at("columns"));
    EXPECT_EQ(pairs, (Strings{"advertised_product_id>product_id", "sold_product_id>product_id"}));
}

} // namespace
} // namespace quav::core::dbt

namespace quav::core::dbt {
namespace {

// A dbt project's tables record the dialect of its adapter, for the DDL dialog to start on.
TEST(DbtArtifacts, TablesRecordTheirAdaptersDialect) {
    // redshift shares the postgres dialect, and the empty text for duckdb stands for an adapter
    // with no dialect to record.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"postgres", "postgres"}, {"redshift", "postgres"}, {"sqlserver", "sql_server"}, {"snowflake", "snowflake"},
        {"databricks", "databricks"}, {"mysql", "my_sql"}, {"duckdb", ""}};
    for (const auto& [adapter, dialect] : cases) {
        const Value manifest = {
            {"metadata", {{"adapter_type", std::string(adapter)}}},
            {"nodes",
             {{"model.shop.orders", {{"resource_type", "model"}, {"schema", "s"}, {"name", "orders"}}}}}};
        const auto result = read_dbt_manifest(manifest, nullptr, DbtOptions{});
        // The search goes by kind because the id changes with the adapter: databricks gives a uc:
        // id, and the others a sqlobj: id with their own host.
        const auto table = std::ranges::find_if(result.elements, [](const model::Element& e) {
            return e.kind == model::ElementKind::table;
        });
        ASSERT_NE(table, result.elements.end()) << adapter;
        const auto found = table->properties.find("sql.dialect");
        // A missing property reads as empty text, so the duckdb case passes without one.
        EXPECT_EQ(found == table->properties.end() ? std::string_view{} : std::string_view(found->second), dialect)
            << adapter;
    }
}

} // namespace
} // namespace quav::core::dbt
