// How the DBML export names tables and columns, in one place so the Table blocks and the Ref
// lines that point at them always agree.
#pragma once

#include "core/model/model.hpp"

#include <string>
#include <string_view>

namespace quav::core::schema {

// The name as it stands when it is made of ASCII letters, digits and "_" (the empty name too);
// otherwise in double quotes, with a double quote or backslash inside escaped so that the
// name cannot end the quotes early.
[[nodiscard]] std::string dbml_identifier(std::string_view name);
// The text in double quotes, escaped as above, whatever it holds.
[[nodiscard]] std::string dbml_quoted(std::string_view name);

// "schema.table" when the element's parent is a schema, otherwise the table's own name.
[[nodiscard]] std::string dbml_table_name(const model::SharedList<model::Element>& elements,
                                          const model::Element& element);

} // namespace quav::core::schema
