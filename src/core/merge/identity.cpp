/*
 * Turns an element's "key." properties into tokens and uses them, after the id, to find which
 * element of a model an import delivers. One walk spells the tokens into a text buffer for
 * collecting, entering and looking up alike. Entered tokens and their holders' ids share
 * token_text_, while a look-up spells into asked_. The model's own elements must be entered before
 * any added one, so that they stay the first holders.
 */
#include "core/merge/identity.hpp"

#include "base/unicode_text.hpp"
#include "core/model/property_keys.hpp"

namespace quav::core::merge {

// The pieces are views into `value`, whose text must outlive them. An empty value gives one blank
// piece, and "a,,b" gives "a", "" and "b".
std::vector<std::string_view> comma_pieces(std::string_view value) {
    std::vector<std::string_view> pieces;
    for (;;) {
        const auto comma = value.find(',');
        pieces.push_back(base::trim_white_space(value.substr(0, comma)));
        if (comma == std::string_view::npos) return pieces;
        value.remove_prefix(comma + 1);
    }
}

namespace {

// Calls `use` with each token of `element`, in the order `collect_identity_tokens` gives them,
// each written over the end of `text` from `from` on, until `use` answers false. `use` may move
// `from` on to keep the token it was given.
template <class Use>
void for_each_token(const model::Element& element, std::string& text, const std::size_t& from, Use&& use) {
    // The map is ordered, so the identity properties stand together from the first "key." key.
    for (auto it = element.properties.lower_bound(model::kIdentityPrefix); it != element.properties.end(); ++it) {
        const std::string_view key = it->first;
        if (!key.starts_with(model::kIdentityPrefix)) break;
        const std::string_view kind_word = key.substr(model::kIdentityPrefix.size());
        for (std::string_view piece : comma_pieces(it->second)) {
            if (piece.empty()) continue;
            // Cuts back to `from`, which is read anew each time: a callback that moved it on keeps
            // its token, otherwise this one replaces it.
            text.resize(from);
            text += kind_word;
            text += '=';
            base::append_lower_text(text, piece);
            if (!use(std::string_view(text).substr(from))) return;
        }
    }
}

} // namespace

std::vector<std::string> collect_identity_tokens(const model::Element& element) {
    std::vector<std::string> tokens;
    std::string text;
    for_each_token(element, text, 0, [&tokens](std::string_view token) {
        tokens.emplace_back(token);
        return true;
    });
    return tokens;
}

// held_ is declared before ids_, so it is already set when it sizes the index.
MatchTables::MatchTables(const model::Model& model, std::size_t expected_additions)
    : held_(model.elements.size()), expected_additions_(expected_additions), ids_(held_ + expected_additions) {
    elements_.reserve(held_ + expected_additions);
    elements_.assign(model.elements.begin(), model.elements.end());
    for (std::size_t i = 0; i < held_; ++i) ids_.try_emplace(elements_[i]->id, static_cast<std::uint32_t>(i));
}

std::optional<std::size_t> MatchTables::position_of(std::string_view id) const {
    const std::uint32_t found = ids_.find(id);
    if (found == validate::TextIndex::kAbsent) return std::nullopt;
    return found;
}

void MatchTables::add_element(model::Shared<model::Element> element, std::size_t position) {
    elements_.push_back(std::move(element));
    // The id is read from the kept element, since the index views that text and the parameter has
    // been moved from.
    ids_.try_emplace(elements_.back()->id, static_cast<std::uint32_t>(position));
}

void MatchTables::enter_tokens(const model::Element& element, std::string_view id) const {
    // A token with a holder already is written over by the next; the element's id follows its
    // tokens once one of them is new.
    std::size_t kept = token_text_.size();
    const auto holder = static_cast<std::uint32_t>(holders_.size());
    bool entered = false;
    for_each_token(element, token_text_, kept, [&](std::string_view token) {
        const validate::TextRun run{static_cast<std::uint32_t>(kept), static_cast<std::uint32_t>(token.size())};
        // The index compares runs by their text in token_text_, so the token must be written there
        // before it is tried. Say "sqlobj=s.t" is held and the text is 11 long: for "S.T, s.u" the
        // first token is refused, the second takes its place as run {11, 10}, and the id follows
        // at 21.
        if (tokens_.try_emplace(run, holder).second) {
            kept = token_text_.size();
            entered = true;
        }
        return true;
    });
    token_text_.resize(kept);
    // Without a new token no run refers to `holder`, so the number stays free for the next
    // element.
    if (!entered) return;
    holders_.push_back({static_cast<std::uint32_t>(kept), static_cast<std::uint32_t>(id.size())});
    token_text_ += id;
}

void MatchTables::enter_held_tokens() const {
    if (tokens_made_) return;
    tokens_made_ = true;
    tokens_ = validate::TextRunIndex(held_ + expected_additions_, validate::TextRunKeys{&token_text_});
    holders_.reserve(held_ + expected_additions_);
    for (std::size_t i = 0; i < held_; ++i) enter_tokens(*elements_[i], elements_[i]->id);
}

void MatchTables::offer_tokens(const model::Element& element, std::string_view id) {
    // Must come first: it replaces tokens_, and the model's elements have to claim their tokens
    // before this one.
    enter_held_tokens();
    enter_tokens(element, id);
}

std::optional<std::size_t> MatchTables::find_import_match(const model::Element& imported) const {
    if (auto by_id = position_of(imported.id)) return by_id;
    std::optional<std::size_t> match;
    for_each_token(imported, asked_, 0, [&](std::string_view token) {
        // Called inside the walk, so an import without tokens never builds the table. Filling
        // token_text_ here leaves `token` intact, as that views asked_.
        enter_held_tokens();
        const std::uint32_t holder = tokens_.find(token);
        if (holder == validate::TextRunIndex::kAbsent) return true;
        const validate::TextRun id = holders_[holder];
        match = position_of(std::string_view(token_text_).substr(id.begin, id.size));
        // Goes on to the next token when the holder's id has no position.
        return !match;
    });
    return match;
}

} // namespace quav::core::merge
