// Room core/naming, the naming standard: case styles, the model's naming settings, SQL reserved
// words and the identifier checks validation runs with them.
//
// A model's own naming standard. The pages' naming dialog writes it into the model's properties
// under keys beginning "naming.", so it travels inside the document and every user of the model
// sees the same rules; this file reads those keys into one record and offers the two name
// functions built on it that the identifier checks need (dropping a known table prefix and
// making the primary-key name a table should have).
#pragma once

#include "core/model/model.hpp"
#include "core/naming/case_style.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::naming {

struct NamingSettings {
    std::vector<std::string> prefixes;  // table prefixes in use, as written
    std::string pk;                     // key-name template, "{table}" standing for the table; empty: no rule
    std::vector<std::string> fk_suffix; // accepted endings of foreign-key column names
    std::uint64_t max_length = 0;       // longest name in characters; 0: no limit
    bool reserved = false;              // flag SQL reserved words
    bool imported = false;              // also check tables that connectors imported
    CaseStyle tables = CaseStyle::keep;
    CaseStyle columns = CaseStyle::keep;
    CaseStyle entities = CaseStyle::keep; // entity names and their attributes

    friend bool operator==(const NamingSettings&, const NamingSettings&) = default;
};

// Prefixes every data platform's conventions use; tried after the model's own.
inline constexpr std::array<std::string_view, 14> kBuiltinTablePrefixes{
    "dim_", "fct_", "fact_", "stg_", "tbl_", "raw_", "int_", "hub_", "lnk_", "sat_", "pit_", "brg_", "v_", "vw_",
};

// Never fails: an absent or unreadable property gives that field's "no rule" value.
[[nodiscard]] NamingSettings read_naming_settings(const model::Model& model);

// The name without the first known prefix that it starts with (A to Z compared without case),
// the model's prefixes first, then the built-in ones; a prefix equal to the whole name does not
// count. A tail of `name` in its own letter case: DIM_Customer gives Customer.
[[nodiscard]] std::string_view strip_table_prefix(const NamingSettings& settings, std::string_view name);

// The primary-key column name the `pk` template makes for a table, in the columns' case style
// unless that is keep; none when `pk` is empty.
[[nodiscard]] std::optional<std::string> key_name_template(const NamingSettings& settings, std::string_view table_name);

// The part of a column name before its key suffix (_id, _key, _hk, _sk, id, key, tried in that
// order, A to Z without case), with underscores at the cut dropped too: customer_id gives
// customer, ORDER_KEY ORDER, userid user. A head of `name`; names too short to hold more than
// the suffix stay whole (id, key).
[[nodiscard]] std::string_view strip_key_suffix(std::string_view name);

// The values met walking `map` from `start` (start's value, that value's value, ...), stopping
// at `start` again or at the first value met twice, so a cycle ends the walk. The start is
// never listed. The views point into the map's own texts.
template <class Map>
[[nodiscard]] std::vector<std::string_view> follow_chain(const Map& map, std::string_view start) {
    std::vector<std::string_view> found;
    auto next = map.find(start);
    if (next == map.end()) return found;
    std::string_view value = next->second;
    while (value != start && std::ranges::find(found, value) == found.end()) {
        found.push_back(value);
        next = map.find(value);
        if (next == map.end()) break;
        value = next->second;
    }
    return found;
}

} // namespace quav::core::naming
