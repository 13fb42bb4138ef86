/*
 * Builds DBML names from the parts up: a table name is joined from identifiers, and an identifier
 * falls back to the quoted form as soon as one character is not plain.
 */
#include "core/schema/dbml_names.hpp"

#include <algorithm>

namespace quav::core::schema {

std::string dbml_identifier(std::string_view name) {
    const bool plain = std::ranges::all_of(name, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
    if (plain) return std::string(name);
    return dbml_quoted(name);
}

std::string dbml_quoted(std::string_view name) {
    std::string out = "\"";
    for (const char c : name) {
        // The backslash goes out first and the character itself follows at the end of the loop.
        // Line breaks are replaced by two visible characters, so a quoted name stays on one line.
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        if (c == '\r') {
            out += "\\r";
            continue;
        }
        out += c;
    }
    out += '"';
    return out;
}

std::string dbml_table_name(const model::SharedList<model::Element>& elements, const model::Element& element) {
    if (element.parent) {
        const auto parent = std::ranges::find_if(elements, [&](const auto& other) { return other->id == *element.parent; });
        if (parent != elements.end() && (*parent)->kind == vocabulary::ElementKind::schema)
            return dbml_identifier((*parent)->name) + "." + dbml_identifier(element.name);
    }
    return dbml_identifier(element.name);
}

} // namespace quav::core::schema
