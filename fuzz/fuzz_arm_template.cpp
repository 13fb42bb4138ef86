// Bytes as an ARM template. The walk and the dependency resolution take any JSON without
// failing; every resolved dependency is the address of another resource of the same template.
#include "base/json/parse.hpp"
#include "core/iac/arm_template.hpp"
#include "core/iac/iac_mapping.hpp"
#include "fuzz_record.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

using quav::fuzz::require;
namespace iac = quav::core::iac;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto value = quav::base::json::parse(text);
    if (!value) return 0;
    const auto records = iac::read_arm_template(*value, "main.json");
    std::set<std::string, std::less<>> addresses;
    for (const auto& record : records) {
        addresses.insert(record.address);
        require(record.address.starts_with("main.json/"), "an address outside the file");
    }
    for (const auto& record : records)
        for (const auto& dependency : record.depends_on) {
            require(addresses.contains(dependency), "a dependency outside the template");
            require(dependency != record.address, "a resource depends on itself");
        }
    (void)iac::map_iac_resources(records, "bicep", "Bicep / ARM");
    return 0;
}
