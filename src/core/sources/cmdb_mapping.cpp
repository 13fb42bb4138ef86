/*
 * Maps ServiceNow CMDB rows and their relationships to an import result with one view. Rows arrive
 * as records or as JSON values, and the values go through the same readers that serve a streamed
 * source. CmdbMapping gathers elements in an accumulator and remembers their ids; a relationship
 * is taken only when both ends are already among those ids. Items must therefore be added before
 * the relationships that name them, and finish comes last, as it uses the mapping up.
 */
#include "core/sources/cmdb_mapping.hpp"

#include "base/json/full_value.hpp"
#include "base/json/lenient_read.hpp"
#include "base/json/source.hpp"
#include "base/unicode_text.hpp"
#include "core/merge/import_accumulator.hpp"
#include "core/merge/view_members.hpp"
#include "core/model/portfolio_property_keys.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/model/sources_property_keys.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <span>

namespace quav::core::sources {
namespace {

using base::json::each_member;
using base::json::Kind;
using base::json::Result;
using base::json::Source;
using base::json::Value;
using base::json::value_text;
using model::ElementKind;
using vocabulary::RelKind;

struct CmdbClass {
    std::array<std::string_view, 2> contains; // either one decides; "" never
    ElementKind kind;
    std::string_view label;
};

// The first row that matches decides, so the order is part of the rule: a class holding both
// "service" and "server" becomes a service.
constexpr auto kClasses = std::to_array<CmdbClass>({
    {{"business_app", ""}, ElementKind::application, "Business application"},
    {{"service", ""}, ElementKind::service, "Service"},
    {{"db_", "database"}, ElementKind::database, "Database instance"},
    {{"server", "computer"}, ElementKind::server, "Server"},
    {{"cluster", ""}, ElementKind::cluster, "Cluster"},
    {{"lb", "load_balancer"}, ElementKind::load_balancer, "Load balancer"},
});
constexpr CmdbClass kOtherClass{{"", ""}, ElementKind::application, "Application"};

// Words are matched anywhere in the lower-cased status; slots left unfilled are empty and match
// nothing.
struct Lifecycle {
    std::array<std::string_view, 5> contains;
    std::string_view word;
};

// Order settles a status that fits several rows: "Retired from production" is "retired", as that
// row stands before the one with "production".
constexpr auto kLifecycles = std::to_array<Lifecycle>({
    {{"retired", "end of life", "disposed"}, "retired"},
    {{"pipeline", "on order", "planning", "design", "build"}, "plan"},
    {{"sunset", "phase out", "pending retirement"}, "sunset"},
    {{"installed", "operational", "in use", "production", "live"}, "live"},
});

struct RelationshipType {
    std::array<std::string_view, 3> starts;
    RelKind kind;
    // True when the type, read from the parent's side, describes something that flows from the
    // child: a parent that "receives data from" its child is the target, not the source.
    bool child_to_parent;
};

constexpr auto kRelationshipTypes = std::to_array<RelationshipType>({
    {{"runs on", "hosted on", "virtualized by"}, RelKind::deployed_on, false},
    {{"sends data to"}, RelKind::data_flow, false},
    {{"receives data from"}, RelKind::data_flow, true},
    {{"uses", "consumes"}, RelKind::uses, false},
});

// find("") succeeds in any text, so without the empty test the unfilled slots of the tables would
// make their first row match everything.
bool contains_any(std::string_view text, std::span<const std::string_view> needles) {
    return std::ranges::any_of(
        needles, [&](std::string_view needle) { return !needle.empty() && text.find(needle) != text.npos; });
}

// The field's value, or its display text (the value when it has none).
Result<std::string> read_field(Source& source, bool display) {
    // A field comes either as a plain value or as an object such as
    // {"value":"1","display_value":"Operational"}, which gives "Operational" when `display` is set
    // and "1" when it is not.
    if (TRY(source.peek()) != Kind::object) return value_text(source);
    std::string value;
    // Optional, so that a display text that is present but empty is told apart from one that is
    // missing; only the missing one falls back to the value.
    std::optional<std::string> shown;
    // The callback has to consume each member's value, wanted or not, or the source would not
    // stand at the next key.
    TRY(each_member(source, [&](std::string_view key) -> Result<void> {
        if (key == "value") value = TRY(value_text(source));
        else if (display && key == "display_value") shown = TRY(value_text(source));
        else TRY(source.skip());
        return {};
    }));
    return shown ? std::move(*shown) : std::move(value);
}

struct RowField {
    std::string_view name;
    std::string CmdbRow::* text;
    bool display;
};

// sys_id and sys_class_name take the stored value: one builds the element's id, the other is
// matched against lower-case class words and goes into the link. A display text such as "Windows
// Server" would fail both uses.
constexpr auto kRowFields = std::to_array<RowField>({
    {"sys_id", &CmdbRow::sys_id, false},
    {"name", &CmdbRow::name, true},
    {"sys_class_name", &CmdbRow::sys_class_name, false},
    {"short_description", &CmdbRow::short_description, true},
    {"owned_by", &CmdbRow::owned_by, true},
    {"managed_by", &CmdbRow::managed_by, true},
    {"support_group", &CmdbRow::support_group, true},
    {"operational_status", &CmdbRow::operational_status, true},
    {"install_status", &CmdbRow::install_status, true},
    {"life_cycle_stage", &CmdbRow::life_cycle_stage, true},
    {"business_criticality", &CmdbRow::business_criticality, true},
    {"version", &CmdbRow::version, true},
    {"fqdn", &CmdbRow::fqdn, true},
    {"host_name", &CmdbRow::host_name, true},
});

const CmdbClass& classify(std::string_view cmdb_class) {
    // The prefix itself contains "db_". Left on, "cmdb_ci_win_server" would match the database
    // row; without it, "ci_win_server" reaches "server".
    if (cmdb_class.starts_with("cmdb_")) cmdb_class.remove_prefix(5);
    for (const CmdbClass& entry : kClasses)
        if (contains_any(cmdb_class, entry.contains)) return entry;
    return kOtherClass;
}

std::optional<std::string_view> lifecycle_of(const CmdbRow& row) {
    // The install status counts only when the stage is empty. A stage that matches no word gives
    // no lifecycle, even if the install status would have.
    const std::string status = base::to_lower(row.life_cycle_stage.empty() ? row.install_status : row.life_cycle_stage);
    for (const Lifecycle& lifecycle : kLifecycles)
        if (contains_any(status, lifecycle.contains)) return lifecycle.word;
    return std::nullopt;
}

// Only a name with a dot is taken as an identity, fqdn before host_name. With fqdn "web01" and
// host_name "Web01.Shop.Local" the result is "web01.shop.local"; two bare names give nothing.
std::optional<std::string> host_name_of(const CmdbRow& row) {
    for (const std::string* text : {&row.fqdn, &row.host_name})
        if (text->find('.') != std::string::npos) return base::to_lower(*text);
    return std::nullopt;
}

model::Element cmdb_element(const CmdbRow& row, std::string_view address) {
    const CmdbClass& classified = classify(row.sys_class_name);
    model::Element element;
    // add_cmdb_relationship builds the same "snow:" id from the parent and child fields, so the
    // two must change together.
    element.id = "snow:" + row.sys_id;
    element.kind = classified.kind;
    element.name = row.name;
    element.description = row.short_description;
    element.technology = "ServiceNow " + base::to_lower(classified.label);
    auto& properties = element.properties;
    properties[std::string(model::kServicenowClass)] = row.sys_class_name;
    properties[std::string(model::kServicenowUrl)] =
        fmt::format("{}/nav_to.do?uri={}.do?sys_id={}", address, row.sys_class_name, row.sys_id);
    // Leaves a property out when its text is empty. The class and the link above are set in any
    // case.
    const auto put = [&](std::string_view key, const std::string& text) {
        if (!text.empty()) properties[std::string(key)] = text;
    };
    put(model::kOwner, row.owned_by);
    put(model::kServicenowManagedBy, row.managed_by);
    put(model::kServicenowSupportGroup, row.support_group);
    put(model::kServicenowOperationalStatus, row.operational_status);
    put(model::kApmCriticality, row.business_criticality);
    put("version", row.version);
    if (const auto lifecycle = lifecycle_of(row)) properties[std::string(model::kLifecycle)] = std::string(*lifecycle);
    if (auto host = host_name_of(row)) properties[std::string(model::kIdentityHost)] = std::move(*host);
    return element;
}

void add_cmdb_relationship(merge::ImportAccumulator& accumulator, const CmdbRelationship& row,
                           const std::set<std::string, std::less<>>& imported) {
    const std::string parent = "snow:" + row.parent;
    const std::string child = "snow:" + row.child;
    // Relationships may name items that were not imported; one with such an end is dropped without
    // an error.
    if (!imported.contains(parent) || !imported.contains(child)) return;
    const std::string lower = base::to_lower(row.type);
    // What a type outside the table becomes: the parent depends on the child.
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
    // For "Receives data from::Sends data to" with parent A and child B, the flow runs from B to
    // A. The reference keeps the temporary pair, which holds copies of both ids, alive to the end
    // of the function.
    const auto& [source, target] = child_to_parent ? std::pair(child, parent) : std::pair(parent, child);
    merge::add_relationship(accumulator, kind, source, target, "", "ServiceNow: " + row.type);
}

} // namespace

// Keys outside kRowFields are skipped and fields the row lacks stay empty; if a key is repeated,
// the later value stands.
Result<CmdbRow> read_cmdb_row(Source& source) {
    CmdbRow row;
    TRY(each_member(source, [&](std::string_view key) -> Result<void> {
        const auto field = std::ranges::find(kRowFields, key, &RowField::name);
        if (field == kRowFields.end()) return source.skip();
        row.*(field->text) = TRY(read_field(source, field->display));
        return {};
    }));
    return row;
}

Result<CmdbRelationship> read_cmdb_relationship(Source& source) {
    CmdbRelationship row;
    TRY(each_member(source, [&](std::string_view key) -> Result<void> {
        if (key == "parent") row.parent = TRY(read_field(source, false));
        else if (key == "child") row.child = TRY(read_field(source, false));
        else if (key == "type") row.type = TRY(read_field(source, true));
        else TRY(source.skip());
        return {};
    }));
    return row;
}

// Defined here and not in the header, which is why the destructor and the moves below are
// defaulted in this file, where the type is complete.
struct CmdbMapping::State {
    explicit State(std::string_view url) : address(url) {}
    std::string address;
    merge::ImportAccumulator accumulator{"ServiceNow"};
    std::set<std::string, std::less<>> imported;
};

CmdbMapping::CmdbMapping(std::string_view address) : state_(std::make_unique<State>(address)) {}
CmdbMapping::~CmdbMapping() = default;
// Leaves the source without a state, so a moved-from mapping may only be destroyed or assigned to.
CmdbMapping::CmdbMapping(CmdbMapping&&) noexcept = default;
CmdbMapping& CmdbMapping::operator=(CmdbMapping&&) noexcept = default;

// Records the id that add_element returns, which is what relationships are checked against.
void CmdbMapping::add_items(const std::vector<CmdbRow>& rows) {
    for (const CmdbRow& row : rows)
        state_->imported.insert(merge::add_element(state_->accumulator, cmdb_element(row, state_->address)));
}

// A relationship whose item is added only later is dropped at once and not held back for it.
void CmdbMapping::add_relationships(const std::vector<CmdbRelationship>& relationships) {
    for (const CmdbRelationship& row : relationships) add_cmdb_relationship(state_->accumulator, row, state_->imported);
}

void CmdbMapping::add_items(const std::vector<Value>& rows) {
    std::vector<CmdbRow> records;
    records.reserve(rows.size());
    for (const Value& row : rows) records.push_back(base::json::record_of_value<CmdbRow>(row, read_cmdb_row));
    add_items(records);
}

void CmdbMapping::add_relationships(const std::vector<Value>& relationships) {
    std::vector<CmdbRelationship> records;
    records.reserve(relationships.size());
    for (const Value& row : relationships)
        records.push_back(base::json::record_of_value<CmdbRelationship>(row, read_cmdb_relationship));
    add_relationships(records);
}

// Callable only on an rvalue, because it moves the accumulator out; nothing may be added
// afterwards.
merge::ImportResult CmdbMapping::finish() && {
    State& state = *state_;
    // Copied from an ordered set, so the members go into the view step sorted by id and without
    // duplicates.
    std::vector<std::string> members(state.imported.begin(), state.imported.end());
    state.imported.clear();
    // Has to be built before the accumulator is moved into finish_import, since with_ancestors
    // still looks up the members' parents in it.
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
    // Before the relationships, which would all be dropped against an empty set of ids.
    mapping.add_items(rows);
    mapping.add_relationships(relationships);
    return std::move(mapping).finish();
}

} // namespace quav::core::sources
