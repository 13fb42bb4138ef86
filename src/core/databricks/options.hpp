// What the Databricks commands cover and read: the scope of a script or sync, the sync's own
// choices (with the scope's keys standing beside them), the import of exported result files,
// and the model scan.
#pragma once

#include "base/json/record.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quav::core::databricks {

// Each synced table's lower-cased full name with its last-altered text. A workspace holds
// hundreds of thousands, gathered in model order: a tree map, where the records' sorted vector
// would move its tail on every insertion.
using KnownUcTables = std::map<std::string, std::string, std::less<>>;

struct Scope {
    std::vector<std::string> catalogs;
    std::vector<std::string> schemas; // catalog.schema
    std::vector<std::string> tables;  // catalog.schema.table
    std::uint32_t days = 90;
};

struct SyncOptions {
    std::string warehouse_id;
    bool include_columns = true;
    bool include_entities = true;
    bool create_views = true;
    bool include_keys = true;
    bool include_column_lineage = false;
    bool include_job_code = true;
    std::uint64_t max_code_files = 300;
    bool include_health = true;
    KnownUcTables known_tables;
    bool all_columns = false;
    bool stable_ids = true;
    Scope scope; // read from the same object, after the sync's own keys
};

struct MapOptions {
    std::vector<std::string> catalogs;
    std::vector<std::string> schemas;
    std::vector<std::string> tables;
    bool include_entities = true;
    bool create_views = true;
};

struct MlOptions {
    std::vector<std::string> catalogs; // empty: every catalog the user can see
    std::uint64_t versions = 3;
    bool code = true;
    std::uint64_t max_models = 200;
};

const base::json::RecordDesc& json_record(const Scope*);
const base::json::RecordDesc& json_record(const MapOptions*);
const base::json::RecordDesc& json_record(const MlOptions*);

// The sync's own keys first (a fault there is reported before any in the scope), then the
// scope from the keys left; an object only, never the array form.
[[nodiscard]] base::json::Result<SyncOptions> read_sync_options(base::json::Source& source);

} // namespace quav::core::databricks

namespace quav::base::json {
template <>
struct Codec<core::databricks::SyncOptions> {
    static Result<core::databricks::SyncOptions> read(Source& s) { return core::databricks::read_sync_options(s); }
    static void write(Writer& w, const core::databricks::SyncOptions&) { w.null(); } // input only
};
} // namespace quav::base::json
