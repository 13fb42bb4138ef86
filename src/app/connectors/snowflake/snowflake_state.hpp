// The Snowflake account signed in to, as the program's state holds it: behind its own lock only
// to copy or replace it (core/snowflake/snowflake_state.hpp).
#pragma once

#include "app/connector_states.hpp"
#include "app/state.hpp"
#include "core/snowflake/snowflake_state.hpp"

namespace quav::app::connectors::snowflake {

inline constexpr ConnectorSlot<core::snowflake::SnowflakeState> kSnowflakeState{"the Snowflake account's state"};

[[nodiscard]] inline core::snowflake::SnowflakeState& snowflake_state(const AppStates& states) {
    return states.connectors.of(kSnowflakeState);
}

} // namespace quav::app::connectors::snowflake
