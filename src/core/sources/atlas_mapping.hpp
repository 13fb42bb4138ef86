// Apache Atlas entities, as the Purview data map answers them or as an export file holds them,
// turned into the elements the database and Databricks readers make for the same tables, so a
// catalog read enriches those elements instead of duplicating them; processes become lineage.
#pragma once

#include "base/json/value.hpp"
#include "core/merge/import_result.hpp"
#include "core/model/core_error.hpp"

#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::sources {

using GlossaryTerms = std::map<std::string, std::string, std::less<>>; // term guid -> display text

// "column" or a name ending in "_column", in any letter case.
[[nodiscard]] bool is_column_type(std::string_view type_name);
// Names holding "process", "pipeline", "activity", "notebook" or "job", in any letter case.
[[nodiscard]] bool is_process_type(std::string_view type_name);

struct AtlasRecords;

// Never fails; `account` empty for an export file (no portal addresses then).
[[nodiscard]] merge::ImportResult map_atlas_entities(const std::vector<base::json::Value>& entities,
                                                     const GlossaryTerms& glossary, std::string_view account);
// The same over the entities' records, as a reader that keeps no trees hands them over.
[[nodiscard]] merge::ImportResult map_atlas_records(const AtlasRecords& records, const GlossaryTerms& glossary,
                                                    std::string_view account);

struct AtlasFileRead {
    merge::ImportResult import;
    std::vector<std::string> warnings;
};

// One JSON document, else JSON Lines (lines that do not read are passed over).
[[nodiscard]] model::CoreResult<AtlasFileRead> import_atlas_file(std::string_view text);

// The whole file at the trimmed path, as text.
[[nodiscard]] model::CoreResult<std::string> read_export_text(std::string_view path);

} // namespace quav::core::sources
