// The arguments of the catalogue source commands, each command's read as one request record before
// the command does anything else: a refusal ends it with "invalid args `{key}` for command
// `{command}`: {reason}" and no request leaves the program. A record that carries a secret
// describes a wrong value by its kind alone, the whole argument included.
#pragma once

#include "base/json/record.hpp"
#include "core/connectors/source.hpp"

namespace quav::app::connectors::sources {

struct SourceImportRequest {
    core::sources::Source source;
};

const base::json::RecordDesc& json_record(const SourceImportRequest*);

} // namespace quav::app::connectors::sources
