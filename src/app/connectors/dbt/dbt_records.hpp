// The arguments of the dbt commands, one request record per command (read as
// app/command_table/connector_commands.hpp says).
#pragma once

#include "base/json/record.hpp"
#include "core/dbt/dbt_options.hpp"

#include <optional>

namespace quav::app::connectors::dbt {

struct DbtImportRequest {
    core::dbt::DbtOptions options;
    std::optional<core::dbt::DbtCloud> cloud; // none: no dbt Cloud read
};

const base::json::RecordDesc& json_record(const DbtImportRequest*);

} // namespace quav::app::connectors::dbt
