// Reading modelling conventions out of names, driven by the model's naming rules: the role and
// entity of a table name (dim_customer is a dimension of customer), the key role and entity of
// a column name (customer_hk is a hash key of customer), the key columns of a table, the width
// written in a data type, and the foreign keys a model already declares. Word lists come from
// `Rules`; entity texts are the words expanded, made singular and joined with "_".
#pragma once

#include "core/assess/records.hpp"
#include "core/assess/rules.hpp"
#include "core/model/model.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quav::core::assess {

// The model's own rules from its property "assess.rules", else the built-in ones. A text that
// does not read as rules is passed over silently: the run goes on with the built-in rules.
[[nodiscard]] Rules load_rules(const model::Model& model);

// The word through the abbreviations, then the code names; exact, case-sensitive look-ups.
[[nodiscard]] std::string expand_word(const Rules& rules, std::string_view word);

// The text under the lower-cased name; an entry without text marks a name several tables share.
[[nodiscard]] std::optional<std::string>
find_by_lowercase_name(const std::unordered_map<std::string, std::optional<std::string>>& map, std::string_view name);

// Crude English singular on ASCII endings: categories -> category, addresses -> address,
// customers -> customer; words of up to three letters and words ending in "ss" stay.
[[nodiscard]] std::string singular(std::string_view word);

// Each word expanded, then made singular, joined with "_".
[[nodiscard]] std::string normalize_words(const Rules& rules, const std::vector<std::string>& words);

enum class TableRole : std::uint8_t { hub, link, satellite, dimension, fact, none };
enum class KeyRole : std::uint8_t { hash = 0, surrogate = 1, business = 2, none = 255 };

struct TableName {
    TableRole role = TableRole::none;
    std::string entity;
};
struct KeyName {
    std::string entity;
    KeyRole role = KeyRole::none;
};

// Only the first word is examined, and at most that word dropped.
[[nodiscard]] TableName table_role(const Rules& rules, std::string_view name);
// Only the last word is examined ("_hash_key" drops two).
[[nodiscard]] KeyName key_role(const Rules& rules, std::string_view name);

struct KeyColumn {
    const model::Column* column = nullptr;
    bool declared = false; // its key is "pk"; otherwise inferred from its name
};

// Whether a column of a table of this role and entity counts as the table's key by its name.
[[nodiscard]] bool is_inferred_key_column(const Rules& rules, const TableName& table, std::string_view column_name);

// The columns keyed "pk"; when there are none, the columns the naming marks as keys.
[[nodiscard]] std::vector<KeyColumn> key_columns(const Rules& rules, const model::Element& table);

// The number in "char(32)", doubled for binary types (n bytes compare with 2n hex characters).
[[nodiscard]] std::optional<std::uint32_t> type_length(std::string_view data_type);

// (child table id, lower-cased child column, parent table id) of every declared reference.
struct DeclaredKey {
    std::string source;
    std::string column;
    std::string target;
    friend bool operator==(const DeclaredKey&, const DeclaredKey&) = default;
};
struct DeclaredKeyHash {
    std::size_t operator()(const DeclaredKey& key) const noexcept;
};
using DeclaredKeys = std::unordered_set<DeclaredKey, DeclaredKeyHash>;
[[nodiscard]] DeclaredKeys declared_keys(const model::Model& model);

// Evidence of the fixed weight 0.35.
[[nodiscard]] Evidence make_evidence(std::string signal, std::string detail);

} // namespace quav::core::assess
