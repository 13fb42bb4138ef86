// Room app/mcp, the MCP endpoint: what AI applications outside the program may ask of the open
// model over JSON-RPC. They read it with the assistant's read tools and propose changes, which
// are tried on a copy and kept pending until the user accepts or rejects them in the AI panel;
// nothing that arrives here changes the model by itself.
#pragma once

#include "app/app_handle.hpp"
#include "app/state.hpp"
#include "base/json/value.hpp"
#include "core/model/core_error.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quav::app::mcp {

inline constexpr std::uint16_t kDefaultPort = 39217;
// Pending proposals an outside application may leave waiting at once.
inline constexpr std::size_t kMostPendingProposals = 100;
// The protocol versions spoken here, newest first: the first is the answer to any other.
inline constexpr std::array<std::string_view, 3> kProtocolVersions{"2025-06-18", "2025-03-26", "2024-11-05"};

// The reply to one JSON-RPC message, or none for a notification.
[[nodiscard]] std::optional<base::json::Value> mcp_dispatch(AppStates& states, AppHandle& app,
                                                            const base::json::Value& message);

// The eight tool entries: the assistant's seven and proposal_status.
[[nodiscard]] base::json::Value mcp_tool_list();

// Starts the endpoint on 127.0.0.1:port (0: the system picks) with a new token, unless one runs.
[[nodiscard]] core::model::CoreResult<void> mcp_start(AppStates& states, AppHandle& app,
                                                      std::optional<std::uint16_t> port);
void mcp_stop(AppStates& states);
// {"running","url","token","port"} of the running endpoint, or of none.
[[nodiscard]] std::string mcp_status_json(AppStates& states);

} // namespace quav::app::mcp
