// Bytes as the texts a model hands the DDL writer (its name, a table's and a column's names, a
// description, a default, a data type, a foreign key's column pairs) and as a dialect text.
// Whatever they hold, the script must keep its shape: every ";" outside quotes and comments ends
// its line, every line that starts outside quotes starts one of the writer's own statements, no
// quote is left open, and the text ends in exactly one line feed. An injected statement breaks
// one of these. Also: a quoted identifier unquotes to the name it was given, with blanks for
// what no line of a script holds.
#include "core/datamodel/ddl.hpp"
#include "core/datamodel/sql_dialect.hpp"
#include "core/model/model.hpp"
#include "fuzz_record.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using quav::fuzz::require;
namespace dm = quav::core::datamodel;
namespace model = quav::core::model;

namespace {

char closing_quote(dm::SqlDialect dialect) {
    if (dialect == dm::SqlDialect::sql_server) return ']';
    if (dialect == dm::SqlDialect::databricks || dialect == dm::SqlDialect::my_sql) return '`';
    return '"';
}

std::string unquote(dm::SqlDialect dialect, std::string_view quoted) {
    const char close = closing_quote(dialect);
    const char open = dialect == dm::SqlDialect::sql_server ? '[' : close;
    if (quoted.size() < 2 || quoted.front() != open || quoted.back() != close) return std::string(quoted);
    std::string out;
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        out.push_back(quoted[i]);
        if (quoted[i] == close) ++i;
    }
    return out;
}

bool starts_statement(std::string_view line) {
    constexpr std::array<std::string_view, 18> kStarts{
        "CREATE SCHEMA ", "CREATE TABLE ",     "ALTER TABLE ",     "COMMENT ON ",   "EXEC sp_addextendedproperty ",
        "IF SCHEMA_ID(",  "--",                "  ",               ")",             "COMMENT ",
        "CREATE INDEX ",  "CREATE UNIQUE INDEX ", "CREATE EXTENSION ", "CREATE SEQUENCE ",
        "INHERITS (",     "PARTITION BY ",   "CREATE TYPE ",     "CREATE DOMAIN "};
    if (line.empty()) return true;
    for (std::string_view start : kStarts) {
        if (line.starts_with(start)) return true;
    }
    return false;
}

// Walks the script as the dialect's reader would: its quoted identifiers ("..", [..] in SQL
// Server, `..` in MySQL and Databricks, each closing quote doubled inside), its literals ('..',
// with backslash escapes where the dialect reads them; never in identifiers) and its comments ("--", "#" in MySQL,
// "//" in Snowflake).
void check_shape(const std::string& script, dm::SqlDialect dialect) {
    require(script.ends_with("\n") && !script.ends_with("\n\n"), "the script ends in one line feed");
    const bool backslashes = dialect == dm::SqlDialect::my_sql || dialect == dm::SqlDialect::databricks ||
                             dialect == dm::SqlDialect::snowflake;
    const bool back_quotes = dialect == dm::SqlDialect::my_sql || dialect == dm::SqlDialect::databricks;
    enum class In { code, quoted, comment } in = In::code;
    char close = 0;
    for (std::size_t i = 0; i < script.size(); ++i) {
        const char c = script[i];
        const bool line_start = i == 0 || script[i - 1] == '\n';
        if (line_start && in == In::code) {
            const auto end = script.find('\n', i);
            require(starts_statement(std::string_view(script).substr(i, end - i)), "a line starts a statement of the writer");
        }
        switch (in) {
        case In::code:
            if (c == '-' && i + 1 < script.size() && script[i + 1] == '-') in = In::comment;
            else if (c == '#' && dialect == dm::SqlDialect::my_sql) in = In::comment;
            else if (c == '/' && i + 1 < script.size() && script[i + 1] == '/' && dialect == dm::SqlDialect::snowflake)
                in = In::comment;
            else if (c == '\'' || c == '"' || (c == '`' && back_quotes)) in = In::quoted, close = c;
            else if (c == '[' && dialect == dm::SqlDialect::sql_server) in = In::quoted, close = ']';
            else if (c == ';') require(i + 1 < script.size() && script[i + 1] == '\n', "a statement ends its line");
            else if (c == '$') require(dialect != dm::SqlDialect::postgres && dialect != dm::SqlDialect::snowflake,
                                       "no dollar quote outside quotes");
            break;
        case In::comment:
            if (c == '\n') in = In::code;
            require(c != '\r', "a comment holds no carriage return");
            require(script.compare(i, 3, "\xE2\x80\xA8") != 0 && script.compare(i, 3, "\xE2\x80\xA9") != 0,
                    "a comment holds no line or paragraph separator");
            break;
        case In::quoted:
            // Only literals read backslash escapes; quoted identifiers do not.
            if (backslashes && close == '\'' && c == '\\') ++i;
            else if (c == close) {
                if (i + 1 < script.size() && script[i + 1] == close) ++i;
                else in = In::code;
            }
            break;
        }
    }
    require(in == In::code || in == In::comment, "no quote is left open");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const auto dialect = dm::kSqlDialects[data[0] % dm::kSqlDialects.size()];
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string> texts;
    for (std::size_t at = 0; texts.size() < 8;) {
        const auto split = rest.find('\x01', at);
        texts.emplace_back(rest.substr(at, split - at));
        if (split == std::string_view::npos) break;
        at = split + 1;
    }
    texts.resize(8);
    const auto& [model_name, table_name, column_name, description, fallback, type, pairs, dialect_text] =
        std::array<std::string, 8>{texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], texts[6], texts[7]};

    // The dialect reader and the quoting, on their own.
    if (auto read = dm::parse_sql_dialect(dialect_text)) {
        require(dm::parse_sql_dialect(dm::dialect_name(*read)) == *read, "a dialect's name reads back as itself");
    }
    require(unquote(dialect, dm::quote_identifier(dialect, column_name)) == dm::line_text(column_name),
            "quoting keeps the name, with blanks for what no line holds");

    model::Model m;
    m.name = model_name;
    model::Element db = model::new_element("db", model::ElementKind::database, table_name);
    model::Element schema = model::new_element("s", model::ElementKind::schema, column_name);
    schema.parent = "db";
    model::Element table = model::new_element("t", model::ElementKind::table, table_name);
    table.parent = "s";
    table.description = description;
    model::Column key{.name = "id",
                      .data_type = type,
                      .nullable = false,
                      .key = model::ColumnKey::primary,
                      .description = description};
    model::Column column{.name = column_name, .data_type = type, .description = description};
    column.details.emplace("default", fallback);
    table.columns = {key, column};
    // What the catalogue says beside the columns: an index, how the table is split, an exclusion,
    // and a partition of it with its bounds that inherits from it too.
    table.properties.emplace("sql.indexes", fallback);
    table.properties.emplace("sql.partition_by", type);
    table.properties.emplace("sql.exclude", description);
    // Names its script wrote bare, and a UNIQUE over its columns: PostgreSQL folds the first, and
    // MySQL keys the second only when it fits and references only what is keyed.
    table.properties.emplace("sql.bare_names", table_name + "\n" + column_name + "\n" + pairs);
    table.properties.emplace("sql.unique", column_name + ", id");
    // The types its columns use, as a catalogue or a script gives them, and an alias type's base.
    table.properties.emplace("sql.types", description + "\nCREATE DOMAIN " + type + " AS " + pairs + " DEFAULT " +
                                              fallback + " CHECK (" + fallback + ")\nCREATE TYPE " + type +
                                              " AS ENUM (" + description + ")");
    table.columns[0].details.emplace("base_type", pairs);
    // Read from a server that ignores case: PostgreSQL's DDL folds its names, in its CHECKs, its
    // computed column and its index too, whatever quotes they hold; a MySQL table's strings are
    // rewritten as every dialect reads them, and which server wrote it decides what its brackets are.
    constexpr std::array<std::string_view, 4> kSources{"", "my_sql", "sql_server", "postgres"};
    if (const auto source = kSources[(data[0] / dm::kSqlDialects.size()) % kSources.size()]; !source.empty())
        table.properties.emplace("sql.dialect", source);
    column.details.emplace("on_update", pairs);
    table.properties.emplace("sql.check", "CHECK (" + fallback + ")");
    model::Column computed{.name = table_name, .data_type = type};
    computed.details.emplace("check", "CHECK (" + pairs + ")");
    computed.details.emplace("generated", description);
    table.columns.push_back(computed);
    model::Element partition = model::new_element("p", model::ElementKind::table, column_name);
    partition.parent = "t";
    partition.columns = {column};
    partition.properties.emplace("sql.partition_bound", pairs);
    partition.properties.emplace("sql.inherits", "t");
    partition.properties.emplace("sql.bare_names", column_name);
    model::Element entity = model::new_element("e", model::ElementKind::entity, column_name);
    entity.description = description;
    entity.columns = {column};
    m.elements = {model::share(db), model::share(schema), model::share(table), model::share(entity),
                  model::share(partition)};
    model::Relationship reference;
    reference.id = "r";
    reference.kind = model::RelKind::references;
    reference.source = "t";
    reference.target = "e";
    reference.properties.emplace("columns", pairs);
    model::Relationship self = reference;
    self.id = "r2";
    self.target = "t";
    model::Relationship up = reference;
    up.id = "r3";
    up.source = "p";
    up.target = "t";
    m.relationships = {model::share(reference), model::share(self), model::share(up)};

    auto script = dm::generate_ddl(m, {}, dialect);
    // No server takes an empty name, so tables without one are left out, and with them all there is none.
    if (table_name.empty() && column_name.empty()) return 0;
    require(script.has_value(), "a model with named tables always gives a script");
    check_shape(*script, dialect);
    return 0;
}
