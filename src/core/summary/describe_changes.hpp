// Room core/summary, change summaries: how a model moved between two states, told for review,
// and the references by which a change proposal names the elements it adds.
//
// Telling what changed between two states of a model, for a person deciding whether to accept
// it: a draft against the model, a saved version against the model, an import before it is
// taken, a proposal before it is applied. All of them describe the difference the same way.
#pragma once

#include "core/model/element.hpp"
#include "core/model/model.hpp"
#include "core/summary/diff.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::summary {

// What a change to an element (or one of its columns) reaches through lineage: the ids of the
// elements it reaches, in trace order, and the trace's critical notes.
struct LineageImpact {
    std::vector<std::string> affected;
    std::vector<std::string> critical;
};

// Traces the lineage of an element (and optionally one of its columns) in a model. The
// lineage analysis lives with the derived views; the summary takes it as a parameter so it can
// be built and tested without it.
using LineageTracer =
    std::function<LineageImpact(const model::Model&, std::string_view element, std::optional<std::string_view> column)>;

// Traces are the expensive part of a summary; past this many in one summary, removals and column
// changes are still listed but get no breaking analysis.
inline constexpr std::size_t kBreakingTraceBudget = 300;

// How the summary names a line between ends that had none of its kind: in `relationships` with
// both end names, or by its id alone in `relationship_ids_added`, where the model beside the
// summary names it (see leave_added_lines_to_the_model). The first import of a large tree named
// each of its million lines, some 500 bytes of records apiece, only for the reply to drop them.
enum class AddedLines : std::uint8_t { named, by_id };

// The summary from `before` to `after`. Without a tracer no breaking changes are listed. Pure.
[[nodiscard]] Diff describe_changes(const model::Model& before, const model::Model& after,
                                    const LineageTracer& trace = {}, AddedLines added_lines = AddedLines::named);

// One entry of a change list for `element`.
[[nodiscard]] ChangedElement describe_element(const model::Element& element, std::string detail);

// One line of counts: "2 added, 1 column change, 3 new links (1 breaking)", or "No changes".
[[nodiscard]] std::string count_changes(const Diff& diff);

} // namespace quav::core::summary
