// The Databricks workspace connected last, as the program's state holds it: its address, token
// and a share of the workspace client, filled only by a connect that came through whole.
#pragma once

#include "app/connector_states.hpp"
#include "app/state.hpp"
#include "core/databricks/databricks_state.hpp"

namespace quav::app::connectors::databricks {

struct DbxClient; // app/connectors/databricks/dbx_client.hpp

using DatabricksConnection = core::databricks::DatabricksConnection<DbxClient>;
using DatabricksState = core::databricks::DatabricksState<DbxClient>;

inline constexpr ConnectorSlot<DatabricksState> kDatabricksState{"the Databricks workspace's state"};

[[nodiscard]] inline DatabricksState& databricks_state(const AppStates& states) {
    return states.connectors.of(kDatabricksState);
}

} // namespace quav::app::connectors::databricks
