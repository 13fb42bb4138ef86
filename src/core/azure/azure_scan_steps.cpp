/*
 * Pure helpers that turn parsed JSON rows into the lists, ids and records the Azure scan works
 * with. Input with the wrong shape is skipped or read as empty or zero, not reported as an error.
 * The map from workspace_customer_ids is what component_workspace_ids searches, so both must fold
 * ids with the same function. Two checks, synapse_dev_endpoint and is_customer_id, decide whether
 * a text from a reply has the form needed for use in an address. The only lasting state is the
 * constant list of resource types.
 */
#include "core/azure/azure_scan_steps.hpp"

#include "base/json/full_value.hpp"
#include "base/unicode_text.hpp"

#include <cmath>
#include <limits>

namespace quav::core::azure {
namespace {

using base::json::Value;

// A row that is not an array, is too short or holds another type in this column gives an empty
// text, so callers need no checks of their own.
std::string column_text(const Value& row, std::size_t column) {
    if (!row.is_array() || column >= row.size() || !row[column].is_string()) return {};
    return row[column].get<std::string>();
}

std::uint64_t column_count(const Value& row, std::size_t column) {
    if (!row.is_array() || column >= row.size()) return 0;
    const Value& cell = row[column];
    if (cell.is_number_unsigned()) return cell.get<std::uint64_t>();
    // A negative integer becomes 0 here; converting -4 straight to an unsigned type would wrap to
    // a huge count.
    if (cell.is_number_integer()) return cell.get<std::int64_t>() < 0 ? 0 : cell.get<std::uint64_t>();
    if (!cell.is_number_float()) return 0;
    // Fractions are cut toward zero: 2.9 counts as 2, and -1.5 becomes -1, which the next line
    // turns into 0.
    const double value = std::trunc(cell.get<double>());
    if (std::isnan(value) || value <= 0) return 0;
    // The constant is 2^64, one above the largest 64-bit count. Casting a double that large is
    // undefined, so 1e30 or infinity stops at the maximum instead.
    if (value >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Accepts lower-case letters only, so the caller has to fold the text first. Characters such as
// ':', '/', '@', '?' and '#' fail.
bool is_host_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

} // namespace

const std::vector<std::string>& estate_resource_types() {
    // Built once, on the first call; the returned reference stays valid afterwards.
    static const std::vector<std::string> types{
        "microsoft.web/sites",
        "microsoft.web/staticsites",
        "microsoft.app/containerapps",
        "microsoft.containerservice/managedclusters",
        "microsoft.sql/servers",
        "microsoft.sql/servers/databases",
        "microsoft.sql/managedinstances",
        "microsoft.dbforpostgresql/flexibleservers",
        "microsoft.dbformysql/flexibleservers",
        "microsoft.documentdb/databaseaccounts",
        "microsoft.cache/redis",
        "microsoft.storage/storageaccounts",
        "microsoft.keyvault/vaults",
        "microsoft.servicebus/namespaces",
        "microsoft.eventhub/namespaces",
        "microsoft.datafactory/factories",
        "microsoft.synapse/workspaces",
        "microsoft.databricks/workspaces",
        "microsoft.apimanagement/service",
        "microsoft.network/frontdoors",
        "microsoft.cdn/profiles",
        "microsoft.network/applicationgateways",
        "microsoft.network/loadbalancers",
        "microsoft.network/virtualnetworks",
        "microsoft.network/azurefirewalls",
        "microsoft.network/privateendpoints",
        "microsoft.compute/virtualmachines",
        "microsoft.cognitiveservices/accounts",
        "microsoft.search/searchservices",
        "microsoft.logic/workflows",
        "microsoft.insights/components",
        "microsoft.operationalinsights/workspaces",
        "microsoft.fabric/capacities",
        "microsoft.purview/accounts",
    };
    return types;
}

std::vector<std::string> quote_resource_types(const std::vector<std::string>& types) {
    std::vector<std::string> quoted;
    quoted.reserve(types.size());
    for (const std::string& type : types) quoted.push_back("'" + type + "'");
    return quoted;
}

std::vector<Value> resources_of_type(const std::vector<Value>& resources, std::string_view type) {
    std::vector<Value> taken;
    for (const Value& row : resources) {
        const Value& found = value_at(row, "/type");
        // The whole text must match, so "microsoft.web/sites/slots" is not taken for
        // "microsoft.web/sites".
        if (found.is_string() && base::ascii_equal_ignoring_case(found.get_ref<const std::string&>(), type))
            taken.push_back(row);
    }
    return taken;
}

WorkspaceMap workspace_customer_ids(const std::vector<Value>& workspaces) {
    WorkspaceMap map;
    for (const Value& workspace : workspaces) {
        const Value& id = value_at(workspace, "/id");
        const Value& customer = value_at(workspace, "/properties/customerId");
        // A row needs both texts to be entered. If two rows have the same id apart from case, the
        // later one wins.
        if (id.is_string() && customer.is_string())
            map.insert_or_assign(base::to_lower(id.get_ref<const std::string&>()), customer.get<std::string>());
    }
    return map;
}

std::set<std::string> component_workspace_ids(const std::vector<Value>& components, const WorkspaceMap& workspaces) {
    std::set<std::string> ids;
    for (const Value& component : components) {
        const Value& link = value_at(component, "/properties/WorkspaceResourceId");
        if (!link.is_string()) continue;
        const auto found = workspaces.find(base::to_lower(link.get_ref<const std::string&>()));
        // A link to a workspace that is not in the map adds nothing.
        if (found != workspaces.end()) ids.insert(found->second);
    }
    return ids;
}

RuntimeDependency runtime_dependency(const Value& row) {
    // Values are found by position alone, so the query must return role, type, target, calls and
    // failed in exactly this order.
    return {.app_role = column_text(row, 0), .dependency_type = column_text(row, 1), .target = column_text(row, 2),
            .calls = column_count(row, 3), .failed = column_count(row, 4)};
}

std::string settings_lines(const Value& answer) {
    std::string lines;
    const Value& properties = value_at(answer, "/properties");
    if (!properties.is_object()) return lines;
    // The value's own object keeps its keys in byte order already.
    for (const auto& item : properties.items()) {
        const Value& member = item.value();
        lines += item.key();
        lines += '=';
        // A member that is neither a text nor an object with a text "value" still gets its line:
        // the number 4 under "a_number" gives "a_number=".
        if (const Value& value = value_at(member, "/value"); member.is_object() && value.is_string())
            lines += value.get_ref<const std::string&>();
        else if (member.is_string())
            lines += member.get_ref<const std::string&>();
        lines += '\n';
    }
    return lines;
}

std::optional<std::string> synapse_dev_endpoint(const Value& workspace, std::string_view host_suffix,
                                                std::string_view domain) {
    std::string endpoint;
    // The address the reply states takes precedence; one is built from the name only when it is
    // absent or not a text. Both go through the same checks below.
    if (const Value& dev = value_at(workspace, "/properties/connectivityEndpoints/dev"); dev.is_string()) {
        endpoint = dev.get<std::string>();
        while (endpoint.ends_with('/')) endpoint.pop_back();
    } else {
        endpoint = "https://" + text_at(workspace, "/name") + std::string(host_suffix);
    }
    constexpr std::string_view kScheme = "https://";
    if (!endpoint.starts_with(kScheme)) return std::nullopt;
    // The token for the workspace goes wherever this points: the whole rest must be one host
    // (and, for a local test server, its port), not a path, query or user that merely ends well.
    const std::string authority = base::ascii_lower(std::string_view(endpoint).substr(kScheme.size()));
    const std::string wanted = base::ascii_lower(domain);
    // Every text ends with an empty one, so without this an empty domain would let through any
    // host that ends in a dot.
    if (wanted.empty()) return std::nullopt;
    // Demands at least one character before the joining dot, which also keeps the index in range.
    // The dot itself is what refuses "evildev.azuresynapse.net" for the domain
    // "dev.azuresynapse.net".
    const bool under = authority == wanted || (authority.size() > wanted.size() + 1 && authority.ends_with(wanted) &&
                                               authority[authority.size() - wanted.size() - 1] == '.');
    if (!under) return std::nullopt;
    // What stands before the domain, such as "ws1.", or nothing when the authority is the domain
    // itself. A port can pass only as part of `domain`, because ':' is no host character.
    const std::string_view host = std::string_view(authority).substr(0, authority.size() - wanted.size());
    for (const char c : host)
        if (!is_host_char(c)) return std::nullopt;
    // The checks ran on a folded copy; the caller gets the spelling of the reply.
    return endpoint;
}

bool is_customer_id(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Groups of 8, 4, 4, 4 and 12 digits put the dashes at 8, 13, 18 and 23, and 32 digits
        // with 4 dashes make the 36 characters tested above.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !is_hex(text[i])) return false;
    }
    return true;
}

std::vector<Value> resource_groups_from_ids(const std::vector<Value>& resources) {
    std::vector<Value> groups;
    std::set<std::string> seen;
    for (const Value& row : resources) {
        const std::string id = text_at(row, "/id");
        // Offsets found in this copy are used to cut `id`, so the folding must keep the byte
        // length; changing only ASCII letters does.
        const std::string lowered = base::ascii_lower(id);
        const std::size_t groups_at = lowered.find("/resourcegroups/");
        if (!lowered.starts_with("/subscriptions/") || groups_at == std::string::npos) continue;
        const std::size_t name_at = groups_at + std::string_view("/resourcegroups/").size();
        // An id that ends with the group's name has no further slash, and the name then runs to
        // the end.
        const std::size_t name_end = id.find('/', name_at);
        const std::string name = id.substr(name_at, name_end == std::string::npos ? std::string::npos : name_end - name_at);
        if (name.empty()) continue;
        // 15 is the length of "/subscriptions/". In "/subscriptions/s1/resourceGroups/RG-A" the
        // group part is found at 17, so two characters, "s1", are taken.
        const std::string subscription = id.substr(15, groups_at - 15);
        const std::string group_id = id.substr(0, name_at + name.size());
        // Compared without regard to case, and by whole id, so groups of the same name in two
        // subscriptions both stay. The first row's spelling is kept.
        if (!seen.insert(base::to_lower(group_id)).second) continue;
        groups.push_back(Value{{"id", group_id}, {"name", name}, {"subscriptionId", subscription}});
    }
    return groups;
}

} // namespace quav::core::azure
