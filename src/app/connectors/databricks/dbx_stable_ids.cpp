#include "app/connectors/databricks/dbx_stable_ids.hpp"

#include "base/json/full_value.hpp"
#include "base/json/lenient_read.hpp"
#include "base/json/parse.hpp"
#include "base/json/source.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/page_guard.hpp"
#include "core/connectors/query_rows.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/model/view_membership.hpp"
#include "core/validate/flat_index.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
#include <set>
#include <span>
#include <unordered_set>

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

// The type_json the service writes is plain: ASCII, no escapes, small integers, a few levels
// deep. Three million of them in a large workspace made the full reader most of the listing's
// cost, so that form is read here in one pass. Whatever else it meets (an escape, a byte beyond
// ASCII, a fraction, a long number, deep nesting, anything malformed) it leaves undecided for the
// full reader below, so that it can only ever give the reader's own answer.
class PlainTypeJson {
public:
    explicit PlainTypeJson(std::string_view text) : text_(text) {}

    // The id, or nothing for a column without one; undecided (the outer nothing) when the text
    // is not of the plain form.
    std::optional<std::optional<std::string>> mapping_id() {
        FoundId found;
        space();
        if (peek() == '{') {
            ++at_;
            if (!members([&](std::string_view key) {
                    if (key != "metadata") return value(0);
                    found = {};
                    if (peek() != '{') return value(0);
                    ++at_;
                    return members([&](std::string_view name) { return metadata_member(name, found); }, 1);
                }, 0))
                return std::nullopt;
        } else if (!value(0)) {
            return std::nullopt;
        }
        space();
        if (at_ != text_.size()) return std::nullopt;
        if (found.id) return fmt::format("delta:{}", *found.id);
        if (found.physical) return "delta:" + std::string(*found.physical);
        return std::optional<std::string>();
    }

private:
    static constexpr int kDeepest = 16;
    struct FoundId {
        std::optional<std::int64_t> id;
        std::optional<std::string_view> physical;
    };

    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    void space() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }

    // A member's value where the id or the physical name may stand: a later member of a name
    // replaces the earlier, and a value of another type clears it, as the reader does.
    bool metadata_member(std::string_view name, FoundId& found) {
        if (name == "delta.columnMapping.id") {
            found.id.reset();
            if (peek() == '-' || (peek() >= '0' && peek() <= '9')) {
                found.id = integer();
                return found.id.has_value();
            }
            return value(1);
        }
        if (name == "delta.columnMapping.physicalName") {
            found.physical.reset();
            if (peek() == '"') {
                found.physical = string();
                return found.physical.has_value();
            }
            return value(1);
        }
        return value(1);
    }

    // After the opening brace: each member's key, then `on_value` reads its value.
    template <class OnValue>
    bool members(OnValue on_value, int depth) {
        if (depth > kDeepest) return false;
        space();
        if (peek() == '}') {
            ++at_;
            return true;
        }
        while (true) {
            space();
            const auto key = string();
            if (!key) return false;
            space();
            if (peek() != ':') return false;
            ++at_;
            space();
            if (!on_value(*key)) return false;
            space();
            if (peek() == ',') {
                ++at_;
                continue;
            }
            if (peek() != '}') return false;
            ++at_;
            return true;
        }
    }

    bool value(int depth) {
        if (depth > kDeepest) return false;
        switch (peek()) {
        case '{':
            ++at_;
            return members([&](std::string_view) { return value(depth + 1); }, depth + 1);
        case '[': {
            ++at_;
            space();
            if (peek() == ']') {
                ++at_;
                return true;
            }
            while (true) {
                space();
                if (!value(depth + 1)) return false;
                space();
                if (peek() == ',') {
                    ++at_;
                    continue;
                }
                if (peek() != ']') return false;
                ++at_;
                return true;
            }
        }
        case '"': return string().has_value();
        case 't': return word("true");
        case 'f': return word("false");
        case 'n': return word("null");
        default: return integer().has_value();
        }
    }

    bool word(std::string_view expected) {
        if (text_.substr(at_, expected.size()) != expected) return false;
        at_ += expected.size();
        return true;
    }

    // Printable ASCII without escapes only.
    std::optional<std::string_view> string() {
        if (peek() != '"') return std::nullopt;
        const std::size_t start = ++at_;
        while (at_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') return text_.substr(start, at_++ - start);
            if (c == '\\' || c < 0x20 || c >= 0x7f) return std::nullopt;
            ++at_;
        }
        return std::nullopt;
    }

    // Up to 18 digits, no fraction or exponent, no "-0": each certainly a 64-bit integer the
    // reader reads the same.
    std::optional<std::int64_t> integer() {
        const bool negative = peek() == '-';
        if (negative) ++at_;
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
        const std::size_t digits = at_ - start;
        if (digits == 0 || digits > 18 || (digits > 1 && text_[start] == '0')) return std::nullopt;
        if (peek() == '.' || peek() == 'e' || peek() == 'E') return std::nullopt;
        std::int64_t number = 0;
        for (std::size_t i = start; i < at_; ++i) number = number * 10 + (text_[i] - '0');
        if (negative && number == 0) return std::nullopt;
        return negative ? -number : number;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

} // namespace

// A type_json is a few dozen bytes, one for every column of a page: read by the plain text
// reader, which is the full parser's own, without the fast reader's set-up for each.
std::optional<std::string> mapping_id_read_in_full(std::string_view type_json) {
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

std::optional<std::string> mapping_id_of(std::string_view type_json) {
    if (auto plain = PlainTypeJson(type_json).mapping_id()) return std::move(*plain);
    return mapping_id_read_in_full(type_json);
}

namespace {

// The tables whose columns are given ids: those the mapping built with columns (nothing: all).
// A re-sync reads the columns of changed tables only, so most listed tables have none to give
// ids to, and their columns' type_json need not be read at all.
using WantedTables = std::unordered_set<std::string_view>;

// The listed columns of the table being read, in texts that keep their room from one table to
// the next. A table's name may come after its columns, so they are held until it is known; a
// re-sync wants the ids of no table, and a copy of each of its three million columns' name and
// type_json was made only to be dropped.
struct ListedColumns {
    std::vector<std::pair<std::string, std::string>> texts; // (name, type_json); the first `count` hold
    std::size_t count = 0;
};

// Takes the next value into `out` when it is a text; passes over any other value.
Read<bool> text_into(Source& source, std::string& out) {
    if (TRY(source.peek()) != Kind::string) {
        TRY(pass_over(source));
        return false;
    }
    TRY(source.take_string(out));
    return true;
}

// A column's name and its type_json as listed; the id is made from it only for a wanted table.
Read<void> read_column(Source& source, ListedColumns& listed) {
    if (!TRY(enter_or_skip(source, Kind::object))) return {};
    if (listed.count == listed.texts.size()) listed.texts.emplace_back();
    auto& [name, type_json] = listed.texts[listed.count];
    bool has_name = false;
    bool has_type_json = false;
    while (auto key = TRY(source.next_key_view())) {
        if (*key == "name") has_name = TRY(text_into(source, name));
        else if (*key == "type_json") has_type_json = TRY(text_into(source, type_json));
        else TRY(pass_over(source));
    }
    if (has_name && has_type_json) ++listed.count;
    return {};
}

Read<std::optional<StableTable>> read_table(Source& source, const WantedTables* wanted, ListedColumns& listed) {
    std::optional<std::string> full_name, table_id;
    listed.count = 0;
    if (!TRY(enter_or_skip(source, Kind::object))) return std::nullopt;
    while (auto key = TRY(source.next_key_view())) {
        if (*key == "full_name") {
            full_name = TRY(string_or_none(source));
        } else if (*key == "table_id") {
            table_id = TRY(string_or_none(source));
        } else if (*key == "columns") {
            listed.count = 0;
            if (!TRY(enter_or_skip(source, Kind::array))) continue;
            while (TRY(source.next_element())) TRY(read_column(source, listed));
        } else {
            TRY(pass_over(source));
        }
    }
    if (!full_name) return std::nullopt;
    StableTable table{.key = base::to_lower(*full_name), .table_id = table_id.value_or(""), .columns = {}};
    if (wanted != nullptr && !wanted->contains(table.key)) return table;
    for (std::size_t i = 0; i < listed.count; ++i) {
        const auto& [name, type_json] = listed.texts[i];
        if (auto id = mapping_id_of(type_json)) table.columns.emplace_back(name, std::move(*id));
    }
    return table;
}

Read<StablePage> read_page(Source& source, const WantedTables* wanted) {
    StablePage page;
    ListedColumns listed;
    if (!TRY(enter_or_skip(source, Kind::object))) return page;
    while (auto key = TRY(source.next_key())) {
        if (*key == "tables") {
            page.tables.clear();
            if (!TRY(enter_or_skip(source, Kind::array))) continue;
            while (TRY(source.next_element()))
                if (auto table = TRY(read_table(source, wanted, listed))) page.tables.push_back(std::move(*table));
        } else if (*key == "next_page_token") {
            page.next_token = TRY(string_or_none(source)).value_or("");
        } else {
            TRY(pass_over(source));
        }
    }
    return page;
}

base::json::Result<StablePage> read_page_text(std::string_view text, const WantedTables* wanted) {
    StablePage page;
    TRY(base::json::read_text_leniently(text, [&](Source& source) -> Read<void> {
        page = TRY(read_page(source, wanted));
        return {};
    }));
    return page;
}

struct SchemaIds {
    std::vector<StableTable> tables; // in page order
    std::optional<std::string> warning;
};

// Every page of one schema's listing; a page that cannot be read ends it with its warning.
SchemaIds read_schema_ids(const DbxClient& client, const std::string& catalog, const std::string& schema,
                          const WantedTables& wanted) {
    SchemaIds out;
    std::optional<std::string> token;
    // Unity Catalog may answer a page with no tables and a token for more: only a token given
    // before, or the shared cap, ends the listing early.
    core::connectors::PageGuard guard(fmt::format("Databricks tables of {}.{}", catalog, schema));
    for (;;) {
        QueryPairs query = {{"catalog_name", catalog}, {"schema_name", schema}, {"max_results", "50"}};
        if (token) query.emplace_back("page_token", *token);
        const auto text = dbx_send_text(client, {.target = dbx_target("/api/2.1/unity-catalog/tables", query)});
        if (!text) {
            out.warning =
                fmt::format("Stable ids for {}.{} not read ({}).", catalog, schema, fmt_core_error(text.error()));
            break;
        }
        auto read = read_page_text(*text, &wanted);
        if (!read) {
            out.warning = fmt::format("Stable ids for {}.{} not read ({}).", catalog, schema,
                                      fmt_core_error(CoreError::json(read.error().text())));
            break;
        }
        std::ranges::move(read->tables, std::back_inserter(out.tables));
        if (read->next_token.empty() || !guard.follow_link(read->next_token)) {
            if (!out.warning) out.warning = guard.warning();
            break;
        }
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

base::json::Result<StablePage> read_stable_page(std::string_view text) { return read_page_text(text, nullptr); }

void apply_stable_ids(const DbxClient& client, const DbxProgress& progress, const Rows& table_rows,
                      core::merge::ImportResult& result, std::vector<std::string>& warnings) {
    // Each column found once, and a row of the same schema as the row before it asks the set
    // nothing: tables come schema by schema, and finding the columns anew and copying both cells
    // of each of a hundred thousand rows was most of this step before its first request.
    const auto catalog_at = core::connectors::column_index(table_rows.columns, "table_catalog");
    const auto schema_at = core::connectors::column_index(table_rows.columns, "table_schema");
    std::set<std::pair<std::string, std::string>> pairs;
    std::optional<std::pair<std::string_view, std::string_view>> last;
    for (const auto& row : table_rows.rows) {
        const std::pair<std::string_view, std::string_view> pair{
            core::connectors::row_text_at(row, catalog_at).value_or(""),
            core::connectors::row_text_at(row, schema_at).value_or("")};
        if (last == pair) continue;
        last = pair;
        pairs.emplace(pair.first, pair.second);
    }
    const std::size_t total = pairs.size();
    const std::size_t read = std::min(total, kMostStableIdSchemas);
    if (total > kMostStableIdSchemas)
        warnings.push_back(
            fmt::format("Stable column ids read for the first {} of {} schemas.", kMostStableIdSchemas, total));

    // Schemas are read four at a time on threads of their own (never the command pool's) and
    // taken in schema order, so a table listed twice keeps its later listing and the warnings
    // come in order, as if read one by one.
    WantedTables wanted;
    for (const auto& element : result.elements)
        if (!element.columns.empty() && element.id.size() > 3 && element.id.starts_with("uc:"))
            wanted.insert(std::string_view(element.id).substr(3));
    // The tables stay where their schema's reading left them, and the index views their keys:
    // a node and a moved table for each of a hundred thousand tables were most of this stage's
    // own time on a re-sync.
    std::vector<std::vector<StableTable>> listed;
    std::vector<const StableTable*> tables;
    core::validate::TextIndex by_key(0);
    std::deque<std::future<SchemaIds>> running;
    const auto take_oldest = [&] {
        SchemaIds done = running.front().get();
        running.pop_front();
        for (const StableTable& table : done.tables) {
            const auto place = static_cast<std::uint32_t>(tables.size());
            tables.push_back(&table);
            // A table listed again keeps its later listing.
            if (const auto [held, fresh] = by_key.try_emplace(table.key, place); !fresh) *held = place;
        }
        listed.push_back(std::move(done.tables));
        if (done.warning) warnings.push_back(std::move(*done.warning));
    };
    std::size_t index = 0;
    for (const auto& [catalog, schema] : pairs) {
        if (index == read) break;
        if (index % 10 == 0)
            progress(fmt::format("Reading stable table and column ids ({} of {} schemas)…", index + 1, read));
        ++index;
        if (running.size() == kStatementsAtOnce) take_oldest();
        running.push_back(
            std::async(std::launch::async, read_schema_ids, std::cref(client), catalog, schema, std::cref(wanted)));
    }
    while (!running.empty()) take_oldest();
    if (by_key.size() == 0) return;

    // Only a listed table whose element has columns can show that the workspace gives no ids: on
    // a re-sync that read no columns, none was looked for, and none missing.
    struct Applied {
        std::size_t columns_given = 0;
        bool columns_sought = false;
    };
    const auto apply_to = [&by_key, &tables](std::span<core::model::Element> elements) {
        Applied applied;
        for (auto& element : elements) {
            if (element.id.size() <= 3 || !element.id.starts_with("uc:")) continue;
            const std::uint32_t found = by_key.find(std::string_view(element.id).substr(3));
            if (found == core::validate::TextIndex::kAbsent) continue;
            const StableTable& table = *tables[found];
            if (!table.table_id.empty())
                element.properties[std::string(core::model::kIdentityStableId)] = "uc:" + table.table_id;
            if (element.columns.empty()) continue;
            applied.columns_sought = true;
            // Each name lower-cased once, not once for every pair compared; the first match stands.
            std::vector<std::string> lowered;
            lowered.reserve(table.columns.size());
            for (const auto& [name, id] : table.columns) lowered.push_back(base::ascii_lower(name));
            for (auto& column : element.columns) {
                const auto match = std::ranges::find(lowered, base::ascii_lower(column.name));
                if (match == lowered.end()) continue;
                column.details["stable_id"] = table.columns[static_cast<std::size_t>(match - lowered.begin())].second;
                ++applied.columns_given;
            }
        }
        return applied;
    };
    // Each element takes only its own table's ids, so the elements are shared out among threads:
    // a large workspace gives millions of columns an id, each a new detail.
    std::vector<std::future<Applied>> parts;
    const std::span<core::model::Element> elements(result.elements);
    const std::size_t share = (elements.size() + kStatementsAtOnce - 1) / kStatementsAtOnce;
    for (std::size_t start = 0; start < elements.size(); start += share)
        parts.push_back(std::async(std::launch::async, apply_to,
                                   elements.subspan(start, std::min(share, elements.size() - start))));
    std::size_t columns_given = 0;
    bool columns_sought = false;
    for (auto& part : parts) {
        const Applied applied = part.get();
        columns_given += applied.columns_given;
        columns_sought = columns_sought || applied.columns_sought;
    }
    if (columns_sought && columns_given == 0)
        warnings.push_back("No Delta column-mapping ids found: renamed columns can be proposed but not confirmed. "
                           "Tables need column mapping on (TBLPROPERTIES 'delta.columnMapping.mode' = 'name').");
}

} // namespace quav::app::connectors::databricks
