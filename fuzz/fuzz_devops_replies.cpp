// Bytes as what the Azure DevOps and Key Vault read hands the mapping: one JSON object whose
// "projects" hold the replies of each project (variable groups, service connections, build
// definitions with their YAML text, release definitions) and whose "vaults" hold Key Vault list
// entries. The mapping must end, keep ids non-empty and unique, keep every view member among the
// elements, and give every secret its store.
#include "base/json/parse.hpp"
#include "core/devops/devops_fields.hpp"
#include "core/devops/devops_mapping.hpp"
#include "fuzz_record.hpp"
#include "import_checks.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

using quav::fuzz::check_import;
using quav::fuzz::items;
using quav::fuzz::require;
namespace devops = quav::core::devops;
using Value = quav::base::json::Value;

namespace {

std::vector<Value> member_items(const Value& value, const char* key) {
    if (!value.is_object() || !value.contains(key)) return {};
    return items(value[key]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)devops::parse_devops_org(text);
    (void)devops::normalize_vault_name(text);
    auto value = quav::base::json::parse(text);
    if (!value) return 0;
    (void)devops::json_str_field(*value, value->is_object() && value->contains("pointer") && (*value)["pointer"].is_string()
                                             ? (*value)["pointer"].get<std::string>()
                                             : "/a/0/b");
    devops::DevOpsInventory inventory{.org = value->is_object() && (*value).contains("org") && (*value)["org"].is_string()
                                                 ? (*value)["org"].get<std::string>()
                                                 : "Org"};
    for (const Value& project : member_items(*value, "projects")) {
        devops::DevOpsProject read{.name = devops::json_str_field(project, "/name")};
        read.variable_groups = member_items(project, "groups");
        read.service_connections = member_items(project, "connections");
        read.releases = member_items(project, "releases");
        for (const Value& pipeline : member_items(project, "pipelines"))
            read.pipelines.push_back({.definition = pipeline, .yaml = devops::json_str_field(pipeline, "/yaml")});
        inventory.projects.push_back(std::move(read));
    }
    for (const Value& vault : member_items(*value, "vaults")) {
        devops::KeyVaultRead read{.name = devops::json_str_field(vault, "/name")};
        for (const Value& item : member_items(vault, "items"))
            read.items.push_back({.kind = devops::json_str_field(item, "/kind"), .item = item});
        inventory.vaults.push_back(std::move(read));
    }
    const auto mapped = devops::map_devops(inventory);
    check_import(mapped.import);
    // Every secret says where it is kept and where it is changed: the report relies on it.
    for (const auto& element : mapped.import.elements)
        if (element.kind == quav::core::vocabulary::ElementKind::secret)
            require(element.properties.contains("secret.store") && element.properties.contains("secret.change_in"),
                    "a secret without its store");
    return 0;
}
