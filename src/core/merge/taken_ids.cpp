#include "core/merge/taken_ids.hpp"

#include <fmt/format.h>

namespace quav::core::merge {

TakenIds::TakenIds(const model::Model& model, std::size_t expected_additions)
    : model_(&model), expected_additions_(expected_additions) {}

// Records added before the first use are in the model by then, told about or not.
void TakenIds::build() {
    if (built_) return;
    built_ = true;
    const model::Model& model = *model_;
    ids_.reserve(model.elements.size() + model.relationships.size() + model.views.size() + expected_additions_);
    for (const auto& element : model.elements) ids_.insert(element->id);
    for (const auto& relationship : model.relationships) ids_.insert(relationship->id);
    for (const auto& view : model.views) ids_.insert(view->id);
}

std::string TakenIds::next(model::Model& model, std::string_view prefix) {
    std::string candidate;
    do {
        ++model.next_id;
        candidate = fmt::format("{}-{}", prefix, model.next_id);
    } while (holds(candidate));
    ids_.insert(candidate);
    return candidate;
}

void TakenIds::take(std::string_view id) {
    if (!holds(id)) ids_.emplace(id);
}

bool TakenIds::holds(std::string_view id) {
    build();
    return ids_.find(id) != ids_.end();
}

} // namespace quav::core::merge
