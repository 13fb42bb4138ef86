/*
 * Reads parts of a parsed scanner result into plain vectors for the mapping and the refresh
 * statistics. JSON arrays are reached through array_or_empty or members_of, which turn a missing
 * or mistyped array into no items. For run durations, the pointers from finished_refreshes have
 * the form refresh_minutes takes.
 */
#include "core/powerbi/scan_fields.hpp"

#include "base/json/json_texts.hpp"
#include "core/interchange/text_helpers.hpp"
#include "core/schedule/observed_schedule.hpp"
#include "core/connectors/address_checks.hpp"

namespace quav::core::powerbi {

using base::json::json_text_or_empty;
using base::json::Value;

namespace {

// Returns a reference to the argument itself or to one shared empty array, so nothing is copied
// and the result holds only as long as the argument does.
const Value& array_or_empty(const Value& value) {
    static const Value empty = Value::array();
    return value.is_array() ? value : empty;
}

} // namespace

std::vector<model::Column> powerbi_measure_columns(std::span<const Value> measure_lists) {
    std::vector<model::Column> columns;
    // Counted first so that the vector is allocated once, at its final size.
    std::size_t count = 0;
    for (const Value& list : measure_lists) count += array_or_empty(list).size();
    columns.reserve(count);
    for (const Value& list : measure_lists)
        for (const Value& measure : array_or_empty(list)) {
            model::Column column;
            column.name = json_text_or_empty(measure, "name");
            column.data_type = "measure";
            // The cut text is copied within the same expression, while the full expression text it
            // is taken from still exists.
            column.description = std::string(interchange::first_chars(json_text_or_empty(measure, "expression"), 300));
            columns.push_back(std::move(column));
        }
    return columns;
}

std::vector<model::Column> powerbi_table_columns(const Value& columns) {
    std::vector<model::Column> out;
    out.reserve(array_or_empty(columns).size());
    for (const Value& object : array_or_empty(columns)) {
        model::Column column;
        column.name = json_text_or_empty(object, "name");
        column.data_type = json_text_or_empty(object, "dataType");
        column.description = json_text_or_empty(object, "description");
        out.push_back(std::move(column));
    }
    return out;
}

// The pointers must not be null.
std::vector<double> refresh_minutes(std::span<const Value* const> records) {
    std::vector<double> minutes;
    for (const Value* record : records) {
        const auto end = schedule::parse_timestamp(json_text_or_empty(*record, "endTime"));
        const auto start = schedule::parse_timestamp(json_text_or_empty(*record, "startTime"));
        // Equal times pass and give 0.0; 06:00 to 06:10 is 600 seconds, so 10.0.
        if (!end || !start || *end < *start) continue;
        minutes.push_back(static_cast<double>(*end - *start) / 60.0);
    }
    return minutes;
}

// Neither sorted nor freed of duplicates: the instants keep the order of the records.
std::vector<std::int64_t> refresh_start_times(std::span<const Value> histories) {
    std::vector<std::int64_t> instants;
    for (const Value& history : histories)
        for (const Value& record : array_or_empty(history))
            if (auto start = schedule::parse_timestamp(json_text_or_empty(record, "startTime")))
                instants.push_back(*start);
    return instants;
}

// The pointers lead into the history passed in, which must outlive them and stay unchanged; a
// temporary would leave them dangling.
std::vector<const Value*> finished_refreshes(const Value& history) {
    std::vector<const Value*> finished;
    for (const Value& record : array_or_empty(history))
        if (connectors::run_status_word(record) != "RUNNING") finished.push_back(&record);
    return finished;
}

std::vector<IdPair> data_flow_pairs(const merge::ImportAccumulator& accumulator) {
    std::vector<IdPair> pairs;
    for (const auto& [key, entry] : accumulator.relationships)
        if (key.kind == vocabulary::RelKind::data_flow) pairs.emplace_back(key.source, key.target);
    return pairs;
}

namespace {

// Copies the members, so the returned values do not depend on the results afterwards. Results of
// two and three workspaces give five, and one listed twice stays twice.
std::vector<Value> members_of(std::span<const Value> results, std::string_view key) {
    std::vector<Value> members;
    for (const Value& result : results) {
        if (!result.is_object()) continue;
        const auto found = result.find(key);
        if (found == result.end() || !found->is_array()) continue;
        members.insert(members.end(), found->begin(), found->end());
    }
    return members;
}

} // namespace

std::vector<Value> scan_result_workspaces(std::span<const Value> results) { return members_of(results, "workspaces"); }

std::vector<Value> scan_result_datasource_instances(std::span<const Value> results) {
    return members_of(results, "datasourceInstances");
}

// With "pbi:ds:1" in the view as the near end, "sqldb:srv01/sales" joins, while "pbi:df:2" does
// not.
bool outside_end_joins_view(const ViewIds& view_ids, const IdPair& far_near) {
    const auto& [far, near] = far_near;
    return view_ids.contains(near) && !view_ids.contains(far) && !far.starts_with("pbi:");
}

} // namespace quav::core::powerbi
