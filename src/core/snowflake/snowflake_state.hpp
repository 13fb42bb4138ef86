// The Snowflake account the user connected during this run, behind its own lock as every
// connection state is (core/connectors/connection_state.hpp): commands work on their own copy,
// and a disconnect leaves no token behind once the last copy is dropped.
#pragma once

#include "core/connectors/connection_state.hpp"
#include "core/snowflake/snowflake_records.hpp"

#include <optional>

namespace quav::core::snowflake {

using SnowflakeState = connectors::LockedSlot<Connection>;

// Copies before taking the lock, then replaces what was stored.
inline void store_snowflake_connection(SnowflakeState& state, const Connection& connection) {
    state.store(connection.copy());
}
inline std::optional<Connection> current_snowflake_connection(const SnowflakeState& state) { return state.copy(); }
inline void snowflake_disconnect(SnowflakeState& state) { state.clear(); }

} // namespace quav::core::snowflake
