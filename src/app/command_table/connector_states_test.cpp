/*
 * Checks that the installed connector slots give every AppStates separate states, and that a slot
 * outside the installed list ends the process when asked for. The first test writes through the
 * connectors' accessors into one AppStates and then reads both it and a second one; the other uses
 * a slot declared only here.
 */
#include "app/connector_states.hpp"

#include "app/connectors/databricks/databricks_state.hpp"
#include "app/connectors/llm/assistant_state.hpp"
#include "app/connectors/snowflake/snowflake_state.hpp"
#include "app/state.hpp"
#include "base/secret.hpp"
#include "core/model/model.hpp"
#include "core/snowflake/snowflake_state.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quav::app {
namespace {

// Each program state makes its own connector states: a connect in one leaves another as it was,
// as the tests' many states and the program's one rely on.
TEST(ConnectorStates, EveryListedConnectorHasAStateOfItsOwnInEachProgramState) {
    AppStates first{core::model::Model{}};
    AppStates second{core::model::Model{}};
    connectors::databricks::databricks_state(first).store(
        {"https://adb-1.azuredatabricks.net", base::Secret(std::string("dapi-1")), nullptr});
    core::snowflake::Connection account;
    account.account = "acme";
    core::snowflake::store_snowflake_connection(connectors::snowflake::snowflake_state(first), account);
    // The guard from lock() is a temporary, so it is released at the end of each statement and the
    // later reads can lock again.
    connectors::llm::assistant_state(first).lock()->notes = {"from the first"};
    connectors::llm::ai_key_state(first).lock()->key = "k-first";

    // The first state is read back as well, so that an empty second one can't be explained by
    // stores that did nothing.
    EXPECT_EQ(connectors::databricks::databricks_state(first).copy()->host, "https://adb-1.azuredatabricks.net");
    EXPECT_EQ(core::snowflake::current_snowflake_connection(connectors::snowflake::snowflake_state(first))->account,
              "acme");
    EXPECT_FALSE(connectors::databricks::databricks_state(second).copy().has_value());
    EXPECT_FALSE(core::snowflake::current_snowflake_connection(connectors::snowflake::snowflake_state(second)));
    EXPECT_EQ(connectors::llm::assistant_state(first).lock()->notes, std::vector<std::string>{"from the first"});
    EXPECT_TRUE(connectors::llm::assistant_state(second).lock()->notes.empty());
    EXPECT_EQ(connectors::llm::ai_key_state(first).lock()->key, "k-first");
    EXPECT_FALSE(connectors::llm::ai_key_state(second).lock()->key.has_value());
}

struct Unlisted {};
// Properly formed but never installed, so only its absence from the list can stop the lookup.
constexpr ConnectorSlot<Unlisted> kUnlisted{"a state no list names"};

TEST(ConnectorStates, ASlotLeftOutOfTheListStopsTheProgramNamingIt) {
    const AppStates states{core::model::Model{}};
    // EXPECT_DEATH runs the lookup in a child process and matches the pattern against its error
    // output. The message starts with the slot's own name, which tells a maintainer which slot to
    // list.
    EXPECT_DEATH((void)states.connectors.of(kUnlisted), "a state no list names has no slot in the installed list");
}

} // namespace
} // namespace quav::app
