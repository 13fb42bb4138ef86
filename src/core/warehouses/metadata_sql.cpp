/*
 * Supplies the SQL that reads a database's tables, columns, keys and views and, for some products,
 * routines and usage, in two shapes. source_sql returns a script for a person to run and paste
 * back, picked by product name, while postgres_catalog_queries and bigquery_metadata_queries
 * return separate queries, each with a label. The PostgreSQL and Redshift constants serve both
 * shapes, and the BigQuery script is built from its query list, so an edit there reaches both.
 * Catalogue columns are renamed to common names such as table_schema and ref_table, though the
 * Oracle script keeps several of its own.
 */
#include "core/warehouses/metadata_sql.hpp"

#include "base/unicode_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <initializer_list>

namespace quav::core::warehouses {

namespace {

using namespace std::string_view_literals;

// Schemas of the server itself: the PostgreSQL catalogue, the information schema, TOAST and
// temporary schemas.
constexpr std::string_view kPgTables =
    "select current_database() as table_catalog, n.nspname as table_schema, c.relname as table_name, case "
    "c.relkind when 'v' then 'VIEW' when 'm' then 'MATERIALIZED VIEW' when 'f' then 'FOREIGN TABLE' else 'BASE "
    "TABLE' end as table_type, obj_description(c.oid, 'pg_class') as table_comment, c.reltuples::bigint as "
    "row_count from pg_class c join pg_namespace n on n.oid = c.relnamespace where c.relkind in ('r', 'p', 'v', "
    "'m', 'f') and n.nspname not in ('pg_catalog', 'information_schema') and n.nspname not like 'pg\\_%'";
// Partitions name the table they belong to, as pg_inherits says, with their bounds; a partitioned
// table says how it is split, and a table that inherits (not as a partition) names its parent.
// Redshift has no partitions and no relispartition, so it reads the plain form above.
constexpr std::string_view kPgTablesWithPartitions =
    "select current_database() as table_catalog, n.nspname as table_schema, c.relname as table_name, case "
    "c.relkind when 'v' then 'VIEW' when 'm' then 'MATERIALIZED VIEW' when 'f' then 'FOREIGN TABLE' else 'BASE "
    "TABLE' end as table_type, obj_description(c.oid, 'pg_class') as table_comment, c.reltuples::bigint as "
    "row_count, pn.nspname as parent_schema, pc.relname as parent_table, case when c.relkind = 'p' then "
    "pg_get_partkeydef(c.oid) end as partition_key, case when c.relispartition then pg_get_expr(c.relpartbound, "
    "c.oid) end as partition_bound, hn.nspname as inherits_schema, hc.relname as inherits_table from pg_class c "
    "join pg_namespace n on n.oid = c.relnamespace left join pg_inherits i on i.inhrelid = c.oid and "
    "c.relispartition left join pg_class pc on pc.oid = i.inhparent left join pg_namespace pn on pn.oid = "
    "pc.relnamespace left join pg_inherits h on h.inhrelid = c.oid and not c.relispartition and h.inhseqno = 1 "
    "left join pg_class hc on hc.oid = h.inhparent left join pg_namespace hn on hn.oid = hc.relnamespace where "
    "c.relkind in ('r', 'p', 'v', 'm', 'f') and n.nspname not in ('pg_catalog', 'information_schema') and "
    "n.nspname not like 'pg\\_%'";
// Read for Redshift only; the PostgreSQL lists use kPgAttributeColumns. Both return the same seven
// column names in the same order, so a result of either can be read alike. A column renamed in one
// has to be renamed in the other.
constexpr std::string_view kPgColumns =
    "select table_catalog, table_schema, table_name, column_name, data_type, is_nullable, ordinal_position from "
    "information_schema.columns where table_schema not in ('pg_catalog', 'information_schema') and table_schema "
    "not like 'pg\\_%'";
// The information schema calls an enum, a domain or an array "USER-DEFINED" or "ARRAY" and drops
// lengths, precision and scale; format_type writes each type as it is declared (character(20),
// numeric(4,2), mpaa_rating, text[]), and pg_attribute holds materialized views too.
constexpr std::string_view kPgAttributeColumns =
    "select current_database() as table_catalog, n.nspname as table_schema, c.relname as table_name, a.attname "
    "as column_name, format_type(a.atttypid, a.atttypmod) as data_type, case when a.attnotnull then 'NO' else "
    "'YES' end as is_nullable, a.attnum as ordinal_position from pg_attribute a join pg_class c on c.oid = "
    "a.attrelid join pg_namespace n on n.oid = c.relnamespace where c.relkind in ('r', 'p', 'v', 'm', 'f') and "
    "a.attnum > 0 and not a.attisdropped and n.nspname not in ('pg_catalog', 'information_schema') and n.nspname "
    "not like 'pg\\_%'";
// The foreign-key test sits in the left join's condition and not in the where clause: a primary
// key then keeps its row with the ref_ columns null, where a test in the where clause would drop
// it. The else branch can mean only a foreign key, as the where clause lets through just the two
// types. Constraint names may repeat between tables, so key_column_usage is joined on schema and
// table as well.
constexpr std::string_view kRedshiftKeys =
    "select tc.table_schema, tc.table_name, kcu.column_name, case tc.constraint_type when 'PRIMARY KEY' then 'P' "
    "else 'R' end as constraint_type, tc.constraint_name, ccu.table_schema as ref_schema, ccu.table_name as "
    "ref_table, ccu.column_name as ref_column from information_schema.table_constraints tc join "
    "information_schema.key_column_usage kcu on kcu.constraint_name = tc.constraint_name and kcu.table_schema = "
    "tc.table_schema and kcu.table_name = tc.table_name left join information_schema.constraint_column_usage ccu "
    "on tc.constraint_type = 'FOREIGN KEY' and ccu.constraint_name = tc.constraint_name and "
    "ccu.constraint_schema = tc.constraint_schema where tc.constraint_type in ('PRIMARY KEY', 'FOREIGN KEY') and "
    "tc.table_schema not in ('pg_catalog', 'information_schema') and tc.table_schema not like 'pg\\_%'";
// What a column holds beside its type: its default (a generated column's expression sits in the
// same place), identity with its own start and step, a collation other than its type's, and
// comment. Apart from the columns, as attgenerated came in version 12.
constexpr std::string_view kPgColumnFacts =
    "select n.nspname as table_schema, c.relname as table_name, a.attname as column_name, case when a.attgenerated "
    "= '' then pg_get_expr(d.adbin, d.adrelid) end as column_default, case a.attidentity when 'a' then 'always' "
    "when 'd' then 'by default' end as identity_generation, case when a.attidentity <> '' then (select 'START "
    "WITH ' || q.seqstart || ' INCREMENT BY ' || q.seqincrement from pg_depend dep join pg_sequence q on "
    "q.seqrelid = dep.objid where dep.classid = 'pg_class'::regclass and dep.refobjid = c.oid and dep.refobjsubid "
    "= a.attnum and dep.deptype = 'i' and (q.seqstart <> 1 or q.seqincrement <> 1) limit 1) end as "
    "identity_options, case when a.attcollation <> 0 and a.attcollation <> t.typcollation then (select "
    "quote_ident(cl.collname) from pg_collation cl where cl.oid = a.attcollation) end as collation_name, case "
    "when a.attgenerated = 's' then pg_get_expr(d.adbin, d.adrelid) end as generation_expression, "
    "col_description(c.oid, a.attnum) as column_comment from pg_attribute a join pg_class c on c.oid = a.attrelid "
    "join pg_namespace n on n.oid = c.relnamespace join pg_type t on t.oid = a.atttypid left join pg_attrdef d on "
    "d.adrelid = a.attrelid and d.adnum = a.attnum where c.relkind in "
    "('r', 'p', 'v', 'm', 'f') and a.attnum > 0 and not a.attisdropped and n.nspname not in ('pg_catalog', "
    "'information_schema') and n.nspname not like 'pg\\_%'";
// Each key's columns with their place in it, in the key's own order, which need not be the order
// of the table's columns; unique, check and exclusion constraints beside them, a check or an
// exclusion with its text, a foreign key with its actions. The copies PostgreSQL makes of a
// partitioned table's constraints on each partition (conparentid set) are its own doing, not the
// schema's: a foreign key cloned onto one partition of the referenced table would refuse rows
// that live in the others.
constexpr std::string_view kPgKeys =
    "select n.nspname as table_schema, c.relname as table_name, a.attname as column_name, case con.contype when "
    "'p' then 'P' when 'u' then 'U' when 'c' then 'C' when 'x' then 'X' else 'R' end as constraint_type, con.conname as "
    "constraint_name, rn.nspname as ref_schema, rc.relname as ref_table, ra.attname as ref_column, k.i as "
    "key_position, case when con.contype in ('c', 'x') then pg_get_constraintdef(con.oid) end as check_clause, "
    "case "
    "con.confdeltype when 'c' then 'CASCADE' when 'n' then 'SET NULL' when 'd' then 'SET DEFAULT' when 'r' then "
    "'RESTRICT' end as delete_rule, case con.confupdtype when 'c' then 'CASCADE' when 'n' then 'SET NULL' when 'd' "
    "then 'SET DEFAULT' when 'r' then 'RESTRICT' end as update_rule from pg_constraint con join pg_class c on "
    "c.oid = con.conrelid join pg_namespace n on n.oid = c.relnamespace cross join lateral unnest(con.conkey) with "
    "ordinality as k(attnum, i) join pg_attribute a on a.attrelid = con.conrelid and a.attnum = k.attnum left join "
    "pg_class rc on rc.oid = con.confrelid left join pg_namespace rn on rn.oid = rc.relnamespace left join "
    "pg_attribute ra on ra.attrelid = con.confrelid and ra.attnum = con.confkey[k.i] where con.contype in ('p', "
    "'f', 'u', 'c', 'x') and con.conparentid = 0 and n.nspname not in ('pg_catalog', 'information_schema') and "
    "n.nspname not like 'pg\\_%' order by n.nspname, c.relname, con.conname, k.i";
// The indexes a schema declares itself: not those behind a key, a UNIQUE or an EXCLUDE
// constraint, which the constraints write, nor a partition's share of its table's index.
constexpr std::string_view kPgIndexes =
    "select n.nspname as table_schema, c.relname as table_name, ic.relname as index_name, "
    "pg_get_indexdef(i.indexrelid) as index_definition from pg_index i join pg_class ic on ic.oid = i.indexrelid "
    "join pg_class c on c.oid = i.indrelid join pg_namespace n on n.oid = c.relnamespace where not exists (select "
    "1 from pg_constraint k where k.conindid = i.indexrelid and k.contype in ('p', 'u', 'x')) and not exists "
    "(select 1 from pg_inherits h where h.inhrelid = i.indexrelid) and n.nspname not in ('pg_catalog', "
    "'information_schema') and n.nspname not like 'pg\\_%' order by n.nspname, c.relname, ic.relname";
// The enums and domains each table's columns use, arrays of them and the types a domain is made
// of included, each as the statement that makes it again and after the types it is made of (the
// deeper a type lies under the columns, the earlier): without them every table using one fails.
// A type an extension brings comes with its extension.
constexpr std::string_view kPgTypes =
    "with recursive used(relid, typid, depth) as (select c.oid, case when t.typcategory = 'A' then t.typelem "
    "else t.oid end, 0 from pg_attribute a join pg_class c on c.oid = a.attrelid join pg_namespace n on n.oid = "
    "c.relnamespace join pg_type t on t.oid = a.atttypid where c.relkind in ('r', 'p') and a.attnum > 0 and not "
    "a.attisdropped and n.nspname not in ('pg_catalog', 'information_schema') and n.nspname not like 'pg\\_%' "
    "union select u.relid, case when b.typcategory = 'A' then b.typelem else b.oid end, u.depth + 1 from used u "
    "join pg_type d on d.oid = u.typid join pg_type b on b.oid = d.typbasetype where d.typtype = 'd' and u.depth "
    "< 8) select n.nspname as table_schema, c.relname as table_name, case t.typtype when 'e' then 'CREATE TYPE ' "
    "|| format_type(t.oid, null) || ' AS ENUM (' || coalesce((select string_agg(quote_literal(e.enumlabel), ', ' "
    "order by e.enumsortorder) from pg_enum e where e.enumtypid = t.oid), '') || ')' else 'CREATE DOMAIN ' || "
    "format_type(t.oid, null) || ' AS ' || format_type(t.typbasetype, t.typtypmod) || coalesce(' DEFAULT ' || "
    "t.typdefault, '') || case when t.typnotnull then ' NOT NULL' else '' end || coalesce((select string_agg(' ' "
    "|| pg_get_constraintdef(k.oid), '' order by k.conname) from pg_constraint k where k.contypid = t.oid and "
    "k.contype = 'c'), '') end as type_definition from used u join pg_type t on t.oid = u.typid join pg_class c "
    "on c.oid = u.relid join pg_namespace n on n.oid = c.relnamespace where t.typtype in ('e', 'd') and not "
    "exists (select 1 from pg_depend x where x.classid = 'pg_type'::regclass and x.objid = t.oid and x.deptype = "
    "'e') group by n.nspname, c.relname, t.oid, t.typtype, t.typbasetype, t.typtypmod, t.typdefault, "
    "t.typnotnull order by n.nspname, c.relname, max(u.depth) desc, format_type(t.oid, null)";
// The C++ "\\_" reaches the server as "\_", which PostgreSQL's LIKE takes for a plain underscore:
// the schema "pg_toast" is left out, while one named "pgdata" stays. An unescaped "_" would stand
// for any character and lose "pgdata" too.
constexpr std::string_view kPgViews =
    "select schemaname as table_schema, viewname as table_name, definition as view_definition from pg_views where "
    "schemaname not in ('pg_catalog', 'information_schema') and schemaname not like 'pg\\_%'";
// pg_views does not list materialized views, so their definitions need a query of their own. The
// columns carry the same names as those of kPgViews, so both results read alike. Only the
// PostgreSQL lists include it.
constexpr std::string_view kPgMatviews =
    "select schemaname as table_schema, matviewname as table_name, definition as view_definition from pg_matviews";
// "{}" is the catalogue the routines are read from: pg_proc, or Redshift's pg_proc_info, as
// Redshift's pg_proc has no prokind.
constexpr std::string_view kPgRoutinesHead =
    "select n.nspname as routine_schema, p.proname as routine_name, case p.prokind when 'p' then 'PROCEDURE' "
    "else 'FUNCTION' end as routine_type, p.prosrc as routine_definition from ";
// Starts with a blank because pg_routines joins it straight onto the catalogue name, giving "from
// pg_proc p join ...". Only SQL and PL/pgSQL routines are kept: for them prosrc holds the body,
// while for a C function it holds no more than the name of a symbol.
constexpr std::string_view kPgRoutinesTail =
    " p join pg_namespace n on n.oid = p.pronamespace join pg_language l on l.oid = p.prolang where n.nspname not "
    "in ('pg_catalog', 'information_schema') and n.nspname not like 'pg\\_%' and l.lanname in ('sql', 'plpgsql')";
// stl_scan holds a row per slice and scan step, so a plain count would grow with the cluster;
// counting distinct query numbers makes a query that scans a table on four slices one read. User 1
// is the system's own and is left out. The inner join to pg_class drops scans of tables that no
// longer exist.
constexpr std::string_view kRedshiftScans =
    "select trim(n.nspname) as table_schema, trim(c.relname) as table_name, count(distinct s.query) as reads, "
    "max(s.endtime) as last_read from stl_scan s join pg_class c on c.oid = s.tbl join pg_namespace n on n.oid = "
    "c.relnamespace where s.userid > 1 group by 1, 2";
// PostgreSQL's greatest skips nulls, so a table read only by sequential scans still gets a time,
// and last_read is null only when neither kind of scan has been recorded. There is no count of
// reads here, unlike in kRedshiftScans.
constexpr std::string_view kPgLastScans =
    "select schemaname as table_schema, relname as table_name, greatest(last_seq_scan, last_idx_scan) as "
    "last_read from pg_stat_user_tables";

// The catalogue name goes into the SQL as it is, with no quoting, so pass only a fixed name.
// Whatever it names must have the columns read here, prokind and prosrc among them.
std::string pg_routines(std::string_view catalogue) {
    return std::string(kPgRoutinesHead) + std::string(catalogue) + std::string(kPgRoutinesTail);
}

// Each statement is closed with ";" and a line break, and a blank line separates it from the next:
// a header "-- h" with the statements "a" and "b" gives "-- h", "a;", an empty line and "b;".
// Statements must therefore come without a semicolon of their own, and header lines must bring
// their own "--".
std::string script(std::initializer_list<std::string_view> header, std::initializer_list<std::string> statements) {
    std::string text;
    for (const auto line : header) text.append(line).push_back('\n');
    bool first = true;
    for (const auto& statement : statements) {
        if (!first) text.push_back('\n');
        first = false;
        text.append(statement).append(";\n");
    }
    return text;
}

// Puts a line break between the parts but none after the last, as script adds the ";" right there.
// The parts are views, so a part built with "+" lives only until the full expression ends; the
// text is copied out before that.
std::string lines(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const auto part : parts) {
        if (!text.empty()) text.push_back('\n');
        text.append(part);
    }
    return text;
}

// Keys are primary ones only. keycoluse lists the columns of unique and foreign keys too and does
// not say which is which, hence the join to tabconst for the type. colno counts from 0, so
// ordinal_position starts one lower than in the PostgreSQL queries and serves as an order, not as
// a number shared between products. card is -1 for a table without statistics, and row_count
// passes that on.
std::string db2_text() {
    return script(
        {"-- Db2: run each query and export as CSV with headers; paste them together with a blank line between."},
        {"select tabschema as table_schema, tabname as table_name, case type when 'V' then 'VIEW' else 'TABLE' end "
         "as table_type, remarks as table_comment, card as row_count from syscat.tables where tabschema not like "
         "'SYS%'",
         "select tabschema as table_schema, tabname as table_name, colname as column_name, typename as data_type, "
         "nulls as nullable, colno as ordinal_position, remarks as column_comment from syscat.columns where "
         "tabschema not like 'SYS%'",
         "select k.tabschema as table_schema, k.tabname as table_name, k.colname as column_name, 'P' as "
         "constraint_type, k.constname as constraint_name from syscat.keycoluse k join syscat.tabconst c on "
         "c.constname = k.constname and c.tabschema = k.tabschema where c.type = 'P'",
         "select viewschema as table_schema, viewname as table_name, text as view_definition from syscat.views "
         "where viewschema not like 'SYS%'"});
}

// A piece of a condition, to follow a column name: the statements below put it after table_schema,
// constraint_schema and routine_schema. It names the server's own schemas, so a new one to skip is
// added here once.
constexpr std::string_view kMysqlUserSchemas = "not in ('mysql', 'sys', 'information_schema', 'performance_schema')";

// MySQL has no level above the schema, and its own table_catalog reads "def" for every table, so
// the schema name is returned as the catalogue too. The key query joins on the table name as well
// as the constraint name because each primary key is called PRIMARY: without it, every primary key
// of a schema would pair with all the others. The left join to referential_constraints leaves the
// delete and update rules null for primary and unique keys.
std::string mysql_text() {
    // A std::string, since "+" with a literal needs one; a string_view does not join to a literal
    // that way.
    const std::string user_schemas(kMysqlUserSchemas);
    // Worked defaults: MySQL's bare new passes none of the tests and is quoted to 'new', MariaDB's
    // 'new' already starts with a quote and stays, -1.5 passes the number test and uuid() ends in
    // ")". An index on the first ten characters of name gives the column text "name"(10); for a
    // whole column sub_part is null, which makes the inner concat null, and coalesce turns that
    // into nothing instead of losing the index text.
    return script(
        {"-- MySQL / MariaDB: run each query and export as CSV with headers; paste them together with a blank "
         "line between."},
        {"select table_schema as table_catalog, table_schema, table_name, table_type, table_comment, table_rows as "
         "row_count, table_collation from information_schema.tables where table_schema " + user_schemas,
         // MariaDB quotes a literal default and writes an absent one as NULL; MySQL writes a literal
         // bare and marks an expression DEFAULT_GENERATED: either way the default comes out as SQL.
         lines({"select table_schema as table_catalog, table_schema, table_name, column_name, column_type as "
                "data_type, is_nullable, ordinal_position, column_comment, extra, generation_expression, "
                "character_set_name, collation_name,",
                "  case when column_default is null or column_default = 'NULL' then null when column_default like "
                "'''%' or column_default regexp '^-?[0-9.]+$' or column_default like '%)' or extra like "
                "'%DEFAULT_GENERATED%' then column_default else quote(column_default) end as column_default",
                "  from information_schema.columns where table_schema " + user_schemas}),
         lines({"select k.table_schema as table_catalog, k.table_schema, k.table_name, k.column_name, case "
                "t.constraint_type when 'PRIMARY KEY' then 'P' when 'UNIQUE' then 'U' else 'R' end as "
                "constraint_type, k.constraint_name, k.referenced_table_schema as ref_catalog, "
                "k.referenced_table_schema as ref_schema, k.referenced_table_name as ref_table, "
                "k.referenced_column_name as ref_column, k.ordinal_position as key_position, r.delete_rule, "
                "r.update_rule",
                "  from information_schema.key_column_usage k join information_schema.table_constraints t on "
                "t.constraint_schema = k.constraint_schema and t.table_name = k.table_name and t.constraint_name = "
                "k.constraint_name",
                "  left join information_schema.referential_constraints r on r.constraint_schema = "
                "k.constraint_schema and r.table_name = k.table_name and r.constraint_name = k.constraint_name",
                "  where t.constraint_type in ('PRIMARY KEY', 'UNIQUE', 'FOREIGN KEY') and k.table_schema " +
                    user_schemas + " order by k.table_schema, k.table_name, k.constraint_name, k.ordinal_position"}),
         // Indexes beside the keys (a UNIQUE one is a UNIQUE constraint, read above), FULLTEXT and
         // SPATIAL ones by their method.
         lines({"select table_schema as table_catalog, table_schema, table_name, index_name, concat('CREATE INDEX "
                "\"', replace(index_name, '\"', '\"\"'), '\" ON \"', replace(table_name, '\"', '\"\"'), '\" USING ', "
                "lower(index_type), ' (', group_concat(concat('\"', replace(column_name, '\"', '\"\"'), '\"', "
                "coalesce(concat('(', sub_part, ')'), '')) order by seq_in_index separator ', '), ')') as "
                "index_definition",
                "  from information_schema.statistics where non_unique = 1 and table_schema " + user_schemas +
                    " group by table_schema, table_name, index_name, index_type"}),
         // The CHECK constraints. MySQL 8's check_constraints has no table name and names a CHECK
         // once per schema, MariaDB's names it per table and has the table: the natural join takes
         // the table from table_constraints and pairs on every column the two lists share, so it
         // is exact on both (with MariaDB, two tables' same-named CHECKs pair each with its own).
         lines({"select constraint_schema as table_catalog, constraint_schema as table_schema, table_name, '' as "
                "column_name, 'C' as constraint_type, constraint_name, check_clause",
                "  from information_schema.table_constraints t natural join information_schema.check_constraints",
                "  where t.constraint_type = 'CHECK' and constraint_schema " + user_schemas}),
         "select table_schema as table_catalog, table_schema, table_name, view_definition from "
         "information_schema.views where table_schema " + user_schemas,
         "select routine_schema as table_catalog, routine_schema, routine_name, routine_type, routine_definition "
         "from information_schema.routines where routine_schema " + user_schemas});
}

// The first statement reads m_tables and so marks each row TABLE; views appear only in the last
// one, with their definitions. The test against 'SYS' stands beside the pattern '_SYS%' because
// that pattern needs a character before "SYS" and so does not cover the plain name.
std::string hana_text() {
    return script(
        {"-- SAP HANA: run each query and export as CSV with headers; paste them together with a blank line "
         "between."},
        {"select schema_name as table_schema, table_name, 'TABLE' as table_type, comments as table_comment, "
         "record_count as row_count from m_tables where schema_name not like '_SYS%' and schema_name <> 'SYS'",
         "select schema_name as table_schema, table_name, column_name, data_type_name as data_type, is_nullable, "
         "position as ordinal_position, comments as column_comment from table_columns where schema_name not like "
         "'_SYS%' and schema_name <> 'SYS'",
         "select schema_name as table_schema, table_name, column_name, case when is_primary_key = 'TRUE' then 'P' "
         "else 'R' end as constraint_type, constraint_name, referenced_schema_name as ref_schema, "
         "referenced_table_name as ref_table, referenced_column_name as ref_column from referential_constraints",
         "select schema_name as table_schema, view_name as table_name, definition as view_definition from views "
         "where schema_name not like '_SYS%' and schema_name <> 'SYS'"});
}

// HR and SALES are sample owners, and the list is repeated in each statement, twice in the first,
// so a reader has to change every copy. Names such as owner, comments, nullable and column_id stay
// as Oracle has them, so a result of this script does not carry the same headers as those of the
// other products.
std::string oracle_text() {
    // In the first statement the union takes its column names from the upper half, and the view
    // half fills num_rows and comments with null to match. In the key statement, equal positions
    // pair the columns of a foreign key with those it refers to: a key of two columns gives two
    // rows, where leaving the position out would give four. Primary keys have no
    // r_constraint_name, so the left joins leave their ref_ columns null.
    return script(
        {"-- Oracle: run each query in SQL Developer or SQLcl, export as CSV with headers, then paste them "
         "together (a blank line between each).",
         "-- Change the owner list to the schemas you want."},
        {lines({"select owner, table_name, 'TABLE' as table_type, num_rows, (select comments from all_tab_comments "
                "c where c.owner = t.owner and c.table_name = t.table_name) as comments",
                "  from all_tables t where owner in ('HR', 'SALES')",
                "union all select owner, view_name, 'VIEW', null, null from all_views where owner in ('HR', "
                "'SALES')"}),
         "select owner, table_name, column_name, data_type, nullable, column_id from all_tab_columns where owner "
         "in ('HR', 'SALES')",
         lines({"select c.owner, c.table_name, cc.column_name, c.constraint_type, c.constraint_name, r.owner as "
                "ref_schema, r.table_name as ref_table, rc.column_name as ref_column",
                "  from all_constraints c join all_cons_columns cc on cc.owner = c.owner and cc.constraint_name = "
                "c.constraint_name",
                "  left join all_constraints r on r.owner = c.r_owner and r.constraint_name = c.r_constraint_name",
                "  left join all_cons_columns rc on rc.owner = r.owner and rc.constraint_name = r.constraint_name "
                "and rc.position = cc.position",
                " where c.constraint_type in ('P', 'R') and c.owner in ('HR', 'SALES')"}),
         "select owner, view_name, text from all_views where owner in ('HR', 'SALES')",
         lines({"select owner, name, type, referenced_owner, referenced_name, referenced_type from all_dependencies",
                " where owner in ('HR', 'SALES') and type in ('PROCEDURE', 'FUNCTION', 'PACKAGE BODY', 'TRIGGER', "
                "'VIEW', 'MATERIALIZED VIEW') and referenced_type in ('TABLE', 'VIEW')"})});
}

// Kind 'O' is a table without a primary index, so it is read beside 'T' and comes out as TABLE.
// columntype holds Teradata's short codes, such as CV for VARCHAR, so data_type is a code here and
// not a type name. The key statement gives foreign keys only, hence the constant 'R'. View
// definitions come from the same dbc.tablesv as the table list, told apart by kind 'V'.
std::string teradata_text() {
    return script(
        {"-- Teradata: run each query and export as CSV with headers; paste them together with a blank line "
         "between."},
        {"select databasename as table_schema, tablename as table_name, case tablekind when 'V' then 'VIEW' else "
         "'TABLE' end as table_type, commentstring as table_comment from dbc.tablesv where tablekind in ('T', 'O', "
         "'V')",
         "select databasename as table_schema, tablename as table_name, columnname as column_name, columntype as "
         "data_type, nullable, columnid as ordinal_position, commentstring as column_comment from dbc.columnsv",
         "select childdb as table_schema, childtable as table_name, childkeycolumn as column_name, 'R' as "
         "constraint_type, indexname as constraint_name, parentdb as ref_schema, parenttable as ref_table, "
         "parentkeycolumn as ref_column from dbc.all_ri_childrenv",
         "select databasename as table_schema, tablename as table_name, requesttext as view_definition from "
         "dbc.tablesv where tablekind = 'V'"});
}

// Holds the same statements in the same order as postgres_catalog_queries(false), without the
// since values that list attaches to two of them. The two lists are written out separately, so a
// query added to one has to be added to the other by hand.
std::string postgres_text() {
    return script({"-- PostgreSQL (and most databases with an information schema): run each query and export as "
                   "CSV with headers; paste them together with a blank line between."},
                  {std::string(kPgTablesWithPartitions), std::string(kPgAttributeColumns),
                   std::string(kPgColumnFacts), std::string(kPgKeys), std::string(kPgIndexes),
                   std::string(kPgTypes), std::string(kPgViews), std::string(kPgMatviews), pg_routines("pg_proc"), std::string(kPgLastScans)});
}

// The Redshift list of postgres_catalog_queries without its routines query. kPgTables is used
// because the form with partitions reads columns Redshift does not have.
std::string redshift_text() {
    return script({"-- Redshift: run each query and export as CSV with headers; paste them together with a blank "
                   "line between."},
                  {std::string(kPgTables), std::string(kPgColumns), std::string(kRedshiftKeys),
                   std::string(kPgViews), std::string(kRedshiftScans)});
}

std::string bigquery_text() {
    std::string text = "-- BigQuery: replace my-project and region-us, run each query in the console, save results "
                       "as CSV or JSON, then paste them together with a blank line between.\n";
    // Dereferenced below without a check, which holds because both sample names pass
    // bigquery_name; an upper-case sample would not. They come out as my-project and region-us,
    // the two words the heading tells the reader to replace. 30 is the number of days of job
    // history read.
    const auto queries = bigquery_metadata_queries("my-project", "us", 30);
    // Closes each statement itself, as script does not take part here; the text therefore ends
    // with a blank line.
    for (const auto& query : *queries) text += query.sql + ";\n\n";
    return text;
}

// Both names are set between backticks in the SQL, and none of the characters let through can
// close those. "us" passes, while "US", an empty name or one with a blank does not. The "." and
// ":" are there because a project ID may carry a domain in front.
bool bigquery_name(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == ':' || c == '-';
    });
}

// Replaces each "{}" in turn with the next of `values`.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string text;
    auto next = values.begin();
    for (std::size_t at = 0; at < pattern.size();) {
        const auto mark = pattern.find("{}", at);
        // With no mark left, or no value left, the rest is copied as it stands, so a "{}" without
        // a value stays in the text. Values beyond the last mark are ignored.
        if (mark == std::string_view::npos || next == values.end()) {
            text.append(pattern.substr(at));
            break;
        }
        text.append(pattern.substr(at, mark - at)).append(*next++);
        // Goes on in the pattern behind the mark, never in the inserted text, so a "{}" inside a
        // value is not filled in turn.
        at = mark + 2;
    }
    return text;
}

} // namespace

// The third field is true for the tables and columns queries and false for the others, in both
// lists alike. Only the SQL differs between the two for those entries, so a caller finds them
// under the same labels whichever server it reads.
std::vector<MetadataQuery> postgres_catalog_queries(bool redshift) {
    if (redshift) {
        // Redshift gets the plain table and column forms and takes its routines from pg_proc_info.
        // It has no entries for column details, indexes, types or materialized views, whose
        // queries are kept to the PostgreSQL list.
        return {{std::string(kPgTables), "tables", true},
                {std::string(kPgColumns), "columns", true},
                {std::string(kRedshiftKeys), "keys", false},
                {std::string(kPgViews), "views", false},
                {pg_routines("pg_proc_info"), "routines", false},
                {std::string(kRedshiftScans), "recent scans", false}};
    }
    // Two entries carry a fourth value, kColumnFactsSince and kLastScansSince, as they read
    // catalogue columns that older servers lack. Column details are kept apart from the columns
    // query so that such a server can still answer the latter.
    return {{std::string(kPgTablesWithPartitions), "tables", true},
            {std::string(kPgAttributeColumns), "columns", true},
            {std::string(kPgColumnFacts), "column details", false, kColumnFactsSince},
            {std::string(kPgKeys), "keys", false},
            {std::string(kPgIndexes), "indexes", false},
            {std::string(kPgTypes), "types", false},
            {std::string(kPgViews), "views", false},
            {std::string(kPgMatviews), "materialized views", false},
            {pg_routines("pg_proc"), "functions and procedures", false},
            {std::string(kPgLastScans), "last scans", false, kLastScansSince}};
}

std::string source_sql(std::string_view product) {
    // Lower-cased so that "MySQL" and "mysql" pick the same script; the keys compared below must
    // be written in lower case to be reachable.
    const std::string key = base::to_lower(product);
    if (key == "db2") return db2_text();
    if (key == "hana" || key == "sap hana") return hana_text();
    if (key == "mysql") return mysql_text();
    if (key == "oracle") return oracle_text();
    if (key == "teradata") return teradata_text();
    if (key == "bigquery") return bigquery_text();
    if (key == "redshift") return redshift_text();
    // An unknown or empty product gets the PostgreSQL script, so a misspelt name gives no error.
    return postgres_text();
}

model::CoreResult<std::vector<MetadataQuery>> bigquery_metadata_queries(std::string_view project,
                                                                        std::string_view region, std::uint32_t days) {
    // The check comes before any SQL is put together, as the names are inserted without further
    // quoting. The region is given without its prefix: "us" is right, while "region-us" would pass
    // the check and become "region-region-us".
    if (!bigquery_name(project) || !bigquery_name(region))
        return std::unexpected(model::CoreError::invalid(
            "the BigQuery project and region may hold only lower-case letters, digits, \".\", \"_\", \":\" and \"-\""));
    // For my-project and us this reads `my-project`.`region-us`.INFORMATION_SCHEMA, and each
    // pattern adds the view's name after a dot. Reading at the region's level covers all its
    // datasets with one query.
    const std::string q = fmt::format("`{}`.`region-{}`.INFORMATION_SCHEMA", project, region);
    // Made from an unsigned number, so the text is digits alone. With 0 days the window is empty,
    // and the usage and lineage queries find nothing.
    const std::string d = std::to_string(days);
    std::vector<MetadataQuery> queries;
    queries.push_back({fill("select table_catalog, table_schema, table_name, table_type from {}.TABLES", {q}),
                       "tables", true});
    // Returns the same seven column names as kPgColumns.
    queries.push_back({fill("select table_catalog, table_schema, table_name, column_name, data_type, is_nullable, "
                            "ordinal_position from {}.COLUMNS",
                            {q}),
                       "columns", true});
    // CONSTRAINT_COLUMN_USAGE also lists a primary key's own columns. The foreign-key test in the
    // left join's condition keeps those out, so a primary key comes back with null ref_ columns
    // instead of seeming to refer to itself. Moved to a where clause, the test would remove the
    // primary keys altogether.
    queries.push_back(
        {fill("select k.table_catalog, k.table_schema, k.table_name, k.column_name, if(c.constraint_type = 'PRIMARY "
              "KEY', 'P', 'R') as constraint_type, c.constraint_name, u.table_catalog as ref_catalog, u.table_schema "
              "as ref_schema, u.table_name as ref_table, u.column_name as ref_column from {}.TABLE_CONSTRAINTS c "
              "join {}.KEY_COLUMN_USAGE k using (constraint_catalog, constraint_schema, constraint_name) left join "
              "{}.CONSTRAINT_COLUMN_USAGE u on c.constraint_type = 'FOREIGN KEY' and u.constraint_name = "
              "c.constraint_name and u.constraint_schema = c.constraint_schema",
              {q, q, q}),
         "keys", false});
    queries.push_back(
        {fill("select table_catalog, table_schema, table_name, view_definition from {}.VIEWS", {q}), "views", false});
    // One half of the union counts reads per referenced table, the other finds the last write per
    // destination, and the outer grouping folds both into one row. A table read 5 times by 2 users
    // and also written gives (5, 2, read time, null) and (0, 0, null, write time), which sum and
    // max turn into (5, 2, read time, write time). The cast gives the null a timestamp type. The
    // write half does not ask for a job type, so loads count as writes. The values follow the
    // marks: q, d, q, d.
    queries.push_back(
        {fill("select table_catalog, table_schema, table_name, sum(reads) as reads, max(readers) as readers, "
              "max(last_read) as last_read, max(last_write) as last_write from ( select t.project_id as "
              "table_catalog, t.dataset_id as table_schema, t.table_id as table_name, count(*) as reads, "
              "count(distinct user_email) as readers, max(creation_time) as last_read, cast(null as timestamp) as "
              "last_write from {}.JOBS_BY_PROJECT, unnest(referenced_tables) t where creation_time > "
              "timestamp_sub(current_timestamp(), interval {} day) and job_type = 'QUERY' group by 1, 2, 3 union "
              "all select destination_table.project_id, destination_table.dataset_id, destination_table.table_id, "
              "0, 0, null, max(creation_time) from {}.JOBS_BY_PROJECT where creation_time > "
              "timestamp_sub(current_timestamp(), interval {} day) and destination_table.table_id is not null and "
              "not starts_with(destination_table.dataset_id, '_') group by 1, 2, 3 ) group by 1, 2, 3",
              {q, d, q, d}),
         "usage", false});
    // unnest gives a row per table a job read, so a job that joins two tables into a third yields
    // two source and target pairs, and runs counts how often each pair occurred in the window.
    // BigQuery stores the results of plain queries in hidden datasets whose names start with "_";
    // without the starts_with test every such select would show up as lineage into a temporary
    // table. A job that reads the table it writes gives a pair with equal ends.
    queries.push_back(
        {fill("select t.project_id as source_catalog, t.dataset_id as source_schema, t.table_id as source_table, "
              "destination_table.project_id as target_catalog, destination_table.dataset_id as target_schema, "
              "destination_table.table_id as target_table, count(*) as runs from {}.JOBS_BY_PROJECT, "
              "unnest(referenced_tables) t where creation_time > timestamp_sub(current_timestamp(), interval {} "
              "day) and destination_table.table_id is not null and not starts_with(destination_table.dataset_id, "
              "'_') group by 1, 2, 3, 4, 5, 6",
              {q, d}),
         "lineage from query history", false});
    return queries;
}

} // namespace quav::core::warehouses
