// One SQL statement on a SQL warehouse through the statement execution interface: submitted with
// a 30-second server wait, polled every 2 seconds (on the client's clock) for at most 900, and
// its whole result read into `Rows` (chunks in order, up to four fetched at once by index).
//
// A statement the program stops waiting for (time limit, a failed status request) is cancelled
// on the warehouse rather than left running. Chunk fetches run on threads of their own, never
// on the command pool, so a sync's statements fetching chunks cannot wait on each other.
#pragma once

#include "app/connectors/databricks/dbx_client.hpp"
#include "app/connectors/databricks/dbx_rows.hpp"
#include "platform/statement_runner.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::databricks {
struct TableColumns;
}

namespace quav::app::connectors::databricks {

inline constexpr std::chrono::seconds kStatementPollEvery{2};
inline constexpr std::chrono::seconds kStatementWaitLimit{900};
inline constexpr std::size_t kChunksAtOnce = 4;
inline constexpr std::uint64_t kMostResultChunks = 100'000;

// Where a reply holds its rows: a result chunk at its top, the statement's own reply (and each
// status reply) under "result".
enum class RowsAt : std::uint8_t { top, result };

// Replies are read straight from their text, the rows cell by cell as they come (a result of
// millions of rows never becomes one tree of millions of values). The rows of one reply text, as
// the statement takes them; none when the text is refused. They are always those of the whole
// text parsed with its "data_array" read by `rows_from_data_array`.
[[nodiscard]] std::optional<std::vector<OptionalCells>> read_reply_rows(std::string_view text, RowsAt at);

[[nodiscard]] CoreResult<Rows> dbx_execute_statement(const DbxClient& client, std::string_view warehouse_id,
                                                     std::string_view statement);
// The same statement's result read into columns chunk by chunk, each chunk on the thread that
// fetched it: a catalog's column rows (tens of thousands, a dozen texts each) never wait whole.
// The same columns as `read_table_columns` of the whole result, pending: the caller's thread
// makes their lists with `list_pending_columns` (the mapping makes those still pending).
[[nodiscard]] CoreResult<core::databricks::TableColumns>
dbx_statement_columns(const DbxClient& client, std::string_view warehouse_id, std::string_view statement);

// Statements on one SQL warehouse as key profiling reads them: the column names and the first
// row, or the Databricks error's display text.
[[nodiscard]] std::unique_ptr<platform::StatementRunner> dbx_statement_runner(DbxClient client,
                                                                              std::string warehouse_id);

} // namespace quav::app::connectors::databricks
