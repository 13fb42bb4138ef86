// Reads and writes of shared variables (module variables, constants and class fields) inside
// functions. The walk notes every identifier that could be one while it holds the file's syntax
// tree; once every file of the scan is indexed, and so every shared name known, the uses among
// them are kept. Parsing each file again for this pass cost as much as the walk's own parse.
#pragma once

#include "core/code/code_index.hpp"
#include "core/code/code_index_maps.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quav::core::code {

using NameSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

// The name of every variable-like definition of every file.
[[nodiscard]] NameSet collect_shared_variables(std::span<const FileIndex> files);

// name_byte of each variable-like definition of the file that lies in no function.
[[nodiscard]] std::unordered_set<std::uint64_t> shared_variable_positions(const FileIndex& file);

// An identifier inside a function that is a use of a shared variable if some file declares its
// name: not a declaration, not hidden by the function's own names. Texts are ranges of the
// file's source, which outlives the scan's index.
struct UseCandidate {
    std::uint32_t name_start = 0;
    std::uint32_t name_size = 0;
    std::uint32_t function_index = 0;
    std::uint32_t qualifier_start = 0;
    std::uint32_t qualifier_size = 0;
    bool has_qualifier = false;
    bool is_write = false;
};

// In source order; the pass records them from the last one back.
using UseCandidates = std::vector<UseCandidate>;

// Appends the uses among the file's candidates whose names are shared to file.variable_uses.
void find_shared_variable_uses(FileIndex& file, const UseCandidates& candidates, std::string_view source,
                               const NameSet& names);

} // namespace quav::core::code
