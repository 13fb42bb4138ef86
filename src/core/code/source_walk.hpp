// The per-file syntax walk: one source file parsed with its language's grammar and read into
// its FileIndex (definitions, calls and type references, imports, package, line count).
#pragma once

#include "core/code/code_index.hpp"
#include "core/code/parse_context.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quav::core::code {

// None when the grammar is refused or no tree comes back; the scan reports "Could not parse".
[[nodiscard]] std::optional<FileIndex> parse_source_file(ParseContext& context, std::string_view path,
                                                         Language language, std::string_view text);

enum class FallBack : bool { none, to_classes };

// The smallest function whose range holds position (its own name excluded); with to_classes,
// else the smallest class.
[[nodiscard]] std::optional<std::size_t> innermost_definition_at(std::span<const Definition> definitions,
                                                                 std::uint64_t position, FallBack fall_back);

// First line that is not blank nor an "@" annotation, trimmed, trailing "{" and ":" dropped,
// at most 200 characters ("…" as the last).
[[nodiscard]] std::string signature_line(std::string_view text);

} // namespace quav::core::code
