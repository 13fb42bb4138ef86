// The Unity Catalog mapping: what a catalog sync or the exported result files read (tables,
// columns, keys, tags, lineage, jobs, job code, metrics) turned into one import result of
// catalogs, schemas, tables, jobs, pipelines, notebooks and storage paths, their flows,
// references and "runs" links, and the estate and lineage views.
//
// Synchronous and total: a row it cannot use is skipped, never reported. The result lists its
// elements and relationships in an order that depends only on the ids, never on the row order,
// so a re-sync of unchanged rows gives the merge nothing to change.
#pragma once

#include "core/databricks/lineage_flows.hpp"
#include "core/databricks/lineage_readers.hpp"
#include "core/databricks/mapped_elements.hpp"
#include "core/databricks/options.hpp"
#include "core/merge/import_result.hpp"
#include "core/model/element.hpp"
#include "core/scan/source_scan.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quav::core::databricks {

struct DbxPipeline {
    std::string id;
    std::string name;
    bool continuous = false;
};

// A notebook or Python file that a job runs, with what its code reads and writes.
struct CodeFile {
    std::string path;
    std::optional<std::string> object_id;
    scan::SourceScan scan;
};

struct JobsData {
    std::vector<DbxPipeline> pipeline_records;
    std::vector<JobInfo> job_records;
    std::vector<CodeFile> code_records;
    std::vector<std::string> stage_warnings; // all of them; a sync shows the first 20
};

struct CatalogRows {
    Rows table_rows;
    Rows column_rows;
    Rows table_lineage_rows;
    Rows entity_name_rows;
    Rows key_rows;
    Rows column_lineage_rows;
    Rows column_detail_rows;
    Rows metric_rows;
    std::optional<JobsData> jobs_data; // only a live sync reads jobs
    std::optional<std::uint32_t> usage_days;
};

// The properties the mapping sets in its elements, in the order it sets them, packed into each
// element's block once it is done: a table gets a dozen from as many passes over the rows, and
// packing its block anew for each left a freed block of every earlier size between the records
// that stay, holes that a large workspace's model kept for its life.
class PropertyWrites {
public:
    struct Write {
        std::uint32_t element;
        std::uint32_t key_begin, key_size, value_begin, value_size;
    };

    void set(std::uint32_t element, std::string_view key, std::string_view value);
    // Puts the writes in order of their elements, each element's in the order they were made;
    // `element_count` is one past the highest element number.
    void group(std::size_t element_count);
    // An element's writes, once grouped.
    [[nodiscard]] std::span<const Write> of(std::uint32_t element) const;
    [[nodiscard]] std::string_view key(const Write& write) const { return text(write.key_begin, write.key_size); }
    [[nodiscard]] std::string_view value(const Write& write) const { return text(write.value_begin, write.value_size); }

private:
    [[nodiscard]] std::string_view text(std::uint32_t begin, std::uint32_t size) const {
        return std::string_view(text_).substr(begin, size);
    }
    std::vector<Write> writes_;
    std::vector<std::uint32_t> starts_; // by element, once grouped
    std::string text_;                  // the keys and values side by side
};

// The builders below set an element's properties through `property_writes`; the mapping packs
// them at its end.
struct CatalogMapState {
    std::vector<ImportRelationship> pending;
    // Beside `pending` so that a repeated link is found without scanning the list: a sync of a
    // thousand jobs adds tens of thousands of links.
    std::unordered_set<std::string> pending_keys;
    MappedElements elements;
    // The id of a schema known to be among the elements, and so its catalog: a schema's tables
    // come one after another, and each new one looked both up again.
    std::string known_schema;
    // By element number; what each job, pipeline or notebook carried lies beside its flows.
    LineageFlows lineage_flows;
    PropertyWrites property_writes;
};

[[nodiscard]] merge::ImportResult map_unity_catalog(const CatalogRows& rows, const MapOptions& options);

// Column rows read into columns, in the order of the rows. A sync keeps these in place of the
// rows (millions of them, each a dozen texts, in a large workspace): it reads each catalog's
// rows as they arrive and lets them go. Each table's columns are read into a list of exactly
// their number, the list its element keeps: a column record is written once, where reading into
// shared blocks and moving each record to its element wrote every one twice, and on a large
// workspace the second copy alone took some hundred megabytes of fresh pages.
struct TableColumns {
    // The columns of one stretch of rows of one table (a table's rows normally come together,
    // so it has one run), with the place each row gave its column in the table: `positions`, or
    // when those are `first_position` and each next number after it (the usual case), nothing.
    struct Run {
        std::string id;
        std::vector<model::Column> columns;
        std::int64_t first_position = 0;
        std::vector<std::int64_t> positions;
        std::size_t pending = 0; // of its columns, how many wait in `pending` for its list
        [[nodiscard]] std::int64_t position(std::size_t at) const {
            return positions.empty() ? first_position + static_cast<std::int64_t>(at) : positions[at];
        }
    };
    std::size_t rows = 0; // the rows read, used or not
    std::vector<Run> runs; // in the order of the rows
    // Columns read on a thread that reads replies, which wait for their runs' lists: in the
    // order of the runs, each part of them from one stretch of rows.
    std::vector<std::vector<model::Column>> pending;
};
[[nodiscard]] TableColumns read_table_columns(const Rows& column_rows);
// The same with the columns left in `pending`. The threads that read a sync's replies read this
// way and the sync's own thread makes the lists: made on a reading thread, each list the model
// keeps lay below every reply that thread read after it, so the thread's heap grew by those
// replies again and again, and what a thread's heap frees is never given back to the system
// (it shrinks only from its top, and with this program's allocation settings not even there).
[[nodiscard]] TableColumns read_pending_table_columns(const Rows& column_rows);
// Every pending column moved to its run's list, made at its exact size.
void list_pending_columns(TableColumns& columns);
// `from`'s columns after those `into` holds.
void add_table_columns(TableColumns& into, TableColumns from);

// The same with columns already read; `rows.column_rows`, if any, come after them.
[[nodiscard]] merge::ImportResult map_unity_catalog(const CatalogRows& rows, TableColumns columns,
                                                    const MapOptions& options);

// The table's id after its catalog, schema and table elements exist; none unless the name has
// exactly three dotted parts.
std::optional<std::string> ensure_uc_table(CatalogMapState& state, std::string_view name);
// Dropped when source equals target or the same kind, source and target were added before
// (the first label stays).
void add_pending_relationship(CatalogMapState& state, vocabulary::RelKind kind, std::string_view source,
                              std::string_view target, std::string_view label);

[[nodiscard]] std::string_view entity_type_label(std::string_view entity_type);
std::string entity_element(CatalogMapState& state, std::string_view entity_type, std::string_view entity_id,
                           std::optional<std::string_view> name, bool writes);
std::string workspace_object_element(CatalogMapState& state, const CodeFile& file);
// Lower-cased, "/workspace" and trailing ".py" gone: the key a notebook is known by whichever
// way it was reached.
[[nodiscard]] std::string workspace_path_key(std::string_view path);
inline std::string normalize_workspace_path(std::string_view path) { return workspace_path_key(path); }
// A reference from notebook `base` to another notebook, as an absolute workspace path.
[[nodiscard]] std::string resolve_workspace_path(std::string_view base, std::string_view reference);

// Both ends are ids of elements of `state`; a flow with an end that is none is dropped.
void add_lineage_flow(CatalogMapState& state, const std::string& source, const std::string& target,
                      std::uint64_t events, std::string_view last_seen, std::optional<std::string_view> via);
void add_code_flow(CatalogMapState& state, const std::string& source, const std::string& target, std::string evidence);
// The same two under the names the lineage readers' callers use.
inline void add_lineage_edge(CatalogMapState& state, const std::string& source, const std::string& target,
                             std::uint64_t events, std::string_view last_seen, std::optional<std::string_view> via) {
    add_lineage_flow(state, source, target, events, last_seen, via);
}
inline void add_code_evidence(CatalogMapState& state, const std::string& source, const std::string& target,
                              std::string location) {
    add_code_flow(state, source, target, std::move(location));
}

// The known table names (lower-case, three parts) grouped by their last part, so a bare name
// in code is matched without a walk over every table of the estate.
using KnownTables = std::unordered_map<std::string, std::vector<std::string>>;
[[nodiscard]] KnownTables known_table_names(const CatalogMapState& state);
// A table named in code, made three-part: backticks and blanks around parts removed, matched
// against the known tables by its trailing parts, else placed in the default catalog or in
// "unresolved".
[[nodiscard]] std::string qualify_table_name(const KnownTables& known,
                                             const std::optional<std::string>& default_catalog, std::string_view name);

} // namespace quav::core::databricks
