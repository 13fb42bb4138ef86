// The generic JSON value: what command arguments, parsed replies and tool inputs are read into.
// Objects keep each key once (a later duplicate replaces the earlier) and present their keys in
// ascending byte order, so anything written from a Value lists its keys in that order.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace quav::base::json {

using Value = nlohmann::json;

} // namespace quav::base::json
