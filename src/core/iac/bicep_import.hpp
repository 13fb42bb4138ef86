// The Bicep and ARM import: .bicep files scanned for their resource declarations, ARM templates
// walked, each resource's dependencies resolved to other resources of the same file, and all of
// it mapped by the one infrastructure mapping.
#pragma once

#include "core/iac/iac_mapping.hpp"
#include "core/iac/iac_resource.hpp"
#include "core/model/core_error.hpp"

#include <expected>
#include <string_view>
#include <vector>

namespace quav::core::iac {

// The resources a Bicep text declares (existing ones aside), in declaration order, each
// depending on the resources of the same file whose symbolic names its body mentions.
[[nodiscard]] std::vector<IacResource> scan_bicep_text(std::string_view text, std::string_view file_name);

// The whole import of a file or folder: the result, its summary note and the files skipped.
[[nodiscard]] model::CoreResult<IacImport> import_bicep_arm(std::string_view path);

} // namespace quav::core::iac
