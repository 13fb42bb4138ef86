#include "app/connectors/databricks/dbx_stable_ids.hpp"

#include "base/json/parse.hpp"
#include "base/json/source.hpp"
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

using base::json::Kind;
using base::json::Source;

// The listing is read as it is parsed, never as a tree: a page holds fifty tables of every
// column, and each column's "type_json" is a JSON text of its own. Where a name comes twice the
// later one stands, as it does in a parsed value.

// The next value when it is a text; anything else is taken and gives none.
base::json::Result<std::optional<std::string>> read_text(Source& source) {
    if (TRY(source.peek()) != Kind::string) {
        TRY(source.skip());
        return std::optional<std::string>();
    }
    return std::optional<std::string>(std::move(TRY(source.scalar()).string));
}

// The column-mapping id of a "type_json" text's metadata, else its physical name.
base::json::Result<std::optional<std::string>> read_stable_id(Source& source) {
    std::optional<std::int64_t> id;
    std::optional<std::string> physical;
    if (TRY(source.peek()) != Kind::object) {
        TRY(source.skip());
        return std::optional<std::string>();
    }
    TRY(source.enter_object());
    while (auto key = TRY(source.next_key())) {
        if (*key != "metadata") {
            TRY(source.skip());
            continue;
        }
        id.reset();
        physical.reset();
        if (TRY(source.peek()) != Kind::object) {
            TRY(source.skip());
            continue;
        }
        TRY(source.enter_object());
        while (auto name = TRY(source.next_key())) {
            if (*name == "delta.columnMapping.physicalName") {
                physical = TRY(read_text(source));
                continue;
            }
            if (*name != "delta.columnMapping.id") {
                TRY(source.skip());
                continue;
            }
            id.reset();
            const Kind kind = TRY(source.peek());
            if (kind != Kind::signed_integer && kind != Kind::unsigned_integer) {
                TRY(source.skip());
                continue;
            }
            const base::json::Scalar number = TRY(source.scalar());
            // Past the signed range an id is of no use.
            if (kind == Kind::signed_integer) id = number.signed_integer;
            else if (number.unsigned_integer <= std::uint64_t(INT64_MAX))
                id = static_cast<std::int64_t>(number.unsigned_integer);
        }
    }
    if (id) return std::optional<std::string>(fmt::format("delta:{}", *id));
    if (physical) return std::optional<std::string>("delta:" + *physical);
    return std::optional<std::string>();
}

// A text through the fast reader; one it refuses is parsed whole and read from the value, whose
// result stands (as `dbx_parse_json` has it).
template <class Out>
base::json::Result<Out> read_text_with(std::string_view text, base::json::Result<Out> (*read)(Source&)) {
    struct Context {
        base::json::Result<Out> (*read)(Source&);
        std::optional<Out> out;
    } context{read, std::nullopt};
    const auto fast = [](Source& source, void* raw) {
        auto* into = static_cast<Context*>(raw);
        auto read = into->read(source);
        if (!read) return false;
        into->out = std::move(*read);
        return true;
    };
    if (base::json::read_valid_text(text, fast, &context)) return std::move(*context.out);
    auto value = base::json::parse(text);
    if (!value) return std::unexpected(std::move(value.error()));
    base::json::ValueSource source(*value);
    return read(source);
}

base::json::Result<std::optional<std::pair<std::string, std::string>>> read_column(Source& source) {
    using Column = std::optional<std::pair<std::string, std::string>>;
    if (TRY(source.peek()) != Kind::object) {
        TRY(source.skip());
        return Column();
    }
    std::optional<std::string> name, type_json;
    TRY(source.enter_object());
    while (auto key = TRY(source.next_key())) {
        if (*key == "name") name = TRY(read_text(source));
        else if (*key == "type_json") type_json = TRY(read_text(source));
        else TRY(source.skip());
    }
    if (!name || !type_json) return Column();
    // The type is read once the page has been: the fast reader reads one text at a time.
    return Column(std::in_place, std::move(*name), std::move(*type_json));
}

// (name, "type_json") pairs as (name, "delta:…"), those without an id left out.
void resolve_ids(std::vector<std::pair<std::string, std::string>>& columns) {
    std::erase_if(columns, [](std::pair<std::string, std::string>& column) {
        auto id = read_text_with(column.second, read_stable_id);
        if (!id || !*id) return true;
        column.second = std::move(**id);
        return false;
    });
}

base::json::Result<std::optional<StableTable>> read_table(Source& source) {
    if (TRY(source.peek()) != Kind::object) {
        TRY(source.skip());
        return std::optional<StableTable>();
    }
    std::optional<std::string> full_name;
    StableTable out;
    TRY(source.enter_object());
    while (auto key = TRY(source.next_key())) {
        if (*key == "full_name") {
            full_name = TRY(read_text(source));
        } else if (*key == "table_id") {
            out.table_id = TRY(read_text(source)).value_or("");
        } else if (*key == "columns") {
            out.columns.clear();
            if (TRY(source.peek()) != Kind::array) {
                TRY(source.skip());
                continue;
            }
            TRY(source.enter_array());
            while (TRY(source.next_element()))
                if (auto column = TRY(read_column(source))) out.columns.push_back(std::move(*column));
        } else {
            TRY(source.skip());
        }
    }
    if (!full_name) return std::optional<StableTable>();
    out.key = base::to_lower(*full_name);
    // Until then each column holds its "type_json".
    return std::optional<StableTable>(std::move(out));
}

struct StablePage {
    std::vector<StableTable> tables;
    std::optional<std::string> next_page_token;
};

base::json::Result<StablePage> read_page(Source& source) {
    StablePage page;
    if (TRY(source.peek()) != Kind::object) {
        TRY(source.skip());
        return page;
    }
    TRY(source.enter_object());
    while (auto key = TRY(source.next_key())) {
        if (*key == "next_page_token") {
            page.next_page_token = TRY(read_text(source));
        } else if (*key == "tables") {
            page.tables.clear();
            if (TRY(source.peek()) != Kind::array) {
                TRY(source.skip());
                continue;
            }
            TRY(source.enter_array());
            while (TRY(source.next_element()))
                if (auto table = TRY(read_table(source))) page.tables.push_back(std::move(*table));
        } else {
            TRY(source.skip());
        }
    }
    return page;
}

StablePage with_ids(StablePage page) {
    for (StableTable& table : page.tables) resolve_ids(table.columns);
    return page;
}

// A parsed value read as its text would be; a value in memory always reads.
template <class Out>
Out read_value_with(const Json& value, base::json::Result<Out> (*read)(Source&)) {
    base::json::ValueSource source(value);
    auto out = read(source);
    return out ? std::move(*out) : Out{};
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
        const auto not_read = [&](const DatabricksError& error) {
            out.warning = fmt::format("Stable ids for {}.{} not read ({}).", catalog, schema, error.display());
        };
        auto text = dbx_send_text(client, {.target = dbx_target("/api/2.1/unity-catalog/tables", query)});
        if (!text) {
            not_read(text.error());
            break;
        }
        auto reply = read_text_with(*text, read_page);
        if (!reply) {
            not_read(DatabricksError::json(reply.error().text()));
            break;
        }
        std::optional<std::string> next = std::move(reply->next_page_token);
        std::ranges::move(with_ids(std::move(*reply)).tables, std::back_inserter(out.tables));
        if (!next || next->empty()) break;
        token = std::move(next);
    }
    return out;
}

} // namespace

std::optional<std::pair<std::string, std::string>> read_stable_column(const Json& column) {
    auto read = read_value_with(column, read_column);
    if (!read) return read;
    std::vector<std::pair<std::string, std::string>> columns{std::move(*read)};
    resolve_ids(columns);
    if (columns.empty()) return std::nullopt;
    return std::move(columns.front());
}

std::optional<StableTable> read_stable_table(const Json& table) {
    auto read = read_value_with(table, read_table);
    if (read) resolve_ids(read->columns);
    return read;
}

std::vector<StableTable> read_stable_tables(const Json& page) {
    return with_ids(read_value_with(page, read_page)).tables;
}

std::vector<StableTable> read_stable_tables_from_text(std::string_view text) {
    auto page = read_text_with(text, read_page);
    return page ? with_ids(std::move(*page)).tables : std::vector<StableTable>();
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
