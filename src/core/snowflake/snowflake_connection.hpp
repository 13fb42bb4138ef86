// The copy of a Snowflake connection record that the signed-in client and the remembered
// connection hold: every member copied, secrets included, sharing nothing with the record it
// came from, so that record can be dropped or changed while the copy is in use.
#pragma once

#include "core/snowflake/snowflake_records.hpp"

namespace quav::core::snowflake {

// Secrets are copied member by member; each copy wipes its own when dropped.
[[nodiscard]] inline Connection clone_snowflake_connection(const Connection& connection) { return connection.copy(); }

} // namespace quav::core::snowflake
