// The fixed lists the data-modelling pages need from the back end: the built-in naming presets
// that fill the naming dialog in one step, the SQL dialects, and the logical types.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace quav::core::datamodel {

struct NamingPreset {
    std::string id;
    std::string label;
    // Setting key (after "naming.") to value; only the keys the preset sets, in byte order.
    std::map<std::string, std::string> settings;

    friend bool operator==(const NamingPreset&, const NamingPreset&) = default;
};

// snake, kimball, vault, sqlserver and snowflake, in that order; made afresh on each call.
[[nodiscard]] std::vector<NamingPreset> naming_presets();

// The reply of `data_modelling`: {"presets": [{"id", "label", "settings"}...], "dialects":
// [[name, label]...], "logical_types": [...]}, compact. The same text for every model.
[[nodiscard]] std::string modelling_catalogue_json();

} // namespace quav::core::datamodel
