// The Databricks workspace the user connected during this run, behind its own lock as every
// connection state is (core/connectors/connection_state.hpp): commands work on their own copy,
// so a disconnect never waits for a running request, and a replaced, disconnected or finished
// copy leaves no token behind.
#pragma once

#include "base/secret.hpp"
#include "core/connectors/connection_state.hpp"
#include "core/model/core_error.hpp"

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace quav::core::databricks {

inline constexpr std::string_view kConnectWorkspaceFirst = "connect to a Databricks workspace first";
inline constexpr std::string_view kConnectDatabricksFirst = "connect to Databricks first (Connect → Databricks)";

// The workspace address, its token and a share of the workspace client, which lives until the
// last copy lets go of it. The client type is the Databricks client's.
template <class Client>
struct DatabricksConnection {
    std::string host;
    base::Secret token;
    std::shared_ptr<Client> client;

    [[nodiscard]] DatabricksConnection copy() const { return {host, token.copy(), client}; }
};

template <class Client>
using DatabricksState = connectors::LockedSlot<DatabricksConnection<Client>>;

template <class Client>
model::CoreResult<DatabricksConnection<Client>> dbx_client_or_error(const DatabricksState<Client>& state) {
    auto connection = state.copy();
    if (!connection) return std::unexpected(model::CoreError::invalid(std::string(kConnectWorkspaceFirst)));
    return std::move(*connection);
}

template <class Client>
model::CoreResult<DatabricksConnection<Client>> dbx_connection_or_error(const DatabricksState<Client>& state) {
    auto connection = state.copy();
    if (!connection) return std::unexpected(model::CoreError::invalid(std::string(kConnectDatabricksFirst)));
    return std::move(*connection);
}

// Lets go of host, token and the client share; a reply of null follows at the command.
template <class Client>
void dbx_disconnect(DatabricksState<Client>& state) {
    state.clear();
}

} // namespace quav::core::databricks
