// The frame around the schema readers: a text the user pasted or loaded, a format (or the request
// to detect one) and a name become an import for the shared merge. Detection tries fixed tests in
// order; Mermaid without "erDiagram" goes to the flowchart reader; every other format to one
// reader, whose references are then resolved against the tables read, and the result built into
// schema and table elements with one data-model view.
//
// Only this frame answers messages; the readers never fail. Nothing here touches the model.
#pragma once

#include "core/merge/import_result.hpp"
#include "core/model/core_error.hpp"
#include "core/schema/schema_records.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::schema {

enum class Format : std::uint8_t { automatic, sql, dbml, json, yaml, csv, python, mermaid };

// The wire names, in the enum's order: "auto", "sql", ….
[[nodiscard]] std::span<const std::string_view> json_variant_names(const Format*);
// "Auto", "Sql", …: the name with a capital first letter, as the no-tables message shows it.
[[nodiscard]] std::string_view display_name(Format format);

// What an import of a text hands its command beside the result.
struct SchemaTextAside {
    LooseKeys loose;                // keys the text adds to tables it does not create
    std::vector<std::string> notes; // what the text holds that the import leaves out
};

[[nodiscard]] model::CoreResult<merge::ImportResult> import_schema_text(std::string_view text, Format format,
                                                                        std::string_view name,
                                                                        SchemaTextAside* aside = nullptr);

// The same import with the readers' notes for the user, such as a table whose block never
// closes and was not read.
struct SchemaTextImport {
    merge::ImportResult import;
    std::vector<std::string> notes;
};
[[nodiscard]] model::CoreResult<SchemaTextImport> import_schema_text_with_notes(std::string_view text, Format format,
                                                                                std::string_view name);

// Never `automatic`. A leading byte-order mark is passed over.
[[nodiscard]] Format detect_schema_format(std::string_view text);

// At least one table, or the message.
[[nodiscard]] model::CoreResult<SchemaImport> read_schema(std::string_view text, Format format);

// Resolves both ends to table keys, fills an empty target column from the target's first "pk"
// column, marks the source columns "fk", writes "n:1" into an empty cardinality. False: an end
// names no table read, and the reference goes (to the loose keys of the frame's result).
[[nodiscard]] bool tidy_reference(std::vector<SchemaTable>& tables, SchemaRef& ref);

[[nodiscard]] std::optional<std::string> resolve_table_name(const std::vector<SchemaTable>& tables,
                                                            std::string_view name);

} // namespace quav::core::schema
