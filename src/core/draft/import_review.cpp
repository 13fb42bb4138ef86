#include "core/draft/import_review.hpp"

#include "base/try.hpp"
#include "core/draft/history_step.hpp"
#include "core/draft/source_name.hpp"
#include "core/draft/stash.hpp"
#include "core/model/document.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/timestamp.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace quav::core::draft {

namespace {

using model::CoreResult;
using model::Model;

bool holds_source(const Model& model, std::string_view source) {
    return std::ranges::any_of(model.elements, [&](const auto& element) {
        auto found = element->properties.find(model::kSource);
        return found != element->properties.end() && found->second == source;
    });
}

} // namespace

CoreResult<ImportOutcome> merge_import_with_history(edit::DocumentState& state, std::string_view source,
                                                    const ImportMerge& merge, const summary::LineageTracer& trace) {
    std::string label = fmt::format("Import from {}", source);
    Model before = model::clone_model(state.model);
    if (auto merged = merge(state.model); !merged) {
        state.model = std::move(before);
        return std::unexpected(std::move(merged).error());
    }
    ImportOutcome outcome;
    outcome.changes = summary::describe_changes(before, state.model, trace);
    record_change(state, std::move(before), std::move(label));
    return outcome;
}

CoreResult<ImportOutcome> import_as_draft(edit::DocumentState& state, std::string_view source, ReviewSyncs review,
                                          const ImportMerge& merge, const summary::LineageTracer& trace) {
    bool reviewed =
        review == ReviewSyncs::on && source != kAssistantSource && !state.stash && holds_source(state.model, source);
    if (!reviewed) return merge_import_with_history(state, source, merge, trace);

    Model before = model_without_history(state.model);
    Model after = model::clone_model(before);
    TRY(merge(after));
    ImportOutcome outcome;
    if (after == before) return outcome;
    outcome.changes = summary::describe_changes(before, after, trace);

    model::Draft draft;
    draft.name = fmt::format("{} sync", source_display_name(source));
    draft.created_at = model::now_timestamp();
    draft.note = summary::count_changes(outcome.changes);
    draft.source = std::string(source);
    draft.base = model::model_to_json(before);
    draft.model = model::model_to_json(after);
    std::string label = fmt::format("Review {}", draft.name);

    Model previous = model::clone_model(state.model);
    std::erase_if(state.model.drafts, [&](const auto& old) { return old->source == source; });
    state.model.drafts.push_back(model::share(std::move(draft)));
    record_change(state, std::move(previous), std::move(label));
    outcome.draft = state.model.drafts.size() - 1;
    return outcome;
}

} // namespace quav::core::draft
