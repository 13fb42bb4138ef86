/*
 * Turns Atlas entities into an import result of elements, columns, pipelines and data flow
 * relationships. Export text is parsed into JSON trees, trees are reduced to records, and
 * map_atlas_records then takes datasets, columns and processes, in that order. The order matters
 * because placing a dataset files its guid in a map, and columns and processes find their elements
 * only through that map. The map and the accumulator are the state these passes share. A guid that
 * was not placed makes a column, or one end of a process, drop out without an error.
 */
#include "core/sources/atlas_mapping.hpp"

#include "base/file_read.hpp"
#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/json/parse.hpp"
#include "base/text_encoding.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/text_helpers.hpp"
#include "core/merge/import_accumulator.hpp"
#include "core/merge/import_builders.hpp"
#include "core/merge/view_members.hpp"
#include "core/connectors/element_builders.hpp"
#include "core/model/sources_property_keys.hpp"
#include "core/services/service_settings.hpp"
#include "core/sources/atlas_records.hpp"
#include "core/sources/catalog_fields.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <set>
#include <unordered_map>

namespace quav::core::sources {
namespace {

using base::json::json_text_or_empty;
using base::json::member_or_null;
using base::json::Value;
using model::Element;
using model::ElementKind;
using vocabulary::RelKind;

// An export is text read whole into memory; a file beyond this is no export.
constexpr std::uint64_t kMaxExportBytes = std::uint64_t{1} << 30;

// The scheme alone does not make a path: place_dataset also wants one of kPathWords in the type
// name, because https in particular names many things that are no storage location. The match is
// exact and case-sensitive.
constexpr auto kPathSchemes = std::to_array<std::string_view>({"s3", "gs", "s3a", "adl", "https", "abfss", "wasbs"});
// Looked for anywhere in the lowered type name, so "azure_datalake_gen2_path" matches by "path"
// and "azure_blob_thing" by "blob".
constexpr auto kPathWords =
    std::to_array<std::string_view>({"path", "blob", "file", "resource_set", "s3_object", "folder"});
// The last resort of place_dataset: a type holding one of these becomes a plain catalog table even
// when its qualified name has no known form.
constexpr auto kTableWords = std::to_array<std::string_view>({"table", "view", "dataset"});

// The search is case-sensitive and the word lists are in lower case, so callers lower the text
// first.
bool holds_any(std::string_view text, std::span<const std::string_view> words) {
    return std::ranges::any_of(words, [&](std::string_view word) { return text.find(word) != std::string_view::npos; });
}

// For the SQL schemes the segments are server, database, schema and table, in that order; the
// server may still carry its port.
struct QualifiedName {
    std::string scheme; // empty when the name has no "://"
    std::vector<std::string> segments;
};

QualifiedName split_qualified_name(std::string_view name) {
    QualifiedName split;
    std::string_view rest = name;
    if (const std::size_t at = name.find("://"); at != std::string_view::npos) {
        split.scheme = std::string(name.substr(0, at));
        rest = name.substr(at + 3);
    }
    // Both cuts together keep what stands before the earlier of the two marks. When a mark is
    // missing, find returns npos and substr keeps the whole text. "t@cluster" becomes "t".
    rest = rest.substr(0, rest.find('#'));
    rest = rest.substr(0, rest.find('@'));
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view piece = rest.substr(0, slash);
        // Empty pieces are dropped so that a doubled or trailing slash does not shift the
        // positions callers index by: "srv//db/" gives "srv" and "db".
        if (!piece.empty()) split.segments.emplace_back(piece);
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return split;
}

// Purview writes the port into the server segment (server.database.windows.net:1433), and
// host names are case-insensitive; both would otherwise hide an Azure SQL server.
bool is_azure_sql_server(std::string_view server) {
    const std::string host = base::ascii_lower(server.substr(0, server.find(':')));
    return host.ends_with(services::AZURE_SQL_HOST_SUFFIX);
}

// The caller must have checked that there are at least four segments, as the indexing here is
// unchecked. The server comes as its own argument because Snowflake completes the first segment
// before passing it on. Segments after the fourth are ignored.
std::optional<std::string> sql_chain(merge::ImportAccumulator& accumulator, const QualifiedName& name,
                                     std::string server, ElementKind host_kind, std::string_view technology) {
    return merge::ensure_sql_object(accumulator, server, host_kind, name.segments[1], name.segments[2],
                                    name.segments[3], technology);
}

// The id is built from the lowered name, so spellings that differ only in letter case share one
// id, while the property keeps the name as the catalog wrote it.
Element atlas_table(std::string_view qualified_name, const std::string& name, std::string_view type_name) {
    Element element = model::new_element("atlas:" + base::ascii_lower(qualified_name), ElementKind::table, name);
    element.technology = std::string(type_name);
    element.properties[std::string(model::kCatalogQualifiedName)] = std::string(qualified_name);
    return element;
}

// The element a dataset entity lands on, or none when it is skipped.
std::optional<std::string> place_dataset(merge::ImportAccumulator& accumulator, const AtlasDataset& entity) {
    const std::string& type_name = entity.type_name;
    const std::string lower_type = base::ascii_lower(type_name);
    const std::string& qualified_name = entity.qualified_name;
    const QualifiedName name = split_qualified_name(qualified_name);
    const std::string& scheme = name.scheme;
    const std::size_t count = name.segments.size();
    if ((scheme == "mssql" || scheme == "sqlserver") && count >= 4) {
        const std::string technology =
            is_azure_sql_server(name.segments[0]) ? fmt::format("{} table", "Azure SQL") : "SQL Server table";
        return sql_chain(accumulator, name, name.segments[0], ElementKind::server, technology);
    }
    if (scheme == "mysql" && count >= 4)
        return sql_chain(accumulator, name, name.segments[0], ElementKind::server, "MySQL table");
    if ((scheme == "postgres" || scheme == "postgresql") && count >= 4)
        return sql_chain(accumulator, name, name.segments[0], ElementKind::server, "PostgreSQL table");
    if (scheme == "oracle" && count >= 4)
        return sql_chain(accumulator, name, name.segments[0], ElementKind::server, fmt::format("{} table", "Oracle"));
    if (scheme == "snowflake" && count >= 4) {
        std::string server = name.segments[0];
        // A first segment without a dot is a bare account name and needs the suffix to become a
        // host: "acme" turns into "acme.snowflakecomputing.com". One with a dot is taken as a full
        // host.
        if (server.find('.') == std::string::npos) server += services::SNOWFLAKE_ACCOUNT_SUFFIX;
        return sql_chain(accumulator, name, std::move(server), ElementKind::data_warehouse, "Snowflake table");
    }
    if (scheme == "bigquery" && count >= 3)
        return merge::ensure_sql_object(accumulator, services::BIGQUERY_SERVER, ElementKind::data_warehouse,
                                        name.segments[count - 3], name.segments[count - 2], name.segments[count - 1],
                                        "BigQuery table");
    if (scheme == "databricks" && count >= 4) {
        // The parts are views into the segments they are read from, so those outlive them.
        const std::vector<std::string> tail(name.segments.begin() + 1, name.segments.end());
        const auto parts = databricks_path_parts(tail);
        // Fewer than three parts name a catalog or schema, not a table. Returning here keeps such
        // an entity from reaching the word checks below, where the "table" in databricks_table
        // would still make it an element.
        if (parts.size() < 3) return std::nullopt;
        const std::size_t n = parts.size();
        return merge::add_uc_schema(accumulator, fmt::format("{}.{}.{}", parts[n - 3], parts[n - 2], parts[n - 1]),
                                    "Delta table");
    }
    // Tested before the table words, so a type that holds words of both lists lands as a path when
    // its scheme is one of kPathSchemes.
    if (std::ranges::find(kPathSchemes, scheme) != kPathSchemes.end() && holds_any(lower_type, kPathWords))
        return merge::add_element(accumulator, connectors::path_element(qualified_name));
    if (holds_any(lower_type, kTableWords))
        return merge::add_element(accumulator, atlas_table(qualified_name, entity.name, type_name));
    return std::nullopt;
}

std::string join(const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& text : texts) {
        // The separator waits until something has been joined, so no text starts with a comma and
        // an empty list gives an empty text.
        if (!joined.empty()) joined += ", ";
        joined += text;
    }
    return joined;
}

// Each reference's display text (an empty one skips it), else its guid's term in the glossary.
std::vector<std::string> reference_labels(const std::vector<AtlasReference>& references, const GlossaryTerms& glossary) {
    std::vector<std::string> labels;
    for (const AtlasReference& reference : references) {
        if (reference.display_text) {
            if (!reference.display_text->empty()) labels.push_back(*reference.display_text);
            continue;
        }
        // A guid the glossary lacks, or knows only with an empty text, adds no label; the guid
        // itself is not shown in its place.
        const auto found = glossary.find(reference.guid);
        if (found != glossary.end() && !found->second.empty()) labels.push_back(found->second);
    }
    return labels;
}

// Several entities can land on one element. The first description that is not empty then stays,
// while the guid, the portal address and any labels that are not empty are overwritten by the
// later entity. Labels with nothing to say leave their key out instead of storing an empty text.
void describe_dataset(Element& element, const AtlasDataset& entity, const GlossaryTerms& glossary,
                      std::string_view account) {
    if (element.description.empty()) element.description = entity.description;
    const std::string& guid = entity.guid;
    element.properties[std::string(model::kPurviewGuid)] = guid;
    if (!account.empty())
        element.properties[std::string(model::kPurviewUrl)] =
            fmt::format("{}/resource/{}/main/catalog/entity?guid={}", services::PURVIEW_PORTAL, account, guid);
    const auto& classifications = entity.classifications;
    if (!classifications.empty())
        element.properties[std::string(model::kClassification)] =
            join({classifications.begin(), classifications.end()});
    if (!entity.owners.empty()) element.properties[std::string(model::kCatalogOwner)] = join(entity.owners);
    if (!entity.experts.empty()) element.properties[std::string(model::kCatalogExpert)] = join(entity.experts);
    const auto terms = reference_labels(entity.meanings, glossary);
    if (!terms.empty()) element.properties[std::string(model::kGlossaryTerms)] = join(terms);
}

void add_column(merge::ImportAccumulator& accumulator, const AtlasColumn& entity,
                const std::unordered_map<std::string, std::string>& guids) {
    // A dataset that came without a guid is filed under the empty key, so without this check a
    // column that names no parent would be attached to it.
    if (entity.parent.empty()) return;
    const auto found = guids.find(entity.parent);
    if (found == guids.end()) return;
    const auto element = accumulator.elements.find(found->second);
    if (element == accumulator.elements.end()) return;
    const std::string& name = entity.name;
    if (name.empty()) return;
    const std::string lower = base::ascii_lower(name);
    auto& columns = element->second.columns;
    // Names are compared without letter case and the first column wins: after "ID", a column "id"
    // of the same table is dropped together with its type and tags.
    if (std::ranges::any_of(columns, [&](const model::Column& c) { return base::ascii_lower(c.name) == lower; })) return;
    model::Column column;
    column.name = name;
    column.data_type = entity.data_type;
    column.description = entity.description;
    column.nullable = false;
    // The label sits in the key and the value is a constant, so a tag that repeats takes up one
    // entry: "personal.email" is stored under "tag.personal.email".
    for (const std::string& tag : entity.tags) column.details["tag." + tag] = "classification";
    columns.push_back(std::move(column));
}

// The guids `guids` knows, as it names them, in order.
std::vector<std::string> resolve(const std::vector<std::string>& references,
                                 const std::unordered_map<std::string, std::string>& guids) {
    std::vector<std::string> names;
    for (const std::string& guid : references)
        if (const auto found = guids.find(guid); found != guids.end()) names.push_back(found->second);
    return names;
}

} // namespace

// The word counts only as the whole name or as its ending, so "hive_column" matches while a name
// such as "column_lineage" is left to the other tests.
bool is_column_type(std::string_view type_name) {
    const std::string lower = base::ascii_lower(type_name);
    return lower == "column" || lower.ends_with("_column");
}

bool is_process_type(std::string_view type_name) {
    static constexpr auto kWords = std::to_array<std::string_view>({"process", "pipeline", "activity", "notebook", "job"});
    return holds_any(base::ascii_lower(type_name), kWords);
}

// Goes through the same records as a reader without trees, so both routes share one mapping.
merge::ImportResult map_atlas_entities(const std::vector<Value>& entities, const GlossaryTerms& glossary,
                                       std::string_view account) {
    AtlasRecords records;
    for (const Value& entity : entities) add_atlas_entity(entity, records);
    return map_atlas_records(records, glossary, account);
}

// The records are already split by kind, so a column or process that came before its table in the
// source still finds it here.
merge::ImportResult map_atlas_records(const AtlasRecords& records, const GlossaryTerms& glossary,
                                      std::string_view account) {
    merge::ImportAccumulator accumulator("Purview");
    std::unordered_map<std::string, std::string> guids;
    std::vector<std::string> members;

    for (const AtlasDataset& entity : records.datasets) {
        const auto id = place_dataset(accumulator, entity);
        if (!id) continue;
        // When a guid repeats, the later placement takes over for columns and processes; the
        // element of the earlier one stays in the import.
        guids.insert_or_assign(entity.guid, *id);
        if (auto element = accumulator.elements.find(*id); element != accumulator.elements.end())
            describe_dataset(element->second, entity, glossary, account);
    }
    for (const AtlasColumn& entity : records.columns) add_column(accumulator, entity, guids);
    for (const AtlasProcess& entity : records.processes) {
        const auto inputs = resolve(entity.inputs, guids);
        const auto outputs = resolve(entity.outputs, guids);
        // One known end is enough to keep a process. With none, the pipeline would stand alone
        // without any lineage, so it is left out.
        if (inputs.empty() && outputs.empty()) continue;
        std::string technology = entity.type_name;
        // Makes the type readable as a technology: "adf_copy_activity" becomes "adf copy
        // activity".
        std::ranges::replace(technology, '_', ' ');
        Element pipeline = model::new_element("purview:" + entity.guid, ElementKind::pipeline, entity.name);
        pipeline.technology = std::move(technology);
        pipeline.properties[std::string(model::kCatalogQualifiedName)] = entity.qualified_name;
        const std::string pipeline_id = merge::add_element(accumulator, std::move(pipeline));
        for (const std::string& input : inputs)
            merge::add_relationship_str(accumulator, RelKind::data_flow, input, pipeline_id, "", "Purview lineage");
        for (const std::string& output : outputs)
            merge::add_relationship_str(accumulator, RelKind::data_flow, pipeline_id, output, "", "Purview lineage");
        // The pipeline and both its ends go into the view, so that each flow added above has its
        // two elements there.
        members.push_back(pipeline_id);
        members.insert(members.end(), inputs.begin(), inputs.end());
        members.insert(members.end(), outputs.begin(), outputs.end());
    }

    std::vector<merge::ImportViewSpec> views;
    // An import that kept no process gets no lineage view at all, rather than an empty one.
    if (!members.empty())
        views.push_back({.id = "view-purview-lineage",
                         .name = "Purview \u00b7 lineage",
                         .description = "Processes and the datasets they read and write, as Purview recorded them.",
                         .viewpoint = vocabulary::Viewpoint::data_lineage,
                         .element_ids = merge::with_ancestors(accumulator, std::move(members))});
    // The accumulator is given away here, so the ancestors for the view have to be looked up
    // before this call.
    return merge::finish_import(std::move(accumulator), "purview", {}, std::move(views));
}

// Text that parses as one document is never tried line by line, even when it holds no entity: "[]"
// goes straight to the error below.
model::CoreResult<AtlasFileRead> import_atlas_file(std::string_view text) {
    std::vector<Value> entities;
    if (auto document = base::json::parse(base::trim_white_space(text))) {
        connectors::collect_atlas_entities(*document, entities);
    } else {
        std::string_view rest = text;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            const std::string_view line = base::trim_white_space(rest.substr(0, end));
            // A last line without a line break leaves nothing behind, which ends the loop.
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            if (line.empty()) continue;
            if (auto document = base::json::parse(line)) connectors::collect_atlas_entities(*document, entities);
        }
    }
    // Empty text, unreadable text and readable JSON without entities all meet in this one error.
    if (entities.empty())
        return std::unexpected(model::CoreError::api(
            "no Atlas entities found (expected an entity/bulk response or an export with \"entities\")"));
    AtlasFileRead read;
    // Counts the entities collected, including columns and those the mapping goes on to skip, so
    // it can exceed the number of elements.
    read.warnings.push_back(fmt::format("Read {} Atlas entities.", entities.size()));
    // Without a glossary, terms appear only by the display text their references carry; without an
    // account, no portal address is written.
    read.import = map_atlas_entities(entities, {}, {});
    return read;
}

// Fails when the file cannot be read, when it is larger than kMaxExportBytes, or when its bytes
// are not UTF-8. The messages use the trimmed path, the same one that is opened.
model::CoreResult<std::string> read_export_text(std::string_view path) {
    const std::string trimmed(base::trim_white_space(path));
    auto text = base::read_whole_file(trimmed, kMaxExportBytes);
    if (!text) return std::unexpected(model::CoreError::invalid(base::file_read_refusal(trimmed, text.error(), kMaxExportBytes)));
    // Refused by its name and the byte's place, as every reader of another tool's file refuses
    // it, rather than by the JSON reader's word for the first string it cannot take.
    return std::string(TRY(base::utf8_text(*text, trimmed)));
}

} // namespace quav::core::sources
