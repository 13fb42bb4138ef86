// Bytes as a Terraform state or `terraform show -json` output. Both readers take any JSON
// without failing, and the mapping of what they read is well formed: elements once each, views
// naming only elements of the import, dependencies only between its elements.
#include "base/json/parse.hpp"
#include "core/iac/iac_mapping.hpp"
#include "core/iac/terraform_import.hpp"
#include "fuzz_record.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

using quav::fuzz::require;
namespace iac = quav::core::iac;

namespace {

void check(const std::vector<iac::IacResource>& records) {
    const auto result = iac::map_iac_resources(records, "terraform", "Terraform");
    std::set<std::string, std::less<>> ids;
    for (const auto& element : result.elements) require(ids.insert(element.id).second, "an element twice");
    for (const auto& view : result.views)
        for (const auto& id : view.element_ids) require(ids.contains(id), "a view names an element the import lacks");
    for (const auto& relationship : result.relationships) {
        require(ids.contains(relationship.source) && ids.contains(relationship.target), "a line to nowhere");
        require(relationship.source != relationship.target, "a resource depends on itself");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto value = quav::base::json::parse(text);
    if (!value) return 0;
    check(iac::read_tfstate(*value));
    check(iac::read_tf_plan(*value));
    return 0;
}
