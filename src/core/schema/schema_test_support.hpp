// Small look-ups the reader tests share: a table or column by name, or a failed expectation.
#pragma once

#include "core/schema/schema_records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quav::core::schema {

inline const SchemaTable& table_named(const SchemaImport& import, std::string_view name) {
    for (const auto& table : import.tables) {
        if (table.name == name) return table;
    }
    ADD_FAILURE() << "no table " << name;
    static const SchemaTable none;
    return none;
}

inline const model::Column& column_named(const SchemaTable& table, std::string_view name) {
    for (const auto& column : table.columns) {
        if (column.name == name) return column;
    }
    ADD_FAILURE() << "no column " << name << " in " << table.name;
    static const model::Column none;
    return none;
}

// "name type key nullable" of every column, one line each: a whole table in one comparison.
inline std::string describe_columns(const SchemaTable& table) {
    std::string out;
    for (const auto& column : table.columns) {
        out += column.name + "|" + column.data_type + "|" + std::string(column.key.text()) + "|" +
               (column.nullable ? "null" : "not null") + "\n";
    }
    return out;
}

inline std::string describe_ref(const SchemaRef& ref) {
    std::string out = ref.from_table + "(";
    for (const auto& column : ref.from_columns) out += column + ",";
    out += ")>" + ref.to_table + "(";
    for (const auto& column : ref.to_columns) out += column + ",";
    return out + ")" + ref.cardinality + (ref.label.empty() ? "" : " " + ref.label);
}

inline std::vector<std::string> describe_refs(const SchemaImport& import) {
    std::vector<std::string> out;
    for (const auto& ref : import.refs) out.push_back(describe_ref(ref));
    return out;
}

// CR LF line ends in place of every LF.
inline std::string with_crlf(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

} // namespace quav::core::schema
