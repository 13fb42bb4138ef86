// The readers of the portfolio's property texts besides dates: who owns an element, a 0 to 5
// score and a yearly amount of money. People type these by hand ("$1,200.50", "12 K", " 3 "),
// so each reader says exactly which forms it takes; "none" is the only way they say no.
#pragma once

#include "core/model/model.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quav::core::portfolio {

// The look-ups the owner walk makes, built once per model so that reading the owner of every
// element costs one pass over the relationships instead of one per element and ancestor.
class OwnerIndex {
public:
    explicit OwnerIndex(const model::Model& model);
    // The first element with this id, as the model's own look-up finds it.
    [[nodiscard]] const model::Element* element(std::string_view id) const;
    // The target of the first owned_by relationship from `id`, or none.
    [[nodiscard]] const std::string* owned_by_target(std::string_view id) const;

private:
    std::unordered_map<std::string_view, const model::Element*> elements_;
    std::unordered_map<std::string_view, const std::string*> owned_by_;
};

// Who owns `element`: the target's name of its first owned_by relationship, else its `owner`
// or `databricks.owner` property, else the same asked of its parent, and so on up. An empty
// `owner` hides `databricks.owner` and sends the walk to the parent. A cycle of parents ends
// the walk with the empty text.
[[nodiscard]] std::string element_owner(const model::Model& model, const model::Element& element);
[[nodiscard]] std::string element_owner(const OwnerIndex& index, const model::Element& element);

// The property `key` read as a number from 0 to 5, or none.
[[nodiscard]] std::optional<double> score_property(const model::Element& element, std::string_view key);

// A money amount such as "$1,200.50", "1.200,50 €", "€2.5M" or "12 K": finite and not negative,
// or none.
[[nodiscard]] std::optional<double> parse_amount(std::string_view text);

// A decimal floating-point number: optional sign, digits with an optional fraction and
// exponent, or inf, infinity and nan in any letter case; nothing else around it.
[[nodiscard]] std::optional<double> read_decimal(std::string_view text);

} // namespace quav::core::portfolio
