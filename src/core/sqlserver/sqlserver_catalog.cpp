/*
 * Builds the SQL texts that read one database's catalogue and table usage; nothing is executed
 * here. The six catalogue statements are templates in which each placeholder takes the bracketed
 * database name, so they can read a database other than the current one. The usage statement is
 * joined from pieces because it needs the name both as an identifier and as a string literal. Both
 * forms go through the same doubling helper, which keeps a quote mark in a name from ending it
 * early.
 */
#include "core/sqlserver/sqlserver_catalog.hpp"

#include <fmt/format.h>

namespace quav::core::sqlserver {

namespace {

// Doubles the given mark and adds no surrounding quotes: "a]b" with "]" becomes "a]]b". The two
// spare characters are only a reservation, and the text grows when more are needed.
std::string doubled(std::string_view text, char quote) {
    std::string out;
    out.reserve(text.size() + 2);
    for (const char c : text) {
        out.push_back(c);
        if (c == quote) out.push_back(c);
    }
    return out;
}

// Every "{}" of the template takes the same name.
std::string with_name(std::string_view pattern, std::string_view name) {
    std::string out;
    out.reserve(pattern.size() + 16 * name.size());
    // One pass over the pattern: the inserted name is not scanned again, so a database whose own
    // name holds "{}" goes in unchanged.
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        if (pattern.substr(at, 2) == "{}") {
            out += name;
            // Together with the loop's own step this passes both braces.
            ++at;
        } else {
            out.push_back(pattern[at]);
        }
    }
    return out;
}

// Cells are read by position, so the select order is part of the contract here and in the
// statements below. The left join keeps objects without a description, and minor_id = 0 takes the
// description of the object itself, not of one of its columns.
constexpr std::string_view kObjects =
    "SELECT s.name, o.name, o.type_desc, CAST(ep.value AS NVARCHAR(4000)) FROM {}.sys.objects o JOIN {}.sys.schemas s "
    "ON s.schema_id = o.schema_id LEFT JOIN {}.sys.extended_properties ep ON ep.major_id = o.object_id AND "
    "ep.minor_id = 0 AND ep.class = 1 AND ep.name = 'MS_Description' WHERE o.type IN ('U','V','P','IF','TF') AND "
    "o.is_ms_shipped = 0";
// Types are joined on user_type_id, which is unique; system_type_id is shared by alias types and
// would repeat columns. Numbers are cast to text. max_length counts bytes, so NVARCHAR(50) reports
// 100, and -1 stands for MAX.
constexpr std::string_view kColumns =
    "SELECT s.name, t.name, c.name, CAST(c.column_id AS NVARCHAR(10)), ty.name, CAST(c.max_length AS NVARCHAR(10)), "
    "CAST(c.precision AS NVARCHAR(10)), CAST(c.scale AS NVARCHAR(10)), CASE WHEN c.is_nullable = 1 THEN N'YES' ELSE "
    "N'NO' END FROM {}.sys.columns c JOIN {}.sys.objects t ON t.object_id = c.object_id JOIN {}.sys.schemas s ON "
    "s.schema_id = t.schema_id JOIN {}.sys.types ty ON ty.user_type_id = c.user_type_id WHERE t.type IN ('U','V') AND "
    "t.is_ms_shipped = 0";
// One row per key column, so a key over two columns gives two rows.
constexpr std::string_view kPrimaryKeys =
    "SELECT s.name, t.name, c.name FROM {}.sys.indexes i JOIN {}.sys.index_columns ic ON ic.object_id = i.object_id "
    "AND ic.index_id = i.index_id JOIN {}.sys.columns c ON c.object_id = ic.object_id AND c.column_id = ic.column_id "
    "JOIN {}.sys.tables t ON t.object_id = i.object_id JOIN {}.sys.schemas s ON s.schema_id = t.schema_id WHERE "
    "i.is_primary_key = 1";
// One row per column pair: the first three cells are the referencing side, the last three the
// referenced side.
constexpr std::string_view kForeignKeys =
    "SELECT ps.name, pt.name, pc.name, rs.name, rt.name, rc.name FROM {}.sys.foreign_key_columns fkc JOIN "
    "{}.sys.tables pt ON pt.object_id = fkc.parent_object_id JOIN {}.sys.schemas ps ON ps.schema_id = pt.schema_id "
    "JOIN {}.sys.columns pc ON pc.object_id = fkc.parent_object_id AND pc.column_id = fkc.parent_column_id JOIN "
    "{}.sys.tables rt ON rt.object_id = fkc.referenced_object_id JOIN {}.sys.schemas rs ON rs.schema_id = "
    "rt.schema_id JOIN {}.sys.columns rc ON rc.object_id = fkc.referenced_object_id AND rc.column_id = "
    "fkc.referenced_column_id";
// The definition is NULL for an encrypted module. Triggers are listed here although the objects
// statement leaves them out.
constexpr std::string_view kModules =
    "SELECT s.name, o.name, o.type_desc, m.definition FROM {}.sys.sql_modules m JOIN {}.sys.objects o ON o.object_id "
    "= m.object_id JOIN {}.sys.schemas s ON s.schema_id = o.schema_id WHERE o.is_ms_shipped = 0 AND o.type IN "
    "('P','V','IF','TF','TR')";
// The server, database and schema cells are NULL where the reference does not spell that part out.
constexpr std::string_view kDependencies =
    "SELECT s.name, o.name, o.type_desc, d.referenced_server_name, d.referenced_database_name, "
    "d.referenced_schema_name, d.referenced_entity_name FROM {}.sys.sql_expression_dependencies d JOIN "
    "{}.sys.objects o ON o.object_id = d.referencing_id JOIN {}.sys.schemas s ON s.schema_id = o.schema_id WHERE "
    "d.referenced_entity_name IS NOT NULL";

} // namespace

// Inside brackets only the closing one is special to SQL Server, so an opening bracket stays
// single.
std::string bracketed_name(std::string_view database) { return fmt::format("[{}]", doubled(database, ']')); }

std::string quoted_name(std::string_view database) { return "N'" + doubled(database, '\'') + "'"; }

std::vector<LabelledStatement> sqlserver_catalog_queries(std::string_view database) {
    const std::string name = bracketed_name(database);
    return {
        {"objects", with_name(kObjects, name)},
        {"columns", with_name(kColumns, name)},
        {"primary keys", with_name(kPrimaryKeys, name)},
        {"foreign keys", with_name(kForeignKeys, name)},
        {"procedures and views", with_name(kModules, name)},
        {"dependencies", with_name(kDependencies, name)},
    };
}

// The usage view covers the whole instance and object ids repeat between databases, hence the
// DB_ID condition. It belongs to the left join: in the WHERE clause it would drop tables with no
// recorded use. A table has a row per used index, which SUM and MAX bring together, and style 120
// writes times as yyyy-mm-dd hh:mi:ss.
std::string sqlserver_usage_query(std::string_view database) {
    const std::string bracketed = bracketed_name(database);
    // The blank runs are part of the text, which the test compares byte for byte.
    const std::string blanks17(17, ' ');
    const std::string blanks10(10, ' ');
    return "SELECT s.name, t.name, CAST(SUM(us.user_seeks + us.user_scans + us.user_lookups) AS NVARCHAR(20))," +
           blanks17 + "CONVERT(NVARCHAR(30), MAX(lr.v), 120)," + blanks17 +
           "CONVERT(NVARCHAR(30), MAX(us.last_user_update), 120)" + blanks10 + "FROM " + bracketed +
           ".sys.tables t JOIN " + bracketed + ".sys.schemas s ON s.schema_id = t.schema_id" + blanks10 +
           "LEFT JOIN sys.dm_db_index_usage_stats us ON us.object_id = t.object_id AND us.database_id = DB_ID(" +
           quoted_name(database) + ")" + blanks10 +
           "OUTER APPLY (SELECT MAX(v) AS v FROM (VALUES (us.last_user_seek), (us.last_user_scan), "
           "(us.last_user_lookup)) AS x(v)) lr" +
           blanks10 + "WHERE t.is_ms_shipped = 0 GROUP BY s.name, t.name";
}

} // namespace quav::core::sqlserver
