// The live catalogue read of a PostgreSQL database or an Amazon Redshift cluster: one
// connection, the catalogue statements one after another, their rows through the warehouse
// row reader, and the lineage builder's import. Tables and columns must be read; every other
// statement that fails leaves a "Skipped …" note and the read goes on.
#pragma once

#include "core/model/core_error.hpp"
#include "core/sources/source.hpp"
#include "core/warehouses/pasted_warehouse.hpp"
#include "core/warehouses/result_blocks.hpp"

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::app::connectors {

using Progress = std::function<void(const std::string&)>;

// The notes hold the summary first, then "Connected without TLS." when a host off this machine
// was read in the clear, then one "Skipped {label}: {reason}" per failed optional statement.
[[nodiscard]] core::model::CoreResult<core::warehouses::WarehouseRead>
import_postgres(const core::sources::PgConn& connection, const Progress& progress);

// Whether a connection warrants "Connected without TLS.": plain text to a host off this machine.
[[nodiscard]] bool plain_connection_note_needed(std::string_view host, bool encrypted);

// A simple-query answer as a block: the column names of the first row upper-cased.
[[nodiscard]] core::warehouses::ResultBlock postgres_result_block(std::vector<std::string> columns,
                                                                  std::vector<std::vector<std::string>> rows);

} // namespace quav::app::connectors
