/*
 * Writes the outcomes of key-profiling queries into one assessment run and into the relationships
 * they checked. Each outcome without an error is turned into evidence, which rescores the
 * suggestion and sets properties on the relationship its check names. After the last result the
 * suggestions are sorted again and the run's note is rewritten from the counts gathered on the
 * way.
 */
#include "core/assess/profile_results.hpp"

#include "core/assess/key_profiling.hpp"
#include "core/assess/scoring.hpp"
#include "core/model/assess_property_keys.hpp"
#include "core/model/lookup.hpp"
#include "core/model/record_edit.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace quav::core::assess {

namespace {

void record_on_relationship(model::Model& model, std::string_view id, const ProfileEvidence& result,
                            std::string_view at) {
    // An id that names nothing is passed over: the relationship may have been deleted since.
    (void)model::edit_relationship(model, id, [&](model::Relationship& relationship) {
        relationship.properties.insert_or_assign(std::string(model::kProfileResult), result.evidence.detail);
        relationship.properties.insert_or_assign(std::string(model::kProfileAt), std::string(at));
        // The flag exists just while the latest result contradicts the key. Removing it otherwise
        // keeps an earlier contradiction from outliving a newer result that found none.
        if (result.violated) relationship.properties.insert_or_assign(std::string(model::kProfileViolated), "true");
        else relationship.properties.erase(std::string(model::kProfileViolated));
    });
}

void record_on_suggestion(Suggestion& suggestion, const ProfileEvidence& result) {
    // Earlier profile evidence must go before the score is worked out, or profiling the same key
    // twice would count it twice.
    std::erase_if(suggestion.evidence, [](const Evidence& item) { return item.signal == "profile"; });
    suggestion.evidence.push_back(result.evidence);
    const auto score = score_evidence(suggestion.evidence);
    if (!result.violated) {
        suggestion.score = score;
        suggestion.tier = tier_for(score);
        return;
    }
    // Data that contradicts a key outweighs any naming or lineage clue: the key stays a hint.
    suggestion.score = std::min(0.4 * score, 0.59);
    // The tier is set directly and not derived through `tier_for`, so it holds whatever the score
    // is. An evidence score of 0.9, for example, is stored as 0.4 * 0.9 = 0.36.
    suggestion.tier = Tier::hint;
}

} // namespace

model::CoreResult<void> apply_profile_results(model::Model& model, std::string_view run_id,
                                              std::span<const ProfileResult> results, double sample_pct,
                                              std::string_view at) {
    model::Shared<Run>* slot = find_run_slot(model.assessments, run_id);
    // Checked before anything is written, so an unknown run leaves the model unchanged.
    if (slot == nullptr) return std::unexpected(model::CoreError::not_found(fmt::format("assessment run {}", run_id)));

    // The statements never sample more than all rows or less than 0.01 %; recording the number
    // asked for (250 %) would show a sample the data never had.
    const double sampled = clamp_sample_pct(sample_pct);
    std::uint64_t queried = 0;
    std::uint64_t skipped = 0;
    std::uint64_t violated = 0;
    model::edit(*slot, [&](Run& run) {
        for (const auto& [check, outcome] : results) {
            // A failed query says nothing about the data, so the suggestion keeps its score and
            // any earlier profile evidence. The result is counted as skipped and not as queried.
            if (!outcome.error.empty()) {
                ++skipped;
                continue;
            }
            const auto result = profile_evidence(outcome, sampled);
            // Counted before the ids are looked up, so a result whose suggestion or relationship
            // is gone still appears in the note.
            ++queried;
            if (result.violated) ++violated;
            // A check may name a suggestion, a relationship, both or neither; the two are handled
            // independently.
            if (!check.suggestion.empty()) {
                const auto suggestion = std::ranges::find(run.suggestions, check.suggestion, &Suggestion::id);
                if (suggestion != run.suggestions.end()) record_on_suggestion(*suggestion, result);
            }
            if (!check.relationship.empty()) record_on_relationship(model, check.relationship, result, at);
        }

        run.depth = Depth::profiling;
        // Has to follow the loop, because the new scores can change the order and the loop looks
        // suggestions up in this same list.
        sort_suggestions(run.suggestions);
        // Keeps the run at one profiling note. The prefix tested here must match the start of the
        // text written below, or old notes would pile up.
        std::erase_if(run.notes, [](const std::string& note) { return note.starts_with("Profiling"); });
        // Five results, of which one failed and two contradict their key, read as 4 checked, 2
        // contradicted and 1 that could not be queried.
        run.notes.push_back(
            fmt::format("Profiling: {} key(s) checked on a {}% sample; {} contradicted by the data{}.", queried,
                        plain_percent(sampled), violated,
                        skipped > 0 ? fmt::format(", {} could not be queried", skipped) : std::string()));
    });
    return {};
}

} // namespace quav::core::assess
