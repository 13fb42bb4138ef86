#include "core/sources/cmdb_mapping.hpp"

#include "base/json/json_texts.hpp"
#include "base/unicode_text.hpp"
#include "core/merge/import_accumulator.hpp"
#include "core/merge/view_members.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <span>

namespace quav::core::sources {
namespace {

using base::json::json_value_text;
using base::json::member_or_null;
using base::json::Value;
using model::ElementKind;
using vocabulary::RelKind;

struct CmdbClass {
    std::array<std::string_view, 2> contains; // either one decides; "" never
    ElementKind kind;
    std::string_view label;
};

constexpr auto kClasses = std::to_array<CmdbClass>({
    {{"business_app", ""}, ElementKind::application, "Business application"},
    {{"service", ""}, ElementKind::service, "Service"},
    {{"db_", "database"}, ElementKind::database, "Database instance"},
    {{"server", "computer"}, ElementKind::server, "Server"},
    {{"cluster", ""}, ElementKind::cluster, "Cluster"},
    {{"lb", "load_balancer"}, ElementKind::load_balancer, "Load balancer"},
});
constexpr CmdbClass kOtherClass{{"", ""}, ElementKind::application, "Application"};

struct Lifecycle {
    std::array<std::string_view, 5> contains;
    std::string_view word;
};

constexpr auto kLifecycles = std::to_array<Lifecycle>({
    {{"retired", "end of life", "disposed"}, "retired"},
    {{"pipeline", "on order", "planning", "design", "build"}, "plan"},
    {{"sunset", "phase out", "pending retirement"}, "sunset"},
    {{"installed", "operational", "in use", "production", "live"}, "live"},
});

struct RelationshipType {
    std::array<std::string_view, 3> starts;
    RelKind kind;
    bool child_to_parent;
};

constexpr auto kRelationshipTypes = std::to_array<RelationshipType>({
    {{"runs on", "hosted on", "virtualized by"}, RelKind::deployed_on, false},
    {{"sends data to"}, RelKind::data_flow, false},
    {{"receives data from"}, RelKind::data_flow, true},
    {{"uses", "consumes"}, RelKind::uses, false},
});

bool contains_any(std::string_view text, std::span<const std::string_view> needles) {
    return std::ranges::any_of(
        needles, [&](std::string_view needle) { return !needle.empty() && text.find(needle) != text.npos; });
}

// A field read with display values is {"display_value", "value"}; some instances send the
// plain value instead.
std::string raw_value(const Value& row, std::string_view field) {
    const Value& value = member_or_null(row, field);
    if (value.is_object()) return json_value_text(member_or_null(value, "value"));
    return json_value_text(value);
}

std::string display_text(const Value& row, std::string_view field) {
    const Value& value = member_or_null(row, field);
    if (!value.is_object()) return json_value_text(value);
    if (value.contains("display_value")) return json_value_text(member_or_null(value, "display_value"));
    return json_value_text(member_or_null(value, "value"));
}

const CmdbClass& classify(std::string_view cmdb_class) {
    if (cmdb_class.starts_with("cmdb_")) cmdb_class.remove_prefix(5);
    for (const CmdbClass& entry : kClasses)
        if (contains_any(cmdb_class, entry.contains)) return entry;
    return kOtherClass;
}

std::optional<std::string_view> lifecycle_of(const Value& row) {
    std::string status = display_text(row, "life_cycle_stage");
    if (status.empty()) status = display_text(row, "install_status");
    status = base::to_lower(status);
    for (const Lifecycle& lifecycle : kLifecycles)
        if (contains_any(status, lifecycle.contains)) return lifecycle.word;
    return std::nullopt;
}

std::optional<std::string> host_name_of(const Value& row) {
    for (const std::string_view field : {"fqdn", "host_name"}) {
        std::string text = display_text(row, field);
        if (text.find('.') != std::string::npos) return base::to_lower(text);
    }
    return std::nullopt;
}

model::Element cmdb_element(const Value& row, std::string_view address) {
    const std::string sys_id = raw_value(row, "sys_id");
    const std::string cmdb_class = raw_value(row, "sys_class_name");
    const CmdbClass& classified = classify(cmdb_class);
    model::Element element;
    element.id = "snow:" + sys_id;
    element.kind = classified.kind;
    element.name = display_text(row, "name");
    element.description = display_text(row, "short_description");
    element.technology = "ServiceNow " + base::to_lower(classified.label);
    auto& properties = element.properties;
    properties["servicenow.class"] = cmdb_class;
    properties["servicenow.url"] = fmt::format("{}/nav_to.do?uri={}.do?sys_id={}", address, cmdb_class, sys_id);
    const auto put = [&](std::string_view key, std::string_view field) {
        std::string text = display_text(row, field);
        if (!text.empty()) properties[std::string(key)] = std::move(text);
    };
    put("owner", "owned_by");
    put("servicenow.managed_by", "managed_by");
    put("servicenow.support_group", "support_group");
    put("servicenow.operational_status", "operational_status");
    put("apm.criticality", "business_criticality");
    put("version", "version");
    if (const auto lifecycle = lifecycle_of(row)) properties["lifecycle"] = std::string(*lifecycle);
    if (auto host = host_name_of(row)) properties["key.host"] = std::move(*host);
    return element;
}

void add_cmdb_relationship(merge::ImportAccumulator& accumulator, const Value& row,
                           const std::set<std::string, std::less<>>& imported) {
    const std::string parent = "snow:" + raw_value(row, "parent");
    const std::string child = "snow:" + raw_value(row, "child");
    if (!imported.contains(parent) || !imported.contains(child)) return;
    const std::string type = display_text(row, "type");
    const std::string lower = base::to_lower(type);
    RelKind kind = RelKind::depends_on;
    bool child_to_parent = false;
    for (const RelationshipType& entry : kRelationshipTypes) {
        const bool starts = std::ranges::any_of(
            entry.starts, [&](std::string_view start) { return !start.empty() && lower.starts_with(start); });
        if (!starts) continue;
        kind = entry.kind;
        child_to_parent = entry.child_to_parent;
        break;
    }
    const auto& [source, target] = child_to_parent ? std::pair(child, parent) : std::pair(parent, child);
    merge::add_relationship(accumulator, kind, source, target, "", "ServiceNow: " + type);
}

} // namespace

struct CmdbMapping::State {
    explicit State(std::string_view url) : address(url) {}
    std::string address;
    merge::ImportAccumulator accumulator{"ServiceNow"};
    std::set<std::string, std::less<>> imported;
};

CmdbMapping::CmdbMapping(std::string_view address) : state_(std::make_unique<State>(address)) {}
CmdbMapping::~CmdbMapping() = default;
CmdbMapping::CmdbMapping(CmdbMapping&&) noexcept = default;
CmdbMapping& CmdbMapping::operator=(CmdbMapping&&) noexcept = default;

void CmdbMapping::add_items(const std::vector<Value>& rows) {
    for (const Value& row : rows)
        state_->imported.insert(merge::add_element(state_->accumulator, cmdb_element(row, state_->address)));
}

void CmdbMapping::add_relationships(const std::vector<Value>& relationships) {
    for (const Value& row : relationships) add_cmdb_relationship(state_->accumulator, row, state_->imported);
}

merge::ImportResult CmdbMapping::finish() && {
    State& state = *state_;
    std::vector<std::string> members(state.imported.begin(), state.imported.end());
    state.imported.clear();
    merge::ImportViewSpec view{
        .id = "view-servicenow-cmdb",
        .name = "ServiceNow \u00b7 CMDB",
        .description = "Business applications, services, applications and databases from the CMDB, with their "
                       "relationships.",
        .viewpoint = vocabulary::Viewpoint::application_landscape,
        .element_ids = merge::with_ancestors(state.accumulator, std::move(members)),
    };
    return merge::finish_import(std::move(state.accumulator), "servicenow", {}, {std::move(view)});
}

merge::ImportResult map_cmdb_items(const std::vector<Value>& rows, const std::vector<Value>& relationships,
                                   std::string_view address) {
    CmdbMapping mapping(address);
    mapping.add_items(rows);
    mapping.add_relationships(relationships);
    return std::move(mapping).finish();
}

} // namespace quav::core::sources
