// What each side holds of an item that the draft and the model both changed, for the review
// before a draft is applied. The merge takes a conflicting item whole from one side; this
// names, field by field, where the two sides differ and which side's value the choice drops,
// so that applying never loses a change made in the model without the review saying so.
#pragma once

#include "base/json/record.hpp"
#include "core/draft/merge_draft.hpp"
#include "core/model/model.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quav::core::draft {

// One field ("Name", "Description", "Box Shop") of a conflicting item. A side without the item
// (never made, or deleted there) has no value.
struct ConflictField {
    std::string field;
    std::optional<std::string> base;
    std::optional<std::string> draft;
    std::optional<std::string> model;
    // Keeping the draft's version drops the model's own change to this field.
    bool lost_if_draft_kept = false;
    // Keeping the model's version drops the draft's own change to this field.
    bool lost_if_model_kept = false;

    friend bool operator==(const ConflictField&, const ConflictField&) = default;
};

struct ConflictDetail {
    std::string kind; // as in DraftConflict
    std::string id;
    std::string name;
    std::string removed_in; // "draft" or "model" when one side deleted the item; else empty
    std::vector<ConflictField> fields;

    friend bool operator==(const ConflictDetail&, const ConflictDetail&) = default;
};

const base::json::RecordDesc& json_record(const ConflictField*);
const base::json::RecordDesc& json_record(const ConflictDetail*);

// One detail per conflict, in the conflicts' order, from the three models `merge_draft` was
// given (the draft as made: its additions are kept apart the way the merge keeps them).
[[nodiscard]] std::vector<ConflictDetail> describe_conflicts(const model::Model& base, const model::Model& draft,
                                                             const model::Model& current,
                                                             const std::vector<DraftConflict>& conflicts);

} // namespace quav::core::draft
