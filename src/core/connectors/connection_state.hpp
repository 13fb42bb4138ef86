// What the user connected during this run: the Databricks workspace here, the Snowflake account
// in its own room (core/snowflake/snowflake_state.hpp). Each state has its own lock, held only to
// copy, replace or drop a connection; commands work on their own copy with no lock held, so a
// disconnect never waits for a running request and a request started before it finishes with
// its copy. Every copy holds its secrets as wiped texts: a replaced, disconnected or finished
// copy leaves no token behind.
#pragma once

#include "base/secret.hpp"
#include "core/model/core_error.hpp"

#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::core::connectors {

inline constexpr std::string_view kConnectWorkspaceFirst = "connect to a Databricks workspace first";
inline constexpr std::string_view kConnectDatabricksFirst = "connect to Databricks first (Connect → Databricks)";

// One value behind its own lock; the old value is dropped after the lock is let go.
template <class T>
class LockedSlot {
public:
    void store(T value) {
        std::optional<T> old;
        {
            std::lock_guard lock(mutex_);
            old = std::exchange(value_, std::optional<T>(std::move(value)));
        }
    }
    [[nodiscard]] std::optional<T> copy() const {
        std::lock_guard lock(mutex_);
        if (!value_) return std::nullopt;
        return value_->copy();
    }
    void clear() {
        std::optional<T> old;
        {
            std::lock_guard lock(mutex_);
            old = std::exchange(value_, std::nullopt);
        }
    }

private:
    mutable std::mutex mutex_;
    std::optional<T> value_;
};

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
using DatabricksState = LockedSlot<DatabricksConnection<Client>>;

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

// The first profile named exactly `name` (case counts); the rest of the list is let go.
template <class Profile>
std::optional<Profile> find_by_name(std::vector<Profile> profiles, std::string_view name) {
    for (Profile& profile : profiles) {
        if (profile.name == name) return std::move(profile);
    }
    return std::nullopt;
}

} // namespace quav::core::connectors
