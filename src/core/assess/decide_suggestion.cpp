/*
 * Records an accept or reject decision on one suggestion of a stored assessment run and, on
 * acceptance, applies the suggestion to the model. The suggestion is looked up through its run and
 * copied, then its kind picks the edit: a column rename, a pass-through mark on an element, or a
 * reference with key marks. The decision is stored last, so a failed acceptance leaves the
 * decision list as it was. A reference created by an acceptance carries the run and column names
 * as properties, and a later rejection reads them back to see whether it still stands.
 */
#include "core/assess/assessment.hpp"

#include "base/unicode_text.hpp"
#include "core/assess/predicates.hpp"
#include "core/datamodel/column_rename.hpp"
#include "core/model/assess_property_keys.hpp"
#include "core/model/ids.hpp"
#include "core/model/lookup.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/timestamp.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace quav::core::assess {

namespace {

// The null pointer is never read; its type alone picks the name list for E. The enumerator's
// number is the index, so the list must follow the enum's order, counted from zero.
template <class E>
std::string name_of(E value) {
    return std::string(json_variant_names(static_cast<const E*>(nullptr))[static_cast<std::size_t>(value)]);
}

std::string evidence_details(const std::vector<Evidence>& evidence) {
    std::string out;
    for (std::size_t i = 0; i < evidence.size(); ++i) {
        if (i > 0) out += "; ";
        out += evidence[i].detail;
    }
    return out;
}

// Pieces are compared trimmed: "a>b, c>d" already lists "c>d", and accepting it again must not
// add a second copy that only differs by the blank.
bool lists_pair(std::string_view columns, std::string_view pair) {
    // Each piece is tested before the missing comma ends the loop, so the last or sole piece
    // counts too. Case is ignored: "Customer_ID>ID" matches "customer_id>id".
    std::string_view rest = columns;
    while (true) {
        const auto comma = rest.find(',');
        if (base::ascii_equal_ignoring_case(base::trim_white_space(rest.substr(0, comma)), pair)) return true;
        if (comma == std::string_view::npos) return false;
        rest.remove_prefix(comma + 1);
    }
}

// The reference that accepting this suggestion in this run made, still as that acceptance left it.
const model::Relationship* reference_made_by(const model::Model& model, const Suggestion& suggestion,
                                             std::string_view run) {
    for (const auto& line : model.relationships) {
        if (line->kind != model::RelKind::references || line->source != suggestion.source ||
            line->target != suggestion.target || !is_assessment_reference(suggestion.source, *line)) {
            continue;
        }
        // A missing property reads as empty text, so a reference without the stamps fails the
        // comparison with a non-empty run id.
        auto property = [&](std::string_view key) -> std::string_view {
            const auto found = line->properties.find(key);
            return found == line->properties.end() ? std::string_view() : std::string_view(found->second);
        };
        if (property(model::kAssessRun) == run && property("assess.from_column") == suggestion.source_column &&
            property("assess.to_column") == suggestion.target_column) {
            return line.get();
        }
    }
    return nullptr;
}

// Does nothing when the element or column is missing or the column already has a key mark, so a
// primary key that also refers elsewhere stays primary. The name must match exactly, case
// included.
void mark_key(model::Model& model, std::string_view element_id, std::string_view column_name, model::ColumnKey key) {
    const auto index = model::element_index(model, element_id);
    if (!index) return;
    auto& columns = model.elements[*index]->columns;
    const auto found = std::ranges::find(columns, column_name, &model::Column::name);
    if (found == columns.end() || !found->key.empty()) return;
    // The position is kept instead of the iterator because the edit reaches the columns through
    // the element it is handed.
    const auto at = static_cast<std::size_t>(found - columns.begin());
    model::edit(model.elements[*index], [&](model::Element& element) { element.columns[at].key = key; });
}

model::CoreResult<void> accept_foreign_key(model::Model& model, const Suggestion& suggestion, std::string_view run,
                                           std::string_view by, std::string_view at) {
    // Both ends are checked before anything changes, so this error leaves the model untouched.
    // Missing columns are no error: mark_key passes over them.
    for (std::string_view id : {std::string_view(suggestion.source), std::string_view(suggestion.target)}) {
        if (model::find_element(model, id) == nullptr) {
            return std::unexpected(model::CoreError::not_found(fmt::format("element '{}'", id)));
        }
    }
    const std::string pair = fmt::format("{}>{}", suggestion.source_column, suggestion.target_column);
    // One reference serves all column pairs between the same two elements. Accepting "a_id>id" and
    // then "b_id>id" gives one line with "a_id>id,b_id>id".
    auto line = std::ranges::find_if(model.relationships, [&](const auto& r) {
        return r->kind == model::RelKind::references && r->source == suggestion.source && r->target == suggestion.target;
    });
    const bool created = line == model.relationships.end();
    if (created) {
        model::Relationship made;
        made.id = model::new_id(model, "rel");
        made.kind = model::RelKind::references;
        made.source = suggestion.source;
        made.target = suggestion.target;
        model.relationships.push_back(model::share(std::move(made)));
        // push_back may move the vector's storage, so the iterator from the search can't be used
        // any more and is taken again.
        line = model.relationships.end() - 1;
    }
    model::edit(*line, [&](model::Relationship& r) {
        std::string columns = r.properties[model::kColumnPairs];
        if (!lists_pair(columns, pair)) {
            if (!columns.empty()) columns += ',';
            columns += pair;
        }
        r.properties.insert_or_assign(model::kColumnPairs, columns);
        // A reference that was there before keeps its own origin, score and style; it gains the
        // column pair and nothing else.
        if (!created) return;
        auto& p = r.properties;
        p.insert_or_assign("inferred", "assessment");
        // Kept as text with two decimals, so 0.73675 is stored as "0.74".
        p.insert_or_assign("assess.confidence", fmt::format("{:.2f}", suggestion.score));
        p.insert_or_assign("assess.tier", name_of(suggestion.tier));
        p.insert_or_assign("assess.evidence", evidence_details(suggestion.evidence));
        p.insert_or_assign(std::string(model::kAssessRun), std::string(run));
        p.insert_or_assign("assess.accepted_by", std::string(by));
        p.insert_or_assign("assess.accepted_at", std::string(at));
        // Together with the run id, these two are what reference_made_by compares; a change to
        // their keys or values must be made there as well.
        p.insert_or_assign("assess.from_column", suggestion.source_column);
        p.insert_or_assign("assess.to_column", suggestion.target_column);
        p.insert_or_assign("assess.from_id", suggestion.source_identity);
        p.insert_or_assign("assess.to_id", suggestion.target_identity);
        // The two tiers named here are drawn dashed, which sets them apart from references of the
        // other tiers.
        if (suggestion.tier == Tier::hint || suggestion.tier == Tier::probable) {
            p.insert_or_assign(std::string(model::kStyleDash), "dashed");
        }
    });
    mark_key(model, suggestion.source, suggestion.source_column, model::ColumnKey::foreign);
    mark_key(model, suggestion.target, suggestion.target_column, model::ColumnKey::primary);
    return {};
}

} // namespace

model::CoreResult<void> decide_suggestion(model::Model& model, const DecisionRequest& request) {
    const Run* run = find_run(model.assessments, request.run);
    if (run == nullptr) {
        return std::unexpected(model::CoreError::not_found(fmt::format("assessment run '{}'", request.run)));
    }
    const auto found = std::ranges::find(run->suggestions, request.suggestion, &Suggestion::id);
    if (found == run->suggestions.end()) {
        return std::unexpected(model::CoreError::not_found(fmt::format("suggestion '{}'", request.suggestion)));
    }
    // Copies, because run and found point into the model that the edits below change.
    const Suggestion suggestion = *found;
    const std::string run_id = run->id;
    // Taken once, so the stamp on a new reference and the stored decision carry the same time.
    const std::string at = request.at.empty() ? model::now_timestamp() : std::string(request.at);
    const std::string by = run_author(request.by);

    if (request.accept) {
        switch (suggestion.kind) {
        case SuggestionKind::rename:
            datamodel::follow_column_rename(model, suggestion.source, suggestion.source_column, suggestion.target_column);
            break;
        case SuggestionKind::collapse_hop: {
            const auto index = model::element_index(model, suggestion.source);
            if (!index) return std::unexpected(model::CoreError::not_found(fmt::format("element '{}'", suggestion.source)));
            model::edit(model.elements[*index], [&](model::Element& element) {
                // Accepting a hop removes no element. It notes on the source element which target
                // it passes through to, and the kind of copy, or empty text when the suggestion
                // has none.
                element.properties.insert_or_assign(std::string(model::kAssessPassthrough), suggestion.target);
                element.properties.insert_or_assign(std::string(model::kAssessPassthroughClass),
                                                    suggestion.hop ? name_of(*suggestion.hop) : std::string());
            });
            break;
        }
        case SuggestionKind::foreign_key:
            // Leaves before the decision is stored, so a foreign key that could not be applied is
            // not listed as accepted.
            if (auto accepted = accept_foreign_key(model, suggestion, run_id, by, at); !accepted) return accepted;
            break;
        }
    } else if (suggestion.kind == SuggestionKind::foreign_key) {
        // Rejecting what was accepted would leave its reference and key marks behind while the
        // store says rejected. Which key marks the acceptance set is not recorded, so the
        // reference is not removed here on a guess: the user undoes or deletes it first.
        const auto earlier = std::ranges::find(model.assessments.decisions, request.suggestion, &Decision::suggestion);
        // The run of the earlier decision is used, not the requested one, because the reference
        // was stamped with the run in which it was accepted.
        if (earlier != model.assessments.decisions.end() && earlier->accept &&
            reference_made_by(model, suggestion, earlier->run) != nullptr) {
            return std::unexpected(model::CoreError::invalid(
                "this suggestion was accepted and its reference is still in the model: undo the acceptance or "
                "delete the reference first"));
        }
    }

    // Any earlier decision on this suggestion goes, whichever run it came from. This keeps one
    // decision per suggestion, which the search above relies on when it takes the first match.
    std::erase_if(model.assessments.decisions,
                  [&](const Decision& decision) { return decision.suggestion == request.suggestion; });
    model.assessments.decisions.push_back(Decision{
        .suggestion = std::string(request.suggestion), .accept = request.accept, .run = run_id, .by = by, .at = at});
    return {};
}

} // namespace quav::core::assess
