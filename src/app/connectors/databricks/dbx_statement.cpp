#include "app/connectors/databricks/dbx_statement.hpp"

#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "base/json/source.hpp"
#include "base/json/writer.hpp"
#include "base/try.hpp"
#include "core/connectors/list_collection.hpp"
#include "core/databricks/catalog_mapping.hpp"
#include "core/databricks/lineage_readers.hpp"
#include "platform/http_client.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <future>

namespace quav::app::connectors::databricks {
namespace {

using Json = base::json::Value;

const Json* at_pointer(const Json& value, const char* pointer) {
    const Json::json_pointer path(pointer);
    if (!value.contains(path)) return nullptr;
    return &value.at(path);
}

std::string state_of(const Json& reply) {
    const Json* state = at_pointer(reply, "/status/state");
    if (state == nullptr || !state->is_string()) return "PENDING";
    return state->get<std::string>();
}

std::uint64_t chunk_count(const Json& reply) {
    const Json* count = at_pointer(reply, "/manifest/total_chunk_count");
    if (count == nullptr) return 0;
    if (count->is_number_unsigned()) return count->get<std::uint64_t>();
    if (count->is_number_integer() && count->get<std::int64_t>() >= 0) return count->get<std::uint64_t>();
    return 0;
}

using base::json::Kind;
using base::json::Source;

// A statement reply or result chunk: its rows, and everything else as a value without them.
struct ReadReply {
    Json reply;
    std::vector<OptionalCells> rows;
};

// As `cell_text` reads a parsed cell: null is no value, a text itself, anything else its JSON.
base::json::Result<std::optional<std::string>> read_cell(Source& source) {
    const Kind kind = TRY(source.peek());
    if (kind == Kind::array || kind == Kind::object)
        return std::optional<std::string>(base::json::to_text(TRY(base::json::read_value(source))));
    base::json::Scalar scalar = TRY(source.scalar());
    if (scalar.kind == Kind::null) return std::optional<std::string>();
    if (scalar.kind == Kind::string) return std::optional<std::string>(std::move(scalar.string));
    return std::optional<std::string>(base::json::to_text(base::json::scalar_value(std::move(scalar))));
}

// As `rows_from_data_array`: anything but an array holds no rows, a row that is no array is empty.
base::json::Result<std::vector<OptionalCells>> read_data_array(Source& source) {
    std::vector<OptionalCells> rows;
    if (TRY(source.peek()) != Kind::array) {
        (void)TRY(base::json::read_value(source));
        return rows;
    }
    TRY(source.enter_array());
    std::size_t width = 0;
    while (TRY(source.next_element())) {
        OptionalCells& cells = rows.emplace_back();
        if (TRY(source.peek()) != Kind::array) {
            (void)TRY(base::json::read_value(source));
            continue;
        }
        cells.reserve(width);
        TRY(source.enter_array());
        // Cells are texts or null but for the odd number or nested value, read as `read_cell` reads it.
        while (TRY(source.take_texts_or_nulls(cells))) cells.push_back(TRY(read_cell(source)));
        width = std::max(width, cells.size());
    }
    return rows;
}

// An object's members into `into` (a later copy of a key replaces the earlier one, as the full
// reader has it), the rows of its "data_array" into `rows`.
base::json::Result<void> read_members_and_rows(Source& source, Json& into, std::vector<OptionalCells>& rows) {
    TRY(source.enter_object());
    while (auto key = TRY(source.next_key())) {
        if (*key == "data_array") {
            rows = TRY(read_data_array(source));
            into.erase("data_array");
            continue;
        }
        Json item = TRY(base::json::read_value(source));
        into[*key] = std::move(item);
    }
    return {};
}

base::json::Result<ReadReply> read_reply(Source& source, RowsAt at) {
    ReadReply out;
    if (TRY(source.peek()) != Kind::object) {
        out.reply = TRY(base::json::read_value(source));
        return out;
    }
    out.reply = Json::object();
    if (at == RowsAt::top) {
        TRY(read_members_and_rows(source, out.reply, out.rows));
        return out;
    }
    TRY(source.enter_object());
    while (auto key = TRY(source.next_key())) {
        // A later "result" replaces the earlier one, its rows with it.
        if (*key == "result") out.rows.clear();
        if (*key == "result" && TRY(source.peek()) == Kind::object) {
            Json result = Json::object();
            TRY(read_members_and_rows(source, result, out.rows));
            out.reply["result"] = std::move(result);
            continue;
        }
        Json item = TRY(base::json::read_value(source));
        out.reply[*key] = std::move(item);
    }
    return out;
}

// The same split of a value the full reader parsed.
ReadReply split_rows(Json value, RowsAt at) {
    ReadReply out;
    Json* holder = &value;
    if (at == RowsAt::result) {
        const auto result = value.is_object() ? value.find("result") : value.end();
        holder = result != value.end() ? &*result : nullptr;
    }
    if (holder != nullptr && holder->is_object()) {
        if (const auto data = holder->find("data_array"); data != holder->end()) {
            out.rows = core::databricks::rows_from_data_array(*data);
            holder->erase(data);
        }
    }
    out.reply = std::move(value);
    return out;
}

base::json::Result<ReadReply> read_reply_text(std::string_view text, RowsAt at) {
    struct Context {
        RowsAt at;
        ReadReply out;
    } context{at, {}};
    const auto fast = [](Source& source, void* raw) {
        auto* into = static_cast<Context*>(raw);
        auto read = read_reply(source, into->at);
        if (!read) return false;
        into->out = std::move(*read);
        return true;
    };
    if (base::json::read_valid_text(text, fast, &context)) return std::move(context.out);
    // The full reader words what the fast one refused, and reads what it stepped aside from.
    auto value = TRY(base::json::parse(text));
    return split_rows(std::move(value), at);
}

CoreResult<ReadReply> send_and_read(const DbxClient& client, const DbxRequest& request, RowsAt at) {
    auto text = TRY(dbx_send_text(client, request));
    return TRY_MAP(read_reply_text(text, at), CoreError::json);
}

void append_rows(std::vector<OptionalCells> from, std::vector<OptionalCells>& rows) {
    if (rows.empty()) {
        rows = std::move(from);
        return;
    }
    rows.insert(rows.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

std::string statement_path(std::string_view id) { return "/api/2.0/sql/statements/" + path_segment(id); }

// Best effort: the warehouse stops work nobody reads; a failure changes nothing for the caller.
void cancel_statement(const DbxClient& client, std::string_view id) {
    (void)dbx_send(client,
                   {.method = DbxRequest::Method::post, .target = statement_path(id) + "/cancel", .body = "{}"});
}

// A link the reply hands out is followed only as a path on the workspace itself: "/…", not
// "//host", and not text that would turn the workspace's name into a user part ("@evil").
bool is_workspace_path(const DbxClient& client, std::string_view link) {
    if (!link.starts_with('/') || link.starts_with("//")) return false;
    for (const char c : link) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || c == '\\' || c == '@') return false;
    }
    const std::string whole = client.host + std::string(link);
    return platform::url_on_origin(client.host, whole).has_value();
}

// What a statement's caller makes of each chunk's rows (on the thread that fetched them, so a
// chunk's rows go as soon as they are read) and how it joins the parts, in chunk order.
template <class Part>
struct ChunkReading {
    Part (*read)(Rows chunk);
    void (*join)(Part& into, Part from);
};

Rows keep_rows(Rows chunk) { return chunk; }
void join_rows(Rows& into, Rows from) { append_rows(std::move(from.rows), into.rows); }
constexpr ChunkReading<Rows> kAsRows{keep_rows, join_rows};

core::databricks::TableColumns read_columns(Rows chunk) { return core::databricks::read_pending_table_columns(chunk); }
constexpr ChunkReading<core::databricks::TableColumns> kAsColumns{read_columns, core::databricks::add_table_columns};

// A chunk's rows under the result's column names.
Rows chunk_rows(const std::vector<std::string>& columns, std::vector<OptionalCells> rows) {
    return Rows{.columns = columns, .rows = std::move(rows)};
}

template <class Part>
CoreResult<Part> follow_links(const DbxClient& client, Json chunk, const std::vector<std::string>& columns, Part whole,
                              const ChunkReading<Part>& reading) {
    for (std::uint64_t followed = 0;; ++followed) {
        if (!chunk.is_object()) return whole;
        const auto link = chunk.find("next_chunk_internal_link");
        if (link == chunk.end() || !link->is_string()) return whole;
        const std::string path = link->get<std::string>();
        if (!is_workspace_path(client, path))
            return std::unexpected(CoreError::sql("the result's next chunk is not on this workspace"));
        if (followed >= kMostResultChunks)
            return std::unexpected(CoreError::sql("the result has more than 100000 chunks"));
        auto next = TRY(send_and_read(client, {.target = path}, RowsAt::top));
        chunk = std::move(next.reply);
        reading.join(whole, reading.read(chunk_rows(columns, std::move(next.rows))));
    }
}

template <class Part>
struct ChunkOutcome {
    std::size_t position = 0;
    std::uint64_t finished = 0; // the order in which the fetches ended
    CoreResult<Part> result;
};

// Each chunk is read on the thread that fetched it; the parts join in chunk order batch by
// batch, so no more than one batch of them waits beside the part already joined.
template <class Part>
CoreResult<Part> fetch_by_index(const DbxClient& client, std::string_view id, std::uint64_t count,
                                const std::vector<std::string>& columns, Part whole,
                                const ChunkReading<Part>& reading) {
    for (std::uint64_t next = 1; next < count;) {
        const std::uint64_t end = std::min<std::uint64_t>(count, next + kChunksAtOnce);
        std::atomic<std::uint64_t> finished{0};
        std::vector<std::future<ChunkOutcome<Part>>> batch;
        for (std::uint64_t index = next; index < end; ++index) {
            std::string path = fmt::format("{}/result/chunks/{}", statement_path(id), index);
            batch.push_back(std::async(std::launch::async, [&client, &finished, &columns, &reading,
                                                            path = std::move(path), index] {
                auto read = send_and_read(client, {.target = path}, RowsAt::top);
                CoreResult<Part> part = read
                                            ? CoreResult<Part>(reading.read(chunk_rows(columns, std::move(read->rows))))
                                            : std::unexpected(std::move(read.error()));
                return ChunkOutcome<Part>{static_cast<std::size_t>(index), finished++, std::move(part)};
            }));
        }
        next = end;
        std::vector<ChunkOutcome<Part>> outcomes;
        std::optional<CoreError> fault;
        for (auto& future : batch) {
            try {
                outcomes.push_back(future.get());
            } catch (const std::exception& error) {
                if (!fault) fault = CoreError::sql(fmt::format("reading results: {}", error.what()));
            }
        }
        if (fault) return std::unexpected(std::move(*fault));
        std::ranges::sort(outcomes, {}, &ChunkOutcome<Part>::finished);
        for (ChunkOutcome<Part>& outcome : outcomes)
            if (!outcome.result) return std::unexpected(std::move(outcome.result.error()));
        std::ranges::sort(outcomes, {}, &ChunkOutcome<Part>::position);
        for (ChunkOutcome<Part>& outcome : outcomes) reading.join(whole, std::move(*outcome.result));
    }
    return whole;
}

template <class Part>
CoreResult<Part> execute_statement(const DbxClient& client, std::string_view warehouse_id, std::string_view statement,
                                   const ChunkReading<Part>& reading) {
    const Json body = {{"warehouse_id", warehouse_id},  {"statement", statement},  {"wait_timeout", "30s"},
                       {"on_wait_timeout", "CONTINUE"}, {"disposition", "INLINE"}, {"format", "JSON_ARRAY"}};
    auto read = TRY(send_and_read(
        client,
        {.method = DbxRequest::Method::post, .target = "/api/2.0/sql/statements", .body = base::json::to_text(body)},
        RowsAt::result));
    const Json* reply = &read.reply;
    const auto id_member = reply->is_object() ? reply->find("statement_id") : reply->end();
    if (!reply->is_object() || id_member == reply->end() || !id_member->is_string())
        return std::unexpected(CoreError::sql("no statement id returned"));
    const std::string id = id_member->get<std::string>();
    const auto started = client.clock->now();

    for (std::string state = state_of(*reply); state != "SUCCEEDED"; state = state_of(*reply)) {
        if (state != "PENDING" && state != "RUNNING") {
            const Json* message = at_pointer(*reply, "/status/error/message");
            return std::unexpected(
                CoreError::sql(message != nullptr && message->is_string() ? message->get<std::string>() : state));
        }
        if (client.clock->now() - started > kStatementWaitLimit) {
            cancel_statement(client, id);
            return std::unexpected(CoreError::sql("timed out waiting for the SQL warehouse"));
        }
        client.clock->sleep_for(kStatementPollEvery);
        auto status = send_and_read(client, {.target = statement_path(id)}, RowsAt::result);
        if (!status) {
            cancel_statement(client, id);
            return std::unexpected(std::move(status.error()));
        }
        read = std::move(*status);
        reply = &read.reply;
    }

    std::vector<std::string> columns;
    if (const Json* listed = at_pointer(*reply, "/manifest/schema/columns"); listed != nullptr && listed->is_array())
        columns = core::connectors::collect_column_names(*listed);
    const Json chunk = reply->contains("result") ? (*reply)["result"] : Json();
    const std::uint64_t count = chunk_count(*reply);
    if (count > kMostResultChunks)
        return std::unexpected(
            CoreError::sql(fmt::format("the result comes in {} chunks, more than {}", count, kMostResultChunks)));
    Part whole = reading.read(chunk_rows(columns, std::move(read.rows)));
    // With the count known the chunks are fetched by index, whether or not the first one names
    // the next: a reply that leaves the link out still has its chunks.
    if (count >= 2) return fetch_by_index(client, id, count, columns, std::move(whole), reading);
    return follow_links(client, chunk, columns, std::move(whole), reading);
}

} // namespace

std::optional<std::vector<OptionalCells>> read_reply_rows(std::string_view text, RowsAt at) {
    auto read = read_reply_text(text, at);
    if (!read) return std::nullopt;
    return std::move(read->rows);
}

CoreResult<Rows> dbx_execute_statement(const DbxClient& client, std::string_view warehouse_id,
                                       std::string_view statement) {
    return execute_statement(client, warehouse_id, statement, kAsRows);
}

CoreResult<core::databricks::TableColumns> dbx_statement_columns(const DbxClient& client, std::string_view warehouse_id,
                                                                 std::string_view statement) {
    return execute_statement(client, warehouse_id, statement, kAsColumns);
}

namespace {

class WarehouseRunner final : public platform::StatementRunner {
public:
    WarehouseRunner(DbxClient client, std::string warehouse_id)
        : client_(std::move(client)), warehouse_id_(std::move(warehouse_id)) {}

    core::model::CoreResult<platform::StatementRows> run(std::string_view sql) override {
        auto rows = TRY(dbx_execute_statement(client_, warehouse_id_, sql));
        platform::StatementRows out{.columns = std::move(rows.columns), .first_row = std::nullopt};
        if (!rows.rows.empty()) out.first_row = std::move(rows.rows.front());
        return out;
    }

private:
    DbxClient client_;
    std::string warehouse_id_;
};

} // namespace

std::unique_ptr<platform::StatementRunner> dbx_statement_runner(DbxClient client, std::string warehouse_id) {
    return std::make_unique<WarehouseRunner>(std::move(client), std::move(warehouse_id));
}

} // namespace quav::app::connectors::databricks
