// Room core/validate: a validation run that counts its issues by severity instead of listing
// them, and hands on the element numbers it resolved the model's ids to, so that a review of the
// same model (the governance review) reads them instead of indexing every id a second time. Kept
// apart from validate_model.hpp, which most of the core includes.
#pragma once

#include "core/model/model.hpp"

#include <cstdint>
#include <vector>

namespace quav::core::validate {

// Numbers are places in `model.elements`; an id given to several elements resolves to the last
// of them, and an id that names no element (a missing one, or a relationship's or a view's) to
// kNoElement.
struct ResolvedIds {
    static constexpr std::uint32_t kNoElement = UINT32_MAX;
    std::vector<std::uint32_t> element; // per element: the element its own id resolves to
    std::vector<std::uint32_t> source;  // per relationship: the element its source names
    std::vector<std::uint32_t> target;  // per relationship: the element its target names
    // Per relationship: its kind, read once by the run, so that a review need not visit every
    // relationship record again.
    std::vector<vocabulary::RelKind> line_kind;
};

// How many issues a run raised of each severity.
struct IssueCounts {
    std::uint64_t errors = 0;
    std::uint64_t warnings = 0;
    std::uint64_t infos = 0;

    friend bool operator==(const IssueCounts&, const IssueCounts&) = default;
};

// How many issues validate_model gives of each severity, found by the same rules without
// formatting a message or copying an id; `resolved` receives what the run resolved.
[[nodiscard]] IssueCounts count_validation_issues(const model::Model& model, ResolvedIds& resolved);

} // namespace quav::core::validate
