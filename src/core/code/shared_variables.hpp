// Reads and writes of shared variables (module variables, constants and class fields) inside
// functions, found in a second parse of each file once every file of the scan is indexed.
#pragma once

#include "core/code/code_index.hpp"
#include "core/code/parse_context.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

namespace quav::core::code {

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using NameSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

// The name of every variable-like definition of every file.
[[nodiscard]] NameSet collect_shared_variables(std::span<const FileIndex> files);

// name_byte of each variable-like definition of the file that lies in no function.
[[nodiscard]] std::unordered_set<std::uint64_t> shared_variable_positions(const FileIndex& file);

// Appends the file's uses to file.variable_uses; never fails.
void find_shared_variable_uses(ParseContext& context, FileIndex& file, std::string_view source, const NameSet& names);

} // namespace quav::core::code
