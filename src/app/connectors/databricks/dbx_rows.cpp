/*
 * Most of the cell and row helpers hand over to the shared core readers, fixing the column list to
 * the one in `Rows`. On top of them stand two ways to get `ObjectInfo` entries: paging through a
 * Unity Catalog listing, which ends sorted, and turning table search rows into entries, which
 * keeps the row order. Both leave out an entry that cannot be read instead of failing.
 */
#include "app/connectors/databricks/dbx_rows.hpp"

#include "base/json/full_value.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/page_guard.hpp"
#include "core/databricks/exported_files.hpp"
#include "core/databricks/lineage_readers.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace quav::app::connectors::databricks {

std::optional<std::string> json_cell_text(const base::json::Value& cell) { return core::databricks::cell_text(cell); }

std::optional<Rows> rows_from_json(const base::json::Value& value) {
    return core::databricks::rows_from_json(value);
}

std::optional<std::size_t> column_index(const Rows& rows, std::string_view name) {
    return core::connectors::column_index(rows.columns, name);
}

// The result is a view, not a copy, so use it only while the rows it came from are alive and
// unchanged.
std::optional<std::string_view> row_text(const Rows& rows, const OptionalCells& row, std::string_view name) {
    return core::connectors::row_text(rows.columns, row, name);
}

// Gives an owned copy, and with it the difference between a missing column, an empty cell and a
// "null" is lost: all become "".
std::string row_text_or_empty(const Rows& rows, const OptionalCells& row, std::string_view name) {
    return std::string(row_text(rows, row, name).value_or(""));
}

// Only the name is required, so an entry without one fails to read, and the paged listing relies
// on that to skip it. An absent comment or table type is written back as null.
const base::json::RecordDesc& json_record(const ObjectInfo*) {
    using base::json::Need;
    static const auto desc = base::json::make_record(
        "ObjectInfo", {base::json::field<&ObjectInfo::name>("name", Need::required),
                       base::json::field<&ObjectInfo::full_name>("full_name", Need::defaulted),
                       base::json::field<&ObjectInfo::comment>("comment", Need::defaulted),
                       base::json::field<&ObjectInfo::table_type>("table_type", Need::defaulted)});
    return desc;
}

// One bad entry fails the whole array here, unlike the paged listing, which reads entries one at a
// time.
base::json::Result<std::vector<ObjectInfo>> read_object_info_list(const base::json::Value& array) {
    return base::json::from_value<std::vector<ObjectInfo>>(array);
}

std::string to_json_name_list(const std::vector<ObjectInfo>& objects) {
    return base::json::to_text(objects, base::json::Layout::compact);
}

// Each lower-case key is computed once and kept beside its object, instead of being rebuilt at
// every comparison.
void sort_by_lower_name(std::vector<ObjectInfo>& objects) {
    std::vector<std::pair<std::string, ObjectInfo>> keyed;
    keyed.reserve(objects.size());
    // Reading the name and moving the object in one call is sound: std::move is only a cast, and
    // the object is moved inside emplace_back, after the key has been made.
    for (ObjectInfo& object : objects) keyed.emplace_back(base::to_lower(object.name), std::move(object));
    std::ranges::stable_sort(keyed, {}, &std::pair<std::string, ObjectInfo>::first);
    objects.clear();
    for (auto& [key, object] : keyed) objects.push_back(std::move(object));
}

CoreResult<std::vector<ObjectInfo>> dbx_list_objects(const DbxClient& client, std::string_view path,
                                                     std::string_view entries_member, const QueryPairs& query) {
    std::vector<ObjectInfo> objects;
    std::optional<std::string> page_token;
    // Unity Catalog may answer a page with no items and a token for more: only a token given
    // before, or the shared cap, ends the listing early.
    core::connectors::PageGuard guard("Databricks objects");
    for (;;) {
        // Starts from the caller's pairs each round; adding to one shared list would repeat
        // max_results and pile up old tokens.
        QueryPairs pairs = query;
        pairs.emplace_back("max_results", "1000");
        if (page_token) pairs.emplace_back("page_token", *page_token);
        // A failure on any page, even a late one, discards the entries already gathered.
        auto reply = TRY(dbx_get(client, path, pairs));
        // A successful reply that is not an object ends the listing with what it has, not with an
        // error.
        if (!reply.is_object()) break;
        if (const auto entries = reply.find(entries_member); entries != reply.end() && entries->is_array()) {
            // One entry the listing cannot read costs that entry, not the page around it.
            for (const auto& entry : *entries) {
                if (auto object = base::json::from_value<ObjectInfo>(entry)) objects.push_back(std::move(*object));
            }
        }
        const auto next = reply.find("next_page_token");
        if (next == reply.end() || !next->is_string() || next->get_ref<const std::string&>().empty()) break;
        page_token = next->get<std::string>();
        // The limit is checked after a whole page is added, so the result can exceed it by up to a
        // page: 50,000 entries still ask for more, and 51,000 stop.
        if (objects.size() > kMostListedObjects || !guard.follow_link(*page_token)) break;
    }
    sort_by_lower_name(objects);
    return objects;
}

std::optional<ObjectInfo> table_row_record(const Rows& rows, const OptionalCells& row) {
    const auto catalog = row_text(rows, row, "table_catalog");
    const auto schema = row_text(rows, row, "table_schema");
    const auto table = row_text(rows, row, "table_name");
    // row_text gives none for blank and "null" cells too, so full_name never gets an empty part
    // such as "main..t".
    if (!catalog || !schema || !table) return std::nullopt;
    ObjectInfo object{.name = std::string(*table), .full_name = fmt::format("{}.{}.{}", *catalog, *schema, *table)};
    if (const auto type = row_text(rows, row, "table_type")) object.table_type = std::string(*type);
    return object;
}

std::vector<ObjectInfo> collect_object_infos(const Rows& rows) {
    std::vector<ObjectInfo> objects;
    for (const OptionalCells& row : rows.rows)
        if (auto object = table_row_record(rows, row)) objects.push_back(std::move(*object));
    return objects;
}

} // namespace quav::app::connectors::databricks
