// Bytes as a .tf file (first byte even) or a Bicep file (odd). The scans never fail or run
// away; each body they find lies inside the text, and a resource depends only on resources
// declared in the same scan, never on itself.
#include "core/iac/bicep_import.hpp"
#include "core/iac/block_body.hpp"
#include "core/iac/terraform_import.hpp"
#include "fuzz_record.hpp"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

using quav::fuzz::require;
namespace iac = quav::core::iac;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool bicep = data[0] % 2 == 1;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto body = iac::block_body(text, bicep ? iac::BlockSyntax::bicep : iac::BlockSyntax::terraform);
    require(body.data() == text.data() && body.size() <= text.size(), "a body outside the text");
    const auto records = bicep ? iac::scan_bicep_text(text, "main.bicep") : iac::scan_tf_text({{"main.tf", text}});
    if (!bicep) (void)iac::tf_module_blocks({{"main.tf", text}});
    std::set<std::string, std::less<>> addresses;
    for (const auto& record : records) addresses.insert(record.address);
    for (const auto& record : records)
        for (const auto& dependency : record.depends_on) {
            require(addresses.contains(dependency), "a dependency on an undeclared resource");
            require(dependency != record.address, "a block depends on itself");
        }
    (void)iac::map_iac_resources(records, bicep ? "bicep" : "terraform", "IaC");
    return 0;
}
