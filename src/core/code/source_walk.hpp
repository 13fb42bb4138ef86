// The per-file syntax walk: one source file parsed with its language's grammar and read into
// its FileIndex (definitions, calls and type references, imports, package, line count).
#pragma once

#include "core/code/code_index.hpp"
#include "core/code/innermost_definition.hpp"
#include "core/code/parse_context.hpp"
#include "core/code/shared_variables.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::code {

// None when the grammar is refused or no tree comes back; the scan reports "Could not parse".
// With candidates, also notes the file's possible shared-variable uses there, from the same tree.
[[nodiscard]] std::optional<FileIndex> parse_source_file(ParseContext& context, std::string_view path,
                                                         Language language, std::string_view text,
                                                         UseCandidates* candidates = nullptr);

// First line that is not blank nor an "@" annotation, trimmed, trailing "{" and ":" dropped,
// at most 200 characters ("…" as the last).
[[nodiscard]] std::string signature_line(std::string_view text);

} // namespace quav::core::code
