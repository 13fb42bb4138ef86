// Writing a model's tables as one SQL script for a dialect: schemas, CREATE TABLE statements with
// keys, foreign keys (parents first, cycles broken) and descriptions. Tables and datasets are
// written as stored; entities without a table are turned into tables on the way under the
// model's naming standard. The script is for a user to review and run: nothing in a name, a
// description, a default or a type may end a comment, a literal or a statement early, so
// names are quoted, literals escaped, and a default or type that is not one plain expression is
// left out with a warning line.
#pragma once

#include "core/datamodel/sql_dialect.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"

#include <span>
#include <string>
#include <string_view>

namespace quav::core::datamodel {

// The script for the given ids (tables, datasets, entities with columns; other ids ignored),
// or for every such element when `ids` is empty. Invalid "no tables or entities with columns
// to generate DDL for" when nothing is left to write.
[[nodiscard]] model::CoreResult<std::string> generate_ddl(const model::Model& model, std::span<const std::string> ids,
                                                          SqlDialect dialect);

// True when `text` can stand in a statement as one default expression (or, with
// `angle_brackets`, one type such as map<string,int>): no ";", "--", "/*", "#", "//", "\\",
// "$", line break or other control character; the dialect's quotes closed and brackets
// balanced, and no "," outside them.
[[nodiscard]] bool is_one_expression(std::string_view text, SqlDialect dialect, bool angle_brackets);

// True when `text` is, beside being one expression, a value the script may carry back without
// running anything else: literals, casts, a known list of value functions (now(), nextval('s'),
// gen_random_uuid(), coalesce, lower, ...), names of the table's own `columns`, and the
// operators, comparisons, AND/OR/NOT, IN, BETWEEN, LIKE, IS NULL and CASE between them. Any
// other call or name is not: a default or CHECK read from a catalogue may call anything.
[[nodiscard]] bool is_value_expression(std::string_view text, SqlDialect dialect, std::span<const model::Column> columns);

// The text for a "--" comment line: every line break a reader of SQL (or an editor showing the
// script) might end a line at made a blank (CR, LF, vertical tab, form feed, NEL, U+2028,
// U+2029), and the other control characters too, so the comment cannot end early and let the
// rest run as SQL. Every text the writer puts in a comment goes through here.
[[nodiscard]] std::string comment_text(std::string_view text);

} // namespace quav::core::datamodel
