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

#include <chrono>
#include <string_view>

namespace quav::app::connectors::databricks {

inline constexpr std::chrono::seconds kStatementPollEvery{2};
inline constexpr std::chrono::seconds kStatementWaitLimit{900};
inline constexpr std::size_t kChunksAtOnce = 4;
inline constexpr std::uint64_t kMostResultChunks = 100'000;

[[nodiscard]] DbxResult<Rows> dbx_execute_statement(const DbxClient& client, std::string_view warehouse_id,
                                                    std::string_view statement);

} // namespace quav::app::connectors::databricks
