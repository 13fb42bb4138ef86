#include "core/datamodel/logical_types.hpp"

#include "base/unicode_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace quav::core::datamodel {
namespace {

bool one_of(std::string_view word, std::initializer_list<std::string_view> words) {
    return std::ranges::find(words, word) != words.end();
}

// A scale above 0 after the first "(" and the first "," behind it: numeric(18,4) has one,
// numeric(10) and numeric(10,-2) (an unreadable number) have none.
bool has_scale(std::string_view type) {
    const auto open = type.find('(');
    if (open == std::string_view::npos) return false;
    const auto comma = type.find(',', open);
    if (comma == std::string_view::npos) return false;
    std::string_view rest = type.substr(comma + 1);
    while (rest.ends_with(')')) rest.remove_suffix(1);
    rest = base::trim_white_space(rest);
    if (rest.starts_with('+')) rest.remove_prefix(1);
    if (rest.empty()) return false;
    std::uint32_t scale = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), scale);
    return error == std::errc{} && end == rest.data() + rest.size() && scale > 0;
}

std::string fmt_with(std::string_view name, std::string_view size) {
    std::string out(name);
    out.append(size);
    return out;
}

// "(7)" as "(6)": SQL Server's seven fraction digits, where PostgreSQL and MySQL keep six.
std::string fraction_digits(std::string_view size) {
    std::uint32_t digits = 0;
    const std::string_view inside = base::trim_white_space(size.substr(1, size.size() > 1 ? size.size() - 2 : 0));
    const auto [end, error] = std::from_chars(inside.data(), inside.data() + inside.size(), digits);
    if (error != std::errc{} || end != inside.data() + inside.size()) return std::string(size);
    // Formatted at once: g++ 12 at -O3 warns falsely of the copies in "(" + text + ")".
    return fmt::format("({})", std::min<std::uint32_t>(digits, 6));
}

// A type text read apart: "nvarchar(max)" is the name nvarchar, the size "(max)", the most.
struct TypeParts {
    std::string_view trimmed;
    std::string lowered;
    std::string_view name;
    std::string_view size;
    bool most = false;

    explicit TypeParts(std::string_view type)
        : trimmed(base::trim_white_space(type)), lowered(base::ascii_lower(trimmed)) {
        const auto open = lowered.find('(');
        name = base::trim_white_space(std::string_view(lowered).substr(0, open));
        size = open == std::string::npos ? std::string_view{} : std::string_view(lowered).substr(open);
        most = size.find("max") != std::string_view::npos;
    }
    TypeParts(const TypeParts&) = delete;
    TypeParts& operator=(const TypeParts&) = delete;
};

} // namespace

std::string_view infer_logical_type(std::string_view type) {
    const std::string text = base::ascii_lower(base::trim_white_space(type));
    const std::string_view base_name = std::string_view(text).substr(0, text.find_first_of("< ("));
    for (std::string_view logical : kLogicalTypes) {
        if (logical == base_name) return logical;
    }
    if (one_of(base_name, {"int", "int2", "int4", "int8", "long", "byte", "short", "bigint", "serial", "tinyint",
                           "smallint", "bigserial", "mediumint"}))
        return "integer";
    if (one_of(base_name, {"number", "numeric"}))
        return !has_scale(text) && text.find('(') != std::string::npos ? "integer" : "decimal";
    if (one_of(base_name, {"real", "float", "double", "float4", "float8"})) return "decimal";
    if (base_name == "smallmoney") return "money";
    if (one_of(base_name, {"time", "datetime2", "timestamp", "timestamptz", "timestamp_tz", "timestamp_ntz",
                           "timestamp_ltz", "smalldatetime", "datetimeoffset"}))
        return "datetime";
    if (one_of(base_name, {"bit", "bool"})) return "boolean";
    if (one_of(base_name, {"uuid", "guid", "uniqueidentifier"})) return "identifier";
    if (one_of(base_name, {"blob", "bytea", "image", "longblob", "varbinary"})) return "binary";
    if (one_of(base_name, {"jsonb", "array", "object", "struct", "variant", "map", "xml"})) return "json";
    return "text";
}

std::string map_logical_type(std::string_view type, SqlDialect dialect) {
    const std::string_view trimmed = base::trim_white_space(type);
    std::string lowered = base::ascii_lower(trimmed);
    if (lowered.empty()) lowered = "text";
    // Rows in kLogicalTypes order, columns in SqlDialect order.
    static constexpr std::string_view kTypes[10][5] = {
        {"varchar(255)", "nvarchar(255)", "varchar", "string", "varchar(255)"},
        {"bigint", "bigint", "number(38,0)", "bigint", "bigint"},
        {"numeric(18,4)", "decimal(18,4)", "number(18,4)", "decimal(18,4)", "decimal(18,4)"},
        {"numeric(19,4)", "decimal(19,4)", "number(19,4)", "decimal(19,4)", "decimal(19,4)"},
        {"date", "date", "date", "date", "date"},
        {"timestamp", "datetime2", "timestamp_ntz", "timestamp", "datetime"},
        {"boolean", "bit", "boolean", "boolean", "boolean"},
        {"uuid", "uniqueidentifier", "varchar(36)", "string", "char(36)"},
        {"bytea", "varbinary(max)", "binary", "binary", "blob"},
        {"jsonb", "nvarchar(max)", "variant", "string", "json"},
    };
    for (std::size_t row = 0; row < kLogicalTypes.size(); ++row) {
        if (kLogicalTypes[row] == lowered) return std::string(kTypes[row][static_cast<std::size_t>(dialect)]);
    }
    return std::string(trimmed);
}

std::string postgres_spelling(std::string_view type) {
    const TypeParts parts(type);
    // MySQL's unsigned integers take the next wider type, which holds every value of theirs;
    // PostgreSQL has no unsigned numbers, nor ZEROFILL's padding, which is only how they show.
    if (const auto at = parts.lowered.find(" unsigned"); at != std::string::npos) {
        const TypeParts plain(std::string_view(parts.lowered).substr(0, at));
        if (plain.name == "tinyint") return "smallint";
        if (plain.name == "smallint") return "integer";
        if (one_of(plain.name, {"mediumint", "int", "integer"})) return "bigint";
        if (plain.name == "bigint") return "numeric(20,0)";
        return postgres_spelling(plain.trimmed);
    }
    // An ENUM or SET of MySQL's is its values' text, which no PostgreSQL type is without its own
    // CREATE TYPE. A bare name may be a PostgreSQL domain (Sakila's year), so only the list form.
    if (one_of(parts.name, {"enum", "set"}) && !parts.size.empty()) return "text";
    const std::string_view trimmed = parts.trimmed;
    const std::string_view name = parts.name;
    const std::string_view size = parts.size;
    const bool most = parts.most;
    if (name == "nvarchar" || name == "varchar") {
        if (most) return "text";
        return size.empty() ? std::string(name == "varchar" ? trimmed : "varchar") : fmt_with("varchar", size);
    }
    if (name == "nchar") return fmt_with("char", size);
    if (one_of(name, {"ntext", "longtext", "mediumtext", "tinytext", "sql_variant", "hierarchyid", "geography",
                      "geometry"}))
        return "text";
    if (name == "sysname") return "varchar(128)";
    // datetime2(3) keeps its fraction digits (PostgreSQL's limit is 6).
    if (name == "datetime2" && !size.empty()) return fmt_with("timestamp", fraction_digits(size));
    if (one_of(name, {"datetime", "datetime2", "smalldatetime"})) return "timestamp";
    if (name == "dec") return fmt_with("numeric", size);
    if (name == "datetimeoffset") return "timestamp with time zone";
    if (name == "bit" && size.empty()) return "boolean";
    if (name == "tinyint") return "smallint";
    if (name == "mediumint") return "integer";
    if (name == "money") return "numeric(19,4)";
    if (name == "smallmoney") return "numeric(10,4)";
    if (name == "uniqueidentifier") return "uuid";
    if (one_of(name, {"varbinary", "binary", "image", "rowversion", "blob", "longblob", "mediumblob", "tinyblob"}))
        return "bytea";
    if (name == "double") return "double precision";
    // int(11) and the like: MySQL's display width, which PostgreSQL has no place for.
    if (one_of(name, {"int", "integer", "bigint", "smallint"}) && !size.empty()) return std::string(name);
    return std::string(trimmed);
}

std::string my_sql_spelling(std::string_view type) {
    const TypeParts parts(type);
    const std::string_view trimmed = parts.trimmed;
    const std::string_view name = parts.name;
    const std::string_view size = parts.size;
    const bool most = parts.most;
    // MySQL's varchar needs its length.
    if (one_of(name, {"nvarchar", "varchar", "character varying"}))
        return most || size.empty() ? "longtext" : fmt_with("varchar", size);
    if (name == "nchar") return fmt_with("char", size);
    if (one_of(name, {"ntext", "xml", "sql_variant", "citext"})) return "longtext";
    // SQL Server's hierarchyid is at most 892 bytes, and its tables use it in keys, where MySQL
    // takes no text without a prefix length; geography is MySQL's geometry.
    if (name == "hierarchyid") return "varbinary(892)";
    if (name == "geography") return "geometry";
    if (name == "sysname") return "varchar(128)";
    if (one_of(name, {"varbinary", "binary"}) && most) return "longblob";
    if (one_of(name, {"image", "bytea"})) return "longblob";
    if (name == "uniqueidentifier" || name == "uuid") return "char(36)";
    if (name == "datetime2" && !size.empty()) return fmt_with("datetime", fraction_digits(size));
    if (one_of(name, {"datetime2", "smalldatetime", "datetimeoffset", "timestamptz", "timestamp with time zone",
                      "timestamp without time zone"}))
        return "datetime";
    if (name == "money") return "decimal(19,4)";
    if (name == "smallmoney") return "decimal(10,4)";
    if (name == "jsonb") return "json";
    if (name == "bool") return "boolean";
    if (name == "double precision") return "double";
    if (name == "character") return fmt_with("char", size);
    if (name == "numeric") return fmt_with("decimal", size);
    return std::string(trimmed);
}

} // namespace quav::core::datamodel
