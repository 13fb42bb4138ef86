// The id maker of one merge. It hands out exactly the ids model::new_id would ("rel-7" after
// the counter, skipping numbers whose id is held), but answers "is this id held?" from a set
// built once, instead of scanning every element, relationship and view for each new id. A large
// import makes tens of thousands of ids; with a scan per id it took minutes.
//
// The set only knows the ids it was built with and those it was told about: whoever adds a
// record to the model while the set is in use also calls `take`. It is built from the model at
// its first use, not before: a re-sync that adds nothing never needs it, and copying every id
// of a large model was a fair part of such a merge.
#pragma once

#include "core/model/model.hpp"
#include "core/validate/flat_index.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quav::core::merge {

// Hashes views and texts alike, so look-ups by string_view build no string.
struct TextHash {
    using is_transparent = void;
    [[nodiscard]] std::size_t operator()(std::string_view text) const noexcept {
        return std::hash<std::string_view>{}(text);
    }
};

class TakenIds {
public:
    // `expected_additions`: how many ids the caller will add, so that the set is sized once.
    // The model must stay alive while the set is in use.
    explicit TakenIds(const model::Model& model, std::size_t expected_additions = 0);

    // Advances the model's `next_id` past held numbers and returns the new id, now held.
    [[nodiscard]] std::string next(model::Model& model, std::string_view prefix);

    // The next `count` ids, as `count` calls of `next` hand them out, in their order.
    [[nodiscard]] std::vector<std::string> next_many(model::Model& model, std::string_view prefix, std::size_t count);

    void take(std::string_view id);
    [[nodiscard]] bool holds(std::string_view id);

    // The set views its own text by places in it, so it stays where it was made.
    TakenIds(const TakenIds&) = delete;
    TakenIds& operator=(const TakenIds&) = delete;

private:
    void build();
    // Whether the id was new; `hash` is the index's hash of it.
    bool add(std::string_view id);
    bool add_hashed(std::string_view id, std::uint64_t hash);

    const model::Model* model_;
    std::size_t expected_additions_;
    bool built_ = false;
    // The ids side by side in one text, the index keeping each one's place: a node and a text for
    // each id an import added lay between the model's new records, holes beside each once the
    // merge was done.
    std::string text_;
    validate::TextRunIndex ids_{0, validate::TextRunKeys{&text_}};
};

} // namespace quav::core::merge
