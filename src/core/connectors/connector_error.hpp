// The error value in which a connector run fails (the repository commands among them) is the
// core's own error: its kinds SqlServer, Unreachable, Http, Api, SignIn, Input and Response are a
// connector's, and `fmt_core_error` words each as the pages show it. The name stays for the
// connector code that spells it.
#pragma once

#include "core/model/core_error.hpp"

#include <string>

namespace quav::core::connectors {

using ConnectorError = model::CoreError;

// The text the pages show, as `model::fmt_core_error` words it.
[[nodiscard]] std::string fmt_connector_error(const ConnectorError& error);

} // namespace quav::core::connectors
