/*
 * Holds the catalogue of viewpoints: for each one a name, a label, a direction, a default
 * relationship and the element kinds suited to it. The kind lists are separate constant arrays of
 * differing length; a row of kRows names one of them or leaves the field empty. Names, values and
 * descriptors are projected from kRows at compile time, and a sorted index is built over the
 * names. Look-ups by viewpoint index these arrays by enum value, look-ups by text search the index
 * and cast the row number back, so both rest on the rows standing in enum order.
 */
#include "core/vocabulary/viewpoint.hpp"

#include "base/json/record.hpp"
#include "base/json/source.hpp"
#include "core/vocabulary/name_index.hpp"

#include <array>

namespace quav::core::vocabulary {
namespace {

// The kinds suited to each viewpoint, in the order the pages list them first.
namespace suited {
using enum ElementKind;
constexpr ElementKind kSystemContext[] = {person, software_system};
constexpr ElementKind kContainer[] = {person, software_system, container,   database, data_warehouse,
                                      queue,  event_stream,    api_gateway, storage};
// Against the container list this adds component and api and leaves out data_warehouse,
// api_gateway and storage.
constexpr ElementKind kComponent[] = {person, software_system, container, component,
                                      api,    database,        queue,     event_stream};
constexpr ElementKind kApplicationLandscape[] = {person,         software_system, application, service, api,
                                                 user_interface, api_gateway,     database,    queue,   event_stream};
// Against the landscape list this leaves out person, user_interface and database, and adds
// container and file_transfer.
constexpr ElementKind kIntegration[] = {software_system, container,    application, service,      api,
                                        queue,           event_stream, api_gateway, file_transfer};
constexpr ElementKind kDataFlow[] = {person, software_system, container,      application,  service, catalog,
                                     schema, database,        data_warehouse, data_lake,    dataset, pipeline,
                                     report, queue,           event_stream,   file_transfer};
// Unlike the data flow list this starts at the stores: it drops person, software_system,
// container, application and service, and adds table, data_product and the model and code kinds,
// so lineage can be drawn down to a single table or function.
constexpr ElementKind kDataLineage[] = {catalog,        schema,      database,     data_warehouse, data_lake,
                                        dataset,        table,       data_product, pipeline,       report,
                                        file_transfer,  queue,       event_stream, ml_model,       model_version,
                                        model_endpoint, code_module, code_function};
// Shares only data_product with the physical list below; entity is listed for no other viewpoint.
constexpr ElementKind kLogicalModel[] = {entity, glossary_term, data_product};
constexpr ElementKind kDataModel[] = {catalog, schema, database, data_warehouse, dataset, table, data_product};
// The one list with team, policy, control and decision, the kinds that own or govern; the systems
// and data they apply to come after them.
constexpr ElementKind kGovernance[] = {team,          person,       policy,          control,        decision,
                                       glossary_term, data_product, software_system, application,    service,
                                       catalog,       schema,       database,        data_warehouse, data_lake,
                                       table,         dataset,      pipeline,        report};
constexpr ElementKind kInfrastructure[] = {cloud_region,    environment,       network,       server,
                                           virtual_machine, cluster,           load_balancer, storage,
                                           firewall,        identity_provider, key_vault};
// The first ten kinds are the software and data side; the other eleven repeat the infrastructure
// list in its order, so a change there has to be made here too to keep them alike.
constexpr ElementKind kDeployment[] = {
    software_system, container,    application,   service,      api,         database,          data_warehouse,
    queue,           event_stream, pipeline,      cloud_region, environment, network,           server,
    virtual_machine, cluster,      load_balancer, storage,      firewall,    identity_provider, key_vault};
constexpr ElementKind kCapabilityMap[] = {person, capability, process, software_system, application, service, report};
constexpr ElementKind kSecurity[] = {
    person,  software_system, container, application,       service,   api,    api_gateway, database,
    network, load_balancer,   firewall,  identity_provider, key_vault, secret, pipeline,    group};
// Compared with the security list this adds user_interface, data_lake, storage and queue and drops
// secret and pipeline. group appears in these two lists only.
constexpr ElementKind kThreatModel[] = {
    person,         software_system, container,     application,       service,   api,
    user_interface, api_gateway,     database,      data_lake,         storage,   queue,
    network,        firewall,        load_balancer, identity_provider, key_vault, group};
// code_module and code_function are also in the lineage list; the other three are listed here
// only.
constexpr ElementKind kCodeStructure[] = {code_package, code_module, code_class, code_function, code_variable};
} // namespace suited

struct ViewpointRow {
    std::string_view name;
    ViewpointDescriptor descriptor;
};

// The one table of viewpoints, in the enum's order.
constexpr std::array<ViewpointRow, kViewpointCount> kRows{{
    {"system_context",
     {Viewpoint::system_context, "System context (C4 L1)", Direction::top_down, RelKind::uses,
      "A software system, the people who use it and the systems it talks to.", suited::kSystemContext}},
    {"container",
     {Viewpoint::container, "Containers (C4 L2)", Direction::top_down, RelKind::calls,
      "The deployable building blocks inside a software system.", suited::kContainer}},
    {"component",
     {Viewpoint::component, "Components (C4 L3)", Direction::top_down, RelKind::calls,
      "The components inside a container and their dependencies.", suited::kComponent}},
    {"application_landscape",
     {Viewpoint::application_landscape, "Application landscape", Direction::left_right, RelKind::calls,
      "The application portfolio and how applications depend on each other.", suited::kApplicationLandscape}},
    {"integration",
     {Viewpoint::integration, "Integration", Direction::left_right, RelKind::calls,
      "Interfaces, messaging and file exchanges between systems.", suited::kIntegration}},
    {"data_flow",
     {Viewpoint::data_flow, "Data flow", Direction::left_right, RelKind::data_flow,
      "How data moves between systems, stores and pipelines.", suited::kDataFlow}},
    {"data_lineage",
     {Viewpoint::data_lineage, "Data lineage", Direction::left_right, RelKind::data_flow,
      "Source-to-report lineage across datasets, tables and pipelines.", suited::kDataLineage}},
    {"logical_model",
     {Viewpoint::logical_model, "Logical data model", Direction::left_right, RelKind::references,
      "Business entities, their attributes and how they relate, independent of any database.", suited::kLogicalModel}},
    {"data_model",
     {Viewpoint::data_model, "Physical data model (ERD)", Direction::left_right, RelKind::references,
      "Tables with their fields, keys and foreign-key references.", suited::kDataModel}},
    {"governance",
     {Viewpoint::governance, "Governance & ownership", Direction::left_right, RelKind::owned_by,
      "Who owns which systems and data, and which policies, controls and decisions apply.", suited::kGovernance}},
    {"infrastructure",
     {Viewpoint::infrastructure, "Infrastructure", Direction::top_down, RelKind::connects_to,
      "Regions, networks, compute and the security controls around them.", suited::kInfrastructure}},
    {"deployment",
     {Viewpoint::deployment, "Deployment", Direction::top_down, RelKind::deployed_on,
      "Which software runs on which infrastructure.", suited::kDeployment}},
    {"capability_map",
     {Viewpoint::capability_map, "Capability map", Direction::top_down, RelKind::realizes,
      "Business capabilities and the applications that realise them.", suited::kCapabilityMap}},
    {"security",
     {Viewpoint::security, "Security", Direction::left_right, RelKind::uses,
      "Trust boundaries, identity, secrets and network controls.", suited::kSecurity}},
    {"sequence",
     {Viewpoint::sequence,
      "Sequence diagram",
      Direction::left_right,
      RelKind::calls,
      "Who talks to whom, in order: participants (any kind) as lifelines and numbered messages between them.",
      {}}},
    {"threat_model",
     {Viewpoint::threat_model, "Threat model", Direction::left_right, RelKind::data_flow,
      "Trust boundaries, entry points and the data flows that cross them, for STRIDE-style reviews.",
      suited::kThreatModel}},
    {"code_structure",
     {Viewpoint::code_structure, "Code structure", Direction::left_right, RelKind::calls,
      "Packages, source files, classes and functions, with calls, imports, inheritance and shared state.",
      suited::kCodeStructure}},
    {"custom", {Viewpoint::custom, "Custom", Direction::top_down, RelKind::uses, "Any elements from any domain.", {}}},
}};

// Row 0 must be system_context and row 17 custom. With two rows swapped, a look-up of either
// viewpoint would return the other's label, direction and kinds.
static_assert(detail::indexed_in_order(kRows, [](const ViewpointRow& r) { return r.descriptor.viewpoint; }),
              "viewpoint rows must follow the enum's order");

constexpr auto kNames = detail::project(kRows, [](const ViewpointRow& r) { return r.name; });
constexpr auto kViewpoints = detail::project(kRows, [](const ViewpointRow& r) { return r.descriptor.viewpoint; });
// Copies whole descriptors out of the rows so that they form one contiguous array a span can
// cover; inside kRows they are interleaved with the names.
constexpr auto kDescriptors = detail::project(kRows, [](const ViewpointRow& r) { return r.descriptor; });
// Sorted by name, so "application_landscape" is first here though it is row 3; each entry keeps
// its row number for the way back to the enum.
constexpr detail::NameIndex kIndex(kNames);
static_assert(kIndex.names_unique(), "viewpoint names must be unique");

// No range check: viewpoint must be a declared value, since the result indexes the arrays
// directly.
constexpr std::size_t index_of(Viewpoint viewpoint) { return static_cast<std::size_t>(viewpoint); }

} // namespace

// The unnamed pointer only selects the overload by its type and is never read.
std::span<const std::string_view> json_variant_names(const Viewpoint*) { return kNames; }

std::span<const Viewpoint> all_viewpoints() { return kViewpoints; }

std::string_view name(Viewpoint viewpoint) { return kNames[index_of(viewpoint)]; }

// Exact and case-sensitive: "data_model" is found with row 8 and becomes Viewpoint::data_model,
// whereas its label "Physical data model (ERD)" gives nullopt.
std::optional<Viewpoint> find_viewpoint(std::string_view text) {
    auto index = kIndex.find(text);
    if (!index) return std::nullopt;
    return static_cast<Viewpoint>(*index);
}

// Runs the same search, but a miss becomes an error built from the rejected text and the names in
// enum order, for callers that have to report it.
base::json::Result<Viewpoint> viewpoint_from_str(std::string_view text) {
    if (auto viewpoint = find_viewpoint(text)) return *viewpoint;
    return std::unexpected(base::Error{base::json::unknown_variant(text, kNames)});
}

// Takes a JSON value instead of text, leaves the reading to from_value and passes its result on
// unchanged, error included.
base::json::Result<Viewpoint> viewpoint_from_value(const base::json::Value& value) {
    return base::json::from_value<Viewpoint>(value);
}

// Refers into static storage, so callers may keep the reference; the four short getters below each
// read one field through it.
const ViewpointDescriptor& viewpoint_descriptor(Viewpoint viewpoint) { return kDescriptors[index_of(viewpoint)]; }

std::span<const ViewpointDescriptor> viewpoint_descriptors() { return kDescriptors; }

std::string_view viewpoint_label(Viewpoint viewpoint) { return viewpoint_descriptor(viewpoint).label; }

Direction viewpoint_direction(Viewpoint viewpoint) { return viewpoint_descriptor(viewpoint).direction; }

RelKind default_rel_kind(Viewpoint viewpoint) { return viewpoint_descriptor(viewpoint).default_rel; }

// Empty for sequence and custom, whose descriptions admit any kind, so an empty span must not be
// taken to mean that nothing fits.
std::span<const ElementKind> viewpoint_kinds(Viewpoint viewpoint) { return viewpoint_descriptor(viewpoint).kinds; }

} // namespace quav::core::vocabulary
