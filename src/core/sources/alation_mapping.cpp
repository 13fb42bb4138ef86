/*
 * Turns records read from an Alation catalog into model elements, columns and lineage
 * relationships. add_tables places each table on a database chain and remembers the element under
 * both the table's key and its id; add_columns and finish look elements up through those two maps,
 * so the tables have to come first. finish then links the tables, gathers the linked ones into a
 * view and gives the accumulator away, which ends the mapping's use.
 */
#include "core/sources/alation_mapping.hpp"

#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/unicode_text.hpp"
#include "core/merge/import_accumulator.hpp"
#include "core/merge/import_builders.hpp"
#include "core/merge/view_members.hpp"
#include "core/connectors/text_routines.hpp"
#include "core/model/sources_property_keys.hpp"
#include "core/sources/catalog_fields.hpp"
#include "core/sources/catalog_text.hpp"

#include <fmt/format.h>

#include <array>
#include <unordered_map>

namespace quav::core::sources {
namespace {

using base::json::json_text_or_empty;
using base::json::json_value_text;
using base::json::member_or_null;
using base::json::Value;
using model::ElementKind;
using vocabulary::RelKind;

// The word is searched for inside the lower-cased dbtype, so it must be lower case itself. The
// label goes into the technology text and also selects the Databricks branch in add_tables.
struct Platform {
    std::string_view word;
    std::string_view label;
    ElementKind host_kind;
};

// The first word found wins, so order matters: a dbtype of "azure_databricks" holds two of these
// words and counts as Databricks because that row comes before "azure".
constexpr auto kPlatforms = std::to_array<Platform>({
    {"snowflake", "Snowflake", ElementKind::data_warehouse},
    {"databricks", "Databricks", ElementKind::server},
    {"redshift", "Redshift", ElementKind::data_warehouse},
    {"bigquery", "BigQuery", ElementKind::data_warehouse},
    {"oracle", "Oracle", ElementKind::server},
    {"postgres", "PostgreSQL", ElementKind::server},
    {"mysql", "MySQL", ElementKind::server},
    {"teradata", "Teradata", ElementKind::data_warehouse},
    {"sqlserver", "SQL Server", ElementKind::server},
    {"mssql", "SQL Server", ElementKind::server},
    {"azure", "SQL Server", ElementKind::server},
});
constexpr Platform kOtherPlatform{"", "Database", ElementKind::server};

// A null source, from a ds_id that matched nothing, gets the same generic platform as an unknown
// dbtype.
const Platform& platform_of(const AlationDataSource* source) {
    if (source == nullptr) return kOtherPlatform;
    const std::string type = base::ascii_lower(source->dbtype);
    for (const Platform& platform : kPlatforms)
        if (type.find(platform.word) != std::string::npos) return platform;
    return kOtherPlatform;
}

std::string non_empty_or(const std::string& text, std::string fallback) { return text.empty() ? fallback : text; }

std::vector<std::string_view> split_dots(std::string_view name) { return connectors::split_texts(name, '.'); }

model::Column alation_column(const AlationColumn& column) {
    model::Column made;
    made.name = column.name;
    made.data_type = base::ascii_lower(column.column_type);
    made.description = plain_catalog_text(column.description);
    made.nullable = column.nullable;
    return made;
}

} // namespace

// Flattens the path's two levels of arrays into one list and passes over other node types. With
// [[A],[job],[B]], where only A and B are tables, the result is A, B, so the edge made from it
// bridges the job.
std::vector<std::string> alation_table_keys(const Value& path) {
    std::vector<std::string> keys;
    if (!path.is_array()) return keys;
    for (const Value& nodes : path) {
        if (!nodes.is_array()) continue;
        for (const Value& node : nodes)
            if (json_text_or_empty(node, "otype") == "table") keys.push_back(json_text_or_empty(node, "key"));
    }
    return keys;
}

void alation_lineage_edges(const Value& answer, std::vector<AlationLineageEdge>& edges) {
    const Value& paths = member_or_null(answer, "paths");
    if (!paths.is_array()) return;
    for (const Value& path : paths) {
        const auto keys = alation_table_keys(path);
        // Starting at 1 keeps keys[i - 1] in range and gives no edge for a path with fewer than
        // two tables. A pair found on two paths is appended twice.
        for (std::size_t i = 1; i < keys.size(); ++i) edges.push_back({.from = keys[i - 1], .to = keys[i]});
    }
}

struct AlationMapping::State {
    explicit State(std::string_view url) : base_url(url) {}
    // When empty, no link property is written on the tables.
    std::string base_url;
    merge::ImportAccumulator accumulator{"Alation"};
    // Lower-cased table key to element id; finish folds an edge's key the same way before looking
    // it up.
    std::unordered_map<std::string, std::string> by_key;
    // Table id, exactly as read, to element id; serves the columns and, as a second try, the
    // lineage ends.
    std::unordered_map<std::string, std::string> by_id;
};

AlationMapping::AlationMapping(std::string_view base_url) : state_(std::make_unique<State>(base_url)) {}
// Defaulted here because unique_ptr needs the complete State to delete it. A moved-from mapping
// holds a null state_ and may only be destroyed or assigned to.
AlationMapping::~AlationMapping() = default;
AlationMapping::AlationMapping(AlationMapping&&) noexcept = default;
AlationMapping& AlationMapping::operator=(AlationMapping&&) noexcept = default;

void AlationMapping::add_tables(const std::vector<AlationDataSource>& data_sources,
                                const std::vector<AlationTable>& tables) {
    merge::ImportAccumulator& accumulator = state_->accumulator;
    std::unordered_map<std::string, const AlationDataSource*> sources;
    // Holds pointers into data_sources for this call only; for a repeated id the later source
    // wins.
    for (const AlationDataSource& source : data_sources) sources.insert_or_assign(source.id, &source);

    for (const AlationTable& table : tables) {
        const auto found = sources.find(table.ds_id);
        const AlationDataSource* source = found == sources.end() ? nullptr : found->second;
        const Platform& platform = platform_of(source);
        const std::string server = source == nullptr ? std::string("alation") : non_empty_or(source->host, source->title);
        const std::string database = source == nullptr ? std::string("default") : non_empty_or(source->dbname, "default");
        const std::string& key = table.key;
        // Three parts are used as the full name; two lack the database, so with database "sales"
        // the parts "public" and "orders" give "sales.public.orders". Any other count falls back
        // to the record's own schema and table names.
        const auto pieces = alation_key_parts(key);
        std::string full_name;
        if (pieces.size() == 3) full_name = fmt::format("{}.{}.{}", pieces[0], pieces[1], pieces[2]);
        else if (pieces.size() == 2) full_name = fmt::format("{}.{}.{}", database, pieces[0], pieces[1]);
        else full_name = fmt::format("{}.{}.{}", database, table.schema_name, table.name);
        // Splitting the joined name again catches parts that hold dots themselves: a database
        // "sales.eu" would make four parts, and the table is skipped rather than put on a wrong
        // chain.
        const auto parts = split_dots(full_name);
        if (parts.size() != 3) continue;
        const std::string technology = fmt::format("{} table", platform.label);
        const auto table_id = platform.label == "Databricks"
                                  ? merge::add_uc_schema(accumulator, full_name, technology)
                                  : merge::ensure_sql_object(accumulator, server, platform.host_kind, parts[0],
                                                             parts[1], parts[2], technology);
        if (!table_id) continue;
        const auto element = accumulator.elements.find(*table_id);
        if (element == accumulator.elements.end()) continue;
        model::Element& made = element->second;
        // Several records may land on one element: a description already there stays, while a
        // later non-empty title and the id overwrite earlier ones.
        if (made.description.empty()) made.description = plain_catalog_text(table.description);
        if (!table.title.empty()) made.properties[std::string(model::kCatalogTitle)] = table.title;
        made.properties[std::string(model::kAlationId)] = table.id;
        if (!state_->base_url.empty())
            made.properties[std::string(model::kAlationUrl)] = fmt::format("{}/table/{}/", state_->base_url, table.id);
        if (!table.people.empty()) {
            std::string joined;
            for (const std::string& owner : table.people) joined += (joined.empty() ? "" : ", ") + owner;
            made.properties[std::string(model::kCatalogOwner)] = std::move(joined);
        }
        // A table skipped above registers nothing, so columns and edges that name only that table
        // are dropped later.
        state_->by_key.insert_or_assign(base::ascii_lower(key), *table_id);
        state_->by_id.insert_or_assign(table.id, *table_id);
    }
}

void AlationMapping::add_columns(const std::vector<AlationColumn>& columns) {
    merge::ImportAccumulator& accumulator = state_->accumulator;
    for (const AlationColumn& column : columns) {
        const auto table = state_->by_id.find(column.table_id);
        if (table == state_->by_id.end()) continue;
        const auto element = accumulator.elements.find(table->second);
        if (element == accumulator.elements.end()) continue;
        model::Column made = alation_column(column);
        const std::string lower = base::ascii_lower(made.name);
        auto& list = element->second.columns;
        // Names are compared without regard to ASCII case: after "ID" a later "id" is dropped, and
        // the first one's type and description stay.
        if (std::ranges::any_of(list, [&](const model::Column& c) { return base::ascii_lower(c.name) == lower; }))
            continue;
        list.push_back(std::move(made));
    }
}

merge::ImportResult AlationMapping::finish(const std::vector<AlationLineageEdge>& edges) && {
    State& state = *state_;
    // Tries the text as a table key, then as a table id; an empty result tells the loop to skip
    // the edge.
    const auto resolve = [&](const std::string& key) -> std::string {
        if (const auto found = state.by_key.find(base::ascii_lower(key)); found != state.by_key.end())
            return found->second;
        if (const auto found = state.by_id.find(key); found != state.by_id.end()) return found->second;
        return {};
    };
    std::vector<std::string> members;
    for (const AlationLineageEdge& edge : edges) {
        const std::string from = resolve(edge.from);
        const std::string to = resolve(edge.to);
        if (from.empty() || to.empty()) continue;
        // When no relationship comes back, the two ends stay out of the view as well.
        if (merge::add_relationship_str(state.accumulator, RelKind::data_flow, from, to, "", "Alation lineage") ==
            nullptr)
            continue;
        members.push_back(from);
        members.push_back(to);
    }
    std::vector<merge::ImportViewSpec> views;
    // Without a linked pair there is no view. with_ancestors needs the filled accumulator, so it
    // runs before finish_import takes it.
    if (!members.empty())
        views.push_back({.id = "view-alation-lineage",
                         .name = "Alation \u00b7 lineage",
                         .description = "Tables and the lineage Alation records between them.",
                         .viewpoint = vocabulary::Viewpoint::data_lineage,
                         .element_ids = merge::with_ancestors(state.accumulator, std::move(members))});
    return merge::finish_import(std::move(state.accumulator), "alation", {}, std::move(views));
}

merge::ImportResult map_alation(const AlationReadout& readout, std::string_view base_url) {
    std::vector<AlationDataSource> data_sources;
    for (const Value& item : readout.data_sources) data_sources.push_back(alation_data_source(item));
    std::vector<AlationTable> tables;
    for (const Value& item : readout.tables) tables.push_back(alation_table(item));
    std::vector<AlationColumn> columns;
    for (const Value& item : readout.columns) columns.push_back(alation_column_record(item));
    AlationMapping mapping(base_url);
    mapping.add_tables(data_sources, tables);
    mapping.add_columns(columns);
    return std::move(mapping).finish(readout.edges);
}

} // namespace quav::core::sources
