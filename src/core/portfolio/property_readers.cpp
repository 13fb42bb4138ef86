#include "core/portfolio/property_readers.hpp"

#include "base/unicode_text.hpp"
#include "core/model/governance_property_keys.hpp"
#include "core/model/shared_property_keys.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <unordered_set>

namespace quav::core::portfolio {

namespace {

using vocabulary::RelKind;

// The value of `key`, or none when the element has no such key (an empty value is a value).
std::optional<std::string_view> property(const model::Element& element, std::string_view key) {
    const auto found = element.properties.find(key);
    if (found == element.properties.end()) return std::nullopt;
    return found->second;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The unsigned part of a decimal: digits with an optional fraction (at least one digit on one
// side of the point) and an optional exponent with its own optional sign.
bool is_plain_decimal(std::string_view text) {
    std::size_t at = 0;
    std::size_t digits = 0;
    while (at < text.size() && is_digit(text[at])) ++at, ++digits;
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && is_digit(text[at])) ++at, ++digits;
    }
    if (digits == 0) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        const std::size_t exponent_start = at;
        while (at < text.size() && is_digit(text[at])) ++at;
        if (at == exponent_start) return false;
    }
    return at == text.size();
}

// Whether every group after a mark in `text` holds exactly three digits: "1.234.567".
bool groups_of_three(std::string_view text, char mark) {
    for (auto at = text.find(mark); at != std::string_view::npos; at = text.find(mark, at + 1)) {
        const std::string_view group = text.substr(at + 1, text.find(mark, at + 1) - at - 1);
        if (group.size() != 3 || !std::ranges::all_of(group, is_digit)) return false;
    }
    return true;
}

// The amount with thousands marks dropped and a decimal point, whichever way it was written:
// where both "," and "." stand, the last one is the decimal mark ("1.200,50" and "1,200.50");
// a lone "," before other than three digits is one too ("12,5"); several "." between groups of
// three are thousands marks ("1.234.567"). Otherwise "," marks thousands and "." the decimals.
std::string with_decimal_point(std::string text) {
    const auto last_comma = text.rfind(',');
    const auto last_point = text.rfind('.');
    char thousands = ',';
    if (last_comma != std::string::npos && last_point != std::string::npos) {
        thousands = last_comma > last_point ? '.' : ',';
    } else if (last_comma != std::string::npos) {
        const bool lone = text.find(',') == last_comma;
        if (lone && !groups_of_three(text, ',')) thousands = '.';
    } else if (last_point != std::string::npos && text.find('.') != last_point && groups_of_three(text, '.')) {
        thousands = '.';
    }
    std::erase(text, thousands);
    if (thousands == '.') std::ranges::replace(text, ',', '.');
    return text;
}

} // namespace

std::optional<double> read_decimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const std::string lower = base::ascii_lower(text);
    if (lower == "inf" || lower == "infinity") return negative ? -HUGE_VAL : HUGE_VAL;
    if (lower == "nan") return std::nan("");
    if (!is_plain_decimal(text)) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // An exponent too large or too small for a double still names a number: infinity or zero.
    if (error == std::errc::result_out_of_range) {
        const bool big = lower.find('e') == std::string::npos || lower[lower.find('e') + 1] != '-';
        value = big ? HUGE_VAL : 0.0;
    } else if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

OwnerIndex::OwnerIndex(const model::Model& model) {
    elements_.reserve(model.elements.size());
    for (const auto& element : model.elements) elements_.try_emplace(element->id, element.get());
    for (const auto& relationship : model.relationships)
        if (relationship->kind == RelKind::owned_by) owned_by_.try_emplace(relationship->source, &relationship->target);
}

const model::Element* OwnerIndex::element(std::string_view id) const {
    const auto found = elements_.find(id);
    return found == elements_.end() ? nullptr : found->second;
}

const std::string* OwnerIndex::owned_by_target(std::string_view id) const {
    const auto found = owned_by_.find(id);
    return found == owned_by_.end() ? nullptr : found->second;
}

std::string element_owner(const model::Model& model, const model::Element& element) {
    return element_owner(OwnerIndex(model), element);
}

std::string element_owner(const OwnerIndex& index, const model::Element& element) {
    std::unordered_set<const model::Element*> visited;
    const model::Element* current = &element;
    while (current != nullptr && visited.insert(current).second) {
        if (const std::string* target = index.owned_by_target(current->id)) {
            const model::Element* owner = index.element(*target);
            return !owner ? std::string() : owner->name;
        }
        if (const auto owner = property(*current, model::kOwner)) {
            if (!owner->empty()) return std::string(*owner);
        } else if (const auto databricks = property(*current, model::kDatabricksOwner)) {
            if (!databricks->empty()) return std::string(*databricks);
        }
        if (!current->parent) return {};
        current = index.element(*current->parent);
    }
    return {};
}

std::optional<double> score_property(const model::Element& element, std::string_view key) {
    auto value = property(element, key);
    if (!value) return std::nullopt;
    const auto score = read_decimal(base::trim_white_space(*value));
    if (!score || !(*score >= 0.0 && *score <= 5.0)) return std::nullopt;
    return score;
}

std::optional<double> parse_amount(std::string_view text) {
    const std::string lower = base::to_lower(base::trim_white_space(text));
    std::string kept;
    kept.reserve(lower.size());
    for (std::size_t at = 0; at < lower.size(); ++at) {
        const std::string_view rest = std::string_view(lower).substr(at);
        if (rest.front() == ' ' || rest.front() == '$') continue;
        if (rest.starts_with("\u00a3")) {
            ++at;
            continue;
        }
        if (rest.starts_with("\u20ac")) {
            at += 2;
            continue;
        }
        kept.push_back(rest.front());
    }
    double multiplier = 1;
    if (kept.ends_with('m')) {
        kept.pop_back();
        multiplier = 1'000'000;
    } else if (kept.ends_with('k')) {
        kept.pop_back();
        multiplier = 1'000;
    }
    const auto number = read_decimal(with_decimal_point(std::move(kept)));
    if (!number) return std::nullopt;
    const double amount = *number * multiplier;
    if (!std::isfinite(amount) || amount < 0) return std::nullopt;
    return amount;
}

} // namespace quav::core::portfolio
