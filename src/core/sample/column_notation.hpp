// The two compact column notations of the built-in models. They differ on purpose, and each
// model keeps its own: the HR sample writes "name TYPE flags" with upper-case engine types,
// the data-model example writes a multi-word business name with its logical type last.
//
// Both split the text at ";", trim each piece and skip empty ones; they differ in where the name
// stands, the type a piece without one gets, and whether a foreign key refuses nulls.
#pragma once

#include "core/model/column.hpp"

#include <string_view>
#include <vector>

namespace quav::core::sample {

// HR sample: the first word is the name, the second the type ("STRING" when absent). Flags count
// only from the third word on: "pk" makes a key that refuses nulls, else "fk" a foreign key that
// refuses nulls, else "nn" refuses nulls. A flag in the first or second place is a name or type.
[[nodiscard]] std::vector<model::Column> hr_columns(std::string_view specification);

// Examples: the words "pk", "fk" and "nn" count wherever they stand; of the other words the last
// is the type ("text" when none) and those before it, joined by single blanks, the name. Only
// "nn" or "pk" refuse nulls, so a plain "fk" column is nullable.
[[nodiscard]] std::vector<model::Column> example_columns(std::string_view specification);

} // namespace quav::core::sample
