/*
 * Builds an AzureEstateScan by querying Azure step by step. scan_azure first fills the resource
 * list, and the readers after it pick their sites, factories, workspaces and components out of
 * that list, so it has to come first. Failing to sign in or to list the resources ends the scan;
 * later failures leave the scan running with what could be read. Management calls share one
 * connection, while Synapse and Log Analytics each sign in for their own resource. Results of the
 * app settings and factory readers are keyed by lower-case resource id.
 */
#include "app/connectors/azure/azure_read.hpp"

#include "app/connectors/entra/entra_token.hpp"
#include "app/connectors/sources/source_requests.hpp"
#include "base/json/full_value.hpp"
#include "base/secret.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/azure/azure_scan_steps.hpp"
#include "core/scan/endpoint_scanner.hpp"

#include <fmt/format.h>

#include <array>

namespace quav::app::connectors::azure {
namespace {

using base::json::Value;
using core::azure::AzureEstateScan;
using core::azure::text_at;

std::string display(const CoreError& error) { return core::model::fmt_core_error(error); }

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out += ',';
        out += part;
    }
    return out;
}

// A settings answer holds passwords and keys: every text in it is wiped before it is let go.
void wipe_texts(Value& value) {
    // Walks arrays and objects down to their texts and overwrites each in place, which is why the
    // value is taken by non-const reference. Numbers, booleans and nulls are left alone.
    if (value.is_string()) {
        base::wipe(value.get_ref<std::string&>());
    } else if (value.is_structured()) {
        for (Value& item : value) wipe_texts(item);
    }
}

// Labels a row in warnings: its name when that is a text, otherwise its id.
std::string name_or_id(const Value& row) {
    const Value& name = core::azure::value_at(row, "/name");
    return name.is_string() ? name.get<std::string>() : text_at(row, "/id");
}

// A resource id from a reply goes into a request address only in its plain form.
CoreResult<std::string> address_of(const Value& row) {
    const std::string id = text_at(row, "/id");
    // The id is followed by a path and a query in the callers, so a "?" or "#" inside it would cut
    // the address short and turn the rest into something else.
    if (!sources::is_safe_arm_path(id) || id.find_first_of("?#") != std::string::npos)
        return std::unexpected(CoreError::input("not a plain Azure resource id"));
    return azure_endpoints().management + id;
}

// Reads both kinds of settings for each site into one buffer, scans that for endpoints and keeps
// the findings. A kind that cannot be read costs a warning and the other is still used; with both
// unread the scan runs on an empty buffer and the site still gets its entry.
void read_app_settings(AzureConnection& connection, const std::vector<Value>& sites, AzureEstateScan& scan,
                       const Progress& progress) {
    for (std::size_t i = 0; i < sites.size(); ++i) {
        const Value& site = sites[i];
        progress(fmt::format("Reading app settings {} of {}\u2026", i + 1, sites.size()));
        std::string buffer;
        for (const std::string_view kind : {"appsettings", "connectionstrings"}) {
            // TRY returns from the function around it. Wrapping the steps in a lambda called on
            // the spot makes a bad id or a failed request land in answer, so the loop can go on to
            // the next kind.
            auto answer = [&]() -> CoreResult<Value> {
                const std::string address = TRY(address_of(site));
                return azure_send(connection, {.method = platform::HttpMethod::post,
                                               .url = fmt::format("{}/config/{}/list?api-version=2023-01-01",
                                                                  address, kind)});
            }();
            if (!answer) {
                scan.warnings.push_back(
                    fmt::format("{}: could not read {} ({}).", name_or_id(site), kind, display(answer.error())));
                continue;
            }
            std::string lines = core::azure::settings_lines(*answer);
            buffer += lines;
            // The settings exist here as lines, as buffer and as the parsed answer, and each is
            // wiped separately; buffer has to wait until the scan has read it.
            base::wipe(lines);
            wipe_texts(*answer);
        }
        std::vector<core::scan::EndpointFinding> findings = core::scan::scan_endpoints(buffer);
        base::wipe(buffer);
        // Only where the settings point survives; the masked line they were found on stays behind.
        for (core::scan::EndpointFinding& finding : findings) finding.snippet.clear();
        // Lower case because Azure resource ids are compared without regard to case, so
        // differently cased spellings of one id meet at one key.
        scan.app_setting_endpoints.insert_or_assign(base::to_lower(text_at(site, "/id")), std::move(findings));
    }
}

using ListAddress = std::function<CoreResult<std::string>(std::string_view kind)>;

// The three lists of a factory or workspace, all asked for; then its triggers when they came.
bool read_factory(AzureConnection& connection, const Value& row, const ListAddress& address, AzureEstateScan& scan) {
    std::array<std::vector<Value>, 3> lists;
    bool complete = true;
    // The order is tied to the indexes used below: lists[0] becomes pipelines, lists[1] datasets
    // and lists[2] linked_services. Reordering one without the other would file contents under the
    // wrong heading.
    constexpr std::array<std::string_view, 3> kKinds{"pipelines", "datasets", "linkedservices"};
    for (std::size_t k = 0; k < kKinds.size(); ++k) {
        auto listed = [&]() -> CoreResult<std::vector<Value>> {
            return arm_list(connection, TRY(address(kKinds[k])));
        }();
        if (listed)
            lists[k] = std::move(*listed);
        else
            complete = false;
    }
    // Two lists out of three are dropped as well, so an entry in scan.pipelines always stands for
    // a fully answered set.
    if (!complete) return false;
    const std::string key = base::to_lower(text_at(row, "/id"));
    scan.pipelines.insert_or_assign(key, core::azure::FactoryContents{.pipelines = std::move(lists[0]),
                                                                      .datasets = std::move(lists[1]),
                                                                      .linked_services = std::move(lists[2])});
    auto triggers = [&]() -> CoreResult<std::vector<Value>> {
        return arm_list(connection, TRY(address("triggers")));
    }();
    // Triggers do not decide the result: without them the factory still counts as read and simply
    // has no entry in scan.triggers.
    if (triggers) scan.triggers.insert_or_assign(key, std::move(*triggers));
    return true;
}

void read_data_factories(AzureConnection& connection, const std::vector<Value>& factories, AzureEstateScan& scan,
                         const Progress& progress) {
    for (std::size_t i = 0; i < factories.size(); ++i) {
        const Value& factory = factories[i];
        progress(fmt::format("Reading Data Factory {} of {}\u2026", i + 1, factories.size()));
        // Captures the current factory by reference, which holds because read_factory uses the
        // function only during this pass of the loop. A bad id surfaces as a failed list, not as
        // an exception.
        const ListAddress address = [&](std::string_view kind) -> CoreResult<std::string> {
            return fmt::format("{}/{}?api-version=2018-06-01", TRY(address_of(factory)), kind);
        };
        if (!read_factory(connection, factory, address, scan))
            scan.warnings.push_back(fmt::format("Could not read Data Factory {}.", name_or_id(factory)));
    }
}

// Needs its own connection because a token is issued for one resource, and the management token is
// not meant for the workspaces' development hosts. A failed sign-in gives one warning for all
// workspaces instead of one for each.
void read_synapse(const core::azure::AzureOptions& options, const std::vector<Value>& workspaces,
                  AzureEstateScan& scan, const Progress& progress) {
    const AzureEndpoints& endpoints = azure_endpoints();
    auto connection = azure_connect(options.auth, endpoints.synapse_resource);
    if (!connection) {
        scan.warnings.push_back(fmt::format("Synapse pipelines not read: could not sign in to Synapse ({}).",
                                            display(connection.error())));
        return;
    }
    for (std::size_t i = 0; i < workspaces.size(); ++i) {
        const Value& workspace = workspaces[i];
        progress(fmt::format("Reading Synapse pipelines {} of {}\u2026", i + 1, workspaces.size()));
        // Settled before any request is made, since the bearer token goes to whatever host this
        // names. A workspace that yields no endpoint is passed over.
        const auto endpoint =
            core::azure::synapse_dev_endpoint(workspace, endpoints.synapse_host_suffix, endpoints.synapse_domain);
        if (!endpoint) continue;
        const ListAddress address = [&](std::string_view kind) -> CoreResult<std::string> {
            return fmt::format("{}/{}?api-version=2020-12-01", *endpoint, kind);
        };
        if (!read_factory(*connection, workspace, address, scan)) {
            scan.warnings.push_back(fmt::format("Could not read Synapse pipelines in {} (needs Synapse Artifact User, "
                                                "and network access to the workspace).",
                                                text_at(workspace, "/name")));
        }
    }
}

// Asks Log Analytics for the calls that Application Insights recorded. The workspaces to ask are
// found from the scanned resources: component_workspace_ids links the components to customer ids
// by way of the workspaces map.
void read_runtime(const core::azure::AzureOptions& options, AzureEstateScan& scan, const Progress& progress) {
    const auto workspaces = core::azure::workspace_customer_ids(
        core::azure::resources_of_type(scan.resources, "microsoft.operationalinsights/workspaces"));
    std::vector<std::string> ids;
    for (const std::string& id : core::azure::component_workspace_ids(
             core::azure::resources_of_type(scan.resources, "microsoft.insights/components"), workspaces)) {
        // The id goes into the query address: only its GUID form is taken.
        if (core::azure::is_customer_id(id)) ids.push_back(id);
    }
    // Returning before azure_connect means an estate with no usable workspace id neither signs in
    // to Log Analytics nor gets a warning about it.
    if (ids.empty()) return;
    const AzureEndpoints& endpoints = azure_endpoints();
    auto connection = azure_connect(options.auth, endpoints.log_analytics);
    if (!connection) {
        scan.warnings.push_back(fmt::format("Runtime dependencies skipped ({}).", display(connection.error())));
        return;
    }
    // The same for every workspace, so it is built once. With runtime_days at 30 the filter reads
    // "ago(30d)", and each row sums the calls and the failed calls of one role, dependency type
    // and target.
    const Value body = {
        {"query", fmt::format("AppDependencies | where TimeGenerated > ago({}d) | summarize Calls = sum(ItemCount), "
                              "Failed = sumif(ItemCount, Success == false) by AppRoleName, DependencyType, Target",
                              options.runtime_days)}};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        progress(fmt::format("Reading runtime dependencies from Application Insights ({} of {})\u2026", i + 1,
                             ids.size()));
        auto answer = azure_send(*connection, {.method = platform::HttpMethod::post,
                                               .url = fmt::format("{}/v1/workspaces/{}/query", endpoints.log_analytics,
                                                                  ids[i]),
                                               .headers = {{"Content-Type", "application/json"}},
                                               .body = body.dump()});
        // A workspace that cannot be read must not look like one where nothing called anything.
        if (!answer) {
            scan.warnings.push_back(fmt::format("Runtime dependencies of Log Analytics workspace {} not read ({}).",
                                                ids[i], display(answer.error())));
            continue;
        }
        // Refers into answer, so the rows must be converted before this pass of the loop ends. A
        // reply without a rows array adds nothing.
        const Value& rows = core::azure::value_at(*answer, "/tables/0/rows");
        if (!rows.is_array()) continue;
        for (const Value& row : rows) scan.runtime_calls.push_back(core::azure::runtime_dependency(row));
    }
}

} // namespace

// The filter brings its own leading space and pipe, so it sits directly after the closing bracket:
// with the group "a" the text runs "...) | where tolower(resourceGroup) in ('a') | project ...",
// and with no groups it goes straight to the projection.
std::string resources_query(const std::vector<std::string>& resource_groups) {
    return fmt::format("Resources | where type in~ ({}){} | project id, name, type, kind, location, resourceGroup, "
                       "subscriptionId, properties, tags",
                       joined(core::azure::quote_resource_types(core::azure::estate_resource_types())),
                       resource_group_filter(resource_groups));
}

std::string resource_groups_query(const std::vector<std::string>& resource_groups) {
    // The filter has to stand before the projection, which does not keep the resourceGroup column
    // it tests.
    return "ResourceContainers | where type =~ 'microsoft.resources/subscriptions/resourcegroups'" +
           resource_group_filter(resource_groups) + " | project id, name, location, subscriptionId";
}

// The connection keeps a pointer to options.auth for a repeated sign-in, so options must stay
// alive for the whole call.
CoreResult<AzureEstateScan> scan_azure(const core::azure::AzureOptions& options, const Progress& progress) {
    AzureConnection connection = TRY(azure_connect(options.auth, azure_endpoints().management_resource));
    progress("Querying Azure Resource Graph\u2026");
    AzureEstateScan scan;
    scan.resources =
        TRY(resource_graph_query(connection, options.subscriptions, resources_query(options.resource_groups)));
    // Not wrapped in TRY, unlike the resource query above: the groups can be derived from the
    // resources, so losing this answer is no reason to stop.
    auto groups = resource_graph_query(connection, options.subscriptions, resource_groups_query(options.resource_groups));
    if (groups) {
        scan.resource_groups = std::move(*groups);
    } else {
        // Without them every resource would hang under a parent that is not there.
        scan.warnings.push_back(fmt::format("Resource groups not read ({}); they are named from the resource ids.",
                                            display(groups.error())));
        scan.resource_groups = core::azure::resource_groups_from_ids(scan.resources);
    }
    if (options.include_app_settings)
        read_app_settings(connection, core::azure::resources_of_type(scan.resources, "microsoft.web/sites"), scan,
                          progress);
    // One switch covers both Data Factory and Synapse. Synapse is entered only when a workspace
    // was found, which spares the extra sign-in otherwise.
    if (options.include_data_factory) {
        read_data_factories(connection, core::azure::resources_of_type(scan.resources, "microsoft.datafactory/factories"),
                            scan, progress);
        const auto workspaces = core::azure::resources_of_type(scan.resources, "microsoft.synapse/workspaces");
        if (!workspaces.empty()) read_synapse(options, workspaces, scan, progress);
    }
    if (options.include_runtime) read_runtime(options, scan, progress);
    // Placed after the readers because the lists they request on this connection can still add
    // warnings to it.
    for (std::string& warning : connection.warnings) scan.warnings.push_back(std::move(warning));
    return scan;
}

} // namespace quav::app::connectors::azure
