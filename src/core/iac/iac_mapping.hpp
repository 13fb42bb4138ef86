// The one mapping of infrastructure resources into the model, whatever file they were read from:
// an element per recognised resource (with the identity keys that let the merge match it with
// what the cloud, database and code connectors find), a group per module, `depends_on` lines
// between recognised resources, and one infrastructure view.
#pragma once

#include "core/iac/iac_resource.hpp"
#include "core/merge/import_result.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::iac {

// What an infrastructure import gives: the result to merge and the notes shown beside it.
struct IacImport {
    merge::ImportResult import;
    std::vector<std::string> notes;
};

// `source_word` ("terraform", "bicep") prefixes ids and property keys; `tool_label`
// ("Terraform", "Bicep / ARM") names the relationships' technology, the groups and the view.
[[nodiscard]] merge::ImportResult map_iac_resources(std::span<const IacResource> resources,
                                                    std::string_view source_word, std::string_view tool_label);

// How many of the records have a row in the type tables.
[[nodiscard]] std::size_t count_mapped(std::span<const IacResource> resources);

} // namespace quav::core::iac
