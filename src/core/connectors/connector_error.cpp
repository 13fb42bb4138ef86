/*
 * Hands a connector error to the core's wording unchanged.
 */
#include "core/connectors/connector_error.hpp"

namespace quav::core::connectors {

std::string fmt_connector_error(const ConnectorError& error) { return model::fmt_core_error(error); }

} // namespace quav::core::connectors
