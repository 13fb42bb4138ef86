// Which definition of a file holds a position: the smallest function (or class) whose range
// holds it. The syntax walk asks it for each call and reference it tags, and the shared-variable
// walk for each candidate use; it sits below both.
#pragma once

#include "core/code/code_index.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quav::core::code {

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

} // namespace quav::core::code
