#include "core/merge/taken_ids.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <stdexcept>

namespace quav::core::merge {

TakenIds::TakenIds(const model::Model& model, std::size_t expected_additions)
    : model_(&model), expected_additions_(expected_additions) {}

// Records added before the first use are in the model by then, told about or not.
void TakenIds::build() {
    if (built_) return;
    built_ = true;
    const model::Model& model = *model_;
    ids_ = validate::TextRunIndex(
        model.elements.size() + model.relationships.size() + model.views.size() + expected_additions_,
        validate::TextRunKeys{&text_});
    for (const auto& element : model.elements) add(element->id);
    for (const auto& relationship : model.relationships) add(relationship->id);
    for (const auto& view : model.views) add(view->id);
}

bool TakenIds::add(std::string_view id) {
    const auto begin = text_.size();
    if (begin + id.size() > UINT32_MAX) throw std::length_error("too many ids");
    text_ += id;
    const validate::TextRun run{static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(id.size())};
    if (ids_.try_emplace(run, 0).second) return true;
    text_.resize(begin);
    return false;
}

// A candidate is held exactly when adding it finds it there: one look-up for each, where asking
// first and adding then hashed and probed every new id twice (a code scan's million lines).
std::string TakenIds::next(model::Model& model, std::string_view prefix) {
    build();
    std::string candidate;
    do {
        ++model.next_id;
        candidate = fmt::format("{}-{}", prefix, model.next_id);
    } while (!add(candidate));
    return candidate;
}

void TakenIds::take(std::string_view id) {
    build();
    add(id);
}

bool TakenIds::holds(std::string_view id) {
    build();
    return ids_.find(id) != validate::TextRunIndex::kAbsent;
}

} // namespace quav::core::merge
