// The identifier checks: the model's tables and entities held against the model's own naming
// standard (naming_settings.hpp): case style, table prefixes, length, SQL reserved words,
// foreign-key suffixes and the primary-key name. Validation runs them after every edit and shows
// each finding as a warning; they change no name.
#pragma once

#include "core/model/model.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quav::core::naming {

struct NamingFinding {
    std::string element; // the table or entity
    std::string message;
    std::optional<std::string> column;    // for findings about a column
    std::optional<std::string> suggested; // the name the standard asks for, where one can be given

    friend bool operator==(const NamingFinding&, const NamingFinding&) = default;
};

// A model that breaks its standard everywhere would otherwise flood every edit reply; the walk
// stops before the next element once this many findings are collected.
inline constexpr std::size_t kFindingLimit = 400;

// The findings in the order found; empty when the model sets no naming rule. Never fails.
[[nodiscard]] std::vector<NamingFinding> check_identifiers(const model::Model& model);

} // namespace quav::core::naming
