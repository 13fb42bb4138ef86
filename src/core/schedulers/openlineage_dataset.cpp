#include "core/schedulers/openlineage_dataset.hpp"

#include "base/json/full_value.hpp"
#include "core/merge/import_builders.hpp"
#include "core/connectors/element_builders.hpp"
#include "core/schedulers/scheduler_model.hpp"

#include <vector>

namespace quav::core::schedulers {
namespace {

using model::ElementKind;

std::string text_member(const base::json::Value& object, std::string_view key) {
    if (!object.is_object()) return {};
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::vector<std::string_view> dot_parts(std::string_view name) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t dot = name.find('.', start);
        parts.push_back(name.substr(start, dot == name.npos ? name.npos : dot - start));
        if (dot == name.npos) break;
        start = dot + 1;
    }
    return parts;
}

std::optional<std::string> sql_table(merge::ImportAccumulator& accumulator, std::string_view server,
                                     ElementKind host_kind, const std::vector<std::string_view>& parts,
                                     bool two_parts_allowed, std::string_view technology) {
    if (parts.size() == 3)
        return merge::ensure_sql_object(accumulator, server, host_kind, parts[0], parts[1], parts[2], technology);
    if (parts.size() == 2 && two_parts_allowed)
        return merge::ensure_sql_object(accumulator, server, host_kind, "default", parts[0], parts[1], technology);
    return std::nullopt;
}

std::optional<std::string> platform_element(merge::ImportAccumulator& accumulator, std::string_view scheme,
                                            std::string_view host, const std::string& name) {
    const auto parts = dot_parts(name);
    if (scheme == "dbfs" || scheme == "databricks")
        return parts.size() == 3 ? merge::add_uc_schema(accumulator, name, "Delta table") : std::nullopt;
    if (scheme == "mssql" || scheme == "sqlserver")
        return sql_table(accumulator, host, ElementKind::server, parts, true, "SQL Server table");
    if (scheme == "mysql") return sql_table(accumulator, host, ElementKind::server, parts, true, "MySQL table");
    if (scheme == "postgres" || scheme == "postgresql")
        return sql_table(accumulator, host, ElementKind::server, parts, true, "PostgreSQL table");
    if (scheme == "redshift")
        return sql_table(accumulator, host, ElementKind::data_warehouse, parts, true, "Redshift table");
    if (scheme == "bigquery")
        return sql_table(accumulator, kBigQueryHost, ElementKind::data_warehouse, parts, false,
                         "BigQuery table");
    if (scheme == "snowflake") {
        const std::string server =
            host.find('.') != host.npos ? std::string(host) : std::string(host) + "." + std::string(kSnowflakeDomain);
        return sql_table(accumulator, server, ElementKind::data_warehouse, parts, false, "Snowflake table");
    }
    if (scheme == "kafka") {
        auto topic = model::new_element("kafka:" + std::string(host) + "/" + name, ElementKind::event_stream, name);
        topic.technology = "Kafka topic";
        return merge::add_element(accumulator, std::move(topic));
    }
    return std::nullopt;
}

void fill_columns(merge::ImportAccumulator& accumulator, const std::string& id, const base::json::Value& dataset) {
    const auto facets = dataset.find("facets");
    if (facets == dataset.end() || !facets->is_object()) return;
    const auto schema = facets->find("schema");
    if (schema == facets->end() || !schema->is_object()) return;
    const auto fields = schema->find("fields");
    if (fields == schema->end() || !fields->is_array()) return;
    const auto element = accumulator.elements.find(id);
    if (element == accumulator.elements.end() || !element->second.columns.empty()) return;
    element->second.columns = schema_field_columns(*fields);
}

// The host of a namespace's authority: "user:password@" is no part of it, and must not become
// a server's name or identity key.
std::string_view authority_host(std::string_view rest) {
    std::string_view authority = rest.substr(0, rest.find_first_of("/?"));
    if (const std::size_t at = authority.rfind('@'); at != authority.npos) authority.remove_prefix(at + 1);
    return authority;
}

// The namespace as a path may keep: "user:password@" goes, while a bare "name@" stays, since
// object stores write their container that way (abfss://container@account...).
std::string without_password(const std::string& name_space, std::size_t separator) {
    if (separator == std::string::npos) return name_space;
    const std::size_t start = separator + 3;
    const std::size_t end = name_space.find_first_of("/?", start);
    const std::size_t at = name_space.rfind('@', end);
    if (at == std::string::npos || at < start) return name_space;
    if (name_space.find(':', start) > at) return name_space;
    return name_space.substr(0, start) + name_space.substr(at + 1);
}

} // namespace

std::vector<model::Column> schema_field_columns(const base::json::Value& fields) {
    std::vector<model::Column> columns;
    if (!fields.is_array()) return columns;
    columns.reserve(fields.size());
    for (const base::json::Value& field : fields) {
        model::Column column;
        column.name = text_member(field, "name");
        column.data_type = text_member(field, "type");
        column.description = text_member(field, "description");
        columns.push_back(std::move(column));
    }
    return columns;
}

std::optional<std::string> openlineage_dataset_platform(merge::ImportAccumulator& accumulator,
                                                        const base::json::Value& dataset) {
    const std::string name = text_member(dataset, "name");
    if (name.empty()) return std::nullopt;
    const std::string name_space = text_member(dataset, "namespace");
    const std::size_t separator = name_space.find("://");
    std::string_view scheme =
        separator == name_space.npos ? std::string_view() : std::string_view(name_space).substr(0, separator);
    const std::string_view rest = separator == name_space.npos ? std::string_view(name_space)
                                                               : std::string_view(name_space).substr(separator + 3);
    const std::string_view host = authority_host(rest);
    // BigQuery's integrations name their datasets under the bare namespace "bigquery", with no
    // "://" at all.
    if (separator == name_space.npos && name_space == "bigquery") scheme = name_space;

    std::optional<std::string> id = platform_element(accumulator, scheme, host, name);
    if (!id) {
        std::string path;
        if (name_space.empty() || name.find("://") != name.npos) {
            path = name;
        } else {
            const std::string kept = without_password(name_space, separator);
            std::string_view base = kept;
            while (!base.empty() && base.back() == '/') base.remove_suffix(1);
            std::string_view tail = name;
            while (!tail.empty() && tail.front() == '/') tail.remove_prefix(1);
            path = std::string(base) + "/" + std::string(tail);
        }
        id = merge::add_element(accumulator, connectors::path_element(path));
    }
    fill_columns(accumulator, *id, dataset);
    return id;
}

} // namespace quav::core::schedulers
