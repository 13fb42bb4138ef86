// bench/run ml, Unity Catalog half: the mapping of a catalog sync's rows (by default 50 catalogs x
// 20 schemas x 100 tables x 30 columns, 100,000 table lineage rows with a column lineage row each,
// 1,000 jobs and 300 code files naming 20 tables each, a key, a tag and two measurements a table)
// beside its floor, one pass reading every cell once; the same for 5 catalogs; then the merge of
// the result into an empty document and, after an unchanged re-map, into the synced one, with
// the automatic layout of every view timed.
//
// The column rows are made and read a catalog at a time, as the sync reads them (millions of
// rows are never held at once); the mapping's time is that reading plus map_unity_catalog.
// Each size is mapped in fresh child processes of its own: mapped in one process, the later size
// found the heap the earlier one had warmed and the two ratios compared unlike states. The
// minor page faults of each timed part are printed beside its time (a fresh page costs
// microseconds on a virtual machine).
//
// Arguments: catalogs schemas tables columns (the defaults above), then "mapping" to leave out
// the merges.
#include "base/json/record.hpp"
#include "base/json/writer.hpp"
#include "core/allocation.hpp"
#include "core/databricks/catalog_mapping.hpp"
#include "core/draft/document_state.hpp"
#include "core/draft/import_review.hpp"
#include "core/layout/layout.hpp"
#include "core/draft/import_step.hpp"
#include "core/ml/ml_code_relationships.hpp"
#include "core/scan/source_scan.hpp"

#include <fmt/format.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace dbx = quav::core::databricks;
using quav::core::connectors::OptionalCells;
// CPU time of this thread: the work is single-threaded and the machine is shared, so the wall
// clock would time the other processes too.
struct Clock {
    using time_point = double;
    // Seconds and nanoseconds are joined into milliseconds as a double: 2 s and 500,000,000 ns
    // give 2500.0. Time this thread spends blocked, as when the parent waits for a child, adds
    // nothing.
    static double now() {
        timespec at{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &at);
        return static_cast<double>(at.tv_sec) * 1e3 + static_cast<double>(at.tv_nsec) / 1e6;
    }
};

// Filled by position from the command line in main, so the order of the fields is part of the
// argument order. The defaults multiply to 100,000 tables and 3,000,000 column rows.
struct Size {
    int catalogs = 50;
    int schemas = 20;
    int tables = 100;
    int columns = 30;
};

// Per catalog: a twentieth of the jobs and a fiftieth of the code files of 50 catalogs.
constexpr int kJobsPerCatalog = 20;
// Fewer than the jobs, so jobs share files: job j runs file j % 6, which gives files 0 and 1 four
// of the 20 jobs and the others three.
constexpr int kCodePerCatalog = 6;
constexpr int kTablesPerCode = 20;

double ms_since(Clock::time_point start) { return Clock::now() - start; }

// A running total for the calling thread that never resets, so callers take a reading before and
// after a part and subtract.
long minor_faults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// The kernel gives this line in kB. Dropping the six characters of the label leaves padding, which
// stol skips, and it stops at the unit: 204800 kB becomes 200.0. Without the file or the line the
// result is 0.
double resident_mb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:")) return static_cast<double>(std::stol(line.substr(6))) / 1024.0;
    return 0;
}

// The widths are minimums, not limits: 7 gives cat07 and 120 gives cat120, so larger sizes still
// get distinct names.
std::string catalog_name(int c) { return fmt::format("cat{:02}", c); }
std::string schema_name(int s) { return fmt::format("sch{:02}", s); }
std::string table_name(int t) { return fmt::format("tbl{:03}", t); }
// Must spell the name exactly as the three helpers above joined by dots: table rows carry the
// parts, while lineage and measurement rows carry only this joined form.
std::string full_name(int c, int s, int t) { return fmt::format("cat{:02}.sch{:02}.tbl{:03}", c, s, t); }
// Ids run on from one catalog to the next, starting at 1: job 3 of catalog 2 is 2 * 20 + 3 + 1 =
// 44. They stay unique only while j is below kJobsPerCatalog.
std::string job_id(int c, int j) { return std::to_string(c * kJobsPerCatalog + j + 1); }
// Both a job's code_paths and the code file's own path come from here, so the two strings agree
// character for character.
std::string code_path(int c, int k) { return fmt::format("/Workspace/Users/etl/{}/load_{}", catalog_name(c), k); }

// Lets a row be written as a braced list in which literals and strings become present cells and
// nullopt an absent one. The cells must follow the order of the names in the columns list of the
// same Rows.
OptionalCells cells(std::initializer_list<std::optional<std::string>> values) { return OptionalCells(values); }

dbx::Rows column_rows(const Size& size, int c) {
    static const char* kTypes[] = {"bigint", "string", "decimal(10,2)", "timestamp", "date", "boolean"};
    dbx::Rows rows;
    // Fourteen names, matched by position with the fourteen cells pushed below; a name added or
    // moved here needs the same change there.
    rows.columns = {"table_catalog", "table_schema", "table_name", "column_name", "ordinal_position",
                    "full_data_type", "data_type", "is_nullable", "comment", "partition_index", "is_identity",
                    "is_generated", "generation_expression", "column_default"};
    // The cast comes first so that the whole product is computed in size_t rather than int. By
    // default this is 20 * 100 * 30 = 60,000 rows for a catalog.
    rows.rows.reserve(static_cast<std::size_t>(size.schemas) * size.tables * size.columns);
    for (int s = 0; s < size.schemas; ++s)
        for (int t = 0; t < size.tables; ++t)
            for (int k = 0; k < size.columns; ++k) {
                const std::string type = kTypes[k % 6];
                // Ordinals count from 1 while names count from 0, so col00 has position 1. Only
                // col00 is not nullable, in line with the primary key given to it in catalog_rows,
                // and only col01 has a comment. The plain type is the full one cut at its
                // parenthesis: decimal(10,2) becomes decimal, and a type without one is kept whole
                // because find returns npos.
                rows.rows.push_back(cells({catalog_name(c), schema_name(s), table_name(t), fmt::format("col{:02}", k),
                                           std::to_string(k + 1), type, type.substr(0, type.find('(')),
                                           k == 0 ? "NO" : "YES", k == 1 ? std::optional<std::string>("Who bought it")
                                                                          : std::nullopt,
                                           std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
            }
    return rows;
}

// Everything but the column rows: tables, keys, tags, lineage (each table feeds the next of its
// schema through one of the catalog's jobs, a column of it too), job names and measurements,
// the jobs and their code.
dbx::CatalogRows catalog_rows(const Size& size) {
    dbx::CatalogRows rows;
    // The column_rows member is left empty in this function; map_rows makes those rows itself, a
    // chunk at a time, and passes what it read from them separately.
    rows.table_rows.columns = {"table_catalog", "table_schema", "table_name", "table_type", "data_source_format",
                               "comment", "table_owner", "last_altered"};
    rows.key_rows.columns = {"table_catalog", "table_schema", "table_name", "column_name", "constraint_type",
                             "ref_catalog", "ref_schema", "ref_table", "ref_column"};
    rows.column_detail_rows.columns = {"table_catalog", "table_schema", "table_name", "column_name", "detail", "value"};
    rows.table_lineage_rows.columns = {"source_table_full_name", "source_type", "source_path", "target_table_full_name",
                                       "target_type", "target_path", "entity_type", "entity_id", "events", "last_seen"};
    rows.column_lineage_rows.columns = {"source_table_full_name", "source_column_name", "target_table_full_name",
                                        "target_column_name"};
    rows.entity_name_rows.columns = {"entity_type", "entity_id", "name"};
    rows.metric_rows.columns = {"subject_type", "subject", "metric", "value"};
    rows.usage_days = 30;
    dbx::JobsData jobs;
    for (int c = 0; c < size.catalogs; ++c) {
        const std::string catalog = catalog_name(c);
        for (int s = 0; s < size.schemas; ++s) {
            const std::string schema = schema_name(s);
            for (int t = 0; t < size.tables; ++t) {
                const std::string table = table_name(t);
                const std::string full = full_name(c, s, t);
                rows.table_rows.rows.push_back(cells({catalog, schema, table, "MANAGED", "DELTA",
                                                      fmt::format("Orders of region {}", t), "sales-team",
                                                      "2024-04-30 10:00:00"}));
                // The key, tag and lineage rows name col00, col01 and col02, so they meet real
                // column rows only when a size has at least three columns.
                rows.key_rows.rows.push_back(
                    cells({catalog, schema, table, "col00", "PRIMARY KEY", std::nullopt, std::nullopt, std::nullopt,
                           std::nullopt}));
                // Tables 5, 15, 25 and so on also point at the key of the first table of their
                // schema: ten foreign keys for a schema of 100 tables.
                if (t % 10 == 5)
                    rows.key_rows.rows.push_back(
                        cells({catalog, schema, table, "col02", "FOREIGN KEY", catalog, schema, table_name(0), "col00"}));
                rows.column_detail_rows.rows.push_back(cells({catalog, schema, table, "col01", "tag.pii", "true"}));
                rows.metric_rows.rows.push_back(cells({"TABLE", full, "health.updated", "2024-05-01 10:00:00"}));
                rows.metric_rows.rows.push_back(cells({"TABLE", full, "usage.reads", std::to_string(40 + t)}));
                // The remainder closes the chain into a ring: with 100 tables, tbl099 feeds
                // tbl000. The mapping therefore meets a lineage cycle in every schema.
                const std::string next = full_name(c, s, (t + 1) % size.tables);
                // Tables are dealt to the catalog's jobs in turn, counting across schemas: with
                // 100 tables a schema, table 3 of schema 1 is number 103 and goes to job index 3.
                // By default each job gets 100 of its catalog's 2,000 lineage rows.
                const std::string job = job_id(c, (s * size.tables + t) % kJobsPerCatalog);
                rows.table_lineage_rows.rows.push_back(cells({full, "TABLE", std::nullopt, next, "TABLE", std::nullopt,
                                                              "JOB", job, "3", "2024-05-03 10:00:00"}));
                rows.column_lineage_rows.rows.push_back(cells({full, "col01", next, "col01"}));
            }
        }
        for (int j = 0; j < kJobsPerCatalog; ++j) {
            const std::string id = job_id(c, j);
            // The id is the same text that the lineage rows above carry as entity_id and that
            // JobInfo gets below, which ties name, measurements, lineage and code to one job.
            rows.entity_name_rows.rows.push_back(cells({"JOB", id, fmt::format("Load {} part {}", catalog, j)}));
            rows.metric_rows.rows.push_back(cells({"JOB", id, "health.runs", "30"}));
            rows.metric_rows.rows.push_back(cells({"JOB", id, "cost.dbus", "12.5"}));
            dbx::JobInfo info;
            info.id = id;
            info.name = fmt::format("Load {} part {}", catalog, j);
            // Job index 7 gets file 7 % 6 = 1. The remainder keeps the path among those made by
            // the code file loop below.
            info.code_paths = {code_path(c, j % kCodePerCatalog)};
            jobs.job_records.push_back(std::move(info));
        }
        for (int k = 0; k < kCodePerCatalog; ++k) {
            std::string text = "from pyspark.sql import functions as F\n";
            // The loop writes 19 reads, and the table saved at the end is the twentieth name,
            // which makes up kTablesPerCode.
            for (int n = 0; n + 1 < kTablesPerCode; ++n) {
                // With 20 schemas the first term drops out and read n comes from schema n, so one
                // file spans them all. For k = 2 and n = 5 the table is (14 + 15) % 100 = 29,
                // giving sch05.tbl029. The remainders keep the names within the generated tables
                // at smaller sizes.
                const int s = (k * kTablesPerCode + n) % size.schemas;
                const int t = (k * 7 + n * 3) % size.tables;
                text += fmt::format("df{} = spark.read.table(\"{}\")\n", n, full_name(c, s, t));
            }
            // The target's schema is gold, which schema_name never produces, so this table appears
            // in the code but has no table row of its own.
            text += fmt::format("df0.join(df1, \"col00\").write.mode(\"overwrite\").saveAsTable(\"{}.gold.report_{}\")\n",
                                catalog, k);
            dbx::CodeFile file;
            file.path = code_path(c, k);
            // Distinct across catalogs because k stays below kCodePerCatalog: file 3 of catalog 2
            // gets 100000 + 12 + 3 = 100015.
            file.object_id = std::to_string(100000 + c * kCodePerCatalog + k);
            // The source is scanned while the rows are being made, before map_rows starts its
            // clock for them, so scanning is not part of the mapping's time.
            file.scan = quav::core::scan::scan_source(file.path, text, quav::core::scan::ScanLanguage::python);
            jobs.code_records.push_back(std::move(file));
        }
    }
    rows.jobs_data = std::move(jobs);
    return rows;
}

// The floor: every cell's text read once.
std::size_t read_every_cell(const dbx::Rows& rows) {
    std::size_t bytes = 0;
    // Absent cells are skipped. Testing the characters one by one makes the count depend on the
    // text itself; adding up the string sizes would give a similar number without reading any of
    // it.
    for (const OptionalCells& row : rows.rows)
        for (const std::optional<std::string>& cell : row)
            if (cell)
                for (const char c : *cell) bytes += static_cast<unsigned char>(c) != 0 ? 1 : 0;
    return bytes;
}

std::size_t read_every_cell(const dbx::CatalogRows& rows) {
    std::size_t bytes = 0;
    // For rows made by catalog_rows the column_rows entry is empty and adds nothing; map_rows
    // passes the column chunks to the other overload.
    for (const dbx::Rows* each : {&rows.table_rows, &rows.column_rows, &rows.table_lineage_rows,
                                  &rows.entity_name_rows, &rows.key_rows, &rows.column_lineage_rows,
                                  &rows.column_detail_rows, &rows.metric_rows})
        bytes += read_every_cell(*each);
    return bytes;
}

struct Mapped {
    // The timings beside the result are sums: both the column chunks and the final stage add to
    // them, so they start at zero and are complete only when map_rows returns.
    quav::core::merge::ImportResult result;
    double floor_ms = 0;   // the pass over every cell
    double mapping_ms = 0; // the column rows read, then map_unity_catalog
    long floor_faults = 0;
    long mapping_faults = 0;
    std::size_t cells_bytes = 0;
    std::size_t column_rows = 0;
};

Mapped map_rows(const Size& size) {
    Mapped out;
    // Made before any clock is read, so the cost of generating rows falls outside both times.
    const dbx::CatalogRows rows = catalog_rows(size);
    dbx::TableColumns columns;
    for (int c = 0; c < size.catalogs; ++c) {
        // The chunk dies at the end of each pass, which limits the raw column rows held to one
        // catalog's; only what read_table_columns made of them lives on in columns.
        const dbx::Rows chunk = column_rows(size, c);
        out.column_rows += chunk.rows.size();
        // The fault count is read before the clock starts and again after it has stopped, which
        // keeps the getrusage calls out of the measured time. The same order is used for each
        // timed part below.
        long faults = minor_faults();
        auto started = Clock::now();
        out.cells_bytes += read_every_cell(chunk);
        out.floor_ms += ms_since(started);
        out.floor_faults += minor_faults() - faults;
        faults = minor_faults();
        started = Clock::now();
        dbx::add_table_columns(columns, dbx::read_table_columns(chunk));
        out.mapping_ms += ms_since(started);
        out.mapping_faults += minor_faults() - faults;
    }
    long faults = minor_faults();
    auto started = Clock::now();
    out.cells_bytes += read_every_cell(rows);
    out.floor_ms += ms_since(started);
    out.floor_faults += minor_faults() - faults;
    dbx::MapOptions options;
    // Uses the same helper as the rows, so the names asked for are exactly those present in them.
    for (int c = 0; c < size.catalogs; ++c) options.catalogs.push_back(catalog_name(c));
    faults = minor_faults();
    started = Clock::now();
    // The collected columns are handed over by move and must not be used after this call, while
    // rows stays alive until the function returns.
    out.result = dbx::map_unity_catalog(rows, std::move(columns), options);
    out.mapping_ms += ms_since(started);
    out.mapping_faults += minor_faults() - faults;
    return out;
}

// What a child sends back of one mapping.
struct Timing {
    // Only plain numbers belong here, because the struct crosses the pipe as raw bytes; a string
    // or pointer would mean nothing in the parent. It is also small enough for one write to carry
    // it whole.
    double floor_ms = 0;
    double mapping_ms = 0;
    long floor_faults = 0;
    long mapping_faults = 0;
    std::size_t digest = 0;
};

// The best of `rounds` mappings of `size`, each in a fresh child process.
Timing map_in_children(const Size& size, int rounds) {
    Timing best;
    for (int round = 0; round < rounds; ++round) {
        int ends[2];
        // Opened before the fork so that parent and child each hold both ends and can then close
        // the one they don't use.
        if (pipe(ends) != 0) std::exit(1);
        const pid_t child = fork();
        if (child == 0) {
            close(ends[0]);
            const Mapped mapped = map_rows(size);
            // By now the times are fixed, so turning the result into text and hashing it costs the
            // measurement nothing. The digest stands in for the result, which stays in the child.
            const Timing timing{.floor_ms = mapped.floor_ms,
                                .mapping_ms = mapped.mapping_ms,
                                .floor_faults = mapped.floor_faults,
                                .mapping_faults = mapped.mapping_faults,
                                .digest = std::hash<std::string>{}(
                                    quav::base::json::to_text(mapped.result, quav::base::json::Layout::compact))};
            const bool sent = write(ends[1], &timing, sizeof timing) == static_cast<ssize_t>(sizeof timing);
            // Leaves without running exit handlers or flushing stdio. The child inherited whatever
            // main had printed but not yet flushed, and a normal exit could print it a second
            // time.
            _exit(sent ? 0 : 1);
        }
        // The parent has to drop its own writing end: only then does the read below see end of
        // file, rather than wait forever, when a child dies before sending.
        close(ends[1]);
        Timing timing;
        // Blocks until the child has sent its numbers or gone. A failed fork ends here too: no
        // writer is left, the read returns 0 bytes and the run stops with the message below.
        const bool read_back = read(ends[0], &timing, sizeof timing) == static_cast<ssize_t>(sizeof timing);
        close(ends[0]);
        int status = 0;
        waitpid(child, &status, 0);
        // A nonzero status covers both an exit code of 1 and death by a signal.
        if (!read_back || status != 0) {
            std::fprintf(stderr, "the mapping child failed\n");
            std::exit(1);
        }
        // The whole record is kept, not the smallest of each field, so the floor and the mapping
        // that main divides come from the same process. Mapping times of 120, 110 and 115 ms keep
        // everything from the second round.
        if (round == 0 || timing.mapping_ms < best.mapping_ms) best = timing;
        if (round > 0 && timing.digest != best.digest) {
            std::fprintf(stderr, "two mappings of the same rows differ\n");
            std::exit(1);
        }
    }
    return best;
}

struct Merged {
    // Spans the whole import call, so layout_ms is a share of this time and not an addition to it.
    double ms = 0;
    double layout_ms = 0;
    std::size_t layouts = 0;
    std::size_t views = 0;
    bool step_added = false;
};

Merged merge_into(quav::core::draft::DocumentState& document, quav::core::merge::ImportResult result) {
    Merged merged;
    // Counted before the result is moved into the import below.
    merged.views = result.views.size();
    // Kept to compare after the merge: an unchanged revision is what counts as no undo step.
    const std::uint64_t revision = document.revision;
    // The layout step wraps lay_out_view to time and count each call. It holds a reference to the
    // local merged, so steps must not outlive this function.
    const quav::core::merge::MergeSteps steps{
        .layout = [&merged](quav::core::model::Model& model, std::string_view view) {
            const auto started = Clock::now();
            auto laid = quav::core::layout::lay_out_view(model, view);
            merged.layout_ms += ms_since(started);
            ++merged.layouts;
            return laid;
        },
        .link_ml_assets = quav::core::ml::ml_code_relationships};
    const auto started = Clock::now();
    auto summary = quav::core::draft::import_into_document(document, std::move(result),
                                                           quav::core::draft::ReviewSyncs::off, steps);
    merged.ms = ms_since(started);
    if (!summary) {
        std::fprintf(stderr, "the merge failed\n");
        std::exit(1);
    }
    merged.step_added = document.revision != revision;
    return merged;
}

std::string load() {
    std::ifstream in("/proc/loadavg");
    double one = 0, five = 0, fifteen = 0;
    in >> one >> five >> fifteen;
    return fmt::format("load average: {:.2f}, {:.2f}, {:.2f}", one, five, fifteen);
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

} // namespace

int main(int argc, char** argv) {
    quav::core::tune_allocation();
    Size size;
    // The sizes are taken only when all four are given; with fewer, the defaults stay.
    if (argc >= 5) size = {std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4])};
    // The word counts only as the fifth argument, after the four sizes; given alone it is ignored
    // and the merges run.
    const bool merges = !(argc == 6 && std::string_view(argv[5]) == "mapping");
    Size five = size;
    // A tenth of the catalogs, but at least one: 50 gives 5, and 4 gives 1 instead of 0.
    five.catalogs = std::max(1, size.catalogs / 10);

    fmt::print("Unity Catalog rows: {} catalogs x {} schemas x {} tables x {} columns, {} lineage rows, {} jobs, {} "
               "code files naming {} tables each\n{}\n",
               size.catalogs, size.schemas, size.tables, size.columns, size.catalogs * size.schemas * size.tables,
               size.catalogs * kJobsPerCatalog, size.catalogs * kCodePerCatalog, kTablesPerCode, load());

    // Both sizes before this process maps anything, so each child starts from the same heap.
    const Timing small = map_in_children(five, 3);
    const Timing whole = map_in_children(size, 2);
    fmt::print("result of {} catalogs: digest {:016x}\n", five.catalogs, small.digest);
    fmt::print("{:<48}{:>10}{:>12}  {}\n", "stage (fresh process each)", "CPU ms", "page faults", "goal");
    fmt::print("{:<48}{:>10.1f}{:>12}\n", "one pass reading every cell (floor)", whole.floor_ms, whole.floor_faults);
    // Both numbers come from the same child. A mapping of 2600 ms over a floor of 650 ms prints
    // 4.00x and meets the goal.
    fmt::print("{:<48}{:>10.1f}{:>12}  {:.2f}x the floor, <= 5x {}\n", "mapping (columns read + map_unity_catalog)",
               whole.mapping_ms, whole.mapping_faults, whole.mapping_ms / whole.floor_ms,
               verdict(whole.mapping_ms <= 5 * whole.floor_ms));
    // With 50 catalogs against 5 the work is ten times larger, so the limit of 12 leaves a fifth
    // over linear growth. Below ten catalogs the smaller size is one catalog and the ratio of
    // sizes is no longer ten.
    fmt::print("{:<48}{:>10.1f}{:>12}  floor {:.1f} ms; whole / {} catalogs {:.1f}x, <= 12x {}\n",
               fmt::format("mapping, {} catalogs", five.catalogs), small.mapping_ms, small.mapping_faults,
               small.floor_ms, five.catalogs, whole.mapping_ms / small.mapping_ms,
               verdict(whole.mapping_ms <= 12 * small.mapping_ms));
    if (!merges) {
        fmt::print("{}\n", load());
        return 0;
    }

    // Taken before this process maps anything itself, as the base for the document's memory.
    const double start_mb = resident_mb();
    Mapped mapped = map_rows(size);
    // The counts are read now because the result is moved into the merge below.
    const std::size_t elements = mapped.result.elements.size();
    const std::size_t relationships = mapped.result.relationships.size();
    auto document = std::make_unique<quav::core::draft::DocumentState>();
    const Merged first = merge_into(*document, std::move(mapped.result));
    // Hands free heap pages back to the system first; otherwise memory freed after the mapping and
    // merge would still be resident and be counted as the document's.
    malloc_trim(0);
    const double model_mb = resident_mb() - start_mb;

    // The same rows again, merged into the synced document.
    Mapped rerun = map_rows(size);
    const Merged unchanged = merge_into(*document, std::move(rerun.result));

    fmt::print("result: {} elements, {} relationships, {} views; {} column rows, {:.0f} MB of cell text\n", elements,
               relationships, first.views, mapped.column_rows, static_cast<double>(mapped.cells_bytes) / 1e6);
    // The average is guarded because a merge may lay out no view, which would divide by zero.
    fmt::print("{:<48}{:>10.1f}  {} views laid out, {:.1f} ms each\n", "merge into an empty document", first.ms,
               first.layouts, first.layouts > 0 ? first.layout_ms / static_cast<double>(first.layouts) : 0.0);
    fmt::print("{:<48}{:>10.1f}  {} views laid out; undo step {} (goal: none) {}\n",
               "unchanged re-map merged into the synced one", unchanged.ms, unchanged.layouts,
               unchanged.step_added ? "added" : "none", verdict(!unchanged.step_added));
    fmt::print("the document after the first merge: {:.0f} MB resident over the start\n{}\n", model_mb, load());
    return 0;
}
