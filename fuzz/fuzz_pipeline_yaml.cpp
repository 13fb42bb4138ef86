// Bytes as a pipeline's YAML file, as the service hands it over: the scan must end within its
// node budget whatever the aliases, and find the same things every time.
#include "core/devops/pipeline_yaml_scan.hpp"
#include "fuzz_record.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

using quav::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto findings = quav::core::devops::scan_pipeline_yaml(text);
    const auto again = quav::core::devops::scan_pipeline_yaml(text);
    require(findings.group_names == again.group_names && findings.connection_names == again.connection_names &&
                findings.template_refs == again.template_refs,
            "two scans of one text differ");
    (void)quav::core::devops::key_vault_task_filters(text);
    return 0;
}
