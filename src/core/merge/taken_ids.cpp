#include "core/merge/taken_ids.hpp"

#include "base/shares.hpp"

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

bool TakenIds::add(std::string_view id) { return add_hashed(id, ids_.hash_of(id)); }

bool TakenIds::add_hashed(std::string_view id, std::uint64_t hash) {
    const auto begin = text_.size();
    if (begin + id.size() > UINT32_MAX) throw std::length_error("too many ids");
    text_ += id;
    const validate::TextRun run{static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(id.size())};
    if (ids_.try_emplace_hashed(run, hash, 0).second) return true;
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

// The ids `next` would make are the next free numbers in turn: the candidates after the counter
// are written and hashed a share on each core, and only adding them, which finds the held ones,
// stays in order on this thread, each slot fetched sixteen ahead. One by one, the million line
// ids of a code scan each waited on a cache miss in the set.
std::vector<std::string> TakenIds::next_many(model::Model& model, std::string_view prefix, std::size_t count) {
    constexpr std::size_t kInShares = 50'000;
    constexpr std::size_t kFetchAhead = 16;
    build();
    std::vector<std::string> made;
    made.reserve(count);
    while (made.size() < count) {
        const std::size_t wanted = count - made.size();
        const std::uint64_t first = model.next_id + 1;
        std::vector<std::string> candidates(wanted);
        base::in_shares(wanted, kInShares, [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) candidates[i] = fmt::format("{}-{}", prefix, first + i);
        });
        const std::vector<std::uint64_t> hashes =
            ids_.hashes_in_shares(wanted, kInShares, [&candidates](std::size_t i) { return std::string_view(candidates[i]); });
        for (std::size_t i = 0; i < wanted; ++i) {
            if (i + kFetchAhead < wanted) ids_.prefetch(hashes[i + kFetchAhead]);
            ++model.next_id;
            if (add_hashed(candidates[i], hashes[i])) made.push_back(std::move(candidates[i]));
        }
    }
    return made;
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
