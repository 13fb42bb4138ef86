// The arguments of the dbt commands, each command's read as one request record before
// the command does anything else: a refusal ends it with "invalid args `{key}` for command
// `{command}`: {reason}" and no request leaves the program. A record that carries a secret
// describes a wrong value by its kind alone, the whole argument included.
#pragma once

#include "base/json/record.hpp"
#include "core/connectors/scan_options.hpp"

#include <optional>

namespace quav::app::connectors::dbt {

struct DbtImportRequest {
    core::dbt::DbtOptions options;
    std::optional<core::dbt::DbtCloud> cloud; // none: no dbt Cloud read
};

const base::json::RecordDesc& json_record(const DbtImportRequest*);

} // namespace quav::app::connectors::dbt
