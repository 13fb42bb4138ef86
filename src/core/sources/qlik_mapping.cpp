#include "core/sources/qlik_mapping.hpp"

#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/unicode_text.hpp"
#include "core/merge/import_accumulator.hpp"
#include "core/merge/view_members.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/model/timestamp.hpp"
#include "core/connectors/element_builders.hpp"
#include "core/scan/sql_lineage.hpp"
#include "core/connectors/address_checks.hpp"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <limits>

namespace quav::core::sources {
namespace {

using base::json::json_text_or_empty;
using base::json::member_or_null;
using base::json::Value;
using model::Element;
using model::ElementKind;
using vocabulary::RelKind;

constexpr auto kTypeTags = std::to_array<std::string_view>({"$text", "$date", "$timestamp", "$numeric", "$integer"});
constexpr auto kFileEndings = std::to_array<std::string_view>({".qvd", ".csv", ".xlsx", ".parquet", ".txt"});

bool is_system(const Value& value) { return member_or_null(value, "is_system") == Value(true); }

std::string field_type(const Value& field) {
    for (const Value& tag : base::json::array_member_or_empty(field, "tags")) {
        if (!tag.is_string()) continue;
        const auto& text = tag.get_ref<const std::string&>();
        for (const std::string_view type : kTypeTags)
            if (text == type) return std::string(type.substr(1));
    }
    return {};
}

std::string_view strip_brackets(std::string_view text) {
    const auto bracket = [](char c) { return c == '{' || c == '}' || c == '[' || c == ']'; };
    while (!text.empty() && bracket(text.front())) text.remove_prefix(1);
    while (!text.empty() && bracket(text.back())) text.remove_suffix(1);
    return base::trim_white_space(text);
}

bool names_file(std::string_view discriminator) {
    if (discriminator.starts_with("lib://")) return true;
    const std::string lower = base::ascii_lower(discriminator);
    for (const std::string_view ending : kFileEndings)
        if (lower.ends_with(ending)) return true;
    return false;
}

void add_tables(merge::ImportAccumulator& accumulator, const QlikAppRecord& app, const std::string& app_id) {
    const Value& fields = member_or_null(app.metadata, "fields");
    for (const Value& table : base::json::array_member_or_empty(app.metadata, "tables")) {
        const Value& name = member_or_null(table, "name");
        if (!name.is_string() || name.get_ref<const std::string&>().empty() || is_system(table)) continue;
        const auto& table_name = name.get_ref<const std::string&>();
        Element element = model::new_element(fmt::format("{}/tbl/{}", app_id, base::ascii_lower(table_name)),
                                             ElementKind::table, table_name);
        element.parent = app_id;
        element.technology = "Qlik table";
        if (auto rows = base::json::json_whole_number_text(member_or_null(table, "no_of_rows")))
            element.properties[std::string(model::kRows)] = std::move(*rows);
        element.columns = qlik_table_columns(fields, table_name);
        merge::add_element(accumulator, std::move(element));
    }
}

void add_sources(merge::ImportAccumulator& accumulator, const QlikAppRecord& app, const std::string& app_id,
                 std::vector<std::string>& members) {
    for (const Value& item : app.lineage) {
        const std::string discriminator = json_text_or_empty(item, "discriminator");
        const std::string_view stripped = strip_brackets(discriminator);
        if (names_file(stripped)) {
            Element file = connectors::path_element(stripped);
            file.technology = "Qlik data file";
            const std::string id = merge::add_element(accumulator, std::move(file));
            merge::add_relationship_str(accumulator, RelKind::data_flow, id, app_id, "", "Qlik load script");
            members.push_back(id);
            continue;
        }
        const std::string statement = json_text_or_empty(item, "statement");
        const auto lineage = scan::scan_sql(statement.empty() ? discriminator : statement);
        for (const std::string& table : lineage.sources) {
            const std::size_t dot = table.rfind('.');
            Element source = model::new_element("qlik:src:" + table, ElementKind::table,
                                                dot == std::string::npos ? table : table.substr(dot + 1));
            source.technology = "Source table (Qlik load)";
            source.properties[std::string(model::kSqlFullName)] = table;
            const std::string id = merge::add_element(accumulator, std::move(source));
            merge::add_relationship_str(accumulator, RelKind::data_flow, id, app_id, "", "Qlik load script");
            members.push_back(id);
        }
    }
}

} // namespace

std::vector<model::Column> qlik_table_columns(const Value& fields, std::string_view table) {
    std::vector<model::Column> columns;
    if (!fields.is_array()) return columns;
    for (const Value& field : fields) {
        if (is_system(field)) continue;
        const Value& tables = base::json::array_member_or_empty(field, "src_tables");
        const bool in_table = std::ranges::any_of(
            tables, [&](const Value& name) { return name.is_string() && name.get_ref<const std::string&>() == table; });
        if (!in_table) continue;
        model::Column column;
        column.name = json_text_or_empty(field, "name");
        column.data_type = field_type(field);
        column.nullable = false;
        columns.push_back(std::move(column));
    }
    return columns;
}

merge::ImportResult map_qlik(const std::vector<QlikAppRecord>& apps, std::string_view url, SiteRead read) {
    const std::string host = connectors::url_host_key(url);
    merge::ImportAccumulator accumulator("Qlik");
    std::vector<std::string> members;

    Element tenant = model::new_element("qlik:" + host, ElementKind::application, fmt::format("Qlik Cloud ({})", host));
    tenant.technology = "Qlik Cloud";
    tenant.icon = "brand:qlik";
    const std::string tenant_id = merge::add_element(accumulator, std::move(tenant));

    for (const QlikAppRecord& app : apps) {
        Element element = model::new_element("qlik:app:" + json_text_or_empty(app.item, "resourceId"),
                                             ElementKind::report, json_text_or_empty(app.item, "name"));
        element.parent = tenant_id;
        element.technology = "Qlik Sense app";
        element.description = json_text_or_empty(app.item, "description");
        const Value& updated = member_or_null(app.item, "resourceUpdatedAt");
        if (updated.is_string())
            element.properties[std::string(model::kUsageLastWrite)] =
                model::normalize_timestamp(updated.get_ref<const std::string&>());
        const std::string app_id = merge::add_element(accumulator, std::move(element));
        members.push_back(app_id);
        add_tables(accumulator, app, app_id);
        add_sources(accumulator, app, app_id, members);
    }

    merge::ImportViewSpec view{.id = "view-qlik-lineage",
                               .name = fmt::format("Qlik {} \u00b7 lineage", host),
                               .description = "Qlik apps and the files and tables their load scripts read.",
                               .viewpoint = vocabulary::Viewpoint::data_lineage,
                               .element_ids = merge::with_ancestors(accumulator, std::move(members))};
    return merge::finish_import(std::move(accumulator), "qlik", stale_roots(read, tenant_id), {std::move(view)});
}

} // namespace quav::core::sources
