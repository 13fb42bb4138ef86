// The three-way merge of a draft into the model. `base` is the model the draft was made from,
// `draft` the base as the user changed it in the draft, `current` the base as it changed
// meanwhile outside the draft. Items (elements, relationships, views) are matched by id and
// compared whole; an item both sides changed, each in its own way, is a conflict that one side
// wins whole. The model's name, description and properties merge the same way, as one unit.
//
// Before matching, the draft's counter-made additions are kept apart from the model's
// (addition_ids.hpp), so two unrelated additions never meet as one conflicting item.
#pragma once

#include "base/json/record.hpp"
#include "core/model/model.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace quav::core::draft {

// Which side a conflict goes to.
enum class Prefer : std::uint8_t { model, draft };

struct DraftConflict {
    std::string kind; // "element", "relationship", "view" or "model"
    std::string id;   // empty for "model"
    std::string name;

    friend bool operator==(const DraftConflict&, const DraftConflict&) = default;
};

struct ApplyDraftResult {
    std::uint64_t applied = 0; // how many times the draft's side was taken
    std::vector<DraftConflict> conflicts;

    friend bool operator==(const ApplyDraftResult&, const ApplyDraftResult&) = default;
};

const base::json::RecordDesc& json_record(const DraftConflict*);
const base::json::RecordDesc& json_record(const ApplyDraftResult*);

struct DraftMerge {
    model::Model merged;
    ApplyDraftResult report;
};

// The conflict name of the model's own fields.
inline constexpr std::string_view kModelFieldsName = "Model name, description and settings";

// Merges the three models, which the caller passes without versions and drafts; the merged
// model has none either. Its format version is `current`'s; its assessment store is
// `current`'s with the runs and decisions the draft made added (a run both sides changed goes
// to the side `prefer` names), so assessment work done inside a draft survives its merge.
// Dangling references left by a dropped element disappear without a count or conflict. A view
// that went whole to one side gets back the boxes the other side added to it, on free space, so
// no element either side drew on a view ends up on none. The conflicts do not depend on
// `prefer`. Pure; cannot fail.
[[nodiscard]] DraftMerge merge_draft(const model::Model& base, const model::Model& draft, const model::Model& current,
                                     Prefer prefer);

} // namespace quav::core::draft
