// Bytes as the names and literals a model hands the DDL writer, with the control characters a
// client cuts or stops a line at made common: every byte below 0x40 of the input stands for
// itself less 0x20 half of the time, so NUL and each C0 control, DEL, NEL and U+2028/U+2029 come
// up in schema, table and column names, descriptions, defaults, CHECKs, generated columns and key
// pairs. In every dialect each line of the script must read on its own as the dialect's tokens:
// no control character but tab, every quote the line opens closed on it, a ";" only at its end,
// and the table after, whose description reads as SQL once quotes shift, left a description.
#include "core/datamodel/ddl.hpp"
#include "core/datamodel/sql_dialect.hpp"
#include "core/model/column_constraints.hpp"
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

constexpr std::string_view kCanaryText = "x;DROP TABLE canary;--";

// One line as the dialect reads it: quoted identifiers ("..", [..] in SQL Server, `..` in MySQL
// and Databricks), literals ('..', with backslash escapes where the dialect reads them) and
// "--" comments to the line's end; the canary text is found only inside a literal.
void check_line(std::string_view line, dm::SqlDialect dialect) {
    const bool backslashes = dialect == dm::SqlDialect::my_sql || dialect == dm::SqlDialect::databricks ||
                             dialect == dm::SqlDialect::snowflake;
    const bool back_quotes = dialect == dm::SqlDialect::my_sql || dialect == dm::SqlDialect::databricks;
    char close = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        require(c >= 0x20 || c == '\t', "a line holds no control character");
        require(c != 0x7F, "a line holds no DEL");
        require(line.substr(i, 2) != "\xC2\x85" && line.substr(i, 3) != "\xE2\x80\xA8" &&
                    line.substr(i, 3) != "\xE2\x80\xA9",
                "a line holds no NEL, line or paragraph separator");
        if (close) {
            if (backslashes && close == '\'' && c == '\\') ++i;
            else if (c == static_cast<unsigned char>(close) && i + 1 < line.size() && line[i + 1] == close) ++i;
            else if (c == static_cast<unsigned char>(close)) close = 0;
            continue;
        }
        if (line.substr(i, 2) == "--") {
            // A comment runs to the line's end; it must hold no control character either.
            for (std::size_t j = i; j < line.size(); ++j)
                require(static_cast<unsigned char>(line[j]) >= 0x20 || line[j] == '\t', "a comment holds no control");
            return;
        }
        if (c == '\'' || c == '"' || (c == '`' && back_quotes)) close = static_cast<char>(c);
        else if (c == '[' && dialect == dm::SqlDialect::sql_server) close = ']';
        else if (c == ';') require(i + 1 == line.size(), "a statement ends its line");
        else if (line.substr(i, kCanaryText.size()) == kCanaryText) require(false, "the canary text runs as SQL");
    }
    require(close == 0, "every quote a line opens closes on it");
}

std::string texts_byte(std::uint8_t byte, bool lowered) {
    if (lowered && byte >= 0x20 && byte < 0x40) return std::string(1, static_cast<char>(byte - 0x20));
    // Three stand-ins for the longer line breaks, so that the mutator meets them whole.
    if (lowered && byte == 0x40) return "\xC2\x85";
    if (lowered && byte == 0x5B) return "\xE2\x80\xA8";
    if (lowered && byte == 0x5D) return "\xE2\x80\xA9";
    return std::string(1, static_cast<char>(byte));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const auto dialect = dm::kSqlDialects[data[0] % dm::kSqlDialects.size()];
    const bool lowered = (data[1] & 1) != 0;
    std::vector<std::string> texts(1);
    for (std::size_t i = 2; i < size; ++i) {
        if (data[i] == 0xFF) {
            if (texts.size() == 9) break;
            texts.emplace_back();
            continue;
        }
        texts.back() += texts_byte(data[i], lowered);
    }
    texts.resize(9);
    const auto& [schema_name, table_name, column_name, description, column_description, fallback, check, generated,
                 pairs] = std::array<std::string, 9>{texts[0], texts[1], texts[2], texts[3], texts[4],
                                                    texts[5], texts[6], texts[7], texts[8]};

    model::Model m;
    m.name = description;
    model::Element schema = model::new_element("s", model::ElementKind::schema, schema_name);
    model::Element table = model::new_element("t", model::ElementKind::table, table_name);
    table.parent = "s";
    table.description = description;
    table.properties.emplace(model::kSqlCheck, check);
    table.properties.emplace(model::kSqlUnique, column_name);
    model::Column key{.name = column_name,
                      .data_type = "integer",
                      .nullable = false,
                      .key = model::ColumnKey::primary,
                      .description = column_description};
    model::Column other{.name = "n", .data_type = "integer", .description = column_description};
    other.details.emplace(model::kDetailDefault, fallback);
    other.details.emplace(model::kDetailCheck, check);
    model::Column computed{.name = description, .data_type = "integer"};
    computed.details.emplace(model::kDetailGenerated, generated);
    table.columns = {key, other, computed};
    model::Element next = model::new_element("u", model::ElementKind::table, "next");
    next.description = std::string(kCanaryText);
    next.columns = {{.name = "id", .data_type = "integer", .description = std::string(kCanaryText)}};
    model::Element entity = model::new_element("e", model::ElementKind::entity, table_name);
    entity.description = column_description;
    entity.columns = {{.name = column_name, .description = description}};
    m.elements = {model::share(schema), model::share(table), model::share(next), model::share(entity)};
    model::Relationship reference;
    reference.id = "r";
    reference.kind = model::RelKind::references;
    reference.source = "u";
    reference.target = "t";
    reference.properties.emplace("columns", pairs);
    model::Relationship keyed = reference;
    keyed.id = "r2";
    keyed.properties.clear();
    keyed.properties.emplace("columns", "id>" + column_name);
    m.relationships = {model::share(reference), model::share(keyed)};

    auto script = dm::generate_ddl(m, {}, dialect);
    require(script.has_value(), "a model with tables always gives a script");
    std::string_view rest = *script;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        check_line(rest.substr(0, end), dialect);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return 0;
}
