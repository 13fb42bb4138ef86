// The DDL writer's choices that the golden scripts do not show: which elements are written,
// constraint names, self-references, and the text it refuses to pass through.
#include "core/datamodel/ddl.hpp"

#include "base/test_source_dir.hpp"
#include "core/model/column_constraints.hpp"
#include "core/model/document.hpp"
#include "core/model/model.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace quav::core::datamodel {
namespace {

model::Model model_from(const std::string& text) {
    auto model = model::read_model_text(text);
    EXPECT_TRUE(model.has_value()) << (model ? "" : model.error().message);
    return model ? *model : model::Model{};
}

std::string ddl(const model::Model& m, SqlDialect dialect, std::vector<std::string> ids = {}) {
    auto script = generate_ddl(m, ids, dialect);
    EXPECT_TRUE(script) << (script ? "" : script.error().detail);
    return script ? *script : std::string();
}

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// What one dialect's script of a model must hold, and must not.
struct DialectParts {
    SqlDialect dialect;
    std::vector<std::string> parts;
    std::vector<std::string> absent;
};

void expect_parts(const model::Model& m, std::span<const DialectParts> cases) {
    for (const DialectParts& c : cases) {
        const std::string script = ddl(m, c.dialect);
        for (const auto& part : c.parts)
            EXPECT_TRUE(holds(script, part)) << dialect_name(c.dialect) << ": " << part << "\n" << script;
        for (const auto& part : c.absent)
            EXPECT_FALSE(holds(script, part)) << dialect_name(c.dialect) << ": " << part << "\n" << script;
    }
}

constexpr const char* kPair = R"({"name": "m", "elements": [
    {"id": "t", "kind": "table", "name": "customer", "columns": [{"name": "id", "key": "pk", "data_type": "integer"}]},
    {"id": "e", "kind": "entity", "name": "Customer", "columns": [{"name": "Name"}]},
    {"id": "d", "kind": "dataset", "name": "events", "columns": [{"name": "at", "data_type": "timestamp"}]},
    {"id": "p", "kind": "person", "name": "Ann"},
    {"id": "empty", "kind": "table", "name": "nothing"}],
  "relationships": [{"id": "i", "kind": "implements", "source": "t", "target": "e"}],
  "views": [{"id": "v", "name": "V", "viewpoint": "custom", "nodes": [["p", 0, 0]]}]})";

TEST(GenerateDdl, WhichElementsAreWritten) {
    const auto m = model_from(kPair);
    const std::string all = ddl(m, SqlDialect::postgres);
    EXPECT_TRUE(holds(all, "-- 2 table(s). Review before running.")) << all;
    EXPECT_FALSE(holds(all, "CREATE TABLE \"customer\"")) << all;
    // The entity's table is written instead of the entity.
    EXPECT_FALSE(holds(all, "customer_id")) << all;
    // Alone, the entity is converted on the way.
    const std::string entity = ddl(m, SqlDialect::postgres, {"e"});
    EXPECT_TRUE(holds(entity, "CREATE TABLE customer (\n  customer_id bigint NOT NULL,\n  name varchar(255),\n"
                              "  CONSTRAINT pk_customer PRIMARY KEY (customer_id)\n);\n"))
        << entity;
    for (const std::vector<std::string>& ids : {std::vector<std::string>{"p"}, {"v"}, {"empty"}, {"nope"}}) {
        auto none = generate_ddl(m, ids, SqlDialect::postgres);
        ASSERT_FALSE(none);
        EXPECT_EQ(none.error().detail, "no tables or entities with columns to generate DDL for");
    }
    EXPECT_FALSE(generate_ddl(model_from(R"({"name": "m"})"), {}, SqlDialect::my_sql));
}

// A view a connector read is the answer of a query: written as a table, it would be another
// object, so it and the entity derived from it are left out and named in the header.
TEST(GenerateDdl, ViewsReadFromADatabaseAreNeverWrittenAsTables) {
    const auto m = model_from(R"({"name": "m", "elements": [
        {"id": "t", "kind": "table", "name": "film", "technology": "PostgreSQL table",
         "columns": [{"name": "id", "key": "pk", "data_type": "integer"}]},
        {"id": "v", "kind": "table", "name": "film_list", "technology": "PostgreSQL view",
         "columns": [{"name": "id", "data_type": "integer"}]},
        {"id": "m", "kind": "table", "name": "totals", "technology": "PostgreSQL materialized view",
         "columns": [{"name": "n", "data_type": "bigint"}]},
        {"id": "s", "kind": "table", "name": "vOrders", "technology": "View", "columns": [{"name": "id"}]},
        {"id": "sales", "kind": "schema", "name": "sales"},
        {"id": "archive", "kind": "schema", "name": "archive"},
        {"id": "v1", "kind": "table", "name": "current", "parent": "sales", "technology": "PostgreSQL view",
         "columns": [{"name": "id"}]},
        {"id": "v2", "kind": "table", "name": "current", "parent": "archive", "technology": "PostgreSQL view",
         "columns": [{"name": "id"}]},
        {"id": "v3", "kind": "table", "name": "current", "parent": "sales", "technology": "PostgreSQL view",
         "columns": [{"name": "id"}]},
        {"id": "e", "kind": "entity", "name": "Film List", "columns": [{"name": "Id", "data_type": "integer"}]}],
      "relationships": [{"id": "r", "kind": "implements", "source": "v", "target": "e"}]})");
    const std::string script = ddl(m, SqlDialect::postgres);
    EXPECT_TRUE(holds(script, "-- 1 table(s). Review before running.\n"
                              "-- Views left out, as a view is no table: film_list, totals, vOrders, sales.current, "
                              "archive.current.\n"))
        << script;
    EXPECT_FALSE(holds(script, "film_list (")) << script;
    EXPECT_FALSE(generate_ddl(m, std::vector<std::string>{"v", "e"}, SqlDialect::postgres));
}

// A dbt model whose manifest names no schema hangs under a schema element without a name, which
// is no part of its table's name: CREATE SCHEMA "" would stop the script.
TEST(GenerateDdl, ASchemaWithoutANameIsNoPartOfThePath) {
    const auto m = model_from(R"({"name": "m", "elements": [
        {"id": "s", "kind": "schema", "name": ""},
        {"id": "t", "kind": "table", "name": "sales", "parent": "s", "columns": [{"name": "id", "data_type": "integer"}]}]})");
    const std::string script = ddl(m, SqlDialect::postgres);
    EXPECT_FALSE(holds(script, "\"\"")) << script;
    EXPECT_TRUE(holds(script, "CREATE TABLE sales (\n")) << script;
}

TEST(GenerateDdl, ForeignKeysGetDistinctNamesAndSelfReferencesAreWritten) {
    const auto m = model_from(R"({"name": "m", "elements": [
        {"id": "e", "kind": "table", "name": "Employee", "columns": [
          {"name": "id", "key": "pk", "data_type": "integer"}, {"name": "manager_id", "data_type": "integer"},
          {"name": "mentor_id", "data_type": "integer"}, {"name": "dept_id", "data_type": "integer"},
          {"name": "cost_dept_id", "data_type": "integer"}]},
        {"id": "d", "kind": "table", "name": "Dept", "columns": [{"name": "id", "key": "pk", "data_type": "integer"}]}],
      "relationships": [
        {"id": "r1", "kind": "references", "source": "e", "target": "e", "properties": {"columns": "manager_id>id"}},
        {"id": "r2", "kind": "references", "source": "e", "target": "e", "properties": {"columns": " mentor_id > id "}},
        {"id": "r3", "kind": "references", "source": "e", "target": "d", "properties": {"columns": "dept_id>id"}},
        {"id": "r4", "kind": "references", "source": "e", "target": "d", "properties": {"columns": "cost_dept_id>id"}}]})");
    const std::string script = ddl(m, SqlDialect::postgres);
    EXPECT_TRUE(holds(script, "-- Foreign keys\n"
                              "ALTER TABLE \"Employee\" ADD CONSTRAINT fk_employee_employee FOREIGN KEY (manager_id) REFERENCES \"Employee\" (id);\n"
                              "ALTER TABLE \"Employee\" ADD CONSTRAINT fk_employee_employee_2 FOREIGN KEY (mentor_id) REFERENCES \"Employee\" (id);\n"
                              "ALTER TABLE \"Employee\" ADD CONSTRAINT fk_employee_dept FOREIGN KEY (dept_id) REFERENCES \"Dept\" (id);\n"
                              "ALTER TABLE \"Employee\" ADD CONSTRAINT fk_employee_dept_2 FOREIGN KEY (cost_dept_id) REFERENCES \"Dept\" (id);\n"))
        << script;
    // Dept is written first (both quoted, as PostgreSQL would fold their case): Employee references it; its self-references do not hold it back.
    EXPECT_LT(script.find("CREATE TABLE \"Dept\""), script.find("CREATE TABLE \"Employee\""));
    EXPECT_TRUE(script.ends_with(");\n")) << script;
}

// Each time the first table whose parents are all written goes next; a cycle gives way at the
// first table left. Tables listed before the ones they reference come out parents first.
TEST(GenerateDdl, TablesComeParentsFirstAndACycleGivesWayAtTheFirstTableLeft) {
    std::string elements;
    for (const char* name : {"a", "b", "c", "x", "y", "z"}) {
        if (!elements.empty()) elements += ", ";
        elements += fmt::format(R"({{"id": "{0}", "kind": "table", "name": "{0}", "columns": [{{"name": "id"}}]}})", name);
    }
    const auto m = model_from(fmt::format(R"({{"name": "m", "elements": [{}], "relationships": [
        {{"id": "r1", "kind": "references", "source": "a", "target": "b", "properties": {{"columns": "id>id"}}}},
        {{"id": "r2", "kind": "references", "source": "b", "target": "c", "properties": {{"columns": "id>id"}}}},
        {{"id": "r3", "kind": "references", "source": "x", "target": "y", "properties": {{"columns": "id>id"}}}},
        {{"id": "r4", "kind": "references", "source": "y", "target": "x", "properties": {{"columns": "id>id"}}}},
        {{"id": "r5", "kind": "references", "source": "z", "target": "z", "properties": {{"columns": "id>id"}}}}]}})",
                                          elements));
    const std::string script = ddl(m, SqlDialect::postgres);
    std::string order;
    for (std::size_t at = script.find("CREATE TABLE "); at != std::string::npos;
         at = script.find("CREATE TABLE ", at + 1))
        order += script[at + 13];
    EXPECT_EQ(order, "cbazxy") << script;
}

TEST(GenerateDdl, TextThatWouldLeaveItsPlaceIsNeutralised) {
    const auto m = model_from(R"J({"name": "a\nDROP TABLE x;\u2028b\u2029c\rd", "elements": [
        {"id": "t", "kind": "table", "name": "t", "description": "back\\", "columns": [
          {"name": "a", "data_type": "integer", "description": "it's \\", "details": {"default": "0; DROP TABLE x"}},
          {"name": "b", "data_type": "decimal(10,2)", "details": {"default": "coalesce(1, 2)"}},
          {"name": "c", "data_type": "int, d int", "details": {"default": "'a,b'"}},
          {"name": "e", "data_type": "map<string,int>", "details": {"default": "'x\\'"}}]},
        {"id": "u", "kind": "table", "name": "u\nDROP TABLE x;", "columns": [{"name": "a"}]}],
      "relationships": [{"id": "r", "kind": "references", "source": "u", "target": "t"}]})J");
    const std::string pg = ddl(m, SqlDialect::postgres);
    EXPECT_TRUE(holds(pg, "-- PostgreSQL DDL generated by Ruvek from \"a DROP TABLE x; b c d\"\n")) << pg;
    EXPECT_TRUE(holds(pg, "-- t.a: DEFAULT left out, as it is not one plain expression\n")) << pg;
    EXPECT_TRUE(holds(pg, "  a bigint COMMENT") == false);
    EXPECT_TRUE(holds(pg, "  b decimal(10,2) DEFAULT coalesce(1, 2),")) << pg;
    EXPECT_TRUE(holds(pg, "-- t.c: type written as varchar(255), as the stored type is not one plain type\n")) << pg;
    EXPECT_TRUE(holds(pg, "  c varchar(255) DEFAULT 'a,b',")) << pg;
    // A backslash is refused in every dialect (PostgreSQL's E'..' reads it as an escape).
    EXPECT_TRUE(holds(pg, "-- t.e: DEFAULT left out")) << pg;
    EXPECT_TRUE(holds(pg, "  e map<string,int>\n")) << pg;
    EXPECT_TRUE(holds(pg, "COMMENT ON COLUMN t.a IS 'it''s \\';")) << pg;
    EXPECT_TRUE(holds(pg, "-- u DROP TABLE x; references t: no key columns recorded, so no constraint.\n")) << pg;

    const std::string my = ddl(m, SqlDialect::my_sql);
    EXPECT_TRUE(holds(my, "  a integer COMMENT 'it''s \\\\',")) << my;
    EXPECT_TRUE(holds(my, "COMMENT = 'back\\\\';")) << my;
    // MySQL reads the backslash as an escape: the default could not end where it seems to.
    EXPECT_TRUE(holds(my, "-- t.e: DEFAULT left out")) << my;
    const std::string databricks = ddl(m, SqlDialect::databricks);
    EXPECT_TRUE(holds(databricks, "  a integer COMMENT 'it\\'s \\\\',")) << databricks;
    EXPECT_TRUE(holds(databricks, "COMMENT 'back\\\\';")) << databricks;
}

// A table read from a database goes back with its own types where the dialect has them; what the
// mapping changes, and the types the script needs to exist already, are said in the header.
TEST(GenerateDdl, TablesKeepTheirTypesAndTheHeaderSaysWhatChanged) {
    const auto m = model_from(R"J({"name": "m", "elements": [
        {"id": "t", "kind": "table", "name": "film", "columns": [
          {"name": "id", "key": "pk", "data_type": "integer"}, {"name": "title", "data_type": "text"},
          {"name": "rating", "data_type": "mpaa_rating"}, {"name": "tags", "data_type": "text[]"},
          {"name": "year", "data_type": "public.year"}, {"name": "rate", "data_type": "numeric(4,2)"},
          {"name": "code", "data_type": "character(20)"}, {"name": "at", "data_type": "datetime"},
          {"name": "changed", "data_type": "timestamp(3) with time zone"},
          {"name": "first", "data_type": "\"Name\""}, {"name": "short", "data_type": "rk.\"Short Name\"(3)"}]},
        {"id": "e", "kind": "entity", "name": "Plan", "columns": [{"name": "Name", "data_type": "text"}]}]})J");
    const std::string pg = ddl(m, SqlDialect::postgres);
    EXPECT_TRUE(holds(pg, "-- 2 table(s). Review before running.\n"
                          "-- Types PostgreSQL has under other names or lacks, written as it has them:\n"
                          "--   film.at: datetime as timestamp\n"
                          "-- Types this script expects to exist already: mpaa_rating, public.year, \"Name\", "
                          "rk.\"Short Name\".\n\n"))
        << pg;
    EXPECT_TRUE(holds(pg, "  id integer NOT NULL,\n  title text,\n  rating mpaa_rating,\n  tags text[],\n"
                          "  year public.year,\n  rate numeric(4,2),\n  code character(20),\n  at timestamp,\n"
                          "  changed timestamp(3) with time zone,\n  first \"Name\",\n  short rk.\"Short Name\"(3),\n"))
        << pg;
    // An entity's logical types are mapped, as ever, and not listed.
    EXPECT_TRUE(holds(pg, "  name varchar(255),\n")) << pg;
    const std::string server = ddl(m, SqlDialect::sql_server);
    EXPECT_TRUE(holds(server, "--   film.at: datetime as datetime2\n") == false) << server;
    EXPECT_TRUE(holds(server, "  at datetime,\n")) << server;
    EXPECT_FALSE(holds(server, "expects to exist")) << server;
    const std::string databricks = ddl(m, SqlDialect::databricks);
    EXPECT_TRUE(holds(databricks, "--   film.title: text as string\n")) << databricks;
}

// What a database holds beside names and types goes back in each dialect's own words, and what a
// dialect has no form for is named in the header instead.
TEST(GenerateDdl, ConstraintsAreWrittenInEachDialectOrListedAsLeftOut) {
    const auto m = model_from(R"J({"name": "m", "elements": [
        {"id": "p", "kind": "table", "name": "dept", "columns": [{"name": "id", "key": "pk", "data_type": "integer"}]},
        {"id": "t", "kind": "table", "name": "history", "properties": {"sql.unique": "a, b", "sql.check": "CHECK (a < b)"},
         "columns": [
          {"name": "id", "key": "pk", "data_type": "integer", "details": {"identity": "always", "key_position": "2"}},
          {"name": "a", "key": "pk", "data_type": "integer", "details": {"key_position": "1", "unique": "yes"}},
          {"name": "b", "data_type": "integer", "details": {"check": "CHECK (b > 0)", "default": "0"}},
          {"name": "c", "data_type": "integer", "details": {"generated": "a + b"}},
          {"name": "n", "data_type": "integer", "details": {"default": "nextval('s'::regclass)"}}]}],
      "relationships": [{"id": "r", "kind": "references", "source": "t", "target": "p",
        "properties": {"columns": "a>id", "sql.on_delete": "CASCADE", "sql.on_update": "SET DEFAULT"}}]})J");
    struct Case {
        SqlDialect dialect;
        std::vector<std::string> written;
        std::vector<std::string> left_out;
    };
    const std::vector<Case> cases{
        {SqlDialect::postgres,
         {"  id integer NOT NULL GENERATED ALWAYS AS IDENTITY,\n", "  a integer NOT NULL UNIQUE,\n",
          "  b integer DEFAULT 0,\n", "  c integer GENERATED ALWAYS AS (a + b) STORED,\n", "  n serial,\n",
          "  CONSTRAINT pk_history PRIMARY KEY (a, id),\n  CHECK (b > 0),\n  UNIQUE (a, b),\n  CHECK (a < b)\n",
          "REFERENCES dept (id) ON DELETE CASCADE ON UPDATE SET DEFAULT;\n"},
         {}},
        {SqlDialect::my_sql,
         {"  id integer NOT NULL AUTO_INCREMENT,\n", "  n integer AUTO_INCREMENT,\n",
          "REFERENCES dept (id) ON DELETE CASCADE;\n"},
         {"--   history references dept: ON UPDATE SET DEFAULT\n"}},
        {SqlDialect::sql_server,
         {"  id integer NOT NULL IDENTITY(1,1),\n", "  c AS (a + b) PERSISTED,\n", "  CHECK (a < b)\n"},
         {}},
        {SqlDialect::snowflake,
         {"  id integer NOT NULL AUTOINCREMENT,\n", "  UNIQUE (a, b)\n"},
         {"--   history.b: CHECK (b > 0)\n", "--   history: CHECK (a < b)\n", "--   history.c: generated as a + b\n",
          "--   history references dept: ON DELETE CASCADE\n"}},
        {SqlDialect::databricks,
         {"  id integer NOT NULL GENERATED ALWAYS AS IDENTITY,\n"},
         {"--   history.a: UNIQUE\n", "--   history: UNIQUE (a, b)\n"}},
    };
    for (const auto& c : cases) {
        const std::string script = ddl(m, c.dialect);
        for (const auto& text : c.written) EXPECT_TRUE(holds(script, text)) << dialect_name(c.dialect) << "\n" << script;
        const bool listed = holds(script, "-- Left out, as ");
        EXPECT_EQ(listed, !c.left_out.empty()) << script;
        for (const auto& text : c.left_out) EXPECT_TRUE(holds(script, text)) << dialect_name(c.dialect) << "\n" << script;
    }
}

// A pair naming a column its table lacks would stop the script at that statement.
TEST(GenerateDdl, AKeyNamingAnAbsentColumnIsLeftAsAComment) {
    const auto m = model_from(R"({"name": "m", "elements": [
        {"id": "a", "kind": "table", "name": "a", "columns": [{"name": "id", "key": "pk"}, {"name": "b_id"}]},
        {"id": "b", "kind": "table", "name": "b", "columns": [{"name": "id", "key": "pk"}]}],
      "relationships": [
        {"id": "r1", "kind": "references", "source": "a", "target": "b", "properties": {"columns": "b_id>id"}},
        {"id": "r2", "kind": "references", "source": "a", "target": "b", "properties": {"columns": "gone>id,B_ID>key"}}]})");
    const std::string script = ddl(m, SqlDialect::postgres);
    EXPECT_TRUE(holds(script, "-- Foreign keys\n"
                              "ALTER TABLE a ADD CONSTRAINT fk_a_b FOREIGN KEY (b_id) REFERENCES b (id);\n"
                              "-- a references b: no column a.gone, b.key, so the constraint is left out:\n"
                              "-- ALTER TABLE a ADD CONSTRAINT fk_a_b_2 FOREIGN KEY (gone, \"B_ID\") REFERENCES b (id, \"key\");\n"))
        << script;
}

// The commented-out statement quotes its names as the statement would, line breaks and all; a
// break of any kind there would end the comment and run the rest of the name as SQL.
TEST(GenerateDdl, ALineBreakInANameCannotEndTheCommentedOutKey) {
    for (const char* line_break : {"\n", "\r", "\r\n", "\v", "\f", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
        const std::string evil = fmt::format("u{}DROP TABLE canary; --", line_break);
        model::Model m;
        m.name = "m";
        model::Element target = model::new_element("t", model::ElementKind::table, fmt::format("t{}x", line_break));
        target.columns = {{.name = "id", .key = model::ColumnKey::primary}};
        model::Element source = model::new_element("u", model::ElementKind::table, evil);
        source.columns = {{.name = fmt::format("c{}DROP TABLE canary;", line_break)}};
        model::Relationship key;
        key.id = "r";
        key.kind = model::RelKind::references;
        key.source = "u";
        key.target = "t";
        key.properties.emplace("columns", fmt::format("c{}DROP TABLE canary;>id,gone>id", line_break));
        m.elements = {model::share(target), model::share(source)};
        m.relationships = {model::share(key)};
        for (SqlDialect dialect : kSqlDialects) {
            const std::string script = ddl(m, dialect);
            const std::size_t at = script.find("\n-- ALTER TABLE ");
            ASSERT_NE(at, std::string::npos) << script;
            const std::string_view comment = std::string_view(script).substr(at + 1, script.find('\n', at + 1) - at - 1);
            EXPECT_TRUE(comment.ends_with(");")) << dialect_name(dialect) << "\n" << script;
            for (std::string_view other_break : {"\r", "\v", "\f", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"})
                EXPECT_EQ(comment.find(other_break), std::string_view::npos) << dialect_name(dialect) << "\n" << script;
        }
    }
}

// Every character a client may cut a line at or stop reading at (NUL and the other C0 controls
// but tab, DEL, NEL, U+2028, U+2029), in every place a name or literal is written from, in
// every dialect: no line of the script holds one, and every quote a line opens closes on that
// line, so a reader that cuts there cannot shift the quotes and run the next description.
std::vector<std::string> line_breakers() {
    std::vector<std::string> all;
    for (int c = 0; c < 0x20; ++c)
        if (c != '\t') all.emplace_back(1, static_cast<char>(c));
    for (const char* other : {"\x7F", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"}) all.emplace_back(other);
    return all;
}

// Each line read as the dialect's tokens: a quote opened on a line closes on it.
bool quotes_close_on_each_line(std::string_view script, SqlDialect dialect) {
    const bool backslashes = dialect == SqlDialect::my_sql || dialect == SqlDialect::databricks ||
                             dialect == SqlDialect::snowflake;
    const bool back_quotes = dialect == SqlDialect::my_sql || dialect == SqlDialect::databricks;
    char close = 0;
    for (std::size_t i = 0; i < script.size(); ++i) {
        const char c = script[i];
        if (c == '\n') {
            if (close) return false;
            continue;
        }
        if (close) {
            if (backslashes && close == '\'' && c == '\\') ++i;
            else if (c == close && i + 1 < script.size() && script[i + 1] == close) ++i;
            else if (c == close) close = 0;
            continue;
        }
        if (c == '-' && script.substr(i, 2) == "--") i = script.find('\n', i) - 1;
        else if (c == '\'' || c == '"' || (c == '`' && back_quotes)) close = c;
        else if (c == '[' && dialect == SqlDialect::sql_server) close = ']';
    }
    return close == 0;
}

TEST(GenerateDdl, NoControlCharacterOrLineBreakReachesANameOrLiteral) {
    for (const std::string& breaker : line_breakers()) {
        const auto with = [&](std::string_view text) { return fmt::format("{}{}{}", text, breaker, " placed'"); };
        model::Model m;
        m.name = with("model");
        model::Element schema = model::new_element("s", model::ElementKind::schema, with("sales"));
        model::Element alpha = model::new_element("a", model::ElementKind::table, with("Alpha"));
        alpha.parent = "s";
        alpha.description = with("Alpha");
        alpha.columns = {{.name = with("id"), .data_type = "integer", .key = model::ColumnKey::primary,
                          .description = with("key")}};
        alpha.columns[0].details.emplace(model::kDetailCheck, fmt::format("CHECK{}(1 > 0)", breaker));
        alpha.properties.emplace(model::kSqlCheck, fmt::format("CHECK {}(2 > 0)", breaker));
        model::Element beta = model::new_element("b", model::ElementKind::table, "Beta");
        beta.description = "x;DROP TABLE canary;--";
        beta.columns = {{.name = "alpha_id", .data_type = "integer", .description = "x');DROP TABLE canary;--"}};
        model::Element entity = model::new_element("e", model::ElementKind::entity, with("Gamma"));
        entity.description = with("entity");
        entity.columns = {{.name = with("code"), .description = with("code")}};
        model::Relationship key;
        key.id = "r";
        key.kind = model::RelKind::references;
        key.source = "b";
        key.target = "a";
        key.properties.emplace("columns", fmt::format("alpha_id>{}", with("id")));
        m.elements = {model::share(schema), model::share(alpha), model::share(beta), model::share(entity)};
        m.relationships = {model::share(key)};
        for (SqlDialect dialect : kSqlDialects) {
            const std::string script = ddl(m, dialect);
            const auto shown = [&] {
                std::string escaped;
                for (const unsigned char c : breaker) escaped += fmt::format("\\x{:02X}", c);
                return fmt::format("{} with {}\n{}", dialect_name(dialect), escaped, script);
            };
            for (const std::string& other : line_breakers()) {
                if (other == "\n") continue;
                EXPECT_EQ(script.find(other), std::string::npos) << shown();
            }
            EXPECT_TRUE(quotes_close_on_each_line(script, dialect)) << shown();
            EXPECT_TRUE(holds(script, "-- Control characters and line breaks in names and descriptions are written as "
                                      "blanks.\n"))
                << shown();
            // The key still names the column as its table writes it.
            EXPECT_TRUE(holds(script, "FOREIGN KEY (alpha_id) REFERENCES ")) << shown();
        }
    }
}

// A column name given twice would stop the script and write its key as PRIMARY KEY (id, id): the
// first column of the name is written, and the reader is told of the one left out.
TEST(GenerateDdl, AColumnNameGivenTwiceIsWrittenOnceWithAComment) {
    const auto m = model_from(R"({"name": "m", "elements": [{"id": "t", "kind": "table", "name": "orders",
        "columns": [{"name": "id", "key": "pk", "data_type": "integer"}, {"name": "total", "data_type": "integer"},
                    {"name": "id", "key": "pk", "data_type": "text"}]}]})");
    const std::string script = ddl(m, SqlDialect::postgres);
    EXPECT_TRUE(holds(script, "-- orders.id: a second column of this name is left out\n"
                              "CREATE TABLE orders (\n  id integer NOT NULL,\n  total integer,\n"
                              "  CONSTRAINT pk_orders PRIMARY KEY (id)\n);"))
        << script;
}

// Names that differ only in case are one column to the database where it folds or ignores case:
// for plain names wherever they are written unquoted (PostgreSQL quotes a name with a capital, so
// that it keeps its case); for quoted names only where the database ignores case even then (SQL
// Server's default collation, MySQL, Databricks).
TEST(GenerateDdl, ColumnsThatDifferOnlyInCaseAreOneWhereTheDatabaseTakesThemSo) {
    const auto m = model_from(R"({"name": "m", "elements": [{"id": "t", "kind": "table", "name": "orders",
        "columns": [{"name": "id", "key": "pk", "data_type": "integer"}, {"name": "ID", "key": "pk", "data_type": "integer"},
                    {"name": "Order Id", "data_type": "integer"}, {"name": "order id", "data_type": "integer"}]}]})");
    struct Case {
        SqlDialect dialect;
        bool capitals_fold;     // "id" and "ID" are one column: PostgreSQL quotes "ID", which keeps its case
        bool quoted_names_fold; // "Order Id" and "order id" are one column too
    };
    const Case cases[] = {
        {SqlDialect::postgres, false, false}, {SqlDialect::snowflake, true, false}, {SqlDialect::sql_server, true, true},
        {SqlDialect::my_sql, true, true},     {SqlDialect::databricks, true, true},
    };
    for (const Case& c : cases) {
        const std::string script = ddl(m, c.dialect);
        const std::string name(dialect_name(c.dialect));
        EXPECT_EQ(holds(script, "-- orders.ID: a second column of this name is left out\n"), c.capitals_fold)
            << name << script;
        EXPECT_TRUE(holds(script, c.capitals_fold ? "PRIMARY KEY (id)" : "PRIMARY KEY (id, \"ID\")")) << name << script;
        EXPECT_EQ(holds(script, "  ID "), false) << name << script;
        EXPECT_EQ(holds(script, "-- orders.order id: a second column of this name is left out\n"), c.quoted_names_fold)
            << name << script;
    }
}

// A PostgreSQL script's bare names fold to lower case on its server while its quoted ones keep
// theirs: its tables' DDL for PostgreSQL writes the bare ones bare, in every place that names them
// (paths, schemas, columns, keys, UNIQUE, foreign keys on both sides), so that the script's own
// CHECKs and views, which name them bare, find them. A name a catalogue gave keeps its case
// quoted, and other dialects write every name as stored.
TEST(GenerateDdl, NamesAPostgresScriptWroteBareAreWrittenBare) {
    const auto m = model_from(R"({"name": "m", "elements": [
        {"id": "s", "kind": "schema", "name": "Shop"},
        {"id": "c", "kind": "table", "name": "Customer", "parent": "s",
         "properties": {"sql.bare_names": "Customer\nShop\nCustomerID"},
         "columns": [{"name": "CustomerID", "key": "pk", "data_type": "integer"}]},
        {"id": "o", "kind": "table", "name": "Orders", "parent": "s",
         "properties": {"sql.bare_names": "Orders\nShop\nOrderID\nCustomerID", "sql.unique": "OrderID, Total"},
         "columns": [{"name": "OrderID", "key": "pk", "data_type": "integer"}, {"name": "Total", "data_type": "numeric"},
                     {"name": "CustomerID", "data_type": "integer"}]},
        {"id": "r", "kind": "table", "name": "Returns", "columns": [{"name": "ReturnID", "data_type": "integer"}]}],
      "relationships": [{"id": "k", "kind": "references", "source": "o", "target": "c",
                         "properties": {"columns": "CustomerID>CustomerID"}}]})");
    struct Case {
        SqlDialect dialect;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {SqlDialect::postgres,
         {"CREATE SCHEMA IF NOT EXISTS shop;", "CREATE TABLE shop.customer (\n  customerid integer NOT NULL,",
          "CREATE TABLE shop.orders (\n  orderid integer NOT NULL,\n  \"Total\" numeric,\n  customerid integer,",
          "UNIQUE (orderid, \"Total\")", "PRIMARY KEY (orderid)",
          "FOREIGN KEY (customerid) REFERENCES shop.customer (customerid);",
          "CREATE TABLE \"Returns\" (\n  \"ReturnID\" integer"}},
        {SqlDialect::my_sql,
         {"CREATE TABLE Shop.Customer (", "  OrderID integer NOT NULL,", "UNIQUE (OrderID, Total)",
          "FOREIGN KEY (CustomerID) REFERENCES Shop.Customer (CustomerID);", "CREATE TABLE Returns ("}},
    };
    for (const Case& c : cases) {
        const std::string script = ddl(m, c.dialect);
        for (const auto& part : c.parts)
            EXPECT_TRUE(holds(script, part)) << dialect_name(c.dialect) << ": " << part << "\n" << script;
    }
}

// MySQL and SQL Server find a name in any case, so their scripts' CHECKs, generated columns and
// indexes name columns in whatever case, bare or quoted: the PostgreSQL DDL of their tables
// writes every name bare, folded, and folds the names those expressions quote (SQL Server's
// [..] too, which no other server reads as a name), so that the
// server finds them all; the header says so. MySQL's own DDL keeps the names as stored and takes
// a CHECK that quotes a column in another case. The types PostgreSQL lacks (unsigned integers,
// ENUM) become ones that hold their values.
TEST(GenerateDdl, NamesOfServersThatIgnoreCaseFoldForPostgres) {
    const auto m = model_from(R"json({"name": "m", "elements": [
        {"id": "i", "kind": "table", "name": "Invoice",
         "properties": {"sql.dialect": "my_sql", "sql.check": "CHECK (`duedays` BETWEEN 0 AND 365)",
                        "sql.indexes": "CREATE INDEX \"ByNet\" ON \"Invoice\" USING btree (\"NetAmount\", \"duedays\")"},
         "columns": [{"name": "InvoiceID", "key": "pk", "data_type": "int unsigned"},
                     {"name": "NetAmount", "data_type": "decimal(10,2)", "details": {"check": "CHECK (netamount >= 0)"}},
                     {"name": "Gross", "data_type": "decimal(12,2)", "details": {"generated": "`NETAMOUNT` * 2"}},
                     {"name": "DueDays", "data_type": "tinyint(3) unsigned"},
                     {"name": "Kind", "data_type": "enum('a','b')"},
                     {"name": "Big", "data_type": "bigint(20) unsigned zerofill"}]},
        {"id": "l", "kind": "table", "name": "Line",
         "properties": {"sql.dialect": "sql_server", "sql.check": "CHECK ([invoiceId]>(0) AND [LineID]<>'[0]')"},
         "columns": [{"name": "LineID", "key": "pk", "data_type": "int"}, {"name": "InvoiceID", "data_type": "int"}]},
        {"id": "p", "kind": "table", "name": "Plain",
         "columns": [{"name": "PlainID", "key": "pk", "data_type": "int"}]}],
      "relationships": [{"id": "k", "kind": "references", "source": "l", "target": "i",
                         "properties": {"columns": "InvoiceID>InvoiceID"}}]})json");
    const DialectParts cases[] = {
        {SqlDialect::postgres,
         {"-- Names read from a server that ignores case are written bare, and so in lower case, for the expressions "
          "that name them in any case to find them: Invoice, Line.\n",
          "CREATE TABLE invoice (\n  invoiceid bigint NOT NULL,", "  netamount decimal(10,2),",
          "  gross decimal(12,2) GENERATED ALWAYS AS (netamount * 2) STORED,", "  duedays smallint,", "  kind text,",
          "  big numeric(20,0),", "CHECK (netamount >= 0)", "CHECK (duedays BETWEEN 0 AND 365)",
          "CREATE INDEX \"ByNet\" ON invoice USING btree (netamount, \"duedays\");", "CREATE TABLE line (",
          "CHECK (invoiceid>(0) AND lineid<>'[0]')", "FOREIGN KEY (invoiceid) REFERENCES invoice (invoiceid);",
          "CREATE TABLE \"Plain\" (\n  \"PlainID\" int"},
         {"Left out", "unsigned NOT NULL", "\"NetAmount\"", "`"}},
        {SqlDialect::my_sql,
         {"CREATE TABLE Invoice (", "  InvoiceID int unsigned NOT NULL,", "CHECK (`duedays` BETWEEN 0 AND 365)",
          "FOREIGN KEY (InvoiceID) REFERENCES Invoice (InvoiceID);"},
         {"lower case", "Invoice: CHECK"}},
    };
    expect_parts(m, cases);
}

// An expression is read in the dialect it was written in: MySQL's "…" and \' are a string and a
// quote in it, a bracket inside any string is a character, and only T-SQL reads LIKE '[A-Z]%' as
// a set, which SQL Server then reads so in a pattern another server wrote. MySQL's YEAR has no
// type of that name elsewhere, where "year" may be a script's own domain. The header names what
// it leaves out and what it changes by the names the user wrote.
TEST(GenerateDdl, ExpressionsAreReadInTheDialectTheyWereWrittenIn) {
    const auto m = model_from(R"json({"name": "m", "elements": [
        {"id": "p", "kind": "table", "name": "Part",
         "properties": {"sql.dialect": "my_sql", "sql.check": "CHECK (`Note` <> \"Code\")\nCHECK (`Code` LIKE '[A-Z]%')\nCHECK (`Note` <> 'it\\'s \"x\"')"},
         "columns": [{"name": "PartId", "key": "pk", "data_type": "int"},
                     {"name": "Code", "data_type": "varchar(20)"},
                     {"name": "Note", "data_type": "varchar(40)", "details": {"default": "\"none\"", "check": "CHECK (`NOTE` <> \"\")"}},
                     {"name": "Made", "data_type": "year(4)", "details": {"generated": "`Made` + 0", "on_update": "x"}}]},
        {"id": "s", "kind": "table", "name": "shelf",
         "properties": {"sql.dialect": "my_sql", "sql.check": "CHECK (`Stock` >= 0)"},
         "columns": [{"name": "id", "key": "pk", "data_type": "int"}, {"name": "stock", "data_type": "int"}]},
        {"id": "g", "kind": "table", "name": "pg_part",
         "properties": {"sql.dialect": "postgres", "sql.check": "CHECK (code LIKE '[A-Z]%')\nCHECK (note <> '[x')"},
         "columns": [{"name": "id", "key": "pk", "data_type": "integer"}, {"name": "code", "data_type": "text"},
                     {"name": "note", "data_type": "text"}, {"name": "made", "data_type": "year"}]},
        {"id": "u", "kind": "table", "name": "unsaid",
         "properties": {"sql.check": "CHECK (code LIKE '[A-Z]%')\nCHECK (note <> '[note]')"},
         "columns": [{"name": "id", "key": "pk", "data_type": "integer"}, {"name": "code", "data_type": "text"},
                     {"name": "note", "data_type": "text"}]}]})json");
    const DialectParts cases[] = {
        {SqlDialect::postgres,
         {"  note varchar(40) DEFAULT 'none',", "  CHECK (note <> 'Code')", "  CHECK (code LIKE '[A-Z]%')",
          "  CHECK (note <> 'it''s \"x\"')", "CHECK (note <> '')",
          "  made smallint GENERATED ALWAYS AS (made + 0) STORED", "--   Part.Made: year(4) as smallint\n",
          "--   Part.Made: ON UPDATE x\n", "  CHECK (stock >= 0)", "CREATE TABLE pg_part (", "  made year,",
          "  CHECK (note <> '[x')",
          "-- Left out, as only SQL Server reads a LIKE pattern's [..] as a set of characters and nothing says "
          "which server wrote these:\n--   unsaid: CHECK (code LIKE '[A-Z]%')\n",
          "  CHECK (note <> '[note]')"},
         {"<> code", "\"none\"", "--   part.", "`"}},
        {SqlDialect::my_sql,
         {"  Note varchar(40) DEFAULT 'none',", "  CHECK (`Note` <> 'Code')", "  CHECK (`Code` LIKE '[A-Z]%')",
          "  CHECK (`Note` <> 'it''s \"x\"')", "  Made year(4)", "  CHECK (note <> '[x')",
          "  CHECK (note <> '[note]')"},
         {"smallint", "Left out, as MySQL has no form for them here:\n--   Part: CHECK (`Code`"}},
        {SqlDialect::sql_server,
         {"  Made smallint", "--   Part: CHECK (`Code` LIKE '[A-Z]%')\n", "--   pg_part: CHECK (code LIKE '[A-Z]%')\n",
          "  CHECK (note <> '[x')", "  CHECK (code LIKE '[A-Z]%')"},
         {}},
    };
    expect_parts(m, cases);
}

// PostgreSQL names an index once in its schema, beside its tables and their keys' indexes, where
// MySQL names it once in its table: a name its schema already holds is written as the table's
// name and its own, and the header names it; in another schema, or for MySQL, it stays.
TEST(GenerateDdl, IndexNamesAreMadeUniqueInTheirSchemaForPostgres) {
    const auto m = model_from(R"json({"name": "m", "elements": [
        {"id": "s", "kind": "schema", "name": "hr"}, {"id": "o", "kind": "schema", "name": "other"},
        {"id": "a", "kind": "table", "name": "dept_emp", "parent": "s",
         "properties": {"sql.indexes": "CREATE INDEX dept_no ON hr.dept_emp USING btree (dept_no)"},
         "columns": [{"name": "dept_no", "key": "pk", "data_type": "int"}]},
        {"id": "b", "kind": "table", "name": "dept_manager", "parent": "s",
         "properties": {"sql.indexes": "CREATE INDEX dept_no ON hr.dept_manager USING btree (dept_no)\nCREATE INDEX pk_dept_emp ON hr.dept_manager USING btree (dept_no)\nCREATE INDEX dept_manager_dept_no ON hr.dept_manager USING btree (dept_no)"},
         "columns": [{"name": "dept_no", "key": "pk", "data_type": "int"}]},
        {"id": "c", "kind": "table", "name": "dept_no", "parent": "o",
         "properties": {"sql.indexes": "CREATE INDEX dept_no_ix ON other.dept_no USING btree (dept_no)"},
         "columns": [{"name": "dept_no", "key": "pk", "data_type": "int"}]}]})json");
    const DialectParts cases[] = {
        {SqlDialect::postgres,
         {"CREATE INDEX dept_no ON hr.dept_emp USING btree (dept_no);\n",
          "CREATE INDEX dept_manager_dept_no ON hr.dept_manager USING btree (dept_no);\n",
          "CREATE INDEX dept_manager_pk_dept_emp ON hr.dept_manager USING btree (dept_no);\n",
          "CREATE INDEX dept_manager_dept_manager_dept_no ON hr.dept_manager USING btree (dept_no);\n",
          "CREATE INDEX dept_no_ix ON other.dept_no USING btree (dept_no);\n",
          "-- Indexes renamed, as PostgreSQL names an index once in its schema:\n--   dept_manager: dept_no as "
          "dept_manager_dept_no\n--   dept_manager: pk_dept_emp as dept_manager_pk_dept_emp\n"},
         {}},
        {SqlDialect::my_sql,
         {"CREATE INDEX dept_no ON hr.dept_emp (dept_no);\n", "CREATE INDEX dept_no ON hr.dept_manager (dept_no);\n",
          "CREATE INDEX pk_dept_emp ON hr.dept_manager (dept_no);\n"},
         {"renamed", "dept_manager_pk_dept_emp"}},
    };
    expect_parts(m, cases);
}

// MySQL makes a foreign key only over the first columns of one of the referenced table's keys or
// indexes, in its order (errno 150 otherwise), and keys at most 3072 bytes: the pairs follow the
// key's order, a key too long is named, and a foreign key left without a key to reference is
// left out with a word, where PostgreSQL writes each as it is.
TEST(GenerateDdl, MysqlForeignKeysReferenceWhatIsKeyed) {
    const auto m = model_from(R"json({"name": "m", "elements": [
        {"id": "p", "kind": "table", "name": "parent", "properties": {"sql.unique": "code, region"},
         "columns": [{"name": "a", "key": "pk", "data_type": "int"}, {"name": "b", "key": "pk", "data_type": "int"},
                     {"name": "code", "data_type": "varchar(10)"}, {"name": "region", "data_type": "varchar(10)"},
                     {"name": "note", "data_type": "varchar(10)"},
                     {"name": "ref", "data_type": "varchar(800)", "details": {"unique": "yes"}}]},
        {"id": "c", "kind": "table", "name": "child",
         "columns": [{"name": "a", "data_type": "int"}, {"name": "b", "data_type": "int"},
                     {"name": "code", "data_type": "varchar(10)"}, {"name": "region", "data_type": "varchar(10)"},
                     {"name": "note", "data_type": "varchar(10)"}, {"name": "ref", "data_type": "varchar(800)"}]}],
      "relationships": [
        {"id": "k1", "kind": "references", "source": "c", "target": "p", "properties": {"columns": "b>b,a>a"}},
        {"id": "k2", "kind": "references", "source": "c", "target": "p", "properties": {"columns": "region>region,code>code"}},
        {"id": "k3", "kind": "references", "source": "c", "target": "p", "properties": {"columns": "note>note"}},
        {"id": "k4", "kind": "references", "source": "c", "target": "p", "properties": {"columns": "ref>ref"}}]})json");
    const std::string my = ddl(m, SqlDialect::my_sql);
    for (const std::string part : {
             "FOREIGN KEY (a, b) REFERENCES parent (a, b);",
             "FOREIGN KEY (code, region) REFERENCES parent (code, region);",
             "-- child references parent: MySQL needs a key over parent.(note), which is not written, so the "
             "constraint is left out:\n-- ALTER TABLE child ADD CONSTRAINT fk_child_parent_3 FOREIGN KEY (note)",
             "--   parent.ref: longer than the 3072 bytes a MySQL key holds",
             "-- child references parent: MySQL needs a key over parent.(ref)",
         })
        EXPECT_TRUE(holds(my, part)) << part << "\n" << my;
    const std::string pg = ddl(m, SqlDialect::postgres);
    for (const std::string part : {"FOREIGN KEY (b, a) REFERENCES parent (b, a);", "  ref varchar(800) UNIQUE"})
        EXPECT_TRUE(holds(pg, part)) << part << "\n" << pg;
}

model::Model unkeyed_references() {
    std::ifstream file(std::filesystem::path(QUAV_SOURCE_DIR) / "tests/fixtures/ddl/unkeyed_references.json");
    std::stringstream text;
    text << file.rdbuf();
    return model_from(text.str());
}

// Each server takes a foreign key only over what the referenced table keys: MySQL over the first
// columns of any key or index, PostgreSQL and SQL Server over exactly the columns of a primary
// key, a UNIQUE or a unique index that holds every row. What a server would refuse, which would
// stop the whole script there, is left out as a comment and named in the header.
TEST(GenerateDdl, ForeignKeysOverWhatNoKeyCoversAreLeftOutWhereTheServerRefusesThem) {
    const auto m = unkeyed_references();
    struct Case {
        SqlDialect dialect;
        std::vector<std::string> written;
        std::vector<std::string> left_out;
    };
    const Case cases[] = {
        {SqlDialect::my_sql, {"a, b", "code, region", "tag", "a", "serial"}, {"note", "ref", "label"}},
        {SqlDialect::postgres, {"b, a", "region, code", "ref", "serial"}, {"note", "tag", "label", "a"}},
        {SqlDialect::sql_server, {"b, a", "region, code", "ref", "serial"}, {"note", "tag", "label", "a"}},
    };
    for (const Case& c : cases) {
        std::string script = ddl(m, c.dialect);
        std::erase_if(script, [](char ch) { return ch == '"' || ch == '[' || ch == ']' || ch == '`'; });
        const auto line_of = [&](const std::string& columns) {
            std::istringstream lines(script);
            for (std::string line; std::getline(lines, line);)
                if (holds(line, fmt::format("FOREIGN KEY ({}) REFERENCES", columns))) return line;
            return std::string();
        };
        for (const auto& columns : c.written)
            EXPECT_TRUE(line_of(columns).starts_with("ALTER TABLE")) << dialect_name(c.dialect) << ": " << columns << "\n" << script;
        std::string named;
        for (const auto& columns : c.left_out) {
            EXPECT_TRUE(line_of(columns).starts_with("-- ALTER TABLE")) << dialect_name(c.dialect) << ": " << columns << "\n" << script;
            named += fmt::format("{}child references parent.({})", named.empty() ? "" : ", ", columns);
        }
        EXPECT_TRUE(holds(script, fmt::format("-- Foreign keys left out, as what they reference is no key written here: {}.\n", named)))
            << dialect_name(c.dialect) << "\n" << script;
    }
}

// Defaults, CHECKs and generated columns read from a catalogue go back only when they are plain
// values: literals, casts, the known value functions and comparisons over the table's own
// columns. Any other call or name is left out and named in the header, whatever it would run.
TEST(GenerateDdl, OnlyPlainValuesOfCatalogueExpressionsAreWrittenBack) {
    struct Case {
        SqlDialect dialect;
        const char* key; // "default", "check" or "generated"
        const char* expression;
        bool written;
    };
    const Case cases[] = {
        {SqlDialect::postgres, "default", "0", true},
        {SqlDialect::postgres, "default", "-1.5e3", true},
        {SqlDialect::postgres, "default", "'new'::character varying", true},
        {SqlDialect::postgres, "default", "now()", true},
        {SqlDialect::postgres, "default", "CURRENT_TIMESTAMP", true},
        {SqlDialect::postgres, "default", "nextval('orders_id_seq'::regclass)", true},
        {SqlDialect::postgres, "default", "gen_random_uuid()", true},
        {SqlDialect::postgres, "default", "CAST(0 AS numeric(10,2))", true},
        {SqlDialect::postgres, "default", "'2024-01-01'::timestamp with time zone", true},
        {SqlDialect::postgres, "default", "true", true},
        {SqlDialect::postgres, "default", "'ok'::\"Mood\"", true},
        {SqlDialect::postgres, "default", "'x'::rk.\"Code\"[]", true},
        {SqlDialect::postgres, "default", "('now'::text)::date", true},
        {SqlDialect::sql_server, "default", "((0))", true},
        {SqlDialect::sql_server, "default", "(getdate())", true},
        {SqlDialect::sql_server, "default", "(N'it''s')", true},
        {SqlDialect::sql_server, "default", "(newid())", true},
        {SqlDialect::my_sql, "default", "\"new\"", true},
        {SqlDialect::postgres, "default", "query_to_xml('DROP TABLE canary',true,true,'')", false},
        {SqlDialect::postgres, "default", "pg_sleep(10)", false},
        {SqlDialect::postgres, "default", "lo_import('/etc/passwd')", false},
        {SqlDialect::postgres, "default", "current_setting('is_superuser')", false},
        {SqlDialect::postgres, "default", "(SELECT max(amount) FROM orders)", false},
        {SqlDialect::postgres, "default", "public.next_code()", false},
        // What pg_dump and the catalogue write for uuid-ossp's defaults and for IN (..) lists.
        {SqlDialect::postgres, "default", "uuid_generate_v1()", true},
        {SqlDialect::postgres, "default", "public.uuid_generate_v1()", true},
        {SqlDialect::postgres, "default", "pg_catalog.now()", true},
        {SqlDialect::postgres, "default", "public.pg_sleep(10)", false},
        {SqlDialect::postgres, "default", "public.amount", false},
        {SqlDialect::postgres, "check", "CHECK ((upper((status)::text) = ANY (ARRAY['M'::text, 'F'::text])))", true},
        {SqlDialect::postgres, "check", "CHECK ((amount = ANY (ARRAY[1, 2])))", true},
        {SqlDialect::postgres, "check", "CHECK ((amount <> ALL (ARRAY[1, 2])))", true},
        {SqlDialect::postgres, "check", "CHECK ((amount = ANY (ARRAY[pg_sleep(1)])))", false},
        {SqlDialect::postgres, "check", "CHECK ((amount = ANY (SELECT 1)))", false},
        {SqlDialect::postgres, "check", "CHECK ((status = ANY (ARRAY[lower(status), 'x'::text])))", true},
        {SqlDialect::postgres, "default", "now ()", true},
        {SqlDialect::postgres, "default", "now  ( )::date", true},
        {SqlDialect::sql_server, "default", "(user_name())", false},
        {SqlDialect::my_sql, "default", "sleep(10)", false},
        {SqlDialect::postgres, "check", "CHECK (amount > 0)", true},
        {SqlDialect::postgres, "check", "CHECK (status IN ('new', 'paid') AND amount IS NOT NULL)", true},
        {SqlDialect::postgres, "check", "CHECK (char_length(status) BETWEEN 1 AND 20)", true},
        {SqlDialect::postgres, "check", "CHECK (\"amount\" >= 0)", true},
        {SqlDialect::sql_server, "check", "CHECK ([amount]>(0))", true},
        {SqlDialect::my_sql, "check", "CHECK (`amount` <> 0)", true},
        {SqlDialect::postgres, "check", "CHECK (query_to_xml('DROP TABLE canary',true,true,'') IS NOT NULL)", false},
        {SqlDialect::postgres, "check", "CHECK (gone > 0)", false},
        {SqlDialect::postgres, "check", "CHECK (orders.amount > 0)", false},
        {SqlDialect::postgres, "check", "CHECK (is_valid(status))", false},
        {SqlDialect::postgres, "generated", "amount * 2", true},
        {SqlDialect::postgres, "generated", "lower(status)", true},
        {SqlDialect::postgres, "generated", "query_to_xml('DROP TABLE canary',true,true,'')", false},
        {SqlDialect::databricks, "generated", "dblink('x')", false},
    };
    for (const Case& c : cases) {
        model::Model m;
        m.name = "m";
        model::Element table = model::new_element("t", model::ElementKind::table, "orders");
        table.columns = {{.name = "id", .data_type = "text", .key = model::ColumnKey::primary},
                         {.name = "amount", .data_type = "integer"},
                         {.name = "status", .data_type = "text"}};
        table.columns[2].details.emplace(c.key, c.expression);
        m.elements = {model::share(std::move(table))};
        const std::string script = ddl(m, c.dialect);
        const std::string_view key = c.key;
        const std::string written = key == "default"   ? fmt::format(" DEFAULT {}", c.expression)
                                    : key == "check"   ? fmt::format("  {}", c.expression)
                                                       : fmt::format("AS ({})", c.expression);
        const std::string named = fmt::format("--   orders.status: {}{}\n",
                                              key == "default" ? "DEFAULT " : key == "generated" ? "generated as " : "",
                                              c.expression);
        const std::size_t body_at = script.find("\nCREATE TABLE");
        const std::string_view header = std::string_view(script).substr(0, body_at);
        EXPECT_EQ(script.find(written, body_at) != std::string::npos, c.written) << dialect_name(c.dialect) << " " << c.expression << "\n" << script;
        EXPECT_EQ(header.find(named) != std::string_view::npos, !c.written)
            << dialect_name(c.dialect) << " " << c.expression << "\n" << script;
        if (!c.written) {
            EXPECT_TRUE(holds(script, "-- Left out, as they call or name more than plain values and the table's own "
                                      "columns:\n"))
                << script;
        }
    }
}

TEST(GenerateDdl, OneExpressionCheck) {
    const std::pair<const char*, bool> cases[] = {
        {"0", true},           {"'new'", true},        {"now()", true},         {"'it''s'", true},
        {"coalesce(a, b)", true}, {"0;", false},       {"1 -- x", false},       {"1 /* x */", false},
        {"'a", false},         {"(1", false},          {"1)", false},           {"0, b int", false},
        {"'a\nb'", false},     {"x\u2028", false},     {"[a]]", false},         {"\"a;b\"", false},
        {"0 # x", false},       {"0 // x", false},      {"'#//'", true},         {"4 / 2", true},
        // A back-quote is no quote in PostgreSQL: the apostrophe inside it opens a literal there.
        {"`a'b`", false},       {"E'x\\' ''", false}, {"$$x$$", false},        {"arr[1]", true},
        {"\"a\"\"b\"", true},
    };
    for (const auto& [text, ok] : cases) EXPECT_EQ(is_one_expression(text, SqlDialect::postgres, false), ok) << text;
    EXPECT_TRUE(is_one_expression("map<string,int>", SqlDialect::databricks, true));
    EXPECT_FALSE(is_one_expression("map<string,int", SqlDialect::databricks, true));
    EXPECT_FALSE(is_one_expression("'a\\'", SqlDialect::my_sql, false));
    EXPECT_TRUE(is_one_expression("`a'b`", SqlDialect::my_sql, false));
    // In SQL Server brackets quote: a bracketed name may hold an apostrophe, and ]] stays inside.
    EXPECT_TRUE(is_one_expression("[a']]b]", SqlDialect::sql_server, false));
    EXPECT_FALSE(is_one_expression("[a'b", SqlDialect::sql_server, false));
}

} // namespace
} // namespace quav::core::datamodel

namespace quav::core::datamodel {
namespace {

// A SQL Server table written for the other dialects: its functions renamed where each has its
// own, its types spelt as each spells them, and what is still T-SQL (LIKE '[0-9]', isnull) named
// in the header, never written; the same the other way round for PostgreSQL's and MySQL's words.
TEST(GenerateDdl, ExpressionsAndTypesOfOneDialectAreWrittenForAnother) {
    const auto m = model_from(R"J({"name": "m", "elements": [
        {"id": "t", "kind": "table", "name": "authors", "columns": [
          {"name": "au_id", "key": "pk", "data_type": "id", "details": {"base_type": "varchar(11)",
            "check": "CHECK (au_id like '[0-9][0-9][0-9]-[0-9][0-9]')"}},
          {"name": "added", "data_type": "datetime2(3)", "details": {"default": "(getdate())"}},
          {"name": "token", "data_type": "uniqueidentifier", "details": {"default": "(newid())"}},
          {"name": "logo", "data_type": "varbinary(max)"},
          {"name": "notes", "data_type": "nvarchar(max)"},
          {"name": "share", "data_type": "dec(4,2)", "details": {"default": "isnull(null, 0)"}},
          {"name": "code", "data_type": "text", "details": {"default": "'x'::text"}},
          {"name": "seen", "data_type": "timestamp", "details": {"default": "now()", "check": "CHECK (seen > now())"}}]}]})J");
    struct Case {
        SqlDialect dialect;
        std::vector<std::string> written;
        std::vector<std::string> named;
    };
    const std::vector<Case> cases{
        {SqlDialect::postgres,
         {"  au_id id NOT NULL,\n", "  added timestamp(3) DEFAULT (now()),\n", "  token uuid DEFAULT (gen_random_uuid()),\n",
          "  logo bytea,\n", "  notes text,\n", "  share numeric(4,2),\n", "  code text DEFAULT 'x'::text,\n",
          "  seen timestamp DEFAULT now(),\n", "  CHECK (seen > now())\n"},
         {"--   authors.au_id: CHECK (au_id like '[0-9][0-9][0-9]-[0-9][0-9]')\n",
          "--   authors.share: DEFAULT isnull(null, 0)\n"}},
        {SqlDialect::my_sql,
         {"  au_id varchar(11) NOT NULL,\n", "  added datetime(3) DEFAULT (current_timestamp()),\n",
          "  token char(36) DEFAULT (uuid()),\n", "  logo longblob,\n", "  notes longtext,\n", "  share dec(4,2),\n",
          "  seen timestamp DEFAULT now(),\n"},
         {"--   authors.au_id: CHECK (au_id like '[0-9][0-9][0-9]-[0-9][0-9]')\n",
          "--   authors.share: DEFAULT isnull(null, 0)\n", "--   authors.code: DEFAULT 'x'::text\n"}},
        {SqlDialect::sql_server,
         {"  added datetime2(3) DEFAULT (getdate()),\n", "  token uniqueidentifier DEFAULT (newid()),\n",
          "  share dec(4,2) DEFAULT isnull(null, 0),\n", "  seen timestamp DEFAULT getdate(),\n",
          "  CHECK (au_id like '[0-9][0-9][0-9]-[0-9][0-9]'),\n", "  CHECK (seen > getdate())\n"},
         {}},
    };
    for (const auto& c : cases) {
        const std::string script = ddl(m, c.dialect);
        for (const auto& text : c.written) EXPECT_TRUE(holds(script, text)) << dialect_name(c.dialect) << "\n" << script;
        for (const auto& text : c.named) EXPECT_TRUE(holds(script, text)) << dialect_name(c.dialect) << "\n" << script;
        EXPECT_EQ(holds(script, "getdate()"), c.dialect == SqlDialect::sql_server) << script;
    }
}

} // namespace
} // namespace quav::core::datamodel
