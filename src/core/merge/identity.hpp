// Which element of the model an imported element is. One thing in the outside world (a server,
// a table, a file path) reaches the model from several sources, each with ids of its own; the
// element builders mark it with identity properties "key.{kind word}" whose value lists its
// natural keys, separated by ",". Two elements that share one such key are the same thing.
//
// An identity token is "{kind word}={natural key}", the key trimmed and lower-cased, so that
// "Sales.Orders" and " sales.orders" from two sources meet.
#pragma once

#include "core/merge/taken_ids.hpp"
#include "core/model/element.hpp"
#include "core/model/model.hpp"
#include "core/validate/flat_index.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quav::core::merge {

// The tokens of `element`: its identity properties in key order, within each the pieces of the
// value in order, blank pieces skipped.
[[nodiscard]] std::vector<std::string> collect_identity_tokens(const model::Element& element);

// The pieces of a comma-separated value, each trimmed of white space; blank pieces kept as "".
[[nodiscard]] std::vector<std::string_view> comma_pieces(std::string_view value);

// The two look-ups of one merge: element id to its position in the model's list, and identity
// token to the id of the element holding it. The first holder of an id or a token keeps it.
//
// The tables keep every element they were built with or told about, so that the id look-up
// views their ids instead of copying them. The token table is made at its first use: a re-sync
// finds every element it delivers by id and never asks for it, and making a token of every
// element of a large model was a fair part of such a merge.
class MatchTables {
public:
    // `expected_additions`: how many elements (and their tokens) the caller will add, so that
    // the tables are sized once.
    explicit MatchTables(const model::Model& model, std::size_t expected_additions = 0);

    [[nodiscard]] std::optional<std::size_t> position_of(std::string_view id) const;
    // Records an element appended at `position`; an id already known keeps its first position.
    void add_element(model::Shared<model::Element> element, std::size_t position);
    // Enters every token of `element` under `id`, except tokens that already have a holder.
    void offer_tokens(const model::Element& element, std::string_view id);

    // The position of the element `imported` is: the one with its id, else the holder of the
    // first of its tokens that has one; none when neither.
    [[nodiscard]] std::optional<std::size_t> find_import_match(const model::Element& imported) const;

    // The token table views its own texts by their places, so it stays where it was made.
    MatchTables(const MatchTables&) = delete;
    MatchTables& operator=(const MatchTables&) = delete;

private:
    void enter_tokens(const model::Element& element, std::string_view id) const;
    // The tokens of the elements the tables were built with, entered in their order.
    void enter_held_tokens() const;

    model::SharedList<model::Element> elements_;
    std::size_t held_ = 0; // how many of `elements_` the model held when the tables were built
    std::size_t expected_additions_ = 0;
    // One flat array of slots, each holding its id's hash: a re-sync looks up every element it
    // delivers, every end of every line and every member of every view, and a node map's bucket,
    // node and text were three trips to cold memory for each.
    validate::TextIndex ids_;
    mutable bool tokens_made_ = false;
    // Each token that has a holder, and each holder's id, side by side in one text, the index
    // keeping a token's place there and its holder's number: a node and two texts for each token
    // lay between the model's new records, and left holes among them once the merge was done.
    mutable std::string token_text_;
    mutable std::vector<validate::TextRun> holders_;
    mutable validate::TextRunIndex tokens_{0, validate::TextRunKeys{&token_text_}};
    mutable std::string asked_; // the token an import's element is looked up by
};

} // namespace quav::core::merge
