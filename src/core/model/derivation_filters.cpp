/*
 * Decides which columns count as business data and which relationships are foreign keys between
 * two different tables of a given set.
 */
#include "core/model/derivation_filters.hpp"

#include <algorithm>
#include <array>

namespace quav::core::model {

namespace {

// Only A to Z change, whatever the locale, so the bytes of other UTF-8 characters stay as they
// are.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Compared with a lower-cased name, so entries here and in the list below must be lower case:
// "ETL_Run" becomes "etl_run" and is ruled out.
constexpr std::array<std::string_view, 4> kBookkeepingPrefixes = {"_", "etl_", "dbt_", "meta_"};

constexpr std::array<std::string_view, 10> kLoadColumns = {
    "load_ts",   "load_dts",  "hashdiff",    "batch_id",      "load_date",
    "loaded_at", "hash_diff", "ingested_at", "record_source", "_rescued_data",
};

} // namespace

bool is_business_column(const Column& column, const std::set<std::string, std::less<>>& excluded) {
    if (column.data_type == "measure") return false;
    const std::string lowered = ascii_lower(column.name);
    for (std::string_view prefix : kBookkeepingPrefixes) {
        if (lowered.starts_with(prefix)) return false;
    }
    if (std::find(kLoadColumns.begin(), kLoadColumns.end(), lowered) != kLoadColumns.end()) return false;
    // Unlike the lists above, `excluded` is matched in the column's own case: an entry "id" does
    // not rule out "ID".
    return !excluded.contains(column.name);
}

// A table's reference to itself does not count, nor does one with either end outside table_ids.
bool is_foreign_key_between(const Relationship& relationship, const std::set<std::string, std::less<>>& table_ids) {
    return relationship.kind == RelKind::references && relationship.source != relationship.target &&
           table_ids.contains(relationship.source) && table_ids.contains(relationship.target);
}

} // namespace quav::core::model
