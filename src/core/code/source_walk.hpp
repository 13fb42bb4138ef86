// The per-file syntax walk: one source file parsed with its language's grammar and read into
// its FileIndex (definitions, calls and type references, imports, package, line count).
#pragma once

#include "core/code/code_index.hpp"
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

enum class FallBack : bool { none, to_classes };

// The smallest function whose range holds position (its own name excluded); with to_classes,
// else the smallest class.
[[nodiscard]] std::optional<std::size_t> innermost_definition_at(std::span<const Definition> definitions,
                                                                 std::uint64_t position, FallBack fall_back);

// innermost_definition_at over one category, for the many positions of one file: the answer is
// worked out once between the definitions' bounds, as a pass over every definition for each
// identifier cost the square of a file's size. The definitions must outlive it.
class InnermostDefinitions {
public:
    InnermostDefinitions(std::span<const Definition> definitions, DefinitionCategory category);
    [[nodiscard]] std::optional<std::size_t> at(std::uint64_t position) const;

private:
    std::span<const Definition> definitions_;
    DefinitionCategory category_;
    // best_[i] holds from bounds_[i] up to bounds_[i + 1].
    std::vector<std::uint64_t> bounds_;
    std::vector<std::optional<std::size_t>> best_;
};

// First line that is not blank nor an "@" annotation, trimmed, trailing "{" and ":" dropped,
// at most 200 characters ("…" as the last).
[[nodiscard]] std::string signature_line(std::string_view text);

} // namespace quav::core::code
