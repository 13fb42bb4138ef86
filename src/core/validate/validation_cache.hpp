// Validation of one document, edit after edit. An edit replaces a handful of records and shares
// every other one with the model before it, yet a full check reads every record of the model
// again, scattered as they are over the heap, and looks every id up afresh: on a model of
// 20,000 elements that alone outlasts the pages' budget for an edit. The cache keeps what it
// resolved of the model it last checked and, while no id was added, removed, moved or changed,
// reads again only the records that are not the very ones it read before. The issues are always
// exactly those of validate_model.
#pragma once

#include "core/model/model.hpp"
#include "core/validate/validation_issue.hpp"

#include <memory>
#include <vector>

namespace quav::core::validate {

class ValidationCache {
public:
    ValidationCache();
    ~ValidationCache();
    ValidationCache(const ValidationCache&) = delete;
    ValidationCache& operator=(const ValidationCache&) = delete;

    // validate_model's issues for `model`. Safe to call from several threads: while one call
    // uses the cache, another checks its model in full.
    [[nodiscard]] std::vector<ValidationIssue> validate(const model::Model& model);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace quav::core::validate
