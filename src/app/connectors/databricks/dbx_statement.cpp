#include "app/connectors/databricks/dbx_statement.hpp"

#include "core/connectors/list_collection.hpp"
#include "core/databricks/lineage_readers.hpp"
#include "platform/http_client.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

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

void append_rows(const Json& chunk, std::vector<OptionalCells>& rows) {
    if (!chunk.is_object()) return;
    const auto data = chunk.find("data_array");
    if (data == chunk.end() || !data->is_array()) return;
    auto converted = core::databricks::rows_from_data_array(*data);
    rows.insert(rows.end(), std::make_move_iterator(converted.begin()), std::make_move_iterator(converted.end()));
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

DbxResult<Rows> follow_links(const DbxClient& client, Json chunk, Rows rows) {
    for (std::uint64_t followed = 0;; ++followed) {
        if (!chunk.is_object()) return rows;
        const auto link = chunk.find("next_chunk_internal_link");
        if (link == chunk.end() || !link->is_string()) return rows;
        const std::string path = link->get<std::string>();
        if (!is_workspace_path(client, path))
            return std::unexpected(DatabricksError::sql("the result's next chunk is not on this workspace"));
        if (followed >= kMostResultChunks)
            return std::unexpected(DatabricksError::sql("the result has more than 100000 chunks"));
        auto next = dbx_get(client, path);
        if (!next) return std::unexpected(std::move(next.error()));
        chunk = std::move(*next);
        append_rows(chunk, rows.rows);
    }
}

struct ChunkOutcome {
    std::size_t position = 0;
    std::uint64_t finished = 0; // the order in which the fetches ended
    DbxResult<Json> result;
};

DbxResult<Rows> fetch_by_index(const DbxClient& client, std::string_view id, std::uint64_t count, Rows rows) {
    std::vector<std::optional<Json>> slots(count);
    for (std::uint64_t next = 1; next < count;) {
        const std::uint64_t end = std::min<std::uint64_t>(count, next + kChunksAtOnce);
        std::atomic<std::uint64_t> finished{0};
        std::vector<std::future<ChunkOutcome>> batch;
        for (std::uint64_t index = next; index < end; ++index) {
            std::string path = fmt::format("{}/result/chunks/{}", statement_path(id), index);
            batch.push_back(std::async(std::launch::async, [&client, &finished, path = std::move(path), index] {
                auto [position, result] = dbx_get_task(client, path, index);
                return ChunkOutcome{position, finished++, std::move(result)};
            }));
        }
        next = end;
        std::vector<ChunkOutcome> outcomes;
        std::optional<DatabricksError> fault;
        for (auto& future : batch) {
            try {
                outcomes.push_back(future.get());
            } catch (const std::exception& error) {
                if (!fault) fault = DatabricksError::sql(fmt::format("reading results: {}", error.what()));
            }
        }
        if (fault) return std::unexpected(std::move(*fault));
        std::ranges::sort(outcomes, {}, &ChunkOutcome::finished);
        for (ChunkOutcome& outcome : outcomes) {
            if (!outcome.result) return std::unexpected(std::move(outcome.result.error()));
            slots[outcome.position] = std::move(*outcome.result);
        }
    }
    for (std::size_t index = 1; index < slots.size(); ++index) {
        if (slots[index]) append_rows(*slots[index], rows.rows);
    }
    return rows;
}

} // namespace

DbxResult<Rows> dbx_execute_statement(const DbxClient& client, std::string_view warehouse_id,
                                      std::string_view statement) {
    const Json body = {{"warehouse_id", warehouse_id},  {"statement", statement},  {"wait_timeout", "30s"},
                       {"on_wait_timeout", "CONTINUE"}, {"disposition", "INLINE"}, {"format", "JSON_ARRAY"}};
    auto reply = dbx_send(
        client,
        {.method = DbxRequest::Method::post, .target = "/api/2.0/sql/statements", .body = base::json::to_text(body)});
    if (!reply) return std::unexpected(std::move(reply.error()));
    const auto id_member = reply->is_object() ? reply->find("statement_id") : reply->end();
    if (!reply->is_object() || id_member == reply->end() || !id_member->is_string())
        return std::unexpected(DatabricksError::sql("no statement id returned"));
    const std::string id = id_member->get<std::string>();
    const auto started = client.clock->now();

    for (std::string state = state_of(*reply); state != "SUCCEEDED"; state = state_of(*reply)) {
        if (state != "PENDING" && state != "RUNNING") {
            const Json* message = at_pointer(*reply, "/status/error/message");
            return std::unexpected(
                DatabricksError::sql(message != nullptr && message->is_string() ? message->get<std::string>() : state));
        }
        if (client.clock->now() - started > kStatementWaitLimit) {
            cancel_statement(client, id);
            return std::unexpected(DatabricksError::sql("timed out waiting for the SQL warehouse"));
        }
        client.clock->sleep_for(kStatementPollEvery);
        auto status = dbx_get(client, statement_path(id));
        if (!status) {
            cancel_statement(client, id);
            return std::unexpected(std::move(status.error()));
        }
        reply = std::move(status);
    }

    Rows rows;
    if (const Json* columns = at_pointer(*reply, "/manifest/schema/columns"); columns != nullptr && columns->is_array())
        rows.columns = core::connectors::collect_column_names(*columns);
    Json chunk = reply->contains("result") ? (*reply)["result"] : Json();
    const std::uint64_t count = chunk_count(*reply);
    if (count > kMostResultChunks)
        return std::unexpected(
            DatabricksError::sql(fmt::format("the result comes in {} chunks, more than {}", count, kMostResultChunks)));
    append_rows(chunk, rows.rows);
    // With the count known the chunks are fetched by index, whether or not the first one names
    // the next: a reply that leaves the link out still has its chunks.
    if (count >= 2) return fetch_by_index(client, id, count, std::move(rows));
    return follow_links(client, std::move(chunk), std::move(rows));
}

} // namespace quav::app::connectors::databricks
