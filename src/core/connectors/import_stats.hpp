// Three small records that commands write into their replies and never read back: the
// statistics of an import or scan, one row of an API-description probe, and one Azure
// subscription a sign-in can see. Every key is always written; an absent text as null.
#pragma once

#include "base/json/record.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quav::core::connectors {

struct ImportStats {
    std::uint64_t tables = 0;
    std::uint64_t columns = 0;
    std::uint64_t lineage_rows = 0;
    std::uint64_t named_entities = 0;
    std::uint64_t jobs = 0;
    std::uint64_t code_files = 0;
    std::uint64_t health_rows = 0;
    std::vector<std::string> warnings; // one sentence each
};
const base::json::RecordDesc& json_record(const ImportStats*);

struct ProbeResult {
    std::string target;               // as the request gave it
    std::optional<std::string> found; // the description's address
    std::string kind;                 // "openapi", "graphql", or empty when nothing was found
    std::optional<std::string> error; // why nothing was found
};
const base::json::RecordDesc& json_record(const ProbeResult*);

struct AzureSubscription {
    std::string id;
    std::string name;
};
const base::json::RecordDesc& json_record(const AzureSubscription*);

} // namespace quav::core::connectors
