// Snowflake's own records of how objects depend on and use each other: declared dependencies,
// observed access history and the last use of each table.
#include "base/unicode_text.hpp"
#include "core/model/usage_properties.hpp"
#include "core/connectors/element_builders.hpp"

#include "core/snowflake/snowflake_stages.hpp"
#include <algorithm>
#include <unordered_map>

namespace quav::core::snowflake {

namespace {

using vocabulary::RelKind;

void link_both(MappingRun& run, const std::string& source, const std::string& target, std::string_view note) {
    add_snowflake_link(run.graph, RelKind::data_flow, source, target, note);
    run.lineage_ids.insert(source);
    run.lineage_ids.insert(target);
}

} // namespace

void map_object_dependencies(MappingRun& run, const SnowflakeMetadata& metadata) {
    if (!metadata.object_dependencies) return;
    const auto& headers = metadata.object_dependencies->columns;
    for (const ResultRows::Row row : metadata.object_dependencies->rows) {
        const auto value = [&](std::string_view name) { return cell_by_names(headers, row, {name}); };
        const std::string_view parts[] = {value("REFERENCED_DATABASE"),    value("REFERENCED_SCHEMA"),
                                          value("REFERENCED_OBJECT_NAME"), value("REFERENCING_DATABASE"),
                                          value("REFERENCING_SCHEMA"),     value("REFERENCING_OBJECT_NAME")};
        // A row with a part left empty would make an element without a name, or one in no schema.
        if (std::ranges::any_of(parts, [](std::string_view part) { return base::trim_white_space(part).empty(); }))
            continue;
        const auto referenced = ensure_referenced_object(run.graph, parts[0], parts[1], parts[2],
                                                         value("REFERENCED_OBJECT_DOMAIN"), ViewSpelling::upper_case);
        const auto referencing = ensure_referenced_object(run.graph, parts[3], parts[4], parts[5],
                                                          value("REFERENCING_OBJECT_DOMAIN"), ViewSpelling::upper_case);
        if (referenced && referencing) link_both(run, *referenced, *referencing, "object dependency");
    }
}

void map_access_history(MappingRun& run, const SnowflakeMetadata& metadata) {
    if (!metadata.access_history) return;
    const auto& headers = metadata.access_history->columns;
    const HeaderPosition source_at(headers, {"source", "source_object"}), source_domain_at(headers, {"source_domain"}),
        target_at(headers, {"target", "target_object"}), target_domain_at(headers, {"target_domain"}),
        queries_at(headers, {"queries"});
    // The same few thousand objects come back in tens of thousands of pairs: each name and
    // domain is parsed and its id built once. Resolving makes the same id whenever it is asked.
    std::unordered_map<std::string, std::optional<std::string>> resolved;
    std::string key;
    const auto resolve = [&](std::string_view name, std::string_view domain) -> const std::optional<std::string>& {
        key.assign(name);
        key += '\0';
        key += domain;
        const auto found = resolved.find(key);
        if (found != resolved.end()) return found->second;
        return resolved.emplace(key, resolve_referenced_object(run.graph, name, domain)).first->second;
    };
    for (const ResultRows::Row row : metadata.access_history->rows) {
        // Both ends are made even when the other has no database part, as a row read alone would.
        const auto& source = resolve(source_at(row), source_domain_at(row));
        const auto& target = resolve(target_at(row), target_domain_at(row));
        if (!source || !target) continue;
        const std::string_view queries = queries_at(row);
        link_both(run, *source, *target,
                  queries.empty() ? std::string("access history")
                                  : "access history: " + std::string(queries) + " queries");
    }
}

void map_table_usage(MappingRun& run, const SnowflakeMetadata& metadata) {
    if (!metadata.table_usage) return;
    const auto& headers = metadata.table_usage->columns;
    std::set<std::string> used_tables;
    for (const ResultRows::Row row : metadata.table_usage->rows) {
        const connectors::QualifiedName name =
            connectors::parse_qualified_name(cell_by_names(headers, row, {"object_name"}), "public");
        if (!name.database) continue;
        const auto id = find_snowflake_object(run.graph, *name.database, name.schema, name.object);
        if (!id) continue;
        const model::UsageCounts counts{.reads = std::string(cell_by_names(headers, row, {"reads"})),
                                        .readers = std::string(cell_by_names(headers, row, {"readers"})),
                                        .last_read = std::string(cell_by_names(headers, row, {"last_read"})),
                                        .last_write = std::string(cell_by_names(headers, row, {"last_write"}))};
        model::usage_properties_from_counts(run.graph.elements.find(*id)->second.properties, counts,
                                            metadata.usage_days);
        used_tables.insert(*id);
    }
    if (!metadata.usage_days) return;
    // Zero reads is a claim about the databases whose usage was read; a table met only as the
    // far end of a dependency or access row lies in a database the scan did not cover.
    std::vector<std::string> prefixes;
    for (const std::string& database_id : run.database_ids)
        prefixes.push_back("sqlobj:" + database_id.substr(std::string_view("sqldb:").size()) + ".");
    for (auto& [id, element] : run.graph.elements) {
        if (element.kind != model::ElementKind::table || element.technology == "Snowflake view") continue;
        if (used_tables.contains(id)) continue;
        const bool scanned =
            std::ranges::any_of(prefixes, [&](const std::string& prefix) { return id.starts_with(prefix); });
        if (!scanned) continue;
        model::write_usage_properties(element.properties, *metadata.usage_days);
    }
}

} // namespace quav::core::snowflake
