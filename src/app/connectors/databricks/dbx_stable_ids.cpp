#include "app/connectors/databricks/dbx_stable_ids.hpp"

#include "base/json/parse.hpp"
#include "base/unicode_text.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <deque>
#include <functional>
#include <future>
#include <iterator>
#include <set>
#include <unordered_map>

namespace quav::app::connectors::databricks {
namespace {

using Json = base::json::Value;

const Json* member(const Json& object, std::string_view name) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

struct SchemaIds {
    std::vector<StableTable> tables; // in page order
    std::optional<std::string> warning;
};

// Every page of one schema's listing; a page that cannot be read ends it with its warning.
SchemaIds read_schema_ids(const DbxClient& client, const std::string& catalog, const std::string& schema) {
    SchemaIds out;
    std::optional<std::string> token;
    for (std::size_t page = 0; page < kMostListingPages; ++page) {
        QueryPairs query = {{"catalog_name", catalog}, {"schema_name", schema}, {"max_results", "50"}};
        if (token) query.emplace_back("page_token", *token);
        auto reply = dbx_get(client, "/api/2.1/unity-catalog/tables", query);
        if (!reply) {
            out.warning = fmt::format("Stable ids for {}.{} not read ({}).", catalog, schema, reply.error().display());
            break;
        }
        std::ranges::move(read_stable_tables(*reply), std::back_inserter(out.tables));
        const Json* next = member(*reply, "next_page_token");
        if (next == nullptr || !next->is_string() || next->get_ref<const std::string&>().empty()) break;
        token = next->get<std::string>();
    }
    return out;
}

} // namespace

std::optional<std::pair<std::string, std::string>> read_stable_column(const Json& column) {
    const Json* name = member(column, "name");
    const Json* type_json = member(column, "type_json");
    if (name == nullptr || !name->is_string() || type_json == nullptr || !type_json->is_string()) return std::nullopt;
    const auto type = dbx_parse_json(type_json->get_ref<const std::string&>());
    if (!type) return std::nullopt;
    const Json* metadata = member(*type, "metadata");
    if (metadata == nullptr) return std::nullopt;
    if (const Json* id = member(*metadata, "delta.columnMapping.id"); id != nullptr && id->is_number_integer()) {
        // nlohmann keeps integers past the signed range as unsigned: those have no usable id.
        if (!id->is_number_unsigned() || id->get<std::uint64_t>() <= std::uint64_t(INT64_MAX))
            return std::pair(name->get<std::string>(), fmt::format("delta:{}", id->get<std::int64_t>()));
    }
    if (const Json* physical = member(*metadata, "delta.columnMapping.physicalName");
        physical != nullptr && physical->is_string())
        return std::pair(name->get<std::string>(), "delta:" + physical->get<std::string>());
    return std::nullopt;
}

std::optional<StableTable> read_stable_table(const Json& table) {
    const Json* full_name = member(table, "full_name");
    if (full_name == nullptr || !full_name->is_string()) return std::nullopt;
    StableTable out{.key = base::to_lower(full_name->get_ref<const std::string&>())};
    if (const Json* id = member(table, "table_id"); id != nullptr && id->is_string())
        out.table_id = id->get<std::string>();
    if (const Json* columns = member(table, "columns"); columns != nullptr && columns->is_array()) {
        for (const Json& column : *columns)
            if (auto read = read_stable_column(column)) out.columns.push_back(std::move(*read));
    }
    return out;
}

std::vector<StableTable> read_stable_tables(const Json& page) {
    std::vector<StableTable> tables;
    const Json* list = member(page, "tables");
    if (list == nullptr || !list->is_array()) return tables;
    for (const Json& table : *list)
        if (auto read = read_stable_table(table)) tables.push_back(std::move(*read));
    return tables;
}

void apply_stable_ids(const DbxClient& client, const DbxProgress& progress, const Rows& table_rows,
                      core::merge::ImportResult& result, std::vector<std::string>& warnings) {
    std::set<std::pair<std::string, std::string>> pairs;
    for (const auto& row : table_rows.rows)
        pairs.emplace(row_text_or_empty(table_rows, row, "table_catalog"),
                      row_text_or_empty(table_rows, row, "table_schema"));
    const std::size_t total = pairs.size();
    const std::size_t read = std::min(total, kMostStableIdSchemas);
    if (total > kMostStableIdSchemas)
        warnings.push_back(
            fmt::format("Stable column ids read for the first {} of {} schemas.", kMostStableIdSchemas, total));

    // Schemas are read four at a time on threads of their own (never the command pool's) and
    // taken in schema order, so a table listed twice keeps its later listing and the warnings
    // come in order, as if read one by one.
    std::unordered_map<std::string, StableTable> by_key;
    std::deque<std::future<SchemaIds>> running;
    const auto take_oldest = [&] {
        SchemaIds done = running.front().get();
        running.pop_front();
        for (StableTable& table : done.tables) by_key[table.key] = std::move(table);
        if (done.warning) warnings.push_back(std::move(*done.warning));
    };
    std::size_t index = 0;
    for (const auto& [catalog, schema] : pairs) {
        if (index == read) break;
        if (index % 10 == 0)
            progress(fmt::format("Reading stable table and column ids ({} of {} schemas)…", index + 1, read));
        ++index;
        if (running.size() == kStatementsAtOnce) take_oldest();
        running.push_back(std::async(std::launch::async, read_schema_ids, std::cref(client), catalog, schema));
    }
    while (!running.empty()) take_oldest();
    if (by_key.empty()) return;

    std::size_t columns_given = 0;
    for (auto& element : result.elements) {
        if (element.id.size() <= 3 || !element.id.starts_with("uc:")) continue;
        const auto found = by_key.find(element.id.substr(3));
        if (found == by_key.end()) continue;
        const StableTable& table = found->second;
        if (!table.table_id.empty()) element.properties["key.stable_id"] = "uc:" + table.table_id;
        // Each name lower-cased once, not once for every pair compared; the first match stands.
        std::vector<std::string> lowered;
        lowered.reserve(table.columns.size());
        for (const auto& [name, id] : table.columns) lowered.push_back(base::ascii_lower(name));
        for (auto& column : element.columns) {
            const auto match = std::ranges::find(lowered, base::ascii_lower(column.name));
            if (match == lowered.end()) continue;
            column.details["stable_id"] = table.columns[static_cast<std::size_t>(match - lowered.begin())].second;
            ++columns_given;
        }
    }
    if (columns_given == 0)
        warnings.push_back("No Delta column-mapping ids found: renamed columns can be proposed but not confirmed. "
                           "Tables need column mapping on (TBLPROPERTIES 'delta.columnMapping.mode' = 'name').");
}

} // namespace quav::app::connectors::databricks
