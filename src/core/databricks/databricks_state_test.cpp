/*
 * Follows one connection through store, copy and disconnect, using the client's share count to
 * show who still holds it. A thread stands in for a running request that works on its own copy
 * while the state is cleared.
 */
#include "core/databricks/databricks_state.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

namespace quav::core::databricks {
namespace {

struct FakeClient {
    std::string host;
};

TEST(DatabricksState, AListingKeepsItsCopyAfterDisconnect) {
    DatabricksState<FakeClient> state;
    EXPECT_EQ(dbx_client_or_error(state).error().text(), "connect to a Databricks workspace first");
    EXPECT_EQ(dbx_connection_or_error(state).error().text(), "connect to Databricks first (Connect → Databricks)");

    auto client = std::make_shared<FakeClient>(FakeClient{"https://w"});
    state.store({"https://w", base::Secret(std::string("dapi-1")), client});
    auto listing = dbx_client_or_error(state);
    ASSERT_TRUE(listing.has_value());
    EXPECT_EQ(client.use_count(), 3); // ours, the state's, the listing's

    // Moving hands the listing's share to the thread, so `listing` keeps none and the count can
    // fall to 1 while it is still in scope.
    std::thread running([copy = std::move(*listing)]() mutable {
        EXPECT_EQ(copy.token.reveal(), "dapi-1");
        EXPECT_EQ(copy.client->host, "https://w");
    });
    dbx_disconnect(state);
    // The count is exact only after the join, when the thread's copy is gone.
    running.join();
    EXPECT_EQ(client.use_count(), 1); // the state and the finished listing let go
    EXPECT_EQ(dbx_client_or_error(state).error().text(), "connect to a Databricks workspace first");
    dbx_disconnect(state); // nothing connected: changes nothing
}

} // namespace
} // namespace quav::core::databricks
