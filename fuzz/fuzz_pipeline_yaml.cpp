// Bytes as a pipeline's YAML file, as the service hands it over: the scan must end within its
// node budget whatever the aliases, find the same things every time, and say why whenever it
// read less than the whole text: a text it could not parse finds nothing and says so.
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
                findings.template_refs == again.template_refs && findings.not_read == again.not_read,
            "two scans of one text differ");
    if (findings.not_read.starts_with("not valid YAML: "))
        require(findings.group_names.empty() && findings.connection_names.empty() && findings.key_vault_tasks.empty() &&
                    findings.template_refs == 0,
                "a text that is not YAML found something");
    (void)quav::core::devops::key_vault_task_filters(text);
    return 0;
}
