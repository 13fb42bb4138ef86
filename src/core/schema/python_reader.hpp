// Model classes out of Python source (SQLAlchemy, SQLModel, Pydantic, data classes) read line by
// line with fixed patterns, not parsed: one table per class with fields, one column per field
// line, references from ForeignKey(...) and foreign_key=... targets and from attributes whose
// type is another model class. Method bodies are passed over at any depth.
#pragma once

#include "core/schema/schema_records.hpp"

#include <string_view>

namespace quav::core::schema {

[[nodiscard]] SchemaImport read_python_models(std::string_view text);

} // namespace quav::core::schema
