// The data architect's round trip on a real server: a database read in (live, or as pg_dump's
// script), a logical and a physical model derived from it, the DDL written back and run into an
// empty database, whose catalogue must then equal the one it came from.
#include "app/connectors/postgres_import.hpp"

#include "support/database_server.hpp"
#include "base/test_source_dir.hpp"
#include "core/datamodel/ddl.hpp"
#include "core/dbt/dbt_artifacts.hpp"
#include "core/datamodel/model_derivation.hpp"
#include "core/layout/node_size.hpp"
#include "core/lineage/column_lineage.hpp"
#include "core/layout/window_fit.hpp"
#include "core/merge/merge_model.hpp"
#include "core/model/document.hpp"
#include "core/model/lookup.hpp"
#include "core/schema/schema_import.hpp"
#include "core/validate/validate_model.hpp"
#include "core/warehouses/metadata_sql.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace quav::app::connectors {
namespace {

namespace dm = core::datamodel;
using core::model::ElementKind;

// Pagila's shape: fifteen tables, the payments partitioned by month with their keys on the
// partitions, and what a round trip can lose: an enum, a domain, an array, numeric(4,2),
// character(20), two keys to one table, a key to its own table, two tables that point at each
// other, a partitioned table without keys, associative tables with composite keys, a view and a
// function.
constexpr std::string_view kTypes =
    "create type mpaa_rating as enum ('G', 'PG', 'PG-13', 'R', 'NC-17');\n"
    "create domain year as integer constraint year_check check (value >= 1901 and value <= 2155);\n";
constexpr std::string_view kPagila =
    "create table country (country_id integer primary key, country text not null,\n"
    "  last_update timestamp with time zone not null default now());\n"
    "create table city (city_id integer primary key, city text not null,\n"
    "  country_id integer not null references country (country_id), last_update timestamptz not null default now());\n"
    "create table address (address_id integer primary key, address text not null, address2 text,\n"
    "  district text not null, city_id integer not null references city (city_id), postal_code text,\n"
    "  phone text not null, last_update timestamptz not null default now());\n"
    "create table language (language_id integer primary key, name character(20) not null,\n"
    "  last_update timestamp without time zone not null default now());\n"
    "create table actor (actor_id integer primary key, first_name text not null, last_name text not null);\n"
    "create table category (category_id integer primary key, name text not null);\n"
    "create table film (film_id integer primary key, title text not null, description text,\n"
    "  release_year year, language_id integer not null references language (language_id),\n"
    "  original_language_id integer references language (language_id),\n"
    "  rental_duration smallint not null default 3, rental_rate numeric(4,2) not null default 4.99,\n"
    "  length smallint, replacement_cost numeric(5,2) not null default 19.99, rating mpaa_rating default 'G',\n"
    "  special_features text[], fulltext tsvector);\n"
    "create table film_actor (actor_id integer not null references actor (actor_id),\n"
    "  film_id integer not null references film (film_id), last_update timestamp not null default now(),\n"
    "  primary key (actor_id, film_id));\n"
    "create table film_category (film_id integer not null references film (film_id),\n"
    "  category_id integer not null references category (category_id), primary key (film_id, category_id));\n"
    "create table store (store_id integer primary key, manager_staff_id integer not null,\n"
    "  address_id integer not null references address (address_id));\n"
    "create table staff (staff_id integer primary key, first_name text not null,\n"
    "  address_id integer not null references address (address_id),\n"
    "  store_id integer not null references store (store_id), active boolean not null default true,\n"
    "  reports_to integer references staff (staff_id), picture bytea);\n"
    "alter table store add foreign key (manager_staff_id) references staff (staff_id);\n"
    "create table customer (customer_id integer primary key, store_id integer not null references store (store_id),\n"
    "  first_name text not null, last_name text not null, email text,\n"
    "  address_id integer not null references address (address_id), create_date date not null default current_date);\n"
    "create table inventory (inventory_id integer primary key, film_id integer not null references film (film_id),\n"
    "  store_id integer not null references store (store_id));\n"
    "create table rental (rental_id integer primary key, rental_date timestamptz not null,\n"
    "  inventory_id integer not null references inventory (inventory_id),\n"
    "  customer_id integer not null references customer (customer_id), return_date timestamptz,\n"
    "  staff_id integer not null references staff (staff_id));\n"
    "create table payment (payment_id integer not null, customer_id integer not null, staff_id integer not null,\n"
    "  rental_id integer not null, amount numeric(5,2) not null,\n"
    "  payment_date timestamp with time zone not null) partition by range (payment_date);\n"
    "do $$ begin for month in 1..7 loop execute format(\n"
    "  'create table payment_p2022_%s partition of payment for values from (%L) to (%L);'\n"
    "  ' alter table payment_p2022_%1$s add foreign key (customer_id) references customer (customer_id),'\n"
    "  ' add foreign key (staff_id) references staff (staff_id),'\n"
    "  ' add foreign key (rental_id) references rental (rental_id);',\n"
    "  lpad(month::text, 2, '0'), make_date(2022, month, 1), make_date(2022, month + 1, 1)); end loop; end $$;\n"
    "create view film_list as select f.film_id, f.title, l.name as language from film f\n"
    "  join language l on l.language_id = f.language_id;\n"
    "create function film_in_rating(r mpaa_rating) returns bigint language sql as\n"
    "  $$ select count(*) from film where rating = r $$;\n";

// The catalogue as sets of lines: tables, columns with their declared types and nullability,
// primary keys and foreign keys by their columns (constraint names are the writer's own).
constexpr std::string_view kCatalogue =
    "select 'table ' || c.relname from pg_class c join pg_namespace n on n.oid = c.relnamespace\n"
    "  where n.nspname = 'public' and c.relkind in ('r', 'p')\n"
    "union all select 'column ' || c.relname || '.' || a.attname || ' ' || format_type(a.atttypid, a.atttypmod)\n"
    "  || case when a.attnotnull then ' not null' else '' end\n"
    "  from pg_attribute a join pg_class c on c.oid = a.attrelid join pg_namespace n on n.oid = c.relnamespace\n"
    "  where n.nspname = 'public' and c.relkind in ('r', 'p') and a.attnum > 0 and not a.attisdropped\n"
    "union all select case con.contype when 'p' then 'key ' else 'foreign key ' end || c.relname || ' ('\n"
    "  || (select string_agg(a.attname, ', ' order by k.i) from unnest(con.conkey) with ordinality k(n, i)\n"
    "      join pg_attribute a on a.attrelid = con.conrelid and a.attnum = k.n) || ')'\n"
    "  || coalesce(' references ' || rc.relname || ' (' || (select string_agg(a.attname, ', ' order by k.i)\n"
    "      from unnest(con.confkey) with ordinality k(n, i) join pg_attribute a on a.attrelid = con.confrelid\n"
    "      and a.attnum = k.n) || ')', '')\n"
    "  from pg_constraint con join pg_class c on c.oid = con.conrelid join pg_namespace n on n.oid = c.relnamespace\n"
    "  left join pg_class rc on rc.oid = con.confrelid\n"
    "  where n.nspname = 'public' and con.contype in ('p', 'f') and con.conparentid = 0;\n";

std::multiset<std::string> catalogue(const checks::DatabaseServer& server, std::string_view database,
                                     std::string_view query = kCatalogue) {
    std::multiset<std::string> lines;
    std::istringstream rows(server.query(query, database));
    for (std::string line; std::getline(rows, line);) lines.insert(line);
    return lines;
}

core::model::CoreResult<void> no_layout(core::model::Model&, std::string_view) { return {}; }

// How a copy's catalogue differs from its source's, in a line that reads "0 lost, 0 gained" when
// they are equal.
std::string differences(const std::multiset<std::string>& source, const std::multiset<std::string>& copy) {
    std::vector<std::string> lost, gained;
    std::ranges::set_difference(source, copy, std::back_inserter(lost));
    std::ranges::set_difference(copy, source, std::back_inserter(gained));
    return fmt::format("{} lost, {} gained; lost: {}; gained: {}", lost.size(), gained.size(), fmt::join(lost, " | "),
                       fmt::join(gained, " | "));
}
constexpr std::string_view kEqual = "0 lost, 0 gained; lost: ; gained: ";

std::vector<std::string> shown(const core::model::Model& model, std::string_view view) {
    std::vector<std::string> ids;
    for (const auto& node : core::model::find_view(model, view)->nodes) ids.push_back(node.element);
    return ids;
}

// Every table of the import to entities, every entity back to tables, the DDL of those tables.
std::string derived_ddl(core::model::Model& model, const std::vector<std::string>& tables,
                        dm::SqlDialect dialect = dm::SqlDialect::postgres) {
    auto logical = dm::derive_logical_model(model, tables, std::nullopt, no_layout);
    EXPECT_TRUE(logical) << core::model::fmt_core_error(logical.error());
    if (!logical) return {};
    auto physical = dm::derive_physical_model(model, shown(model, *logical), dialect, std::nullopt, no_layout);
    EXPECT_TRUE(physical) << core::model::fmt_core_error(physical.error());
    if (!physical) return {};
    auto ddl = dm::generate_ddl(model, shown(model, *physical), dialect);
    EXPECT_TRUE(ddl) << core::model::fmt_core_error(ddl.error());
    return ddl ? *ddl : std::string();
}

class PostgresRoundTrip : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string why;
        server_ = checks::DatabaseServer::start(checks::Engine::postgresql, &why, {.tcp = true}).release();
        if (!server_) return;
        server_->fresh_database("pagila");
        const auto made = server_->run_script(std::string(kTypes) + std::string(kPagila), "pagila");
        if (!made.ok) throw std::runtime_error(made.output);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (!server_) GTEST_SKIP() << "PostgreSQL is not installed (scripts/setup installs it)";
    }

    // The script run into a fresh database: it makes the types its tables use itself.
    static std::multiset<std::string> run_into_copy(const std::string& ddl, std::string_view name) {
        server_->fresh_database(name);
        const auto made = server_->run_script(ddl, name);
        EXPECT_TRUE(made.ok) << made.output << "\n" << ddl;
        return catalogue(*server_, name);
    }

    // The live import of the database, merged into an empty model as the connector command
    // merges it (its views laid out); the import's notes beside it.
    static std::pair<core::model::Model, std::vector<std::string>> imported_live() {
        auto read = import_postgres(connection_to("pagila"), [](const std::string&) {});
        core::model::Model model;
        model.name = "Pagila";
        EXPECT_TRUE(read.has_value()) << core::model::fmt_core_error(read.error());
        if (!read) return {std::move(model), {}};
        EXPECT_TRUE(core::merge::merge_model(model, std::move(read->import), {}));
        return {std::move(model), std::move(read->warnings)};
    }

    // pg_dump's script of the database through the schema import, merged into an empty model.
    static core::model::Model imported_dump(std::string_view arguments, std::string_view name) {
        core::model::Model model;
        model.name = std::string(name);
        const auto dumped = server_->tool("pg_dump", arguments);
        EXPECT_TRUE(dumped.ok) << dumped.output;
        auto import = core::schema::import_schema_text(dumped.output, core::schema::Format::sql, name);
        EXPECT_TRUE(import.has_value()) << import.error().text();
        if (import) {
            EXPECT_TRUE(core::merge::merge_model(model, std::move(*import), {}));
        }
        return model;
    }

    static core::sources::PgConn connection_to(std::string_view database) {
        core::sources::PgConn connection;
        connection.host = "127.0.0.1";
        connection.port = server_->port();
        connection.database = std::string(database);
        connection.user = "quav";
        connection.password = base::Secret(std::string(checks::kTcpPassword));
        connection.tls = "disable";
        return connection;
    }

    static inline checks::DatabaseServer* server_ = nullptr;
};

TEST_F(PostgresRoundTrip, LiveImportThroughBothModelsRunsBackIntoAnEqualCatalogue) {
    auto [model, notes] = imported_live();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back(), "Skipped last scans: not available before PostgreSQL 16 (this server runs 15)");
    const std::string t = "sqlobj:127.0.0.1/pagila.public.";
    EXPECT_EQ(core::model::find_element(model, "host:127.0.0.1")->name, "127.0.0.1");
    EXPECT_EQ(core::model::find_element(model, t + "film_in_rating")->kind, ElementKind::code_function);
    EXPECT_EQ(core::model::find_element(model, t + "payment_p2022_01")->parent, t + "payment");
    const auto* erd = core::model::find_view(model, "view-postgresql-127-0-0-1-pagila-model");
    ASSERT_NE(erd, nullptr);
    EXPECT_EQ(erd->name, "PostgreSQL 127.0.0.1/pagila \u00b7 data model");
    const auto on_erd = shown(model, erd->id);
    EXPECT_EQ(std::ranges::count(on_erd, t + "payment"), 1);
    EXPECT_EQ(std::ranges::count(on_erd, t + "payment_p2022_01"), 0);

    std::vector<std::string> tables;
    for (const auto& element : model.elements)
        if (element->technology == "PostgreSQL table") tables.push_back(element->id);
    EXPECT_EQ(tables.size(), 22u);
    const std::string ddl = derived_ddl(model, tables);
    for (const std::string_view made : {"CREATE DOMAIN year AS integer CHECK (((VALUE >= 1901) AND (VALUE <= 2155)));\n",
                                        "CREATE TYPE mpaa_rating AS ENUM ('G', 'PG', 'PG-13', 'R', 'NC-17');\n"})
        EXPECT_NE(ddl.find(made), std::string::npos) << made << "\n" << ddl;
    EXPECT_EQ(ddl.find("Types this script expects to exist already"), std::string::npos) << ddl;
    EXPECT_EQ(ddl.find("Types PostgreSQL has under other names"), std::string::npos) << ddl;
    // The associative table keeps its own key and gains no invented one.
    const auto* film_actor = core::model::find_element(model, t + "film_actor");
    ASSERT_EQ(film_actor->columns.size(), 3u);
    EXPECT_EQ(film_actor->columns[0].key, "pk");
    EXPECT_EQ(film_actor->columns[1].key, "pk");

    EXPECT_EQ(run_into_copy(ddl, "copy_live"), catalogue(*server_, "pagila"));
}

TEST_F(PostgresRoundTrip, PgDumpSchemaThroughTheSchemaImportRunsBackIntoAnEqualCatalogue) {
    auto model = imported_dump("--schema-only pagila", "Pagila dump");
    std::vector<std::string> tables;
    for (const auto& element : model.elements)
        if (element->kind == ElementKind::table) tables.push_back(element->id);
    EXPECT_EQ(tables.size(), 22u);
    const std::string ddl = derived_ddl(model, tables);
    EXPECT_EQ(run_into_copy(ddl, "copy_dump"), catalogue(*server_, "pagila"));
}

// What a catalogue holds beside names and types, in a schema of its own: types whose names need
// their case (a domain "Name" beside PostgreSQL's own name), in public and in the schema.
constexpr std::string_view kKeepsTypes =
    "create domain \"Name\" as varchar(50);\n"
    "create type \"Mood\" as enum ('ok', 'sad');\n"
    "create schema rk;\n"
    "create domain rk.\"Code\" as char(3);\n";
// Beside them: a key in another order than its columns, UNIQUE on one column and on two, column
// and table comments, defaults, an identity, a serial, a generated column, CHECK on one column
// and on two, ON DELETE CASCADE and SET NULL with ON UPDATE CASCADE, and a view.
constexpr std::string_view kKeeps =
    "create table rk.department (dept_id integer generated always as identity primary key,\n"
    "  name \"Name\" not null unique, code rk.\"Code\", mood \"Mood\" default 'ok',\n"
    "  budget numeric(10,2) not null default 0 check (budget >= 0), created timestamp not null default now(),\n"
    "  budget_k numeric generated always as (budget / 1000) stored);\n"
    "comment on table rk.department is 'Departments';\n"
    "comment on column rk.department.name is 'The department''s own name';\n"
    "create table rk.history (entry serial not null, parent_id integer not null,\n"
    "  dept_id integer not null references rk.department (dept_id) on delete cascade,\n"
    "  start_date date not null, end_date date,\n"
    "  manager_id integer references rk.department (dept_id) on delete set null on update cascade,\n"
    "  primary key (parent_id, start_date, dept_id), unique (dept_id, entry),\n"
    "  check (end_date is null or end_date > start_date));\n"
    "comment on column rk.history.start_date is 'First day';\n"
    "create view rk.current_history as select h.parent_id, h.dept_id as department, d.name\n"
    "  from rk.history h join rk.department d on d.dept_id = h.dept_id where h.end_date is null;\n";

// The catalogue of the schemas named (an SQL list) as lines: tables and their comments; columns
// with their types, nullability, defaults, identity, generation and comments; every key, unique,
// foreign-key and check constraint as PostgreSQL writes it back.
std::string catalogue_of(std::string_view schemas) {
    return fmt::format(
        "select 'table ' || n.nspname || '.' || c.relname || coalesce(' comment ' || obj_description(c.oid, 'pg_class'), '')\n"
        "  from pg_class c join pg_namespace n on n.oid = c.relnamespace where n.nspname in ({0}) and c.relkind in ('r', 'p')\n"
        "union all select 'column ' || n.nspname || '.' || c.relname || '.' || a.attname || ' '\n"
        "  || format_type(a.atttypid, a.atttypmod) || case when a.attnotnull then ' not null' else '' end\n"
        "  || coalesce(' default ' || pg_get_expr(d.adbin, d.adrelid), '')\n"
        "  || case a.attidentity when 'a' then ' identity always' when 'd' then ' identity by default' else '' end\n"
        "  || case a.attgenerated when 's' then ' generated' else '' end\n"
        "  || coalesce(' comment ' || col_description(c.oid, a.attnum), '')\n"
        "  from pg_attribute a join pg_class c on c.oid = a.attrelid join pg_namespace n on n.oid = c.relnamespace\n"
        "  left join pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum\n"
        "  where n.nspname in ({0}) and c.relkind in ('r', 'p') and a.attnum > 0 and not a.attisdropped\n"
        "union all select 'constraint ' || n.nspname || '.' || c.relname || ' ' || pg_get_constraintdef(con.oid)\n"
        "  from pg_constraint con join pg_class c on c.oid = con.conrelid join pg_namespace n on n.oid = c.relnamespace\n"
        "  where n.nspname in ({0}) and con.contype in ('p', 'u', 'f', 'c');\n",
        schemas);
}
const std::string kKeepsCatalogue = catalogue_of("'rk'");

TEST_F(PostgresRoundTrip, WhatTheCatalogueHoldsBesideNamesAndTypesComesBackOnBothRoads) {
    server_->fresh_database("keeps");
    const auto made = server_->run_script(std::string(kKeepsTypes) + std::string(kKeeps), "keeps");
    ASSERT_TRUE(made.ok) << made.output;
    const auto source = catalogue(*server_, "keeps", kKeepsCatalogue);
    // The live road's script makes the types itself; pg_dump's of schema rk alone holds none of
    // those in public, which its script expects.
    const auto copied = [&](const std::string& ddl, std::string_view name, std::string_view types = {}) {
        server_->fresh_database(name);
        const auto ran = server_->run_script(std::string(types) + ddl, name);
        EXPECT_TRUE(ran.ok) << ran.output << "\n" << ddl;
        return catalogue(*server_, name, kKeepsCatalogue);
    };
    const auto tables_of = [](const core::model::Model& model) {
        std::vector<std::string> tables;
        for (const auto& element : model.elements)
            if (element->kind == ElementKind::table && element->id.find(".rk.") != std::string::npos)
                tables.push_back(element->id);
        return tables;
    };

    auto read = import_postgres(connection_to("keeps"), [](const std::string&) {});
    ASSERT_TRUE(read.has_value()) << core::model::fmt_core_error(read.error());
    core::model::Model live;
    live.name = "Keeps";
    ASSERT_TRUE(core::merge::merge_model(live, std::move(read->import), {}));
    // The views the import made pass their own validation: no server on a data model or lineage.
    for (const auto& issue : core::validate::validate_model(live))
        EXPECT_NE(issue.rule, "viewpoint") << issue.message;
    const auto* department = core::model::find_element(live, "sqlobj:127.0.0.1/keeps.rk.department");
    ASSERT_NE(department, nullptr);
    EXPECT_EQ(department->columns[1].data_type, "\"Name\"");
    EXPECT_EQ(department->columns[2].data_type, "rk.\"Code\"");
    // The view's select list maps its columns one to one or by alias, so a column traces through it.
    const auto* view = core::model::find_element(live, "sqlobj:127.0.0.1/keeps.rk.current_history");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::string(view->properties.at("lineage.columns.sqlobj:127.0.0.1/keeps.rk.history")),
              "parent_id>parent_id,dept_id>department");
    EXPECT_EQ(std::string(view->properties.at("lineage.columns.sqlobj:127.0.0.1/keeps.rk.department")), "name>name");
    const auto trace = core::lineage::column_lineage_edges(live, *view, "department", 5);
    ASSERT_EQ(trace.upstream.size(), 1u);
    EXPECT_EQ(trace.upstream[0].element, "sqlobj:127.0.0.1/keeps.rk.history");
    const std::string live_ddl = derived_ddl(live, tables_of(live));
    for (const std::string_view made : {"CREATE DOMAIN \"Name\" AS character varying(50);\n",
                                        "CREATE DOMAIN rk.\"Code\" AS character(3);\n",
                                        "CREATE TYPE \"Mood\" AS ENUM ('ok', 'sad');\n"})
        EXPECT_NE(live_ddl.find(made), std::string::npos) << made << "\n" << live_ddl;
    EXPECT_NE(live_ddl.find("-- Views left out, as a view is no table: rk.current_history.\n"), std::string::npos)
        << live_ddl;
    EXPECT_EQ(copied(live_ddl, "keeps_live"), source) << live_ddl;

    auto from_dump = imported_dump("--schema-only --schema=rk keeps", "Keeps dump");
    std::vector<std::string> dumped_tables;
    for (const auto& element : from_dump.elements)
        if (element->kind == ElementKind::table) dumped_tables.push_back(element->id);
    EXPECT_EQ(dumped_tables.size(), 2u);
    const std::string dump_ddl = derived_ddl(from_dump, dumped_tables);
    EXPECT_NE(dump_ddl.find("-- Types this script expects to exist already: public.\"Name\", public.\"Mood\".\n"),
              std::string::npos)
        << dump_ddl;
    EXPECT_EQ(copied(dump_ddl, "keeps_dump", "create domain \"Name\" as varchar(50);\n"
                                             "create type \"Mood\" as enum ('ok', 'sad');\n"),
              source)
        << dump_ddl;
}

// What a schema holds beside plain tables: a table and a column whose names need their case, a
// table partitioned by range with two partitions and a foreign key to it (which PostgreSQL clones
// onto each partition), a table inheriting another's columns and its serial sequence, an
// EXCLUDE constraint, a partial unique index, plain and expression indexes (one on the
// partitioned table, which each partition shares) and a default from an extension.
constexpr std::string_view kShapes =
    "create extension if not exists \"uuid-ossp\";\n"
    "create schema shop;\n"
    "create table shop.\"Orders\" (\"OrderId\" integer primary key, \"Placed\" date not null);\n"
    "create table shop.order_note (note_id integer primary key,\n"
    "  \"OrderId\" integer not null references shop.\"Orders\" (\"OrderId\") on delete cascade, body text);\n"
    "comment on column shop.\"Orders\".\"Placed\" is 'Day the order came in';\n"
    "create table shop.sale (sale_id integer not null, sale_date date not null, amount numeric(8,2),\n"
    "  primary key (sale_id, sale_date)) partition by range (sale_date);\n"
    "create table shop.sale_2025 partition of shop.sale for values from ('2025-01-01') to ('2026-01-01');\n"
    "create table shop.sale_2026 partition of shop.sale for values from ('2026-01-01') to ('2027-01-01');\n"
    "create table shop.sale_line (line_id integer primary key, sale_id integer not null,\n"
    "  sale_date date not null, foreign key (sale_id, sale_date) references shop.sale (sale_id, sale_date));\n"
    "create table shop.payment (payment_id serial primary key, amount numeric(5,2) not null);\n"
    "create table shop.payment_2007 () inherits (shop.payment);\n"
    "create table shop.booking (booking_id uuid primary key default uuid_generate_v4(), room integer not null,\n"
    "  during tsrange not null, cancelled boolean not null default false, exclude using gist (during with &&));\n"
    "create unique index booking_live on shop.booking (room, during) where not cancelled;\n"
    "create index sale_line_dates on shop.sale_line (sale_date);\n"
    "create index sale_amount on shop.sale (amount);\n"
    "create index note_body on shop.order_note (lower(body));\n";

// The catalogue of schema shop beside catalogue_of's lines: every index without its name (the
// writer names keys its own way), every exclusion, each partition's bounds, each inheritance and
// the extensions.
const std::string kShapesCatalogue =
    catalogue_of("'shop'").substr(0, catalogue_of("'shop'").size() - 2) +
    "\nunion all select 'index ' || regexp_replace(pg_get_indexdef(i.indexrelid), 'INDEX \\S+ ON', 'INDEX ON')\n"
    "  from pg_index i join pg_class c on c.oid = i.indrelid join pg_namespace n on n.oid = c.relnamespace\n"
    "  where n.nspname = 'shop'\n"
    "union all select 'exclusion ' || c.relname || ' ' || pg_get_constraintdef(con.oid) from pg_constraint con\n"
    "  join pg_class c on c.oid = con.conrelid where con.contype = 'x'\n"
    "union all select 'partition ' || c.relname || ' of ' || p.relname || ' ' || pg_get_expr(c.relpartbound, c.oid)\n"
    "  || coalesce(' by ' || pg_get_partkeydef(p.oid), '') from pg_inherits h join pg_class c on c.oid = h.inhrelid\n"
    "  join pg_class p on p.oid = h.inhparent where c.relispartition\n"
    "union all select 'inherits ' || c.relname || ' from ' || p.relname from pg_inherits h\n"
    "  join pg_class c on c.oid = h.inhrelid join pg_class p on p.oid = h.inhparent where not c.relispartition\n"
    "  and c.relkind = 'r'\n"
    "union all select 'extension ' || extname from pg_extension where extname <> 'plpgsql';\n";

TEST_F(PostgresRoundTrip, QuotedNamesPartitionsInheritanceIndexesAndExtensionsComeBack) {
    server_->fresh_database("shapes");
    const auto made = server_->run_script(std::string(kShapes), "shapes");
    ASSERT_TRUE(made.ok) << made.output;
    const auto source = catalogue(*server_, "shapes", kShapesCatalogue);
    ASSERT_TRUE(source.contains("partition sale_2026 of sale FOR VALUES FROM ('2026-01-01') TO ('2027-01-01') by "
                                "RANGE (sale_date)"))
        << ::testing::PrintToString(source);

    auto read = import_postgres(connection_to("shapes"), [](const std::string&) {});
    ASSERT_TRUE(read.has_value()) << core::model::fmt_core_error(read.error());
    core::model::Model model;
    model.name = "Shapes";
    ASSERT_TRUE(core::merge::merge_model(model, std::move(read->import), {}));
    const std::string t = "sqlobj:127.0.0.1/shapes.shop.";
    // The ids meet whatever the case; the names keep it.
    ASSERT_NE(core::model::find_element(model, t + "sale"), nullptr);
    EXPECT_EQ(core::model::find_element(model, t + "sale")->name, "sale");
    std::vector<std::string> tables;
    for (const auto& element : model.elements) {
        if (element->kind == ElementKind::table && element->id.starts_with(t)) tables.push_back(element->id);
    }
    EXPECT_EQ(tables.size(), 9u);
    // The partitions the import nested in their table are no misplaced tables.
    for (const auto& issue : core::validate::validate_model(model)) EXPECT_NE(issue.rule, "nesting") << issue.message;
    // The live road's script makes the types itself; pg_dump's of schema rk alone holds none of
    // those in public, which its script expects.
    const auto copied = [&](const std::string& ddl, std::string_view name, std::string_view types = {}) {
        server_->fresh_database(name);
        const auto ran = server_->run_script(std::string(types) + ddl, name);
        EXPECT_TRUE(ran.ok) << ran.output << "\n" << ddl;
        return differences(source, catalogue(*server_, name, kShapesCatalogue));
    };
    const std::string ddl = derived_ddl(model, tables);
    EXPECT_NE(ddl.find("CREATE TABLE shop.\"Orders\" (\n  \"OrderId\" integer NOT NULL"), std::string::npos) << ddl;
    EXPECT_NE(ddl.find("FOREIGN KEY (\"OrderId\") REFERENCES shop.\"Orders\" (\"OrderId\") ON DELETE CASCADE;"),
              std::string::npos)
        << ddl;
    EXPECT_NE(ddl.find("COMMENT ON COLUMN shop.\"Orders\".\"Placed\" IS"), std::string::npos) << ddl;
    EXPECT_NE(ddl.find("CREATE TABLE shop.sale_2026 PARTITION OF shop.sale FOR VALUES FROM ('2026-01-01') TO "
                       "('2027-01-01');"),
              std::string::npos)
        << ddl;
    EXPECT_EQ(ddl.find("sale_2026 ("), std::string::npos) << "the partition's clone of a key written" << ddl;
    EXPECT_NE(ddl.find("CREATE EXTENSION IF NOT EXISTS \"uuid-ossp\";"), std::string::npos) << ddl;
    EXPECT_EQ(copied(ddl, "shapes_copy"), kEqual) << ddl;

    // The tables the import's data-model view shows: the partitions come with their table.
    const std::string shown_ddl =
        *dm::generate_ddl(model, shown(model, "view-postgresql-127-0-0-1-shapes-model"), dm::SqlDialect::postgres);
    EXPECT_EQ(copied(shown_ddl, "shapes_shown"), kEqual) << shown_ddl;

    // MySQL has no partitions of this kind, no inheritance, no exclusion and no partial index:
    // each is named, and the partitions' rows are their table's.
    const std::string mysql = *dm::generate_ddl(model, tables, dm::SqlDialect::my_sql);
    EXPECT_NE(mysql.find("-- Partitions left out, their rows written to their table: shop.sale_2025 (of shop.sale), "
                         "shop.sale_2026 (of shop.sale).\n"),
              std::string::npos)
        << mysql;
    for (const std::string_view named :
         {"--   sale: PARTITION BY RANGE (sale_date)\n", "--   payment_2007: INHERITS (shop.payment)\n",
          "--   booking: EXCLUDE USING gist (during WITH &&)\n",
          "--   booking: CREATE UNIQUE INDEX booking_live ON shop.booking USING btree (room, during) WHERE (NOT "
          "cancelled)\n",
          "--   order_note: CREATE INDEX note_body ON shop.order_note USING btree (lower(body))\n",
          "--   payment_2007.payment_id: DEFAULT nextval('shop.payment_payment_id_seq'::regclass), a sequence shared "
          "with other tables, written as an identity of its own\n"})
        EXPECT_NE(mysql.find(named), std::string::npos) << named << "\n" << mysql;
    EXPECT_NE(mysql.find("CREATE INDEX sale_line_dates ON shop.sale_line (sale_date);"), std::string::npos) << mysql;
}

// AdventureWorks for PostgreSQL (lorint/AdventureWorks-for-Postgres, MIT), the schema that showed
// what the round trip lost: mixed-case domains, keys in another order than their columns, 359
// column comments, 88 CHECK constraints, UNIQUE, defaults and 91 views. Read from the folder
// QUAV_PUBLIC_INPUTS names, else the shared public inputs beside the checkout; without the file
// the test is skipped.
TEST_F(PostgresRoundTrip, AdventureWorksComesBackWhole) {
    const char* folder = std::getenv("QUAV_PUBLIC_INPUTS");
    const std::filesystem::path path =
        (folder ? std::filesystem::path(folder)
                : std::filesystem::path(QUAV_SOURCE_DIR) / "../shared/fixtures/public-inputs") /
        "databases/adventureworks-postgres-schema.sql";
    std::ifstream file(path);
    if (!file) GTEST_SKIP() << path << " is not here";
    std::stringstream read_schema;
    read_schema << file.rdbuf();
    // The schema without its sample rows, which point at products the schema part does not load.
    std::string schema = read_schema.str();
    for (auto at = schema.find("INSERT INTO"); at != std::string::npos; at = schema.find("INSERT INTO", at)) {
        std::size_t end = at;
        for (bool quoted = false; end < schema.size() && (quoted || schema[end] != ';'); ++end)
            if (schema[end] == '\'') quoted = !quoted;
        schema.erase(at, end + 1 - at);
    }
    server_->fresh_database("adventureworks");
    const auto made = server_->run_script(schema, "adventureworks");
    ASSERT_TRUE(made.ok) << made.output.substr(0, 4000);
    const std::string query = catalogue_of("'person', 'humanresources', 'production', 'purchasing', 'sales'");
    const auto source = catalogue(*server_, "adventureworks", query);
    ASSERT_GT(source.size(), 700u);

    auto read = import_postgres(connection_to("adventureworks"), [](const std::string&) {});
    ASSERT_TRUE(read.has_value()) << core::model::fmt_core_error(read.error());
    core::model::Model model;
    model.name = "AdventureWorks";
    ASSERT_TRUE(core::merge::merge_model(model, std::move(read->import), {}));
    std::vector<std::string> tables;
    for (const auto& element : model.elements)
        if (element->kind == ElementKind::table) tables.push_back(element->id);
    const std::string ddl = derived_ddl(model, tables);
    EXPECT_EQ(ddl.find("CREATE TABLE pe."), std::string::npos) << "a view written as a table";
    const auto* employees = core::model::find_element(model, "sqlobj:127.0.0.1/adventureworks.humanresources.vemployee");
    ASSERT_NE(employees, nullptr);
    const auto trace = core::lineage::column_lineage_edges(model, *employees, "firstname", 5);
    ASSERT_FALSE(trace.upstream.empty()) << "vemployee.firstname has recorded sources";
    EXPECT_EQ(trace.upstream[0].element, "sqlobj:127.0.0.1/adventureworks.person.person");

    // Into an empty database: the script makes its six domains and the extension itself.
    const auto copied = [&](const std::string& script, std::string_view name) {
        server_->fresh_database(name);
        const auto ran = server_->run_script(script, name);
        EXPECT_TRUE(ran.ok) << ran.output.substr(0, 4000);
        return differences(source, catalogue(*server_, name, query));
    };
    EXPECT_EQ(copied(ddl, "adventureworks_live"), kEqual);

    auto dumped = imported_dump("--schema-only adventureworks", "AdventureWorks dump");
    std::vector<std::string> dumped_tables;
    for (const auto& element : dumped.elements)
        if (element->kind == ElementKind::table) dumped_tables.push_back(element->id);
    EXPECT_EQ(dumped_tables.size(), 68u);
    EXPECT_EQ(copied(derived_ddl(dumped, dumped_tables), "adventureworks_dump"), kEqual);
}

// A SQL Server script as its own tools write it (bracketed names and types, types of its own,
// IDENTITY, a computed column, a CHECK on bracketed names) made into PostgreSQL DDL that runs.
constexpr std::string_view kTsql =
    "CREATE TYPE [dbo].[Name] FROM [nvarchar](50) NULL\nGO\n"
    "CREATE TABLE [Person].[Person](\n"
    "\t[BusinessEntityID] [int] NOT NULL,\n"
    "\t[PersonType] [nchar](2) NOT NULL,\n"
    "\t[NameStyle] [bit] NOT NULL,\n"
    "\t[Title] [nvarchar](8) NULL,\n"
    "\t[FirstName] [dbo].[Name] NOT NULL,\n"
    "\t[Demographics] [xml] NULL,\n"
    "\t[rowguid] [uniqueidentifier] ROWGUIDCOL  NOT NULL,\n"
    "\t[ModifiedDate] [datetime] NOT NULL,\n"
    " CONSTRAINT [PK_Person_BusinessEntityID] PRIMARY KEY CLUSTERED \n"
    "(\n\t[BusinessEntityID] ASC\n)WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF) ON [PRIMARY]\n"
    ") ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]\nGO\n"
    "CREATE TABLE [Sales].[SalesOrderHeader](\n"
    "\t[SalesOrderID] [int] IDENTITY(1,1) NOT FOR REPLICATION NOT NULL,\n"
    "\t[RevisionNumber] [tinyint] NOT NULL,\n"
    "\t[OrderDate] [datetime] NOT NULL,\n"
    "\t[OnlineOrderFlag] [dbo].[Flag] NOT NULL,\n"
    "\t[SalesOrderNumber]  AS (isnull(N'SO'+CONVERT([nvarchar](23),[SalesOrderID]),N'*** ERROR ***')),\n"
    "\t[SubTotal] [money] NOT NULL,\n"
    "\t[Comment] [nvarchar](128) NULL,\n"
    "\t[Notes] [nvarchar](max) NULL,\n"
    "\t[PersonID] [int] NULL,\n"
    " CONSTRAINT [PK_SalesOrderHeader_SalesOrderID] PRIMARY KEY CLUSTERED \n"
    "(\n\t[SalesOrderID] ASC\n) ON [PRIMARY]\n) ON [PRIMARY]\nGO\n"
    "ALTER TABLE [Sales].[SalesOrderHeader]  WITH CHECK ADD  CONSTRAINT [FK_SalesOrderHeader_Person_PersonID] "
    "FOREIGN KEY([PersonID])\nREFERENCES [Person].[Person] ([BusinessEntityID])\nGO\n"
    "ALTER TABLE [Sales].[SalesOrderHeader]  WITH CHECK ADD  CONSTRAINT [CK_SalesOrderHeader_SubTotal] "
    "CHECK  (([SubTotal]>=(0.00)))\nGO\n";

TEST_F(PostgresRoundTrip, ASqlServerScriptGivesPostgresqlDdlThatRuns) {
    auto import = core::schema::import_schema_text(kTsql, core::schema::Format::sql, "Adventure Works");
    ASSERT_TRUE(import.has_value()) << import.error().text();
    core::model::Model model;
    model.name = "Adventure Works";
    ASSERT_TRUE(core::merge::merge_model(model, std::move(*import), {}));
    std::vector<std::string> tables;
    for (const auto& element : model.elements)
        if (element->kind == ElementKind::table) tables.push_back(element->id);
    ASSERT_EQ(tables.size(), 2u);
    const std::string ddl = derived_ddl(model, tables);
    // Brackets only in the header's list of what was left out.
    EXPECT_EQ(ddl.find('[', ddl.find("CREATE SCHEMA")), std::string::npos) << ddl;
    // Its alias type, as a domain over what it stands for in its own schema; the one it uses and
    // never declares is expected.
    EXPECT_NE(ddl.find("CREATE SCHEMA IF NOT EXISTS dbo;\nCREATE DOMAIN dbo.\"Name\" AS varchar(50);\n"),
              std::string::npos)
        << ddl;
    EXPECT_NE(ddl.find("-- Types this script expects to exist already: dbo.\"Flag\".\n"), std::string::npos) << ddl;
    // SQL Server finds a name in any case, and its CHECKs name columns in brackets: the names are
    // written bare, so folded, and the CHECK names them so too.
    EXPECT_NE(ddl.find("  salesorderid int NOT NULL GENERATED BY DEFAULT AS IDENTITY,\n"), std::string::npos) << ddl;
    // The header names what it leaves out as the script wrote it.
    EXPECT_NE(ddl.find("--   SalesOrderHeader.SalesOrderNumber: generated as isnull("), std::string::npos) << ddl;
    EXPECT_NE(ddl.find("--   SalesOrderHeader.SubTotal: money as numeric(19,4)\n"), std::string::npos) << ddl;
    EXPECT_NE(ddl.find("  CHECK ((subtotal>=(0.00)))\n"), std::string::npos) << ddl;
    EXPECT_NE(ddl.find("written bare, and so in lower case, for the expressions that name them in any case to find "
                       "them: Person.Person, Sales.SalesOrderHeader.\n"),
              std::string::npos)
        << ddl;
    server_->fresh_database("tsql");
    const auto ran = server_->run_script("create schema dbo;\ncreate domain dbo.\"Flag\" as boolean;\n" + ddl, "tsql");
    EXPECT_TRUE(ran.ok) << ran.output << "\n" << ddl;
    EXPECT_EQ(server_->query("select count(*) from pg_class c join pg_namespace n on n.oid = c.relnamespace where "
                             "c.relkind = 'r' and n.nspname in ('person', 'sales')",
                             "tsql"),
              "2\n");
}

// pubs as Microsoft ships it (instpubs.sql, MIT): T-SQL's LIKE '[0-9]…' patterns, getdate()
// defaults, dec(4,2), money, image and types of its own, made into DDL for PostgreSQL and for
// MySQL that each server takes whole, with what it cannot say named in the header. Read from the
// folder QUAV_PUBLIC_INPUTS names, else the shared public inputs beside the checkout.
std::string pubs_script() {
    const char* folder = std::getenv("QUAV_PUBLIC_INPUTS");
    const std::filesystem::path path =
        (folder ? std::filesystem::path(folder)
                : std::filesystem::path(QUAV_SOURCE_DIR) / "../shared/fixtures/public-inputs") /
        "databases/instpubs.sql";
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

core::model::Model pubs_model() {
    core::model::Model model;
    model.name = "pubs";
    auto import = core::schema::import_schema_text(pubs_script(), core::schema::Format::sql, "instpubs.sql");
    EXPECT_TRUE(import.has_value()) << import.error().text();
    if (import) {
        EXPECT_TRUE(core::merge::merge_model(model, std::move(*import), {}));
    }
    return model;
}

std::vector<std::string> tables_in(const core::model::Model& model) {
    std::vector<std::string> tables;
    for (const auto& element : model.elements)
        if (element->kind == ElementKind::table) tables.push_back(element->id);
    return tables;
}

TEST_F(PostgresRoundTrip, PubsGivesPostgresqlAndMysqlDdlThatRunsWhole) {
    if (pubs_script().empty()) GTEST_SKIP() << "instpubs.sql is not here";
    auto model = pubs_model();
    const auto tables = tables_in(model);
    ASSERT_EQ(tables.size(), 11u);
    const std::string ddl = derived_ddl(model, tables);
    // pubs' own types, made as domains over what they stand for: the script runs whole into an
    // empty database.
    EXPECT_NE(ddl.find("CREATE DOMAIN id AS varchar(11);\nCREATE DOMAIN tid AS varchar(6);\nCREATE DOMAIN empid AS "
                       "char(9);\n"),
              std::string::npos)
        << ddl;
    server_->fresh_database("pubs");
    const auto ran = server_->run_script(ddl, "pubs");
    ASSERT_TRUE(ran.ok) << ran.output << "\n" << ddl;
    EXPECT_EQ(server_->query("select count(*) from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                             "where c.relkind = 'r' and n.nspname = 'public'",
                             "pubs"),
              "11\n");
    EXPECT_EQ(server_->query("select count(*) from pg_constraint where contype = 'f'", "pubs"), "10\n") << ddl;
    // pubs' first author goes in: the T-SQL patterns are left out and named, not run as LIKE.
    const auto author = server_->run_script(
        "insert into authors (au_id, au_lname, au_fname, contract) values ('172-32-1176', 'White', 'Johnson', true);\n",
        "pubs");
    EXPECT_TRUE(author.ok) << author.output << "\n" << ddl;
    EXPECT_EQ(server_->query("select pubdate is not null from titles limit 0", "pubs"), "") << "getdate() mapped";
    for (const std::string_view named :
         {"--   authors.au_id: CHECK (au_id like '[0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9][0-9][0-9]')\n",
          "--   authors.zip: CHECK (zip like '[0-9][0-9][0-9][0-9][0-9]')\n"})
        EXPECT_NE(ddl.find(named), std::string::npos) << named << "\n" << ddl;
    EXPECT_NE(ddl.find("  pubdate timestamp NOT NULL DEFAULT (now())"), std::string::npos) << ddl;
    EXPECT_NE(ddl.find("  discount numeric(4,2) NOT NULL"), std::string::npos) << ddl;

    std::string why;
    auto mariadb = checks::DatabaseServer::start(checks::Engine::mariadb, &why);
    if (!mariadb) GTEST_SKIP() << why;
    const std::string mysql = derived_ddl(model, tables, dm::SqlDialect::my_sql);
    mariadb->fresh_database("pubs");
    const auto into_mariadb = mariadb->run_script(mysql, "pubs");
    ASSERT_TRUE(into_mariadb.ok) << into_mariadb.output << "\n" << mysql;
    EXPECT_EQ(mariadb->query("select count(*) from information_schema.tables where table_schema = 'pubs'", "pubs"),
              "11\n");
    EXPECT_EQ(mariadb->query("select count(*) from information_schema.referential_constraints where "
                             "constraint_schema = 'pubs'",
                             "pubs"),
              "10\n")
        << mysql;
    EXPECT_NE(mysql.find("--   authors.zip: CHECK (zip like '[0-9][0-9][0-9][0-9][0-9]')\n"), std::string::npos)
        << mysql;
}

// No server takes an empty name ("zero-length delimited identifier"): a script holding one for a
// table or a column is read without it and names its line, and a model holding one from
// elsewhere (a table, a key column, an entity's attribute) writes DDL without it that runs.
TEST_F(PostgresRoundTrip, EmptyNamesNeverReachTheDdl) {
    constexpr std::string_view kScript =
        "CREATE TABLE a (\n  id int PRIMARY KEY,\n  \"\" text\n);\nCREATE TABLE \"\" (id int);\n";
    auto read = core::schema::import_schema_text_with_notes(kScript, core::schema::Format::sql, "empty");
    ASSERT_TRUE(read) << read.error().text();
    const std::string notes = fmt::format("{}", fmt::join(read->notes, "\n"));
    EXPECT_NE(notes.find("The column name “\"\"” of a at line 3 is empty"), std::string::npos) << notes;
    EXPECT_NE(notes.find("The table name “\"\"” at line 5 is empty"), std::string::npos) << notes;
    core::model::Model model;
    model.name = "empty";
    ASSERT_TRUE(core::merge::merge_model(model, std::move(read->import), {}));
    auto from_script = dm::generate_ddl(model, {}, dm::SqlDialect::postgres);
    ASSERT_TRUE(from_script) << core::model::fmt_core_error(from_script.error());

    auto elsewhere = core::model::read_model_text(R"json({"name": "m", "elements": [
        {"id": "blank", "kind": "table", "name": "", "columns": [{"name": "id", "key": "pk", "data_type": "int"}]},
        {"id": "t", "kind": "table", "name": "t", "columns": [{"name": "", "key": "pk", "data_type": "int"},
                                                              {"name": "id", "key": "pk", "data_type": "int"}]},
        {"id": "e", "kind": "entity", "name": "Order", "columns": [{"name": "", "data_type": "text"},
                                                                   {"name": "placed", "data_type": "date"}]}]})json");
    ASSERT_TRUE(elsewhere) << elsewhere.error().message;
    auto written = dm::generate_ddl(*elsewhere, {}, dm::SqlDialect::postgres);
    ASSERT_TRUE(written) << core::model::fmt_core_error(written.error());
    for (const std::string_view said :
         {"-- Tables without a name left out, as no server takes an empty name: blank.\n",
          "-- t: 1 column(s) without a name left out, as no server takes an empty name\n",
          "-- order: 1 column(s) without a name left out, as no server takes an empty name\n"})
        EXPECT_NE(written->find(said), std::string::npos) << said << "\n" << *written;
    for (const auto& [database, ddl] : {std::pair{"empty_script", *from_script}, std::pair{"empty_model", *written}}) {
        server_->fresh_database(database);
        const auto ran = server_->run_script(ddl, database);
        EXPECT_TRUE(ran.ok) << ran.output << "\n" << ddl;
    }
    EXPECT_EQ(server_->query("select string_agg(c.relname || '.' || a.attname, ' ' order by c.relname, a.attnum) "
                             "from pg_attribute a join pg_class c on c.oid = a.attrelid join pg_namespace n on "
                             "n.oid = c.relnamespace where n.nspname = 'public' and c.relkind = 'r' and a.attnum > 0",
                             "empty_model"),
              "order.order_id order.placed t.id\n");
}

// A dbt project whose sales model has two relationships tests to its products: two foreign keys,
// each of one column, which PostgreSQL takes.
TEST_F(PostgresRoundTrip, TwoDbtRelationshipTestsToOneParentGiveDdlThatRuns) {
    std::ifstream file(std::filesystem::path(QUAV_SOURCE_DIR) / "tests/fixtures/dbt/two_relationships_manifest.json");
    const auto manifest = base::json::Value::parse(file);
    core::model::Model model;
    model.name = "Ads";
    ASSERT_TRUE(core::merge::merge_model(model, core::dbt::read_dbt_manifest(manifest, nullptr, {}), {}));
    std::vector<std::string> tables;
    for (const auto& element : model.elements)
        if (element->kind == ElementKind::table) tables.push_back(element->id);
    ASSERT_EQ(tables.size(), 2u);
    const std::string ddl = derived_ddl(model, tables);
    EXPECT_NE(ddl.find("FOREIGN KEY (advertised_product_id) REFERENCES"), std::string::npos) << ddl;
    EXPECT_NE(ddl.find("FOREIGN KEY (sold_product_id) REFERENCES"), std::string::npos) << ddl;
    server_->fresh_database("ads");
    const auto ran = server_->run_script(ddl, "ads");
    EXPECT_TRUE(ran.ok) << ran.output << "\n" << ddl;
}

// A model whose foreign keys reference a primary key in another column order, a UNIQUE, a unique
// index, and columns no key covers (a plain column, a plain index, a partial unique index, the
// first column of a composite key): the script runs whole, with the keys it could make.
TEST_F(PostgresRoundTrip, ForeignKeysToColumnsNoKeyCoversLeaveADdlThatRuns) {
    std::ifstream file(std::filesystem::path(QUAV_SOURCE_DIR) / "tests/fixtures/ddl/unkeyed_references.json");
    std::stringstream text;
    text << file.rdbuf();
    const auto model = core::model::read_model_text(text.str());
    ASSERT_TRUE(model.has_value()) << model.error().message;
    const auto ddl = dm::generate_ddl(*model, {}, dm::SqlDialect::postgres);
    ASSERT_TRUE(ddl.has_value()) << ddl.error().detail;
    server_->fresh_database("unkeyed");
    const auto ran = server_->run_script(*ddl, "unkeyed");
    EXPECT_TRUE(ran.ok) << ran.output << "\n" << *ddl;
    EXPECT_EQ(server_->query("SELECT pg_get_constraintdef(oid) FROM pg_constraint WHERE contype = 'f' ORDER BY 1",
                             "unkeyed"),
              "FOREIGN KEY (b, a) REFERENCES parent(b, a)\nFOREIGN KEY (ref) REFERENCES parent(ref)\n"
              "FOREIGN KEY (region, code) REFERENCES parent(region, code)\n"
              "FOREIGN KEY (serial) REFERENCES parent(serial)\n")
        << *ddl;
}

// Quotes inside quoted names, each a name of its own to PostgreSQL ("a""b" is a"b): a script
// through the schema import keeps every name as the server keeps it, and the DDL written from
// those tables makes the same tables, columns and keys again.
TEST_F(PostgresRoundTrip, QuotesInsideQuotedNamesComeBackAsTheServerKeepsThem) {
    constexpr std::string_view kQuoted =
        "create table \"a\"\"b\" (\"c\"\"d\" integer primary key);\n"
        "create table \"a`b\" (id integer primary key, \"e`f\" integer references \"a\"\"b\" (\"c\"\"d\"));\n"
        "create table \"a]b\" (id integer primary key, \"g]h\" text not null);\n"
        "create table \"a'b\" (id integer primary key, \"i'j\" integer references \"a]b\");\n"
        "create table ab (id integer primary key, \"a(b\" integer references \"a'b\");\n";
    server_->fresh_database("quoted");
    const auto made = server_->run_script(std::string(kQuoted), "quoted");
    ASSERT_TRUE(made.ok) << made.output;
    const auto source = catalogue(*server_, "quoted");
    ASSERT_TRUE(source.contains("column a\"b.c\"d integer not null")) << ::testing::PrintToString(source);

    auto import = core::schema::import_schema_text(kQuoted, core::schema::Format::sql, "quoted");
    ASSERT_TRUE(import.has_value()) << import.error().text();
    core::model::Model model;
    model.name = "Quoted";
    ASSERT_TRUE(core::merge::merge_model(model, std::move(*import), {}));
    std::vector<std::string> tables;
    std::multiset<std::string> names;
    for (const auto& element : model.elements) {
        if (element->kind != ElementKind::table) continue;
        tables.push_back(element->id);
        names.insert("table " + element->name);
    }
    std::multiset<std::string> kept;
    for (const auto& line : source)
        if (line.starts_with("table ")) kept.insert(line);
    EXPECT_EQ(names, kept);
    EXPECT_EQ(model.relationships.size(), 3u);

    const auto ddl = dm::generate_ddl(model, tables, dm::SqlDialect::postgres);
    ASSERT_TRUE(ddl.has_value()) << core::model::fmt_core_error(ddl.error());
    server_->fresh_database("quoted_copy");
    const auto ran = server_->run_script(*ddl, "quoted_copy");
    ASSERT_TRUE(ran.ok) << ran.output << "\n" << *ddl;
    EXPECT_EQ(differences(source, catalogue(*server_, "quoted_copy")), kEqual) << *ddl;
}

// Pagila's data-model view read at a glance: its tables laid out in the window's shape, at a
// fitted zoom at which a table's 13-pixel name is drawn at least 7.8 pixels high, none on another.
TEST_F(PostgresRoundTrip, TheDataModelViewFitsTheWindowAtAZoomItsNamesReadAt) {
    const auto [model, notes] = imported_live();
    const auto* erd = core::model::find_view(model, "view-postgresql-127-0-0-1-pagila-model");
    ASSERT_NE(erd, nullptr);
    std::vector<core::layout::Point> at;
    std::vector<core::layout::Size> sizes;
    std::vector<std::string> names;
    for (const auto& node : erd->nodes) {
        const auto* table = core::model::find_element(model, node.element);
        if (table->kind != ElementKind::table) continue;
        names.push_back(table->name);
        at.push_back({node.x, node.y});
        sizes.push_back(core::layout::node_size(*erd, *table, &node));
    }
    ASSERT_EQ(at.size(), 15u) << "every table, the partitions inside theirs";
    const auto extent = core::layout::drawing_extent(at, sizes);
    const double aspect = extent.width / extent.height;
    const double window = core::layout::kWindowWidth / core::layout::kWindowHeight;
    EXPECT_GT(aspect, window / 1.5) << extent.width << " x " << extent.height;
    EXPECT_LT(aspect, window * 1.5) << extent.width << " x " << extent.height;
    EXPECT_GE(core::layout::window_fitted_zoom(extent), 0.6) << extent.width << " x " << extent.height;
    for (std::size_t i = 0; i < at.size(); ++i) {
        for (std::size_t j = i + 1; j < at.size(); ++j) {
            const bool apart = at[i].x + sizes[i].width <= at[j].x || at[j].x + sizes[j].width <= at[i].x ||
                               at[i].y + sizes[i].height <= at[j].y || at[j].y + sizes[j].height <= at[i].y;
            EXPECT_TRUE(apart) << names[i] << " and " << names[j];
        }
    }
}

// MariaDB's own types (int(11), enum with its values, char(20), decimal(4,2)) through the MySQL
// queries the dialog shows, back as MySQL DDL into the server once the database is dropped.
constexpr std::string_view kShop =
    "create table language (language_id int primary key, name char(20) not null);\n"
    "create table film (film_id int primary key, title varchar(255) not null, description text,\n"
    "  rating enum('G','PG','PG-13','R','NC-17') default 'G', rental_rate decimal(4,2) not null,\n"
    "  language_id int not null, original_language_id int, updated datetime,\n"
    "  foreign key (language_id) references language (language_id),\n"
    "  foreign key (original_language_id) references language (language_id));\n"
    "create table actor (actor_id int primary key, name varchar(45) not null);\n"
    "create table film_actor (actor_id int not null, film_id int not null, primary key (actor_id, film_id),\n"
    "  foreign key (actor_id) references actor (actor_id), foreign key (film_id) references film (film_id));\n"
    "create table staff (staff_id int primary key, reports_to int, foreign key (reports_to) references staff "
    "(staff_id));\n"
    "create table log (logged_at datetime not null, note text);\n"
    "create table stint (staff_id int not null, film_id int not null, started date not null,\n"
    "  primary key (staff_id, started, film_id));\n";

constexpr std::string_view kShopCatalogue =
    "select concat('table ', table_name) from information_schema.tables where table_schema = 'shop'\n"
    "union all select concat('column ', table_name, '.', column_name, ' ', column_type, ' ', is_nullable)\n"
    "  from information_schema.columns where table_schema = 'shop'\n"
    "union all select concat('key ', table_name, ' (', group_concat(column_name order by ordinal_position\n"
    "  separator ', '), ')') from information_schema.key_column_usage where table_schema = 'shop'\n"
    "  and constraint_name = 'PRIMARY' group by table_name\n"
    "union all select concat('foreign key ', table_name, ' (', group_concat(column_name order by ordinal_position\n"
    "  separator ', '), ') references ', referenced_table_name, ' (', group_concat(referenced_column_name\n"
    "  order by ordinal_position separator ', '), ')') from information_schema.key_column_usage\n"
    "  where table_schema = 'shop' and referenced_table_name is not null\n"
    "  group by table_name, constraint_name, referenced_table_name;\n";

// The results of the MySQL queries the dialog shows, run against `database` and pasted back as
// one text, merged into an empty model.
core::model::Model pasted_mysql(const checks::DatabaseServer& server, std::string_view database,
                                std::string_view name) {
    const std::string sql = core::warehouses::source_sql("MySQL");
    std::string pasted;
    for (std::size_t from = sql.find("\nselect") + 1; from < sql.size();) {
        const auto end = sql.find(";\n", from);
        pasted += server.batch(sql.substr(from, end - from) + ";", database) + "\n";
        from = end + 3;
    }
    core::model::Model model;
    model.name = std::string(name);
    auto read = core::warehouses::import_pasted_warehouse("MySQL", "db01", "", pasted);
    EXPECT_TRUE(read.has_value()) << core::model::fmt_core_error(read.error());
    if (read) {
        EXPECT_TRUE(core::merge::merge_model(model, std::move(read->import), {}));
    }
    return model;
}

std::vector<std::string> mysql_tables_of(const core::model::Model& model, std::string_view database) {
    std::vector<std::string> tables;
    const std::string place = "/" + std::string(database) + "." + std::string(database) + ".";
    for (const auto& element : model.elements)
        if (element->kind == ElementKind::table && element->id.find(place) != std::string::npos)
            tables.push_back(element->id);
    return tables;
}

std::multiset<std::string> mysql_catalogue(const checks::DatabaseServer& server, std::string_view query,
                                           std::string_view database) {
    std::multiset<std::string> lines;
    std::istringstream rows(server.query(query, database));
    for (std::string line; std::getline(rows, line);) lines.insert(line);
    return lines;
}

TEST(MariadbRoundTrip, PastedCatalogueThroughBothModelsRunsBackIntoAnEqualCatalogue) {
    std::string why;
    auto server = checks::DatabaseServer::start(checks::Engine::mariadb, &why);
    if (!server) GTEST_SKIP() << why;
    server->fresh_database("shop");
    const auto made = server->run_script(kShop, "shop");
    ASSERT_TRUE(made.ok) << made.output;
    const auto source = mysql_catalogue(*server, kShopCatalogue, "shop");

    auto model = pasted_mysql(*server, "shop", "Shop");
    const auto tables = mysql_tables_of(model, "shop");
    EXPECT_EQ(tables.size(), 7u);
    const std::string ddl = derived_ddl(model, tables, dm::SqlDialect::my_sql);
    EXPECT_NE(ddl.find("enum('G','PG','PG-13','R','NC-17')"), std::string::npos) << ddl;

    const auto dropped = server->run_script("drop database shop;\n", "");
    ASSERT_TRUE(dropped.ok) << dropped.output;
    const auto rerun = server->run_script(ddl, "");
    ASSERT_TRUE(rerun.ok) << rerun.output << "\n" << ddl;
    EXPECT_EQ(mysql_catalogue(*server, kShopCatalogue, "shop"), source) << ddl;
}

// MySQL's own "employees" sample as it stands (its UNIQUE (dept_name), its keys of two and three
// columns, ON DELETE CASCADE and two views), with a table beside it that holds a default, an
// AUTO_INCREMENT, comments and SET NULL / ON UPDATE CASCADE.
constexpr std::string_view kEmployeesExtra =
    "alter table departments comment 'Departments';\n"
    "create table badge (badge_id int not null auto_increment primary key, emp_no int,\n"
    "  issued date not null default '2020-01-01', note varchar(20) default 'new' comment 'Free text',\n"
    "  foreign key (emp_no) references employees (emp_no) on delete set null on update cascade);\n";

constexpr std::string_view kEmployeesCatalogue =
    "select concat('table ', t.table_name, ' ', t.table_comment) from information_schema.tables t\n"
    "  where t.table_schema = 'employees' and t.table_type = 'BASE TABLE'\n"
    "union all select concat('column ', c.table_name, '.', c.column_name, ' ', c.column_type, ' ', c.is_nullable, ' ',\n"
    "  coalesce(c.column_default, '-'), ' ', c.extra, ' ', c.column_comment) from information_schema.columns c\n"
    "  join information_schema.tables t on t.table_schema = c.table_schema and t.table_name = c.table_name\n"
    "  where c.table_schema = 'employees' and t.table_type = 'BASE TABLE'\n"
    "union all select concat(t.constraint_type, ' ', k.table_name, ' (', group_concat(k.column_name order by\n"
    "  k.ordinal_position separator ', '), ')', coalesce(concat(' references ', k.referenced_table_name, ' on delete ',\n"
    "  r.delete_rule, ' on update ', r.update_rule), '')) from information_schema.key_column_usage k\n"
    "  join information_schema.table_constraints t on t.constraint_schema = k.constraint_schema\n"
    "  and t.table_name = k.table_name and t.constraint_name = k.constraint_name\n"
    "  left join information_schema.referential_constraints r on r.constraint_schema = k.constraint_schema\n"
    "  and r.table_name = k.table_name and r.constraint_name = k.constraint_name where k.table_schema = 'employees'\n"
    "  group by k.table_name, k.constraint_name, t.constraint_type, k.referenced_table_name, r.delete_rule,\n"
    "  r.update_rule;\n";

TEST(MariadbRoundTrip, TheEmployeesSampleKeepsItsUniqueKeyOrderAndActions) {
    std::string why;
    auto server = checks::DatabaseServer::start(checks::Engine::mariadb, &why);
    if (!server) GTEST_SKIP() << why;
    std::ifstream file(std::filesystem::path(QUAV_SOURCE_DIR) / "tests/fixtures/databases/mysql-employees-schema.sql");
    std::stringstream schema;
    schema << file.rdbuf();
    ASSERT_FALSE(schema.str().empty());
    server->fresh_database("employees");
    const auto made = server->run_script(schema.str() + std::string(kEmployeesExtra), "employees");
    ASSERT_TRUE(made.ok) << made.output;
    const auto source = mysql_catalogue(*server, kEmployeesCatalogue, "employees");
    ASSERT_TRUE(source.contains("UNIQUE departments (dept_name)")) << ::testing::PrintToString(source);
    ASSERT_TRUE(source.contains("PRIMARY KEY titles (emp_no, title, from_date)"));

    auto model = pasted_mysql(*server, "employees", "Employees");
    const auto tables = mysql_tables_of(model, "employees");
    EXPECT_EQ(tables.size(), 9u) << "seven tables and the two views";
    const std::string ddl = derived_ddl(model, tables, dm::SqlDialect::my_sql);
    EXPECT_NE(ddl.find("-- Views left out, as a view is no table: employees.current_dept_emp, "
                         "employees.dept_emp_latest_date.\n"),
              std::string::npos)
        << ddl;

    const auto dropped = server->run_script("drop database employees;\n", "");
    ASSERT_TRUE(dropped.ok) << dropped.output;
    const auto rerun = server->run_script(ddl, "");
    ASSERT_TRUE(rerun.ok) << rerun.output << "\n" << ddl;
    EXPECT_EQ(mysql_catalogue(*server, kEmployeesCatalogue, "employees"), source) << ddl;

    // The same script read as a DDL file through the schema import.
    auto import = core::schema::import_schema_text(schema.str() + std::string(kEmployeesExtra), core::schema::Format::sql,
                                                   "employees.sql");
    ASSERT_TRUE(import.has_value()) << import.error().text();
    core::model::Model from_file;
    from_file.name = "employees.sql";
    ASSERT_TRUE(core::merge::merge_model(from_file, std::move(*import), {}));
    std::vector<std::string> file_tables;
    for (const auto& element : from_file.elements)
        if (element->kind == ElementKind::table) file_tables.push_back(element->id);
    EXPECT_EQ(file_tables.size(), 7u);
    const std::string file_ddl = derived_ddl(from_file, file_tables, dm::SqlDialect::my_sql);
    server->fresh_database("employees");
    const auto from_script = server->run_script(file_ddl, "employees");
    ASSERT_TRUE(from_script.ok) << from_script.output << "\n" << file_ddl;
    EXPECT_EQ(differences(source, mysql_catalogue(*server, kEmployeesCatalogue, "employees")), kEqual) << file_ddl;
}

// MariaDB on Linux keeps the case of database and table names (CaseDb.Album is not casedb.album),
// and a table holds more than its columns: ON UPDATE CURRENT_TIMESTAMP, a character set of its
// own (utf8mb3 beside the server's default) and a column in another one. Through the pasted
// results and through mariadb-dump's script, back into an emptied server.
constexpr std::string_view kCaseDb =
    "create database CaseDb default character set utf8mb4;\n"
    "use CaseDb;\n"
    "create table Album (AlbumId int not null auto_increment primary key, Title varchar(160) not null,\n"
    "  last_update timestamp not null default current_timestamp on update current_timestamp) default charset=utf8mb4;\n"
    "create table InvoiceLine (InvoiceLineId int not null primary key, AlbumId int not null,\n"
    "  Note varchar(40) character set latin1 collate latin1_swedish_ci,\n"
    "  foreign key (AlbumId) references Album (AlbumId)) default charset=utf8mb3 collate=utf8mb3_general_ci;\n";

constexpr std::string_view kCaseDbCatalogue =
    "select concat('table ', table_schema, '.', table_name, ' ', table_collation) from information_schema.tables\n"
    "  where table_schema = 'CaseDb'\n"
    "union all select concat('column ', table_name, '.', column_name, ' ', column_type, ' ', is_nullable, ' ',\n"
    "  coalesce(column_default, '-'), ' ', extra, ' ', coalesce(collation_name, '-'))\n"
    "  from information_schema.columns where table_schema = 'CaseDb'\n"
    "union all select concat('key ', table_name, ' ', column_name, ' ', coalesce(referenced_table_name, '-'))\n"
    "  from information_schema.key_column_usage where table_schema = 'CaseDb';\n";

TEST(MariadbRoundTrip, MixedCaseNamesOnUpdateAndCharacterSetsComeBack) {
    std::string why;
    auto server = checks::DatabaseServer::start(checks::Engine::mariadb, &why);
    if (!server) GTEST_SKIP() << why;
    const auto made = server->run_script(kCaseDb, "");
    ASSERT_TRUE(made.ok) << made.output;
    const auto source = mysql_catalogue(*server, kCaseDbCatalogue, "CaseDb");
    ASSERT_TRUE(source.contains("table CaseDb.InvoiceLine utf8mb3_general_ci")) << ::testing::PrintToString(source);

    auto model = pasted_mysql(*server, "CaseDb", "CaseDb");
    const auto* album = core::model::find_element(model, "sqlobj:db01/casedb.casedb.album");
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(album->name, "Album");
    const auto tables = mysql_tables_of(model, "casedb");
    ASSERT_EQ(tables.size(), 2u);
    const std::string ddl = derived_ddl(model, tables, dm::SqlDialect::my_sql);
    for (const std::string_view written :
         {"CREATE SCHEMA IF NOT EXISTS CaseDb;", "CREATE TABLE CaseDb.Album (",
          " ON UPDATE current_timestamp()", ") DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_general_ci",
          "  Note varchar(40) CHARACTER SET latin1 COLLATE latin1_swedish_ci"})
        EXPECT_NE(ddl.find(written), std::string::npos) << written << "\n" << ddl;
    const auto dropped = server->run_script("drop database CaseDb;\n", "");
    ASSERT_TRUE(dropped.ok) << dropped.output;
    const auto rerun = server->run_script(ddl, "");
    ASSERT_TRUE(rerun.ok) << rerun.output << "\n" << ddl;
    EXPECT_EQ(differences(source, mysql_catalogue(*server, kCaseDbCatalogue, "CaseDb")), kEqual) << ddl;

    // mariadb-dump's script of the same database through the schema import.
    const auto dumped = server->tool("mariadb-dump", "--no-data --databases CaseDb");
    ASSERT_TRUE(dumped.ok) << dumped.output;
    auto import = core::schema::import_schema_text(dumped.output, core::schema::Format::sql, "casedb.sql");
    ASSERT_TRUE(import.has_value()) << import.error().text();
    core::model::Model from_dump;
    from_dump.name = "casedb.sql";
    ASSERT_TRUE(core::merge::merge_model(from_dump, std::move(*import), {}));
    std::vector<std::string> dumped_tables;
    for (const auto& element : from_dump.elements)
        if (element->kind == ElementKind::table) dumped_tables.push_back(element->id);
    ASSERT_EQ(dumped_tables.size(), 2u);
    const std::string dump_ddl = derived_ddl(from_dump, dumped_tables, dm::SqlDialect::my_sql);
    const auto emptied = server->run_script("drop database CaseDb;\ncreate database CaseDb;\n", "");
    ASSERT_TRUE(emptied.ok) << emptied.output;
    const auto from_script = server->run_script(dump_ddl, "CaseDb");
    ASSERT_TRUE(from_script.ok) << from_script.output << "\n" << dump_ddl;
    EXPECT_EQ(differences(source, mysql_catalogue(*server, kCaseDbCatalogue, "CaseDb")), kEqual) << dump_ddl;
}

} // namespace
} // namespace quav::app::connectors
