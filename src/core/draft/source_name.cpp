/*
 * Turns an import source's name into display text by trying an exact table match, then the schema
 * file prefix, then a fallback that upper-cases the first character.
 */
#include "core/draft/source_name.hpp"

#include "base/unicode_text.hpp"

#include <array>
#include <utility>

namespace quav::core::draft {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kDisplayNames = {{
    {"dbt", "dbt"},
    {"api", "API"},
    {"code", "Code"},
    {"repo", "Code"},
    {"azure", "Azure"},
    {"powerbi", "Power BI"},
    {"mermaid", "Mermaid"},
    {"sqlserver", "SQL Server"},
    {"snowflake", "Snowflake"},
    {"databricks", "Databricks"},
    {"data-model", "Schema file"},
    {"openlineage", "OpenLineage"},
    {"", ""},
}};

} // namespace

std::string source_display_name(std::string_view source) {
    for (const auto& [name, display] : kDisplayNames) {
        // Matching whole names first lets "data-model" read "Schema file", while
        // "data-model:budget.sql" falls through to the prefix check.
        if (name == source) return std::string(display);
    }
    // A schema import's source names its file.
    if (source.starts_with("data-model:")) return "Schema file " + std::string(source.substr(11));
    auto first = base::decode_char(source, 0);
    std::string out;
    // A first byte that does not decode is copied as it stands.
    if (first.code == base::kInvalidByte) out.push_back(source[0]);
    else base::append_upper(out, first.code);
    out.append(source.substr(first.length));
    return out;
}

} // namespace quav::core::draft
