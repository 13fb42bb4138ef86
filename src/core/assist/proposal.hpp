// Proposals: a list of changes from a language model or an outside AI application, tried on a
// copy of the open model and previewed, then applied the same way when the user accepts it.
// The same `check_proposal` runs both times, so what the user previewed is what is applied as
// long as the model has not changed in between.
#pragma once

#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "core/assist/change.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"
#include "core/summary/diff.hpp"
#include "core/summary/element_ref.hpp"
#include "core/vocabulary/element_kind.hpp"
#include "core/vocabulary/rel_kind.hpp"

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::core::assist {

// One preview line: "add", "change", "remove" or "view", and its text.
struct PreviewLine {
    std::string category;
    std::string text;

    friend bool operator==(const PreviewLine&, const PreviewLine&) = default;
};

struct ProposalPreview {
    std::vector<PreviewLine> lines;
    summary::Diff diff;
    std::vector<std::string> new_issues; // at most kMostNewIssues
    std::vector<std::string> views;      // created or changed, each once, first touched first
    std::string error;                   // empty when the changes apply

    friend bool operator==(const ProposalPreview&, const ProposalPreview&) = default;
};

inline constexpr std::size_t kMostNewIssues = 20;

// Keys in the record's order (lines, diff, new_issues, views, error), `error` only when set.
void write_proposal_preview(base::json::Writer& writer, const ProposalPreview& preview);
// The same as compact JSON text, keys in the record's order.
[[nodiscard]] std::string proposal_preview_text(const ProposalPreview& preview);
// The same as a JSON value, whose keys then stand in byte order.
[[nodiscard]] base::json::Value proposal_preview_value(const ProposalPreview& preview);

// What one check run keeps between its changes.
struct ChangeContext {
    std::vector<PreviewLine> lines;
    std::vector<std::string> views;
    summary::ElementRefs refs;
    // Boxes the run put on existing views, as (view, element), to be moved onto free space once
    // every change is in and their lines are known.
    std::vector<std::pair<std::string, std::string>> shown;
};

// Tries `changes` on a copy of `model` and reports what they would do; never changes `model`.
[[nodiscard]] ProposalPreview make_proposal(const model::Model& model, std::span<const Change> changes);

// Applies `changes` to `model` in order, stopping at the first failure ("change {n} ({action}):
// {error}") after the changes before it; the caller owns what is then left.
[[nodiscard]] model::CoreResult<ProposalPreview> check_proposal(model::Model& model, std::span<const Change> changes);

// One change through the edit engine, recorded in `context`.
[[nodiscard]] model::CoreResult<void> apply_proposed_change(model::Model& model, ChangeContext& context,
                                                            const Change& change);

// The answer a language model receives for a proposal (`id` empty when nothing was stored).
[[nodiscard]] std::string describe_proposal(std::string_view id, const ProposalPreview& preview);

[[nodiscard]] model::CoreResult<vocabulary::ElementKind> parse_element_kind(std::string_view text);
[[nodiscard]] model::CoreResult<vocabulary::RelKind> parse_rel_kind(std::string_view text);

// The element's name, or `id` itself when no element has it.
[[nodiscard]] std::string element_display_name(const model::Model& model, std::string_view id);

// "{id} | {kind} | {name} | {technology} | {parent name (parent id) or empty}".
[[nodiscard]] std::string element_row(const model::Model& model, const model::Element& element);

// Puts the elements without a box on the view in columns of eight right of its boxes.
[[nodiscard]] model::CoreResult<void> show_elements_on_view(model::Model& model, std::string_view view,
                                                            std::span<const std::string> elements);

// The element's columns followed by the new ones whose trimmed names it does not have yet
// (ASCII letters compared without case).
[[nodiscard]] std::vector<model::Column> columns_to_add(std::span<const model::Column> existing,
                                                        std::span<const NewColumn> added);

[[nodiscard]] model::Column column_from_new_column(const NewColumn& column);

} // namespace quav::core::assist
