// The SQL reserved words: one list for every dialect, so a word that only some dialects reserve
// is still treated as reserved everywhere. The identifier checks flag table and column names
// that are such words.
#pragma once

#include <array>
#include <string_view>

namespace quav::core::naming {

// Lower case; only membership counts, not the order.
inline constexpr std::array<std::string_view, 73> kReservedWords{
    "add",   "all",    "alter",      "and",    "any",     "as",         "asc",     "between", "by",        "case",
    "check", "column", "constraint", "create", "cross",   "current",    "default", "delete",  "desc",      "distinct",
    "drop",  "else",   "end",        "except", "exists",  "false",      "fetch",   "for",     "foreign",   "from",
    "full",  "grant",  "group",      "having", "in",      "index",      "inner",   "insert",  "intersect", "into",
    "is",    "join",   "key",        "left",   "like",    "limit",      "not",     "null",    "of",        "offset",
    "on",    "or",     "order",      "outer",  "primary", "references", "right",   "select",  "set",       "table",
    "then",  "to",     "true",       "union",  "unique",  "update",     "user",    "using",   "values",    "view",
    "when",  "where",  "with",
};

// The whole name, A to Z lowered, is one of the words: "ORDER" is, "order_date" and " order" are not.
[[nodiscard]] bool is_reserved_word(std::string_view name);

} // namespace quav::core::naming
