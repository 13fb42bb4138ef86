#include "core/merge/identity.hpp"

#include "base/unicode_text.hpp"
#include "core/model/property_keys.hpp"

namespace quav::core::merge {

std::vector<std::string_view> comma_pieces(std::string_view value) {
    std::vector<std::string_view> pieces;
    for (;;) {
        const auto comma = value.find(',');
        pieces.push_back(base::trim_white_space(value.substr(0, comma)));
        if (comma == std::string_view::npos) return pieces;
        value.remove_prefix(comma + 1);
    }
}

std::vector<std::string> collect_identity_tokens(const model::Element& element) {
    std::vector<std::string> tokens;
    // The map is ordered, so the identity properties stand together from the first "key." key.
    for (auto it = element.properties.lower_bound(model::kIdentityPrefix); it != element.properties.end(); ++it) {
        const std::string_view key = it->first;
        if (!key.starts_with(model::kIdentityPrefix)) break;
        const std::string_view kind_word = key.substr(model::kIdentityPrefix.size());
        for (std::string_view piece : comma_pieces(it->second)) {
            if (piece.empty()) continue;
            std::string token(kind_word);
            token += '=';
            base::append_lower_text(token, piece);
            tokens.push_back(std::move(token));
        }
    }
    return tokens;
}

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
    ids_.try_emplace(elements_.back()->id, static_cast<std::uint32_t>(position));
}

void MatchTables::enter_tokens(const model::Element& element, std::string_view id) const {
    for (std::string& token : collect_identity_tokens(element)) {
        if (tokens_.find(token) == tokens_.end()) tokens_.emplace(std::move(token), std::string(id));
    }
}

void MatchTables::enter_held_tokens() const {
    if (tokens_made_) return;
    tokens_made_ = true;
    tokens_.reserve(held_ + expected_additions_);
    for (std::size_t i = 0; i < held_; ++i) enter_tokens(*elements_[i], elements_[i]->id);
}

void MatchTables::offer_tokens(const model::Element& element, std::string_view id) {
    enter_held_tokens();
    enter_tokens(element, id);
}

std::optional<std::size_t> MatchTables::find_import_match(const model::Element& imported) const {
    if (auto by_id = position_of(imported.id)) return by_id;
    const std::vector<std::string> tokens = collect_identity_tokens(imported);
    if (tokens.empty()) return std::nullopt;
    enter_held_tokens();
    for (const std::string& token : tokens) {
        const auto holder = tokens_.find(token);
        if (holder == tokens_.end()) continue;
        if (auto position = position_of(holder->second)) return position;
    }
    return std::nullopt;
}

} // namespace quav::core::merge
