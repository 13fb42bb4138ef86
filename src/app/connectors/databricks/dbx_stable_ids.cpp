#include "app/connectors/databricks/dbx_stable_ids.hpp"

#include "base/json/lenient_read.hpp"
#include "base/json/parse.hpp"
#include "base/json/source.hpp"
#include "base/try.hpp"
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

using base::json::Kind;
using base::json::Source;
template <class T>
using Read = base::json::Result<T>;

// The members the ids come from are taken from the text as it is read and the scalars around
// them dropped, so a page of thousands of columns builds no tree; a later member of one name
// replaces the earlier, as in a parsed value.

// A value passed over is still read as the parser reads it, so that what the parser refuses in
// it (nesting too deep, a number out of range) is refused here as well.
Read<void> pass_over(Source& source) {
    const Kind kind = TRY(source.peek());
    if (kind == Kind::array || kind == Kind::object) TRY(base::json::read_value(source));
    else TRY(source.scalar());
    return {};
}

Read<std::optional<std::string>> string_or_none(Source& source) {
    if (TRY(source.peek()) != Kind::string) {
        TRY(pass_over(source));
        return std::nullopt;
    }
    return std::move(TRY(source.scalar()).string);
}

// Enters the next value when it is of `kind`; skips it otherwise, as a parsed value's member of
// another type is passed over.
Read<bool> enter_or_skip(Source& source, Kind kind) {
    if (TRY(source.peek()) != kind) {
        TRY(pass_over(source));
        return false;
    }
    TRY(kind == Kind::object ? source.enter_object() : source.enter_array());
    return true;
}

struct FoundMapping {
    std::optional<base::json::Scalar> id; // an integer, or none
    std::optional<std::string> physical;
};

Read<FoundMapping> read_metadata(Source& source) {
    FoundMapping found;
    if (!TRY(enter_or_skip(source, Kind::object))) return found;
    while (auto key = TRY(source.next_key())) {
        if (*key == "delta.columnMapping.id") {
            const Kind kind = TRY(source.peek());
            found.id.reset();
            if (kind == Kind::unsigned_integer || kind == Kind::signed_integer) found.id = TRY(source.scalar());
            else TRY(pass_over(source));
        } else if (*key == "delta.columnMapping.physicalName") {
            found.physical = TRY(string_or_none(source));
        } else {
            TRY(pass_over(source));
        }
    }
    return found;
}

Read<FoundMapping> read_type_json(Source& source) {
    FoundMapping found;
    if (!TRY(enter_or_skip(source, Kind::object))) return found;
    while (auto key = TRY(source.next_key())) {
        if (*key == "metadata") found = TRY(read_metadata(source));
        else TRY(pass_over(source));
    }
    return found;
}

// A type_json is a few dozen bytes, one for every column of a page: read by the plain text
// reader, which is the full parser's own, without the fast reader's set-up for each.
std::optional<std::string> mapping_id_of(std::string_view type_json) {
    base::json::TextSource source(type_json);
    const auto found = read_type_json(source);
    if (!found || !source.finish()) return std::nullopt;
    if (found->id) {
        const base::json::Scalar& id = *found->id;
        if (id.kind == Kind::signed_integer) return fmt::format("delta:{}", id.signed_integer);
        if (id.unsigned_integer <= std::uint64_t(INT64_MAX)) return fmt::format("delta:{}", id.unsigned_integer);
    }
    if (found->physical) return "delta:" + *found->physical;
    return std::nullopt;
}

Read<std::optional<std::pair<std::string, std::string>>> read_column(Source& source) {
    std::optional<std::string> name, type_json;
    if (!TRY(enter_or_skip(source, Kind::object))) return std::nullopt;
    while (auto key = TRY(source.next_key())) {
        if (*key == "name") name = TRY(string_or_none(source));
        else if (*key == "type_json") type_json = TRY(string_or_none(source));
        else TRY(pass_over(source));
    }
    if (!name || !type_json) return std::nullopt;
    auto id = mapping_id_of(*type_json);
    if (!id) return std::nullopt;
    return std::pair(std::move(*name), std::move(*id));
}

Read<std::optional<StableTable>> read_table(Source& source) {
    std::optional<std::string> full_name, table_id;
    std::vector<std::pair<std::string, std::string>> columns;
    if (!TRY(enter_or_skip(source, Kind::object))) return std::nullopt;
    while (auto key = TRY(source.next_key())) {
        if (*key == "full_name") {
            full_name = TRY(string_or_none(source));
        } else if (*key == "table_id") {
            table_id = TRY(string_or_none(source));
        } else if (*key == "columns") {
            columns.clear();
            if (!TRY(enter_or_skip(source, Kind::array))) continue;
            while (TRY(source.next_element()))
                if (auto column = TRY(read_column(source))) columns.push_back(std::move(*column));
        } else {
            TRY(pass_over(source));
        }
    }
    if (!full_name) return std::nullopt;
    return StableTable{.key = base::to_lower(*full_name), .table_id = table_id.value_or(""), .columns = std::move(columns)};
}

Read<StablePage> read_page(Source& source) {
    StablePage page;
    if (!TRY(enter_or_skip(source, Kind::object))) return page;
    while (auto key = TRY(source.next_key())) {
        if (*key == "tables") {
            page.tables.clear();
            if (!TRY(enter_or_skip(source, Kind::array))) continue;
            while (TRY(source.next_element()))
                if (auto table = TRY(read_table(source))) page.tables.push_back(std::move(*table));
        } else if (*key == "next_page_token") {
            page.next_token = TRY(string_or_none(source)).value_or("");
        } else {
            TRY(pass_over(source));
        }
    }
    return page;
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
        const auto text = dbx_send_text(client, {.target = dbx_target("/api/2.1/unity-catalog/tables", query)});
        if (!text) {
            out.warning = fmt::format("Stable ids for {}.{} not read ({}).", catalog, schema, text.error().display());
            break;
        }
        auto read = read_stable_page(*text);
        if (!read) {
            out.warning = fmt::format("Stable ids for {}.{} not read ({}).", catalog, schema,
                                      DatabricksError::json(read.error().text()).display());
            break;
        }
        std::ranges::move(read->tables, std::back_inserter(out.tables));
        if (read->next_token.empty()) break;
        token = std::move(read->next_token);
    }
    return out;
}

} // namespace

std::optional<std::pair<std::string, std::string>> read_stable_column(const Json& column) {
    const Json* name = member(column, "name");
    const Json* type_json = member(column, "type_json");
    if (name == nullptr || !name->is_string() || type_json == nullptr || !type_json->is_string()) return std::nullopt;
    auto id = mapping_id_of(type_json->get_ref<const std::string&>());
    if (!id) return std::nullopt;
    return std::pair(name->get<std::string>(), std::move(*id));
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

base::json::Result<StablePage> read_stable_page(std::string_view text) {
    StablePage page;
    TRY(base::json::read_text_leniently(text, [&](Source& source) -> Read<void> {
        page = TRY(read_page(source));
        return {};
    }));
    return page;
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
