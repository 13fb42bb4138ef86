/*
 * Sorts a domain text by exact name first and by a search for "view" after that; other texts, an
 * empty one included, keep the struct's table defaults.
 */
#include "core/snowflake/snowflake_domains.hpp"

#include "base/unicode_text.hpp"

namespace quav::core::snowflake {

ObjectDomain object_domain(std::string_view domain, ViewSpelling view_spelling) {
    const std::string lower = base::ascii_lower(base::trim_white_space(domain));
    if (lower == "stage") return {model::ElementKind::storage, "Snowflake stage", true};
    if (lower == "procedure") return {model::ElementKind::pipeline, "Snowflake procedure", false};
    if (lower == "function") return {model::ElementKind::code_function, "Snowflake function", false};
    // Upper-case mode searches the text as given, so "view" stays a table there while
    // "MATERIALIZED VIEW" matches.
    const bool view = view_spelling == ViewSpelling::upper_case ? domain.find("VIEW") != std::string_view::npos
                                                                : lower.find("view") != std::string::npos;
    if (view) return {model::ElementKind::table, "Snowflake view", false};
    return {};
}

} // namespace quav::core::snowflake
