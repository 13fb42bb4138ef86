// Every real schema the project keeps, through every road into the model and back out as DDL,
// judged by the servers themselves. A PostgreSQL or MySQL file is loaded into a server (A), read
// back by the connector (the live catalogue; for MySQL the results of the queries the dialog
// shows) and by the schema import (the file itself); the DDL each road writes runs into an empty
// database (B), and A's and B's catalogues must be equal as sets of lines. A T-SQL script or a
// pasted result has no server here: its DDL for PostgreSQL and for MySQL must run, and bring
// through the tables, columns, keys and foreign keys its row counts.
//
// A line that differs fails unless the row excuses it: by the words the script's header or the
// import's notes must then hold (what the target has no form for), or by the fault it still
// shows, which fails the other way once the line comes back. Every file in the folders is
// tested, a file no row names with the rows' defaults; a row whose file is absent fails.
#include "app/connectors/postgres_import.hpp"
#include "base/test_source_dir.hpp"
#include "base/unicode_text.hpp"
#include "core/datamodel/ddl.hpp"
#include "core/merge/merge_model.hpp"
#include "core/model/model.hpp"
#include "core/schema/schema_import.hpp"
#include "core/warehouses/metadata_sql.hpp"
#include "core/warehouses/pasted_warehouse.hpp"
#include "support/database_server.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace quav::database_oracle {
namespace {

namespace dm = quav::core::datamodel;
namespace model = quav::core::model;
using quav::checks::DatabaseServer;
using quav::checks::Engine;

enum class Source { postgres, mysql, tsql, pasted_mysql };

// One difference a row allows. `line` is a piece of the catalogue line lost or gained, or of a
// failing statement's error. With `named`, the DDL's comment lines or the import's notes must
// hold those words; with `fault`, the difference is a fault not yet mended.
struct Excuse {
    std::string_view line;
    std::string_view named;
    std::string_view fault;
    std::string_view road = {}; // "connector", "file", "dump" or empty for every road
};

// What a script without a server of its own must bring through on each server.
struct Counts {
    int tables = 0;
    int columns = 0;
    int keys = 0;
    int foreign_keys = 0;
};

struct Row {
    std::string_view folder; // "public" (the shared public inputs) or "own" (tests/fixtures/databases)
    std::string_view file;
    Source source;
    bool heavy = false;
    std::vector<std::string_view> before = {}; // files of the same folder loaded into A first
    std::vector<Excuse> excuses = {};
    Counts postgres = {};
    Counts mysql = {};
};

// MariaDB's own differences, whichever road wrote the script: pieces of the lines, and why.
constexpr std::pair<std::string_view, std::string_view> kMariadbOwn[] = {
    {"json_valid(", "MariaDB keeps JSON as LONGTEXT with a CHECK (json_valid(...))"},
    {"utf8mb4_0900_", "MariaDB has none of MySQL 8's utf8mb4_0900 collations"},
};

// The faults the oracle still finds, each named once; a row excuses a difference by one of them.
constexpr std::string_view kFilePartitions =
    "the schema import reads no partitions, EXCLUDE, extensions, identity options, INHERITS without columns or "
    "indexes from the file";
constexpr std::string_view kUnusedExtensions = "an extension no table uses is not written";
constexpr std::string_view kPastedEscapes =
    "the pasted results are read with the client's escapes (\\\\ for a backslash) as they stand";
// Not faults of ours: pg_dump's key added with ONLY to a partitioned table, which the fixture
// never attaches to its partition (pg_dump would, with ALTER INDEX … ATTACH PARTITION); and
// AdventureWorks' SET CLIENT_ENCODING=latin1 over its UTF-8 text, so that the server keeps its
// comments' accented letters as two letters each where the schema import reads the text.
constexpr std::string_view kUnattachedKey = "the fixture's partitioned key is never attached to its partition";
constexpr std::string_view kLatin1Script = "the script tells the server its UTF-8 text is latin1";

// clang-format off
const std::vector<Row> kRows = {
    {.folder = "public", .file = "case_roundtrip.sql", .source = Source::postgres},
    {.folder = "public", .file = "dbml_keys.sql", .source = Source::postgres},
    {.folder = "public", .file = "own_pg.sql", .source = Source::postgres, },
    {.folder = "public", .file = "hand_pg.sql", .source = Source::postgres, },
    {.folder = "public", .file = "pg_collate_min.sql", .source = Source::postgres, },
    {.folder = "public", .file = "pg_connector_min.sql", .source = Source::postgres, },
    {.folder = "public", .file = "pg_partition_min.sql", .source = Source::postgres},
    {.folder = "public", .file = "pgdump_partition_min.sql", .source = Source::postgres, .excuses = {
        {.line = "shop.event_log_eu", .fault = kUnattachedKey},
    }},
    {.folder = "public", .file = "sakila-postgres-schema.sql", .source = Source::postgres},
    {.folder = "public", .file = "adventureworks-postgres-schema.sql", .source = Source::postgres, .heavy = true,
     .excuses = {
        {.line = "extension tablefunc", .fault = kUnusedExtensions},
        // Schemas of views alone, and the indexes of materialized views.
        {.line = "schema ", .named = "Views left out, as a view is no table", .road = "connector"},
        {.line = "vstateprovincecountryregion", .named = "Views left out, as a view is no table", .road = "connector"},
        {.line = "vproductanddescription", .named = "Views left out, as a view is no table", .road = "connector"},
        {.line = "schema ", .named = "Views not read, as a view is no table", .road = "file"},
        {.line = "vstateprovincecountryregion", .named = "Views not read, as a view is no table", .road = "file"},
        {.line = "vproductanddescription", .named = "Views not read, as a view is no table", .road = "file"},
        {.line = "R\u00c3\u00a9sum", .fault = kLatin1Script, .road = "file"},
        {.line = "R\u00e9sum", .fault = kLatin1Script, .road = "file"},
    }},
    {.folder = "public", .file = "hand_my.sql", .source = Source::mysql},
    {.folder = "public", .file = "my_keys_min.sql", .source = Source::mysql, .before = {"hand_my.sql"}},
    {.folder = "public", .file = "mysql_case_charset.sql", .source = Source::mysql},
    {.folder = "public", .file = "mysql-employees-schema.sql", .source = Source::mysql},
    {.folder = "public", .file = "mysql_paste_casedb.txt", .source = Source::pasted_mysql,
     .postgres = {.tables = 1, .columns = 3, .keys = 1, .foreign_keys = 0},
     .mysql = {.tables = 1, .columns = 3, .keys = 1, .foreign_keys = 0}},
    {.folder = "public", .file = "instpubs.sql", .source = Source::tsql, .heavy = true,
     .postgres = {.tables = 11, .columns = 64, .keys = 9, .foreign_keys = 10},
     .mysql = {.tables = 11, .columns = 64, .keys = 9, .foreign_keys = 10}},
    {.folder = "own", .file = "mysql-employees-schema.sql", .source = Source::mysql},
    {.folder = "own", .file = "mysql_check_names.sql", .source = Source::mysql},
    {.folder = "own", .file = "mysql_bare_case.sql", .source = Source::mysql},
    {.folder = "own", .file = "mysql_quoted_strings.sql", .source = Source::mysql, .excuses = {
        {.line = "there", .fault = kPastedEscapes, .road = "connector"},
        {.line = "CHECKs", .fault = kPastedEscapes, .road = "connector into PostgreSQL"},
    }},
    // Nothing in the script says PostgreSQL: a LIKE pattern's [A-Z] may be T-SQL's set.
    {.folder = "own", .file = "pg_bracket_strings.sql", .source = Source::postgres, .excuses = {
        {.line = "'[A-Z]%'", .named = "part.code: CHECK (code LIKE '[A-Z]%')", .road = "file"},
    }},
    {.folder = "own", .file = "pg_bare_names.sql", .source = Source::postgres},
    // A UNIQUE over varchar(800) is longer than a MySQL key in utf8mb4: the header names it, and
    // the foreign key that references it is left out with a word.
    {.folder = "own", .file = "tsql_fk_shapes.sql", .source = Source::tsql,
     .postgres = {.tables = 5, .columns = 16, .keys = 5, .foreign_keys = 5},
     .mysql = {.tables = 5, .columns = 16, .keys = 5, .foreign_keys = 4}},
    // The computed DocumentLevel calls a method of hierarchyid, which neither server has: the
    // header names its expression, and the column stays.
    {.folder = "own", .file = "tsql_mysql_shapes.sql", .source = Source::tsql,
     .postgres = {.tables = 4, .columns = 11, .keys = 4, .foreign_keys = 1},
     .mysql = {.tables = 4, .columns = 11, .keys = 4, .foreign_keys = 1}},
};
// clang-format on

std::filesystem::path source_dir() {
    const char* tree = std::getenv("QUAV_SOURCE_DIR");
    return tree ? tree : QUAV_SOURCE_DIR;
}

std::filesystem::path folder_path(std::string_view folder) {
    if (folder == "own") return source_dir() / "tests/fixtures/databases";
    const char* inputs = std::getenv("QUAV_PUBLIC_INPUTS");
    return (inputs ? std::filesystem::path(inputs) : source_dir() / "../shared/fixtures/public-inputs") / "databases";
}

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// A file no row names is read by what it looks like.
Source guessed_source(const std::filesystem::path& path) {
    if (path.extension() == ".txt") return Source::pasted_mysql;
    const std::string text = read_text(path);
    if (text.find("\nGO") != std::string::npos || text.find("[dbo]") != std::string::npos) return Source::tsql;
    if (text.find('`') != std::string::npos || text.find("ENGINE=") != std::string::npos ||
        text.find("AUTO_INCREMENT") != std::string::npos)
        return Source::mysql;
    return Source::postgres;
}

// The rows, and one for every file of the folders that none names.
std::vector<Row> all_rows() {
    std::vector<Row> rows = kRows;
    for (const std::string_view folder : {"public", "own"}) {
        std::error_code failed;
        for (const auto& entry : std::filesystem::directory_iterator(folder_path(folder), failed)) {
            if (!entry.is_regular_file()) continue;
            const std::string name = entry.path().filename().string();
            if (name.ends_with(".md")) continue;
            const bool named = std::ranges::any_of(kRows, [&](const Row& row) { return row.folder == folder && row.file == name; });
            if (named) continue;
            // The name must outlive the row: kept in a list of its own.
            static std::vector<std::unique_ptr<std::string>> names;
            names.push_back(std::make_unique<std::string>(name));
            rows.push_back({.folder = folder, .file = *names.back(), .source = guessed_source(entry.path()),
                            .heavy = entry.file_size() > 60000});
        }
    }
    return rows;
}

std::vector<Row> rows_of(bool heavy) {
    std::vector<Row> out;
    for (const Row& row : all_rows())
        if (row.heavy == heavy) out.push_back(row);
    return out;
}

// Shown for a row in test lists instead of its bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.folder << "/" << row.file; }

std::string row_name(const ::testing::TestParamInfo<Row>& info) {
    std::string name = fmt::format("{}_{}", info.param.folder, info.param.file);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// The file as the server takes it: AdventureWorks' sample rows (statements of their own, not
// those inside function bodies) point at products its schema part does not load, and its psql
// commands print listings; neither is schema.
std::string loadable(std::string text) {
    for (auto at = text.find("\nINSERT INTO"); at != std::string::npos; at = text.find("\nINSERT INTO", at)) {
        ++at;
        std::size_t end = at;
        for (bool quoted = false; end < text.size() && (quoted || text[end] != ';'); ++end)
            if (text[end] == '\'') quoted = !quoted;
        text.erase(at, end + 1 - at);
    }
    std::string out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (!line.starts_with("\\")) out += line + "\n";
    return out;
}

constexpr std::string_view kPgUserSchemas =
    "select oid, nspname from pg_namespace where nspname not in ('pg_catalog', 'information_schema') and nspname "
    "not like 'pg\\_%'";

// PostgreSQL's catalogue as lines: schemas, tables and their comments; columns with type,
// nullability, default, identity and its sequence's start and step, generation, a collation
// other than the type's and comment; every constraint as PostgreSQL writes it back; indexes
// without their names; partitions with their bounds and keys; inheritance; extensions; enum
// types with their labels; domains with their base type, default and checks.
const std::string kPgCatalogue = fmt::format(
    "with s as ({})\n"
    "select 'schema ' || nspname from s\n"
    "union all select 'table ' || s.nspname || '.' || c.relname || coalesce(' comment ' || obj_description(c.oid, "
    "'pg_class'), '')\n"
    "  from pg_class c join s on s.oid = c.relnamespace where c.relkind in ('r', 'p')\n"
    "union all select 'column ' || s.nspname || '.' || c.relname || '.' || a.attname || ' '\n"
    "  || format_type(a.atttypid, a.atttypmod) || case when a.attnotnull then ' not null' else '' end\n"
    "  || coalesce(' default ' || pg_get_expr(d.adbin, d.adrelid), '')\n"
    "  || case a.attidentity when 'a' then ' identity always' when 'd' then ' identity by default' else '' end\n"
    "  || coalesce((select ' start ' || q.seqstart || ' increment ' || q.seqincrement from pg_depend dep\n"
    "      join pg_sequence q on q.seqrelid = dep.objid where dep.refobjid = c.oid and dep.refobjsubid = a.attnum\n"
    "      and dep.deptype = 'i' and dep.classid = 'pg_class'::regclass limit 1), '')\n"
    "  || case a.attgenerated when 's' then ' generated' else '' end\n"
    "  || case when a.attcollation <> 0 and a.attcollation <> t.typcollation then ' collate ' ||\n"
    "      (select collname from pg_collation where oid = a.attcollation) else '' end\n"
    "  || coalesce(' comment ' || col_description(c.oid, a.attnum), '')\n"
    "  from pg_attribute a join pg_class c on c.oid = a.attrelid join s on s.oid = c.relnamespace\n"
    "  join pg_type t on t.oid = a.atttypid left join pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum\n"
    "  where c.relkind in ('r', 'p') and a.attnum > 0 and not a.attisdropped\n"
    "union all select 'constraint ' || s.nspname || '.' || c.relname || ' ' || pg_get_constraintdef(con.oid)\n"
    "  from pg_constraint con join pg_class c on c.oid = con.conrelid join s on s.oid = c.relnamespace\n"
    "  where con.contype in ('p', 'u', 'f', 'c', 'x')\n"
    "union all select 'index ' || regexp_replace(pg_get_indexdef(i.indexrelid), 'INDEX (\"[^\"]*\"|\\S+) ON', 'INDEX "
    "ON')\n"
    "  from pg_index i join pg_class c on c.oid = i.indrelid join s on s.oid = c.relnamespace\n"
    "union all select 'partitioned ' || s.nspname || '.' || c.relname || ' by ' || pg_get_partkeydef(c.oid)\n"
    "  from pg_class c join s on s.oid = c.relnamespace where c.relkind = 'p'\n"
    "union all select 'partition ' || s.nspname || '.' || c.relname || ' of ' || ps.nspname || '.' || p.relname\n"
    "  || ' ' || pg_get_expr(c.relpartbound, c.oid) from pg_inherits h join pg_class c on c.oid = h.inhrelid\n"
    "  join s on s.oid = c.relnamespace join pg_class p on p.oid = h.inhparent\n"
    "  join pg_namespace ps on ps.oid = p.relnamespace where c.relispartition\n"
    "union all select 'inherits ' || s.nspname || '.' || c.relname || ' from ' || p.relname from pg_inherits h\n"
    "  join pg_class c on c.oid = h.inhrelid join s on s.oid = c.relnamespace join pg_class p on p.oid = h.inhparent\n"
    "  where not c.relispartition and c.relkind = 'r'\n"
    "union all select 'extension ' || extname from pg_extension where extname <> 'plpgsql'\n"
    "union all select 'enum ' || s.nspname || '.' || t.typname || ' (' || string_agg(e.enumlabel, ', ' order by\n"
    "  e.enumsortorder) || ')' from pg_type t join s on s.oid = t.typnamespace join pg_enum e on e.enumtypid = t.oid\n"
    "  group by s.nspname, t.typname\n"
    "union all select 'domain ' || s.nspname || '.' || t.typname || ' ' || format_type(t.typbasetype, t.typtypmod)\n"
    "  || case when t.typnotnull then ' not null' else '' end || coalesce(' default ' || t.typdefault, '')\n"
    "  from pg_type t join s on s.oid = t.typnamespace where t.typtype = 'd'\n"
    "union all select 'domain constraint ' || s.nspname || '.' || t.typname || ' ' || pg_get_constraintdef(con.oid)\n"
    "  from pg_constraint con join pg_type t on t.oid = con.contypid join s on s.oid = t.typnamespace;\n",
    kPgUserSchemas);

const std::string kPgViews = fmt::format(
    "with s as ({}) select s.nspname || '.' || c.relname from pg_class c join s on s.oid = c.relnamespace\n"
    "  where c.relkind in ('v', 'm');\n",
    kPgUserSchemas);

const std::string kPgCounts = fmt::format(
    "with s as ({}), t as (select c.oid from pg_class c join s on s.oid = c.relnamespace where c.relkind in ('r', "
    "'p'))\n"
    "select (select count(*) from t) || ' ' || (select count(*) from pg_attribute a join t on t.oid = a.attrelid\n"
    "  where a.attnum > 0 and not a.attisdropped) || ' ' || (select count(*) from pg_constraint con join t on\n"
    "  t.oid = con.conrelid where con.contype = 'p') || ' ' || (select count(*) from pg_constraint con join t on\n"
    "  t.oid = con.conrelid where con.contype = 'f' and con.conparentid = 0);\n",
    kPgUserSchemas);

// The CHECKs, which a MySQL script's DDL for PostgreSQL must bring through too: MariaDB's own
// json_valid CHECKs of JSON columns aside, which jsonb needs none of.
const std::string kPgChecks = fmt::format(
    "with s as ({}) select count(*) from pg_constraint con join pg_class c on c.oid = con.conrelid join s on\n"
    "  s.oid = c.relnamespace where con.contype = 'c' and c.relkind in ('r', 'p');\n",
    kPgUserSchemas);

constexpr std::string_view kMyUserSchemas = "not in ('mysql', 'sys', 'information_schema', 'performance_schema')";

// MariaDB's catalogue as lines: tables with collation and comment; columns with type,
// nullability, default, extra, collation, generation and comment; keys, UNIQUE and foreign keys
// by their columns in order with their actions; CHECKs; indexes without their names.
const std::string kMyCatalogue = fmt::format(
    "select concat('table ', t.table_schema, '.', t.table_name, ' ', coalesce(t.table_collation, '-'), ' comment ',\n"
    "  t.table_comment) from information_schema.tables t where t.table_type = 'BASE TABLE' and t.table_schema {0}\n"
    "union all select concat('column ', c.table_schema, '.', c.table_name, '.', c.column_name, ' ', c.column_type, "
    "' ',\n"
    "  c.is_nullable, ' default ', coalesce(c.column_default, '-'), ' ', c.extra, ' ', coalesce(c.collation_name, "
    "'-'),\n"
    "  ' ', coalesce(c.generation_expression, ''), ' comment ', c.column_comment) from information_schema.columns c\n"
    "  join information_schema.tables t on t.table_schema = c.table_schema and t.table_name = c.table_name\n"
    "  where t.table_type = 'BASE TABLE' and c.table_schema {0}\n"
    "union all select concat(t.constraint_type, ' ', k.table_schema, '.', k.table_name, ' (', group_concat(k.column_name\n"
    "  order by k.ordinal_position separator ', '), ')', coalesce(concat(' references ', k.referenced_table_name, ' (',\n"
    "  group_concat(k.referenced_column_name order by k.ordinal_position separator ', '), ') on delete ', "
    "r.delete_rule,\n"
    "  ' on update ', r.update_rule), '')) from information_schema.key_column_usage k\n"
    "  join information_schema.table_constraints t on t.constraint_schema = k.constraint_schema\n"
    "  and t.table_name = k.table_name and t.constraint_name = k.constraint_name\n"
    "  left join information_schema.referential_constraints r on r.constraint_schema = k.constraint_schema\n"
    "  and r.table_name = k.table_name and r.constraint_name = k.constraint_name where k.table_schema {0}\n"
    "  group by k.table_schema, k.table_name, k.constraint_name, t.constraint_type, k.referenced_table_name,\n"
    "  r.delete_rule, r.update_rule\n"
    "union all select concat('check ', constraint_schema, '.', table_name, ' ', check_clause)\n"
    "  from information_schema.check_constraints where constraint_schema {0}\n"
    "union all select concat('index ', table_schema, '.', table_name, ' ', case non_unique when 0 then 'unique ' else "
    "'' end,\n"
    "  index_type, ' (', group_concat(concat(column_name, coalesce(concat('(', sub_part, ')'), '')) order by "
    "seq_in_index\n"
    "  separator ', '), ')') from information_schema.statistics where index_name <> 'PRIMARY' and table_schema {0}\n"
    "  group by table_schema, table_name, index_name, non_unique, index_type;\n",
    kMyUserSchemas);

const std::string kMyViews = fmt::format(
    "select concat(table_schema, '.', table_name) from information_schema.views where table_schema {};\n",
    kMyUserSchemas);

const std::string kMyCounts = fmt::format(
    "select concat((select count(*) from information_schema.tables where table_type = 'BASE TABLE' and table_schema "
    "{0}), ' ',\n"
    "  (select count(*) from information_schema.columns c join information_schema.tables t on t.table_schema =\n"
    "  c.table_schema and t.table_name = c.table_name where t.table_type = 'BASE TABLE' and c.table_schema {0}), ' ',\n"
    "  (select count(*) from information_schema.table_constraints where constraint_type = 'PRIMARY KEY' and\n"
    "  constraint_schema {0}), ' ', (select count(*) from information_schema.referential_constraints where\n"
    "  constraint_schema {0}));\n",
    kMyUserSchemas);

const std::string kMyChecks = fmt::format(
    "select count(*) from information_schema.check_constraints where constraint_schema {} and check_clause not "
    "like 'json_valid(%';\n",
    kMyUserSchemas);

std::set<std::string> lines_of(const std::string& text) {
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.insert(line);
    return lines;
}

// The failures a script run past its errors printed.
std::vector<std::string> errors_of(const std::string& output) {
    std::vector<std::string> errors;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.find("ERROR:") != std::string::npos || line.starts_with("ERROR ")) errors.push_back(line);
    return errors;
}

// What one road made of the source: its model's DDL for the engine and what it said.
struct Road {
    std::string name; // "connector" or "file"
    std::string ddl;
    std::vector<std::string> notes;
};

std::string comment_lines(const Road& road) {
    std::string out;
    std::istringstream in(road.ddl);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("--")) out += line + "\n";
    for (const auto& note : road.notes) out += note + "\n";
    return out;
}

class DatabaseOracle : public ::testing::TestWithParam<Row> {
protected:
    static void TearDownTestSuite() {
        postgres_.reset();
        mariadb_.reset();
    }

    static DatabaseServer& server(Engine engine) {
        auto& held = engine == Engine::postgresql ? postgres_ : mariadb_;
        if (!held) {
            std::string why;
            held = DatabaseServer::start(engine, &why, {.tcp = engine == Engine::postgresql});
            if (!held) throw std::runtime_error(why);
            // pg_dump's scripts hand their objects to the role that made them.
            if (engine == Engine::postgresql) (void)held->run_script("CREATE ROLE postgres;", "postgres");
        }
        return *held;
    }

    static quav::core::sources::PgConn connection_to(std::string_view database) {
        quav::core::sources::PgConn connection;
        connection.host = "127.0.0.1";
        connection.port = postgres_->port();
        connection.database = std::string(database);
        connection.user = "quav";
        connection.password = quav::base::Secret(std::string(quav::checks::kTcpPassword));
        connection.tls = "disable";
        return connection;
    }

    // MariaDB's user databases, dropped, and "quav" made again empty.
    static void empty_mariadb() {
        auto& my = server(Engine::mariadb);
        std::istringstream names(my.query(fmt::format(
            "select schema_name from information_schema.schemata where schema_name {};", kMyUserSchemas), ""));
        std::string drops;
        for (std::string name; std::getline(names, name);)
            if (!name.empty()) drops += fmt::format("DROP DATABASE `{}`;\n", name);
        const auto dropped = my.run_script(drops + "CREATE DATABASE quav;\n", "");
        if (!dropped.ok) throw std::runtime_error(dropped.output);
    }

    static std::vector<std::string> mariadb_databases() {
        std::vector<std::string> out;
        std::istringstream names(server(Engine::mariadb).query(fmt::format(
            "select schema_name from information_schema.schemata where schema_name {} order by schema_name = 'quav', "
            "schema_name;",
            kMyUserSchemas), ""));
        for (std::string name; std::getline(names, name);)
            if (!name.empty()) out.push_back(name);
        return out;
    }

    static model::Model merged(quav::core::merge::ImportResult import, std::string_view name) {
        model::Model m;
        m.name = std::string(name);
        EXPECT_TRUE(quav::core::merge::merge_model(m, std::move(import), {}));
        return m;
    }

    static std::string ddl_of(const model::Model& m, dm::SqlDialect dialect) {
        auto script = dm::generate_ddl(m, {}, dialect);
        EXPECT_TRUE(script) << (script ? "" : script.error().detail);
        return script ? *script : std::string();
    }

    static Road file_road(const std::string& text, std::string_view file, dm::SqlDialect dialect) {
        auto read = quav::core::schema::import_schema_text_with_notes(text, quav::core::schema::Format::sql, file);
        EXPECT_TRUE(read) << (read ? "" : read.error().text());
        if (!read) return {"file", "", {}};
        return {"file", ddl_of(merged(std::move(read->import), file), dialect), std::move(read->notes)};
    }

    // The road's DDL of every table, and with `scoped` the DDL dialog's "This view" on the
    // import's data-model view: its tables bring their partitions, and the views beside them are
    // named.
    static Road pasted_road(const std::string& pasted, std::string_view file, dm::SqlDialect dialect,
                            Road* scoped = nullptr) {
        auto read = quav::core::warehouses::import_pasted_warehouse("MySQL", "db01", "", pasted);
        EXPECT_TRUE(read) << (read ? "" : model::fmt_core_error(read.error()));
        if (!read) return {"connector", "", {}};
        const auto pasted_model = merged(std::move(read->import), file);
        if (scoped) *scoped = this_view_road(pasted_model, dialect, read->warnings);
        return {"connector", ddl_of(pasted_model, dialect), std::move(read->warnings)};
    }

    static Road this_view_road(const model::Model& m, dm::SqlDialect dialect, const std::vector<std::string>& notes) {
        std::vector<std::string> shown;
        for (const auto& view : m.views)
            if (view->viewpoint == quav::core::vocabulary::Viewpoint::data_model)
                for (const auto& node : view->nodes) shown.push_back(node.element);
        auto scoped = dm::generate_ddl(m, shown, dialect);
        EXPECT_TRUE(scoped) << (scoped ? "" : scoped.error().detail);
        return {"connector", scoped ? *scoped : std::string(), notes};
    }

    // The results of the queries the MySQL dialog shows, as the user pastes them.
    static std::string pasted_results() {
        const std::string sql = quav::core::warehouses::source_sql("MySQL");
        std::string pasted;
        for (std::size_t from = sql.find("\nselect") + 1; from < sql.size();) {
            const auto end = sql.find(";\n", from);
            pasted += server(Engine::mariadb).batch(sql.substr(from, end - from) + ";", "quav") + "\n";
            from = end + 3;
        }
        return pasted;
    }

    // Whether a difference is allowed, and by which excuse; an excuse by fault is marked used.
    bool excused(const Row& row, const Road& road, Engine engine, const std::string& line,
                 std::set<std::string_view>& faults_seen) {
        if (engine == Engine::mariadb) {
            for (const auto& [piece, why] : kMariadbOwn)
                if (line.find(piece) != std::string::npos) return true;
        }
        const std::string said = comment_lines(road);
        for (const Excuse& excuse : row.excuses) {
            if (!excuse.road.empty() && excuse.road != road.name) continue;
            if (line.find(excuse.line) == std::string::npos) continue;
            if (!excuse.fault.empty()) {
                faults_seen.insert(excuse.fault);
                return true;
            }
            if (said.find(excuse.named) != std::string::npos) return true;
            ADD_FAILURE() << road.name << ": " << line << " is excused by \"" << excuse.named
                          << "\", which neither the script's header nor the notes say";
            return true;
        }
        return false;
    }

    // Every view of the source is named where a road leaves it out.
    static void expect_views_named(const Road& road, const std::set<std::string>& views) {
        const std::string said = quav::base::ascii_lower(comment_lines(road));
        for (const auto& view : views) {
            const std::string bare = quav::base::ascii_lower(view.substr(view.find('.') + 1));
            EXPECT_NE(said.find(bare), std::string::npos)
                << road.name << ": the view " << view << " goes without a word\n" << said;
        }
    }

    // B from a road's script, compared with A; what differs and is not excused fails.
    void compare(const Row& row, const Road& road, Engine engine, const std::set<std::string>& source,
                 std::set<std::string_view>& faults_seen) {
        auto& db = server(engine);
        std::string output;
        std::set<std::string> copy;
        if (engine == Engine::postgresql) {
            db.fresh_database("oracle_b");
            output = db.run_script_past_errors(road.ddl, "oracle_b").output;
            copy = lines_of(db.query(kPgCatalogue, "oracle_b"));
        } else {
            const auto databases = mariadb_databases();
            // Made as A's were, with their character set and collation, as a user's target would be.
            std::string made;
            for (const auto& name : databases) {
                if (name == "quav") continue;
                std::string options = db.query(fmt::format(
                    "select concat('CHARACTER SET ', default_character_set_name, ' COLLATE ', default_collation_name) "
                    "from information_schema.schemata where schema_name = '{}';",
                    name), "");
                while (!options.empty() && options.back() == '\n') options.pop_back();
                made += fmt::format("CREATE DATABASE `{}` {};\n", name, options);
            }
            empty_mariadb();
            (void)db.run_script(made, "");
            output = db.run_script_past_errors(road.ddl, databases.empty() ? "quav" : databases.front()).output;
            copy = lines_of(db.query(kMyCatalogue, "quav"));
        }
        std::vector<std::string> unexcused;
        const auto judge = [&](std::string_view what, const std::string& line) {
            if (!excused(row, road, engine, line, faults_seen)) unexcused.push_back(fmt::format("{} {}", what, line));
        };
        for (const auto& error : errors_of(output)) judge("error:", error);
        for (const auto& line : source)
            if (!copy.contains(line)) judge("lost:", line);
        for (const auto& line : copy)
            if (!source.contains(line)) judge("gained:", line);
        EXPECT_TRUE(unexcused.empty()) << road.name << " road into " << (engine == Engine::postgresql ? "PostgreSQL" : "MariaDB")
                                       << ", " << unexcused.size() << " difference(s):\n"
                                       << fmt::format("{}", fmt::join(unexcused, "\n")) << "\n\n" << road.ddl;
    }

    static std::string counted(const Counts& expected) {
        return fmt::format("{} {} {} {}\n", expected.tables, expected.columns, expected.keys, expected.foreign_keys);
    }

    // `want` is "tables columns keys foreign-keys" as the counting queries write them; with
    // `checks`, the number of CHECKs too.
    void counts(const Row& row, const Road& road, Engine engine, const std::string& want,
                std::set<std::string_view>& faults_seen, const std::string& checks = {}) {
        auto& db = server(engine);
        std::string output, got;
        if (engine == Engine::postgresql) {
            db.fresh_database("oracle_b");
            output = db.run_script_past_errors(road.ddl, "oracle_b").output;
            got = db.query(kPgCounts, "oracle_b");
            if (!checks.empty()) {
                const std::string got_checks = db.query(kPgChecks, "oracle_b");
                bool checks_excused = false;
                for (const Excuse& excuse : row.excuses)
                    if (excuse.line == "CHECKs" && excuse.road == road.name && got_checks != checks) {
                        faults_seen.insert(excuse.fault);
                        checks_excused = true;
                    }
                if (!checks_excused) {
                    EXPECT_EQ(got_checks, checks) << road.name << ": CHECKs into PostgreSQL\n" << road.ddl;
                }
            }
        } else {
            empty_mariadb();
            output = db.run_script_past_errors(road.ddl, "quav").output;
            got = db.query(kMyCounts, "quav");
        }
        std::vector<std::string> unexcused;
        for (const auto& error : errors_of(output))
            if (!excused(row, road, engine, error, faults_seen)) unexcused.push_back(error);
        const std::string where = engine == Engine::postgresql ? "PostgreSQL" : "MariaDB";
        EXPECT_TRUE(unexcused.empty()) << "into " << where << ":\n" << fmt::format("{}", fmt::join(unexcused, "\n"))
                                       << "\n\n" << road.ddl;
        bool count_excused = false;
        for (const Excuse& excuse : row.excuses)
            if (excuse.line == where && !excuse.fault.empty()) {
                faults_seen.insert(excuse.fault);
                count_excused = got != want;
            }
        if (!count_excused) {
            EXPECT_EQ(got, want) << "tables, columns, keys, foreign keys into " << where << "\n" << road.ddl;
        }
    }

    void run_row(const Row& row) {
        const auto folder = folder_path(row.folder);
        const auto path = folder / row.file;
        // A clone made away from the public inputs (CI lays them beside the checkout) has none of
        // them; beside them, a listed file that went missing fails its row.
        if (row.folder == "public" && !std::filesystem::is_directory(folder.parent_path()))
            GTEST_SKIP() << "no public inputs beside the checkout (" << folder.parent_path() << ")";
        ASSERT_TRUE(std::filesystem::exists(path)) << path << " is listed and absent";
        const std::string text = read_text(path);
        std::set<std::string_view> faults_seen;

        if (row.source == Source::tsql || row.source == Source::pasted_mysql) {
            for (const auto engine : {Engine::postgresql, Engine::mariadb}) {
                const auto dialect = engine == Engine::postgresql ? dm::SqlDialect::postgres : dm::SqlDialect::my_sql;
                const Road road = row.source == Source::tsql ? file_road(text, row.file, dialect)
                                                             : pasted_road(text, row.file, dialect);
                counts(row, road, engine, counted(engine == Engine::postgresql ? row.postgres : row.mysql), faults_seen);
            }
        } else if (row.source == Source::postgres) {
            auto& pg = server(Engine::postgresql);
            pg.fresh_database("oracle_a");
            std::string load;
            for (const auto before : row.before) load += loadable(read_text(folder / before));
            const auto made = pg.run_script(load + loadable(text), "oracle_a");
            ASSERT_TRUE(made.ok) << made.output.substr(0, 4000);
            const auto source = lines_of(pg.query(kPgCatalogue, "oracle_a"));
            const auto views = lines_of(pg.query(kPgViews, "oracle_a"));
            auto read = quav::app::connectors::import_postgres(connection_to("oracle_a"), [](const std::string&) {});
            ASSERT_TRUE(read) << model::fmt_core_error(read.error());
            const auto live = merged(std::move(read->import), row.file);
            const Road connector{"connector", ddl_of(live, dm::SqlDialect::postgres), read->warnings};
            const Road this_view = this_view_road(live, dm::SqlDialect::postgres, read->warnings);
            const Road file = file_road(load + text, row.file, dm::SqlDialect::postgres);
            for (const Road* road : {&connector, static_cast<const Road*>(&this_view), &file}) {
                expect_views_named(*road, views);
                compare(row, *road, Engine::postgresql, source, faults_seen);
            }
        } else {
            empty_mariadb();
            std::string load;
            for (const auto before : row.before) load += read_text(folder / before);
            auto& my = server(Engine::mariadb);
            const auto made = my.run_script(load + text, "quav");
            ASSERT_TRUE(made.ok) << made.output.substr(0, 4000);
            const auto source = lines_of(my.query(kMyCatalogue, "quav"));
            const auto views = lines_of(my.query(kMyViews, "quav"));
            const std::string counted_in_a = my.query(kMyCounts, "quav");
            const std::string checks_in_a = my.query(kMyChecks, "quav");
            Road this_view;
            const Road connector = pasted_road(pasted_results(), row.file, dm::SqlDialect::my_sql, &this_view);
            const Road file = file_road(load + text, row.file, dm::SqlDialect::my_sql);
            // mariadb-dump's script of A, as a user exports it, through the schema import too.
            std::string databases;
            for (const auto& name : mariadb_databases())
                if (name != "quav") databases += " " + name;
            if (databases.empty()) databases = " quav";
            const auto dumped = my.tool("mariadb-dump", "--no-data --skip-comments --databases" + databases);
            ASSERT_TRUE(dumped.ok) << dumped.output;
            Road dump = file_road(dumped.output, row.file, dm::SqlDialect::my_sql);
            dump.name = "dump";
            for (const Road* road : {&connector, static_cast<const Road*>(&this_view), &file, static_cast<const Road*>(&dump)}) {
                expect_views_named(*road, views);
                // Each road's B is made from A's list of databases, so A is loaded again after.
                compare(row, *road, Engine::mariadb, source, faults_seen);
                empty_mariadb();
                ASSERT_TRUE(my.run_script(load + text, "quav").ok);
            }
            // MySQL ignores a name's case where PostgreSQL keeps a quoted one's: the script's
            // DDL for PostgreSQL must run, its CHECKs, defaults, generated columns and indexes
            // finding the names they write in any case, and bring through what A holds.
            Road into_postgres = file_road(load + text, row.file, dm::SqlDialect::postgres);
            into_postgres.name = "file into PostgreSQL";
            counts(row, into_postgres, Engine::postgresql, counted_in_a, faults_seen, checks_in_a);
            // The same for the pasted results, which name no server either: they are MySQL's.
            Road pasted_into_postgres = pasted_road(pasted_results(), row.file, dm::SqlDialect::postgres);
            pasted_into_postgres.name = "connector into PostgreSQL";
            counts(row, pasted_into_postgres, Engine::postgresql, counted_in_a, faults_seen, checks_in_a);
        }
        // A fault a row still names must still show: once mended, its excuse goes.
        for (const Excuse& excuse : row.excuses) {
            if (!excuse.fault.empty()) {
                EXPECT_TRUE(faults_seen.contains(excuse.fault))
                    << "no difference shows \"" << excuse.fault << "\" any more: take its excuse out of the row";
            }
        }
    }

    static inline std::unique_ptr<DatabaseServer> postgres_;
    static inline std::unique_ptr<DatabaseServer> mariadb_;
};

TEST_P(DatabaseOracle, EachRoadRunsBackIntoAnEqualCatalogue) { run_row(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Schemas, DatabaseOracle, ::testing::ValuesIn(rows_of(false)), row_name);

// The long files, under the label heavy.
class DatabaseOracleHeavy : public DatabaseOracle {};

TEST_P(DatabaseOracleHeavy, EachRoadRunsBackIntoAnEqualCatalogue) { run_row(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Schemas, DatabaseOracleHeavy, ::testing::ValuesIn(rows_of(true)), row_name);

} // namespace
} // namespace quav::database_oracle
