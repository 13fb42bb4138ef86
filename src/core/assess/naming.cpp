/*
 * Turns table and column names into a role and a normalised entity text, so that names written in
 * different styles can be compared as plain strings. Names are split into words, a role word is
 * taken off the front of a table name or the end of a column name, and the remaining words are
 * expanded and made singular. Key detection builds on both results and falls back to names only
 * when a table declares no primary key. The rest reads type lengths and collects the references
 * the model already declares, for lookup by source, column and target.
 */
#include "core/assess/naming.hpp"

#include "base/unicode_text.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/property_lists.hpp"
#include "core/naming/case_style.hpp"

#include <algorithm>
#include <charconv>
#include <functional>

namespace quav::core::assess {

namespace {

constexpr std::string_view kRulesProperty = "assess.rules";

// Compares exactly, including case, so the rule lists must use the same case as the split words.
bool holds(const std::vector<std::string>& words, std::string_view word) {
    return std::ranges::find(words, word) != words.end();
}

} // namespace

// Falls back to the built-in rules both when the model has no rules property and when its text
// can't be read.
Rules load_rules(const model::Model& model) {
    const auto found = model.properties.find(kRulesProperty);
    if (found == model.properties.end()) return builtin_rules();
    auto rules = read_rules_text(found->second);
    return rules ? std::move(*rules) : builtin_rules();
}

// Codenames are looked up with the result of the abbreviation step, so one word can pass through
// both maps: a to b, then b to c. The view may point into the rules, hence the copy on return.
std::string expand_word(const Rules& rules, std::string_view word) {
    std::string_view value = word;
    if (auto it = rules.abbreviations.find(value); it != rules.abbreviations.end()) value = it->second;
    if (auto it = rules.codenames.find(value); it != rules.codenames.end()) value = it->second;
    return std::string(value);
}

// A missing name and a name stored without a value both come back as nullopt. The map's keys must
// already be lower case.
std::optional<std::string>
find_by_lowercase_name(const std::unordered_map<std::string, std::optional<std::string>>& map, std::string_view name) {
    if (map.empty()) return std::nullopt;
    const auto found = map.find(base::to_lower(name));
    if (found == map.end()) return std::nullopt;
    return found->second;
}

// The order of the tests matters: "categories" becomes "category" and "addresses" becomes
// "address" before the plain "s" rule could cut them wrongly. "orders" loses its "s", while
// "address" and three-letter words such as "gas" stay whole.
std::string singular(std::string_view word) {
    if (word.size() >= 3 && word.ends_with("ies")) return std::string(word.substr(0, word.size() - 3)) + "y";
    if (word.size() >= 4 && word.ends_with("ses")) return std::string(word.substr(0, word.size() - 2));
    if (word.size() >= 4 && word.ends_with('s') && !word.ends_with("ss")) {
        return std::string(word.substr(0, word.size() - 1));
    }
    return std::string(word);
}

std::string normalize_words(const Rules& rules, const std::vector<std::string>& words) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) out += '_';
        out += singular(expand_word(rules, words[i]));
    }
    return out;
}

TableName table_role(const Rules& rules, std::string_view name) {
    std::vector<std::string> words = naming::split_words(name);
    TableRole role = TableRole::none;
    // A one-word name is never stripped, as that would leave an empty entity. If a word is in
    // several lists, the first list in the order below decides; noise words are dropped without
    // giving a role.
    if (words.size() >= 2) {
        const std::string& first = words.front();
        const std::pair<const std::vector<std::string>*, TableRole> lists[] = {
            {&rules.hub, TableRole::hub},
            {&rules.link, TableRole::link},
            {&rules.satellite, TableRole::satellite},
            {&rules.dimension, TableRole::dimension},
            {&rules.fact, TableRole::fact},
        };
        bool drop = false;
        for (const auto& [list, list_role] : lists) {
            if (!holds(*list, first)) continue;
            role = list_role;
            drop = true;
            break;
        }
        if (!drop && holds(rules.noise, first)) drop = true;
        if (drop) words.erase(words.begin());
    }
    return TableName{role, normalize_words(rules, words)};
}

// Reads the role from the last word. If the rules list "hk" as a hash suffix, "customer_hk" gives
// entity "customer" and role hash. Without a known suffix all words stay in the entity and the
// role is none.
KeyName key_role(const Rules& rules, std::string_view name) {
    std::vector<std::string> words = naming::split_words(name);
    if (words.empty()) return {};
    if (words.size() == 1) {
        if (words[0] == "id" || words[0] == "key") return KeyName{"", KeyRole::business};
        return KeyName{normalize_words(rules, words), KeyRole::none};
    }
    const std::size_t count = words.size();
    KeyRole role = KeyRole::none;
    if (holds(rules.hash_key, words.back())) {
        role = KeyRole::hash;
        words.pop_back();
    } else if (holds(rules.surrogate_key, words.back())) {
        role = KeyRole::surrogate;
        words.pop_back();
        // A hash word just before the surrogate word turns the role into hash. At least three
        // words are required, so that one is left for the entity.
        if (count >= 3 && holds(rules.hash_key, words.back())) {
            words.pop_back();
            role = KeyRole::hash;
        }
    } else if (holds(rules.business_key, words.back())) {
        role = KeyRole::business;
        words.pop_back();
    }
    return KeyName{normalize_words(rules, words), role};
}

bool is_inferred_key_column(const Rules& rules, const TableName& table, std::string_view column_name) {
    const KeyName column = key_role(rules, column_name);
    // Tested before the table's role, so a bare "id" or "key" counts as a key even in a fact or
    // satellite.
    if (column.role == KeyRole::business && column.entity.empty()) return true;
    if (column.entity != table.entity) return false;
    switch (table.role) {
    case TableRole::hub:
    case TableRole::link: return column.role == KeyRole::hash;
    case TableRole::dimension: return column.role == KeyRole::surrogate;
    case TableRole::none: return column.role != KeyRole::none;
    // A satellite column with the table's own entity is not taken as its key, which leaves a hub's
    // hash key in a satellite free to be suggested as a foreign key.
    case TableRole::satellite:
    case TableRole::fact: return false;
    }
    return false;
}

// Declared primary columns win outright; names are consulted only if there are none, so the two
// kinds never mix. The result points into table.columns and is valid only while that list is
// unchanged.
std::vector<KeyColumn> key_columns(const Rules& rules, const model::Element& table) {
    std::vector<KeyColumn> keys;
    for (const auto& column : table.columns) {
        if (column.key == model::ColumnKey::primary) keys.push_back(KeyColumn{&column, true});
    }
    if (!keys.empty()) return keys;
    const TableName name = table_role(rules, table.name);
    for (const auto& column : table.columns) {
        if (is_inferred_key_column(rules, name, column.name)) keys.push_back(KeyColumn{&column, false});
    }
    return keys;
}

// Reads the first number in the brackets: "varchar(64)" gives 64 and "decimal(10,2)" gives 10. No
// brackets, "varchar(max)", trailing text or a number too large for 32 bits give nullopt.
std::optional<std::uint32_t> type_length(std::string_view data_type) {
    const std::string lowered = base::ascii_lower(data_type);
    const auto open = lowered.find('(');
    if (open == std::string::npos) return std::nullopt;
    std::string_view inside = std::string_view(lowered).substr(open + 1);
    inside = inside.substr(0, inside.find_first_of(",)"));
    inside = base::trim_white_space(inside);
    // from_chars doesn't accept a leading plus sign.
    if (inside.starts_with('+')) inside.remove_prefix(1);
    if (inside.empty()) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(inside.data(), inside.data() + inside.size(), value);
    if (error != std::errc() || end != inside.data() + inside.size()) return std::nullopt;
    // Binary lengths count bytes, and a byte takes two hex characters, so binary(16) becomes 32
    // and compares equal to char(32).
    if (lowered.starts_with("binary") || lowered.starts_with("varbinary")) value *= 2;
    return value;
}

std::size_t DeclaredKeyHash::operator()(const DeclaredKey& key) const noexcept {
    const std::hash<std::string> hash;
    std::size_t seed = hash(key.source);
    // The running seed is mixed into each step, so the order of the fields affects the hash.
    seed ^= hash(key.column) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    seed ^= hash(key.target) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}

DeclaredKeys declared_keys(const model::Model& model) {
    DeclaredKeys keys;
    for (const auto& slot : model.relationships) {
        const model::Relationship& line = *slot;
        if (line.kind != model::RelKind::references) continue;
        const auto columns = line.properties.find(model::kColumnPairs);
        if (columns == line.properties.end()) continue;
        model::for_each_column_pair(columns->second, model::PairTrim::item, [&](const model::ColumnPair& pair) {
            // Ids are kept as they are and only the column is lower-cased; lookups must do the
            // same. Returning true moves on to the next pair.
            keys.insert(DeclaredKey{line.source, base::to_lower(pair.source), line.target});
            return true;
        });
    }
    return keys;
}

Evidence make_evidence(std::string signal, std::string detail) {
    return Evidence{.signal = std::move(signal), .weight = 0.35, .detail = std::move(detail)};
}

} // namespace quav::core::assess
