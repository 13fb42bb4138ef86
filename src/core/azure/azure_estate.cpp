/*
 * Turns the rows of an Azure scan into one graph of elements and links, then into an import result
 * with optional views. map_azure_estate runs the mapping steps in a fixed order over a shared
 * EstateGraph. map_resources also fills a look-up from lower-cased resource id to element id,
 * which the wiring and app-setting steps need to find their ends, so it has to run before them.
 * Absent or wrongly typed JSON reads as null or empty text through value_at and text_at, and rows
 * that lack what a step needs are mostly skipped.
 */
#include "core/azure/azure_estate.hpp"

#include "base/json/full_value.hpp"
#include "base/unicode_text.hpp"
#include "core/azure/azure_resource_types.hpp"
#include "core/azure/data_factory_lineage.hpp"
#include "core/azure/data_factory_triggers.hpp"
#include "core/connectors/element_builders.hpp"
#include "core/model/azure_property_keys.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/shared_property_keys.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <set>

namespace quav::core::azure {
namespace {

using base::json::Value;
using model::Element;
using vocabulary::ElementKind;
using vocabulary::RelKind;

// Azure can return one resource id in differing letter case, so ids and types are lowered before
// they are compared or used as keys.
std::string lower(std::string_view text) { return base::to_lower(text); }

// The separator depends on whether anything has been written yet, so an empty part at the front
// leaves no separator behind: "a" and "b" give "a,b", and "" and "b" give "b".
std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

// The keys of an unordered map in byte order: which of two elements with one id stays must not
// depend on the hash order of the process.
template <typename Map>
std::vector<const typename Map::value_type*> sorted_entries(const Map& map) {
    // The pointers refer to the entries of `map` itself, which must outlive the result and must
    // not lose entries while it is in use.
    std::vector<const typename Map::value_type*> entries;
    entries.reserve(map.size());
    for (const auto& entry : map) entries.push_back(&entry);
    std::ranges::sort(entries, {}, [](const auto* entry) -> const std::string& { return entry->first; });
    return entries;
}

// Reads back a figure that map_runtime stored as text. A missing key gives 0, and so does text
// that does not start with a number or does not fit, because from_chars then leaves `value` as it
// was.
std::uint64_t count_of(const std::map<std::string, std::string>& properties, const std::string& key) {
    const auto found = properties.find(key);
    if (found == properties.end()) return 0;
    std::uint64_t value = 0;
    std::from_chars(found->second.data(), found->second.data() + found->second.size(), value);
    return value;
}

// The test subtracts instead of adding, so it cannot wrap itself. With a two below the maximum and
// b = 5, the limit is the maximum less 5, a lies above it and the result is the maximum.
std::uint64_t saturating_sum(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// The element id is "azure:" plus the lowered resource id, the same form map_resources builds for
// a parent, so "/subscriptions/S1/resourceGroups/RG1" becomes
// "azure:/subscriptions/s1/resourcegroups/rg1". The two must stay in step or resources lose their
// group.
void map_resource_groups(EstateGraph& graph, const std::vector<Value>& groups) {
    for (const Value& row : groups) {
        Element group = model::new_element("azure:" + lower(text_at(row, "/id")), ElementKind::environment,
                                           text_at(row, "/name"));
        group.technology = "Resource group";
        group.properties[std::string(model::kAzureLocation)] = text_at(row, "/location");
        insert_if_absent(graph, std::move(group));
    }
}

// A SQL server's normalised host by its ASCII-lower-cased resource id, the first row of an id
// giving it, so each database finds its server in one look-up instead of a walk of every row.
std::unordered_map<std::string, std::string> server_hosts(const std::vector<Value>& resources) {
    std::unordered_map<std::string, std::string> hosts;
    for (const Value& row : resources) {
        // Rows of every type are entered, not just servers; a database later asks only for the id
        // of its own server.
        const Value& id = value_at(row, "/id");
        if (!id.is_string()) continue;
        hosts.try_emplace(base::ascii_lower(id.get_ref<const std::string&>()),
                          connectors::normalize_server(text_at(row, "/properties/fullyQualifiedDomainName")));
    }
    return hosts;
}

using Lookup = std::unordered_map<std::string, std::string>;

// Adds an element for each row that classify_azure_resource recognises and records it in `lookup`.
// SQL databases and servers take their elements from the connector builders, so their element ids
// come from there; other resources use "azure:" plus the resource id. A row that is skipped gets
// no look-up entry, so later steps draw no link to it.
void map_resources(EstateGraph& graph, const std::vector<Value>& resources, Lookup& lookup) {
    const auto hosts_by_id = server_hosts(resources);
    for (const Value& row : resources) {
        const std::string id = lower(text_at(row, "/id"));
        const auto resource_class = azure::classify_azure_resource(row);
        if (!resource_class) continue;
        const std::string type = lower(text_at(row, "/type"));
        const std::string name = text_at(row, "/name");
        std::vector<std::string> hosts;
        for (const std::string& host : resource_class->hosts)
            if (!host.empty()) hosts.push_back(host);

        Element element;
        if (type == "microsoft.sql/servers/databases") {
            // Cuts the database id back to that of its server: ".../servers/srv1/databases/sales"
            // gives ".../servers/srv1".
            const std::size_t cut = id.find("/databases/");
            const std::string server_id = id.substr(0, cut);
            // hosts_by_id has keys made with ascii_lower, so the search key goes through the same
            // function.
            const auto server = hosts_by_id.find(base::ascii_lower(server_id));
            const std::string server_host = server == hosts_by_id.end() ? std::string() : server->second;
            // Resource Graph names a database "server/database": the system database is "srv1/master".
            const std::size_t slash = name.rfind('/');
            const std::string database = slash == std::string::npos ? name : name.substr(slash + 1);
            // A database element is built from its server's host, so a database whose server row
            // is absent or gave no host is left out, as is the system database.
            if (base::ascii_equal_ignoring_case(database, "master") || server_host.empty()) continue;
            element = connectors::sql_database_element(server_host, database, resource_class->technology);
        } else if ((type == "microsoft.sql/servers" || type == "microsoft.sql/managedinstances") && !hosts.empty()) {
            // The first non-empty host identifies the server. The builder's name is then replaced
            // by the resource's own name.
            element = connectors::host_element(hosts.front(), resource_class->kind, resource_class->technology);
            element.name = name;
        } else {
            element = model::new_element("azure:" + id, resource_class->kind, name);
            element.technology = resource_class->technology;
            // Several hosts share one property, separated by commas, such as
            // "a.example,b.example".
            if (!hosts.empty()) element.properties[std::string(model::kIdentityHost)] = join(hosts, ",");
        }
        // A parent set by a builder is kept; otherwise the resource goes under its resource group.
        // The id is written whether or not the scan returned a row for that group.
        if (!element.parent) {
            element.parent = "azure:" + lower(fmt::format("/subscriptions/{}/resourceGroups/{}",
                                                          text_at(row, "/subscriptionId"),
                                                          text_at(row, "/resourceGroup")));
        }
        // Web apps and container apps carry their lowered name under the same key that map_runtime
        // fills with the lowered role name, so the two can be matched when they agree.
        if (type == "microsoft.web/sites" || type == "microsoft.app/containerapps")
            element.properties[std::string(model::kIdentityApprole)] = lower(name);
        element.properties[std::string(model::kIdentityAzure)] = id;
        element.properties[std::string(model::kAzureType)] = type;
        element.properties[std::string(model::kAzureLocation)] = text_at(row, "/location");
        if (const Value& tags = value_at(row, "/tags"); tags.is_object()) {
            // Tags whose value is not a string are passed over. The tag key keeps its letter case
            // after the prefix.
            for (const auto& tag : tags.items())
                if (tag.value().is_string())
                    element.properties[std::string(model::kTagPrefix) + tag.key()] = tag.value().get<std::string>();
        }
        // Stores the element's id rather than building it from the resource id, since the builders
        // may choose another form.
        lookup[id] = element.id;
        // The id is copied out first because the element is moved in the same call.
        // insert_or_assign lets the last row with an id win, whereas insert_if_absent keeps the
        // first.
        std::string element_id = element.id;
        graph.elements.insert_or_assign(std::move(element_id), std::move(element));
    }
}

// Links virtual networks with the resources they reach: a private endpoint gives a link from the
// network to its target, and VNet integration one from the site to the network. Both ends must be
// in `lookup`; a connection with an unknown end is skipped.
void map_wiring(EstateGraph& graph, const std::vector<Value>& resources, const Lookup& lookup) {
    if (lookup.empty()) return;
    for (const Value& row : resources) {
        const std::string type = lower(text_at(row, "/type"));
        if (type == "microsoft.network/privateendpoints") {
            // The network is the same for all connections of the endpoint, so it is looked up
            // once, before the loop. The private endpoint itself does not become an end of the
            // link; it only appears as the label.
            const auto vnet = lookup.find(vnet_of_subnet(text_at(row, "/properties/subnet/id")));
            const Value& connections = value_at(row, "/properties/privateLinkServiceConnections");
            if (!connections.is_array()) continue;
            for (const Value& connection : connections) {
                const auto target = lookup.find(lower(text_at(connection, "/properties/privateLinkServiceId")));
                if (vnet == lookup.end() || target == lookup.end()) continue;
                insert_link(graph, RelKind::connects_to, vnet->second, target->second, "private endpoint", {});
            }
        } else if (type == "microsoft.web/sites") {
            const auto site = lookup.find(lower(text_at(row, "/id")));
            const auto vnet = lookup.find(vnet_of_subnet(text_at(row, "/properties/virtualNetworkSubnetId")));
            if (site == lookup.end() || vnet == lookup.end()) continue;
            insert_link(graph, RelKind::connects_to, site->second, vnet->second, "VNet integration", {});
        }
    }
}

// Neither insertion replaces an element already in the graph, so a resource mapped earlier keeps
// its fuller data when an endpoint has the same id.
void add_endpoint(EstateGraph& graph, scan::EndpointElements elements) {
    for (Element& supporting : elements.supporting) insert_if_absent(graph, std::move(supporting));
    insert_if_absent(graph, std::move(elements.primary));
}

// Links each app to the endpoints found in its settings. The scan's keys are used as they are, so
// they must already be lower-cased resource ids; an owner that is not in `lookup` is skipped with
// all its findings.
void map_app_settings(EstateGraph& graph, const AzureEstateScan& scan, const Lookup& lookup) {
    for (const auto* entry : sorted_entries(scan.app_setting_endpoints)) {
        const auto owner = lookup.find(entry->first);
        if (owner == lookup.end()) continue;
        for (const scan::EndpointFinding& hit : entry->second) {
            scan::EndpointElements elements = scan::endpoint_element(hit);
            // The id is copied before the elements are moved into the graph, because the link
            // still needs it.
            const std::string target = elements.primary.id;
            add_endpoint(graph, std::move(elements));
            insert_link(graph, RelKind::uses, owner->second, target, "", {{"evidence", "app settings"}});
        }
    }
}

// Handles each factory in key order: first its contents, then its trigger schedule, which works on
// the elements already in the graph and so has to come second.
void map_factories(EstateGraph& graph, const AzureEstateScan& scan) {
    for (const auto* entry : sorted_entries(scan.pipelines)) {
        const std::string& key = entry->first;
        const FactoryContents& contents = entry->second;
        map_data_factory(graph, key, contents.pipelines, contents.datasets, contents.linked_services);
        if (const auto triggers = scan.triggers.find(key); triggers != scan.triggers.end())
            data_factory_trigger_schedule(graph.elements, key, triggers->second);
        if (key.find("/microsoft.synapse/workspaces/") == std::string::npos) continue;
        // Synapse pipelines are relabelled after mapping. Ids with a common prefix lie next to
        // each other in the ordered map, so the walk starts at the first id not below the prefix
        // and stops at the first one without it. Only the technology changes, never the key, so
        // the iterator stays valid.
        const std::string prefix = "adf:" + lower(key) + "/pipeline/";
        for (auto it = graph.elements.lower_bound(prefix); it != graph.elements.end() && it->first.starts_with(prefix);
             ++it)
            it->second.technology = "Synapse pipeline";
    }
}

// Turns observed calls into links from a role to the endpoint it called. Rows without a role name
// and in-process calls are ignored. The role is added before the target is examined, so a service
// whose targets are all unusable still appears, without links.
void map_runtime(EstateGraph& graph, const std::vector<RuntimeDependency>& calls) {
    for (const RuntimeDependency& row : calls) {
        if (row.app_role.empty() || base::ascii_equal_ignoring_case(row.dependency_type, "inproc")) continue;
        Element role = model::new_element("role:" + lower(row.app_role), ElementKind::service, row.app_role);
        role.technology = "Instrumented service";
        role.properties[std::string(model::kIdentityApprole)] = lower(row.app_role);
        const std::string role_id = role.id;
        insert_if_absent(graph, std::move(role));

        const std::string_view target = row.target;
        // The target may hold a host and a database divided by a bar: "srv1.example | sales" gives
        // the host part "srv1.example" and the database "sales". Without a bar the whole text is
        // the host part, and a blank second part leaves the database unset.
        const std::size_t bar = target.find('|');
        const std::string_view host_part = base::trim_white_space(target.substr(0, bar));
        std::optional<std::string> database;
        if (bar != std::string_view::npos) {
            const std::string_view part = base::trim_white_space(target.substr(bar + 1));
            if (!part.empty()) database = std::string(part);
        }
        const std::string host = azure::url_host(host_part);
        // A host without a dot, such as "localhost", is not taken as an endpoint.
        if (host.empty() || host.find('.') == std::string::npos) continue;

        scan::EndpointFinding hit{.host = host};
        // Only SQL rows pass the database on. For other types the kind is derived from the host,
        // and any text after the bar is dropped.
        if (lower(row.dependency_type) == "sql") {
            hit.kind = scan::EndpointKind::sql_server;
            hit.database = database;
        } else {
            hit.kind = scan::endpoint_kind_from_host(host, std::nullopt);
        }
        scan::EndpointElements elements = scan::endpoint_element(hit);
        const std::string endpoint_id = elements.primary.id;
        add_endpoint(graph, std::move(elements));

        const RelKind kind =
            base::ascii_equal_ignoring_case(row.dependency_type, "http") ? RelKind::calls : RelKind::uses;
        // Rows from several workspaces, or of several dependency types, can land on one link:
        // its figures are their sums, never the last row's alone.
        std::uint64_t calls_sum = row.calls;
        std::uint64_t failed_sum = row.failed;
        // The relationship kind is part of the key, so an HTTP row and a SQL row between the same
        // two ends stay separate links. The earlier figures must be read here, before insert_link
        // overwrites them: 40 stored calls and a row of 2 give 42.
        const auto known = graph.links.find(azure::AzureLinkMap::key_type{role_id, endpoint_id, kind});
        if (known != graph.links.end() && known->second.properties.contains(std::string(model::kRuntimeCalls))) {
            calls_sum =
                saturating_sum(calls_sum, count_of(known->second.properties, std::string(model::kRuntimeCalls)));
            failed_sum = saturating_sum(failed_sum, count_of(known->second.properties, "runtime.failed"));
        }
        // The summed figures replace the stored ones, while `runtime.type` holds the type of the
        // latest row.
        insert_link(graph, kind, role_id, endpoint_id, fmt::format("{} calls", calls_sum),
                    {{std::string(model::kRuntimeCalls), std::to_string(calls_sum)},
                     {"runtime.failed", std::to_string(failed_sum)},
                     {"runtime.type", row.dependency_type},
                     {std::string(model::kLineageSource), "Application Insights"}});
        // insert_link sets a label only on a new link, so the label of an existing one is renewed
        // here to match the sum. The search can fail because insert_link adds nothing when both
        // ends are the same.
        if (const auto link = graph.links.find(azure::AzureLinkMap::key_type{role_id, endpoint_id, kind});
            link != graph.links.end())
            link->second.label = fmt::format("{} calls", calls_sum);
    }
}

// Gives no views when the option is off, and leaves out any view that would have no elements. It
// reads the finished graph, so it must follow all the mapping steps.
std::vector<merge::ImportViewSpec> estate_views(const EstateGraph& graph, const AzureOptions& options) {
    std::vector<merge::ImportViewSpec> views;
    if (!options.create_views) return views;
    // Keeps only ids that have an element in the graph, so a view never names a link end that was
    // not mapped. The set already makes the ids unique and ordered.
    const auto present = [&](const std::set<std::string>& ids) {
        std::vector<std::string> kept;
        for (const std::string& id : ids)
            if (graph.elements.contains(id)) kept.push_back(id);
        return kept;
    };
    std::vector<std::string> estate;
    // Membership goes by id prefix: roles and Data Factory items are kept out, and everything else
    // is taken, including endpoints known only from settings or calls whose ids have none of these
    // prefixes.
    for (const auto& [id, element] : graph.elements)
        if (!id.starts_with("role:") && !id.starts_with("adf:") && !id.starts_with("adfnb:")) estate.push_back(id);
    if (!estate.empty()) {
        views.push_back({.id = "view-azure-estate", .name = "Azure estate",
                         .description = "Resources by resource group, with private endpoints, VNet integration and "
                                        "configured connections.",
                         .viewpoint = vocabulary::Viewpoint::custom, .element_ids = std::move(estate)});
    }
    if (auto runtime = present(azure::runtime_call_ends(graph.links)); !runtime.empty()) {
        views.push_back({.id = "view-azure-runtime", .name = "Runtime dependencies",
                         .description = fmt::format("Calls observed by Application Insights in the last {} days.",
                                                    options.runtime_days),
                         .viewpoint = vocabulary::Viewpoint::custom, .element_ids = std::move(runtime)});
    }
    if (auto lineage = present(azure::data_factory_ends(graph.links)); !lineage.empty()) {
        views.push_back({.id = "view-azure-adf", .name = "Data Factory lineage",
                         .description = "What each Data Factory pipeline copies, calls and runs.",
                         .viewpoint = vocabulary::Viewpoint::data_lineage, .element_ids = std::move(lineage)});
    }
    return views;
}

} // namespace

// Follows a path such as "/properties/subnet/id" and returns a reference into `value`, or to a
// shared null when a step is missing. The caller must keep `value` alive while using the result.
// An empty path gives `value` itself, and steps are matched as written, without decoding ~0 or ~1.
const Value& value_at(const Value& value, std::string_view pointer) {
    static const Value null;
    const Value* at = &value;
    // Starting at 1 skips the leading slash. For "/a/b" the steps are [1,2) and [3,4); start then
    // becomes 5, past the size of 4, and the loop ends.
    for (std::size_t start = 1; start <= pointer.size();) {
        std::size_t end = pointer.find('/', start);
        if (end == std::string_view::npos) end = pointer.size();
        const std::string_view step = pointer.substr(start, end - start);
        if (at->is_object()) {
            const auto found = at->find(step);
            if (found == at->end()) return null;
            at = &*found;
        } else if (at->is_array()) {
            std::size_t index = 0;
            const auto [rest, error] = std::from_chars(step.data(), step.data() + step.size(), index);
            // The whole step must be a number within the array: "1" is accepted for an array of
            // two, while "1x", "-1", "2" and an empty step give null.
            if (error != std::errc() || rest != step.data() + step.size() || step.empty() || index >= at->size())
                return null;
            at = &(*at)[index];
        } else {
            return null;
        }
        start = end + 1;
    }
    return *at;
}

// Numbers, booleans and null also give an empty string; nothing is converted to text.
std::string text_at(const Value& value, std::string_view pointer) {
    const Value& found = value_at(value, pointer);
    return found.is_string() ? found.get<std::string>() : std::string();
}

// Source, target and kind together identify a link. Adding it again keeps the first label but
// merges the details, with a later value replacing an earlier one under the same key.
void insert_link(EstateGraph& graph, RelKind kind, std::string_view source, std::string_view target,
                 std::string_view label, const LinkDetails& details) {
    // An element is never linked to itself, so callers cannot assume that the link exists
    // afterwards.
    if (source == target) return;
    auto [link, added] =
        graph.links.try_emplace(azure::AzureLinkMap::key_type{std::string(source), std::string(target), kind});
    if (added) link->second.label = std::string(label);
    for (const auto& [key, value] : details) link->second.properties[key] = value;
}

// The key is a separate copy, so the stored element still has its own id after the moves.
void insert_if_absent(EstateGraph& graph, Element element) {
    std::string id = element.id;
    graph.elements.try_emplace(std::move(id), std::move(element));
}

// Reduces ".../virtualNetworks/V1/subnets/S1" to ".../virtualnetworks/v1", the form of the look-up
// keys. Text without "/subnets/" comes back whole, in lower case, because substr then receives
// npos.
std::string vnet_of_subnet(std::string_view subnet_id) {
    const std::string id = lower(subnet_id);
    return id.substr(0, id.find("/subnets/"));
}

// Resources come before settings and runtime calls so that their elements are in place when
// endpoints are added with insert_if_absent. In the opposite order, map_resources would overwrite
// the endpoints.
merge::ImportResult map_azure_estate(const AzureEstateScan& scan, const AzureOptions& options) {
    EstateGraph graph;
    Lookup lookup;
    map_resource_groups(graph, scan.resource_groups);
    map_resources(graph, scan.resources, lookup);
    map_wiring(graph, scan.resources, lookup);
    map_app_settings(graph, scan, lookup);
    map_factories(graph, scan);
    map_runtime(graph, scan.runtime_calls);

    merge::ImportResult result;
    result.source = "azure";
    result.views = estate_views(graph, options);
    result.relationships = azure::azure_relationship_records(graph.links);
    result.elements.reserve(graph.elements.size());
    // Elements leave the graph in id order, so the result does not depend on the order of the
    // scan's rows. They are moved out, which is why this comes last.
    for (auto& [id, element] : graph.elements) result.elements.push_back(std::move(element));
    return result;
}

} // namespace quav::core::azure
