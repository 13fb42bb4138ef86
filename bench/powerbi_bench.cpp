// bench/run powerbi: a Power BI tenant of 100 workspaces, each with 50 semantic models (5 tables
// of 6 columns, 5 measures, a Power Query source per table, a report each) and 10 dataflows,
// scanned over HTTPS from the replay server in this process with the admin scanner (its waits
// at zero) and refreshes on, stage by stage:
//   scan      scan_powerbi: requests, time, peak resident growth;
//   mapping   map_powerbi_scan of what the scan read;
//   pasted    the scan's result as a saved scanner file, read by parse_powerbi_scan_text and
//             mapped as pbi_import_text does;
// beside the floors: bare libcurl replaying the scan's request log 8 requests in flight, each
// answer then read by the JSON reader; and the JSON reader alone on the saved file, whose
// result's heap is the memory yardstick.
//
// Every run happens in a child process of its own; times are the best of three with the
// replay server's CPU time in this process taken off. The answers are built once and kept packed.
#include "child_run.hpp"
#include "core/allocation.hpp"
#include "curl_multi_replay.hpp"

#include "app/connectors/powerbi/powerbi_read.hpp"
#include "base/json/parse.hpp"
#include "core/powerbi/scan_mapping.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

namespace fs = std::filesystem;
namespace pbi = quav::app::connectors::powerbi;
using quav::platform::testing::LoggedRequest;
using quav::platform::testing::ReplayServer;
using quav::platform::testing::ScriptedReply;
using quav::platform::testing::TestCertificates;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// Builds a synthetic tenant, times the scan, the mapping and the saved-file path against their
// floors, and prints a table that marks goals met or MISSED. The builders nest from guid up to
// scan_result and derive ids and names from the indices w, m, d and t, so references between
// objects agree without a table of ids. The warm-up scan_run in main must come first: it fills the
// remembered answers, yields the request log that floor_run replays and saves the file that
// pasted_run and reader_alone read. Children measure through stage and send figures back, while
// the parent runs the server and adds its CPU time and counts.
constexpr int kWorkspaces = 100;
constexpr int kModels = 50;
constexpr int kTables = 5;
constexpr int kColumns = 6;
constexpr int kMeasures = 5;
// Models pick their dataflow and data source by m % kDataflows, so with 50 models each of the ten
// is shared by five models of its workspace.
constexpr int kDataflows = 10;
// Must stay at or below 28: refresh_history counts the day of the month down from 28, and a 29th
// entry would be dated day 00.
constexpr int kRefreshEntries = 20;

// The first group holds a, the second the kind and the last b, all in hexadecimal: guid(2, 3, 17)
// is 00000003-0002-4a5b-8c6d-000000000011. The kind keeps a model and a dataflow with the same
// indices apart, so a new sort of object needs a kind not used yet.
std::string guid(int kind, int a, int b = 0) { return fmt::format("{:08x}-{:04x}-4a5b-8c6d-{:012x}", a, kind, b); }
std::string workspace_id(int w) { return guid(1, w); }
std::string model_id(int w, int m) { return guid(2, w, m); }
std::string dataflow_id(int w, int d) { return guid(3, w, d); }
std::string source_id(int w, int d) { return guid(4, w, d); }

// A table's Power Query source: mostly a navigated SQL table, every fifth a native query, every
// seventh a Snowflake table, as models built in Power BI Desktop hold them.
std::string m_expression(int w, int m, int t) {
    const std::string server = fmt::format("sql{}.database.windows.net", w % 10);
    // Agrees with the data source the model refers to: model 17 uses source 7 of its workspace,
    // which scan_result gives database 7 % 5 = 2, and 17 % 5 is 2 as well. Changing kDataflows to
    // a number that 5 does not divide would break this match.
    const std::string database = fmt::format("sales{}", m % 5);
    // As kTables is 5, this holds exactly when t is 0, so the first table of each model is the
    // native query. Doubled braces in these texts are fmt's escape for one brace.
    if ((m * kTables + t) % 5 == 0)
        return fmt::format("let\n    Source = Sql.Database(\"{}\", \"{}\"),\n    Rows = Value.NativeQuery(Source, "
                           "\"SELECT o.id, o.amount, c.name FROM dbo.orders_{} o JOIN dbo.customers c ON c.id = "
                           "o.customer_id\", null, [EnableFolding=true])\nin\n    Rows",
                           server, database, t);
    // Tested second, so a table number divisible by both 5 and 7 stays a native query: model 7,
    // table 0 is number 35. Model 1, table 2 is number 7 and comes here. Of the 250 tables of a
    // workspace, 50 are native queries, 28 Snowflake and 172 navigated SQL.
    if ((m * kTables + t) % 7 == 0)
        return fmt::format("let\n    Source = Snowflake.Databases(\"acme.snowflakecomputing.com\", \"WH\"),\n"
                           "    Db = Source{{[Name=\"SALES\",Kind=\"Database\"]}}[Data],\n"
                           "    Schema = Db{{[Name=\"PUBLIC\",Kind=\"Schema\"]}}[Data],\n"
                           "    Table = Schema{{[Name=\"ORDERS_{}\",Kind=\"Table\"]}}[Data]\nin\n    Table",
                           t);
    // Four braces in a row come out as two, the nested list that Table.TransformColumnTypes takes.
    return fmt::format("let\n    Source = Sql.Database(\"{}\", \"{}\"),\n    Orders = Source{{[Schema=\"dbo\",Item="
                       "\"orders_{}\"]}}[Data],\n    Typed = Table.TransformColumnTypes(Orders, {{{{\"amount\", "
                       "Currency.Type}}}})\nin\n    Typed",
                       server, database, t);
}

Json model(int w, int m) {
    Json tables = Json::array();
    for (int t = 0; t < kTables; ++t) {
        Json columns = Json::array();
        // Types go round by c % 3: columns 0 and 3 are Int64, 1 and 4 String, 2 and 5 Decimal.
        for (int c = 0; c < kColumns; ++c)
            columns.push_back({{"name", fmt::format("column_{}", c)},
                               {"dataType", c % 3 == 0   ? "Int64"
                                            : c % 3 == 1 ? "String"
                                                         : "Decimal"},
                               {"isHidden", false},
                               {"columnType", "Data"}});
        Json measures = Json::array();
        // The test on t sits in the loop condition, so tables after the first get an empty
        // measures array and the five measures count per model, not per table.
        for (int k = 0; t == 0 && k < kMeasures; ++k)
            measures.push_back({{"name", fmt::format("Total {}", k)},
                                {"expression", fmt::format("SUM('orders_{}'[column_{}])", t, k % kColumns)},
                                {"description", "Summed over the visible rows"},
                                {"isHidden", false}});
        // The arrays are moved into the table, which spares a deep copy of each; both are made
        // afresh on the next pass.
        tables.push_back({{"name", fmt::format("orders_{}", t)},
                          {"columns", std::move(columns)},
                          {"measures", std::move(measures)},
                          {"isHidden", false},
                          {"source", Json::array({{{"expression", m_expression(w, m, t)}}})}});
    }
    // The source and the upstream dataflow use the same index m % kDataflows, and dataflow d
    // itself lists source d in workspace(), so a model, its dataflow and their source form one
    // consistent chain.
    return {{"id", model_id(w, m)},
            {"name", fmt::format("Sales model {}", m)},
            {"configuredBy", "analyst@contoso.com"},
            {"isRefreshable", true},
            {"targetStorageMode", "Import"},
            {"tables", std::move(tables)},
            {"datasourceUsages", Json::array({{{"datasourceInstanceId", source_id(w, m % kDataflows)}}})},
            {"upstreamDataflows",
             Json::array({{{"targetDataflowId", dataflow_id(w, m % kDataflows)}, {"groupId", workspace_id(w)}}})}};
}

Json workspace(int w) {
    Json models = Json::array();
    Json reports = Json::array();
    for (int m = 0; m < kModels; ++m) {
        models.push_back(model(w, m));
        // One report per model, tied to it by datasetId; the report's own id has kind 5 with the
        // same indices.
        reports.push_back(
            {{"id", guid(5, w, m)},
             {"name", fmt::format("Sales report {}", m)},
             {"datasetId", model_id(w, m)},
             {"reportType", "PowerBIReport"},
             {"webUrl", fmt::format("https://app.powerbi.com/groups/{}/reports/{}", workspace_id(w), guid(5, w, m))}});
    }
    Json dataflows = Json::array();
    for (int d = 0; d < kDataflows; ++d)
        dataflows.push_back({{"objectId", dataflow_id(w, d)},
                             {"name", fmt::format("Staging flow {}", d)},
                             {"configuredBy", "engineer@contoso.com"},
                             {"datasourceUsages", Json::array({{{"datasourceInstanceId", source_id(w, d)}}})}});
    return {{"id", workspace_id(w)},
            {"name", fmt::format("Workspace {:03}", w)},
            {"type", "Workspace"},
            {"state", "Active"},
            {"reports", std::move(reports)},
            {"datasets", std::move(models)},
            {"dataflows", std::move(dataflows)}};
}

// Gives the whole tenant as one compact JSON text: 5,000 models, 25,000 tables, 150,000 columns,
// 25,000 measures and 1,000 data sources. The tree is freed on return and only the text stays.
std::string scan_result() {
    Json workspaces = Json::array();
    Json sources = Json::array();
    for (int w = 0; w < kWorkspaces; ++w) {
        workspaces.push_back(workspace(w));
        // One source per dataflow index. The server and database are computed by the same
        // remainders as in m_expression, so the declared connection and the one in the query text
        // name the same database.
        for (int d = 0; d < kDataflows; ++d)
            sources.push_back({{"datasourceType", "Sql"},
                               {"connectionDetails",
                                {{"server", fmt::format("sql{}.database.windows.net", w % 10)},
                                 {"database", fmt::format("sales{}", d % 5)}}},
                               {"datasourceId", source_id(w, d)},
                               {"gatewayId", guid(6, w)}});
    }
    return Json{{"workspaces", std::move(workspaces)}, {"datasourceInstances", std::move(sources)}}.dump();
}

// Makes the history newest first, one entry a day from 2024-05-28 back to 2024-05-09, each lasting
// 12 minutes 30 seconds. The flag picks the words for a dataflow's transactions or a model's
// refreshes.
Json refresh_history(bool dataflow) {
    Json entries = Json::array();
    for (int r = 0; r < kRefreshEntries; ++r) {
        const std::string day = fmt::format("2024-05-{:02}", 28 - r);
        Json entry{{"startTime", day + "T06:00:00Z"}, {"endTime", day + "T06:12:30Z"}};
        // Entries 4 and 13 fail, the 24th and the 15th of the month, so histories mix both
        // outcomes. A good run is called Success for a dataflow and Completed for a model.
        entry["status"] = dataflow ? (r % 9 == 4 ? "Failed" : "Success") : (r % 9 == 4 ? "Failed" : "Completed");
        if (!dataflow) entry["refreshType"] = "Scheduled";
        entries.push_back(std::move(entry));
    }
    return {{"value", std::move(entries)}};
}

// The Power BI REST interface as the scan meets it, every path under "/v1.0/myorg".
ScriptedReply powerbi_reply(const LoggedRequest& request) {
    // The target must be at least as long as the prefix, or substr throws; main registers this
    // handler under that same prefix.
    const std::string path = request.target.substr(std::string_view("/v1.0/myorg").size());
    if (path.starts_with("/admin/workspaces/getInfo"))
        return {.status = 202,
                .body = R"({"id":"scan-1","createdDateTime":"2024-05-01T06:00:00Z","status":"NotStarted"})"};
    // Reports success on the first ask, so one status request is enough, which the request count
    // in main relies on.
    if (path.starts_with("/admin/workspaces/scanStatus/"))
        return {.body = R"({"id":"scan-1","createdDateTime":"2024-05-01T06:00:00Z","status":"Succeeded"})"};
    if (path.starts_with("/admin/workspaces/scanResult/")) return {.body = scan_result()};
    // The remaining paths differ in the ids before the last part, so they are recognised by a
    // piece inside the path rather than by its start.
    if (path.find("/refreshSchedule") != std::string::npos)
        return {.body = R"({"enabled":true,"days":["Monday","Wednesday","Friday"],"times":["06:00","18:00"],)"
                        R"("localTimeZoneId":"UTC","notifyOption":"MailOnFailure"})"};
    // The question mark is part of the match: a history request without a query string falls
    // through to the 404 below.
    if (path.find("/refreshes?") != std::string::npos) return {.body = refresh_history(false).dump()};
    if (path.find("/transactions?") != std::string::npos) return {.body = refresh_history(true).dump()};
    // A path not foreseen here is answered with an error rather than an empty success.
    return {.status = 404, .body = R"({"error":{"code":"NotFound"}})"};
}

// Reads in binary mode, so the bytes arrive unchanged. A file that cannot be opened gives an empty
// text, not an error.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// No waits between status reads; the moment the refresh step began noted in `refresh_began`.
pbi::ScanHooks no_waits(std::optional<Clock::time_point>& refresh_began) {
    return {.progress =
                [&refresh_began](const std::string& text) {
                    // Only the first matching message sets the time. The match depends on how the
                    // scan words its progress text: if that changes, the optional stays empty and
                    // the refresh step is reported as 0. The hook holds a reference, so the
                    // optional must outlive the scan.
                    if (!refresh_began && text.starts_with("Reading refresh history")) refresh_began = Clock::now();
                },
            .wait = [](std::chrono::seconds) {}};
}

// Names the workspaces by the ids that scan_result gives them. The three scanner requests counted
// in main assume that all of them go in one batch.
quav::core::powerbi::ScanOptions scan_options() {
    quav::core::powerbi::ScanOptions options;
    for (int w = 0; w < kWorkspaces; ++w) options.workspaces.push_back(workspace_id(w));
    return options;
}

// Runs inside the child. On failure the message goes to stderr and std::_Exit ends the process at
// once, without destructors or exit handlers, so no figures of a failed scan are reported.
quav::core::powerbi::PbiScan scan_or_exit(std::optional<Clock::time_point>& refresh_began) {
    const quav::core::powerbi::Auth auth{.token = quav::base::Secret(std::string("bench-token"))};
    auto scan = pbi::scan_powerbi(auth, scan_options(), no_waits(refresh_began));
    if (!scan) {
        std::fprintf(stderr, "the scan failed: %s\n", quav::core::model::fmt_core_error(scan.error()).c_str());
        std::_Exit(1);
    }
    return std::move(*scan);
}

// One stage of a run in a child: its time, peak resident growth and the heap its result holds.
struct Stage {
    double seconds = 0;
    double peak_mb = 0;
    double result_mb = 0;
};

// Whatever work builds must be stored in a variable outside it, or it is freed before the heap is
// read again and result_mb misses it. Memory that work frees counts against its result, so a stage
// that consumes its input can show a small or negative figure.
template <class Work>
Stage stage(Work&& work) {
    // The high-water mark only rises, so without the reset an earlier, larger peak would hide what
    // this stage adds.
    quav::bench::reset_high_water();
    const long start_kb = quav::bench::high_water_kilobytes();
    const long long heap_before = quav::bench::heap_bytes();
    const auto started = Clock::now();
    work();
    Stage figures;
    // Read before the memory figures, so taking those is not part of the time.
    figures.seconds = quav::bench::seconds_since(started);
    figures.result_mb = static_cast<double>(quav::bench::heap_bytes() - heap_before) / 1e6;
    figures.peak_mb = static_cast<double>(quav::bench::high_water_kilobytes() - start_kb) / 1024.0;
    return figures;
}

// Filled in two halves: the child sets the stages, the refresh time and the mapped counts; the
// parent then sets the replay time, requests and handshakes, which only it can see as it hosts the
// server. It holds plain numbers, since a pointer into the child's memory would mean nothing in
// the parent.
struct ScanRun {
    Stage scan, mapping;
    double refresh_seconds = 0; // the part of the scan spent in the refresh step
    std::size_t elements = 0, relationships = 0, warnings = 0;
    double replay_seconds = 0;
    std::size_t requests = 0;
    int handshakes = 0;
};

// The scan and then its mapping; the scan's result saved to `saved` when asked.
ScanRun scan_run(ReplayServer& server, const fs::path& saved) {
    // Cleared before each run, so the request count, and the log that main copies after the
    // warm-up, belong to one scan alone.
    server.clear_log();
    const double cpu_before = quav::bench::cpu_seconds();
    ScanRun run = quav::bench::run_in_child<ScanRun>([&] {
        ScanRun child;
        std::optional<quav::core::powerbi::PbiScan> scan;
        std::optional<Clock::time_point> refresh_began;
        child.scan = stage([&] { scan = scan_or_exit(refresh_began); });
        // Measured to the end of the scan, so it covers all that follows the first refresh
        // message, not just the requests.
        if (refresh_began) child.refresh_seconds = quav::bench::seconds_since(*refresh_began);
        // Saved before the mapping, which frees the scan as it goes, as the application's does;
        // streamed, so no text of the whole result is freed for the mapping to reuse.
        if (!saved.empty()) std::ofstream(saved, std::ios::binary) << scan->result;
        // Taken now because the scan is moved into the mapping below and must not be read
        // afterwards.
        const std::size_t scan_warnings = scan->warnings.size();
        std::optional<quav::core::powerbi::PowerBiImport> mapped;
        child.mapping = stage([&] { mapped = quav::core::powerbi::map_powerbi_scan(std::move(*scan)); });
        child.elements = mapped->import.elements.size();
        child.relationships = mapped->import.relationships.size();
        child.warnings = scan_warnings + mapped->warnings.size();
        return child;
    });
    // The child's work is not in this figure: the difference is what this process, and so the
    // server in it, spent while the child ran.
    run.replay_seconds = quav::bench::cpu_seconds() - cpu_before;
    run.requests = server.requests().size();
    run.handshakes = server.handshakes();
    return run;
}

struct FloorRun {
    double seconds = 0;
    double replay_seconds = 0;
    double peak_mb = 0;
    std::size_t bytes = 0;
    int handshakes = 0;
};

// Replays the given log and parses each answer, which sets the least time the same traffic can
// take. Transfers and parsing run one after the other inside a single stage, so both are in its
// seconds.
FloorRun floor_run(ReplayServer& server, const std::vector<LoggedRequest>& log, const std::string& ca_file) {
    server.clear_log();
    const double cpu_before = quav::bench::cpu_seconds();
    FloorRun run = quav::bench::run_in_child<FloorRun>([&] {
        FloorRun child;
        const Stage figures = stage([&] {
            // All bodies stay in memory until the stage ends and so count in its peak, whereas
            // each parsed value below is dropped as soon as it has been checked.
            const quav::bench::MultiReplay replayed = quav::bench::curl_multi_replay(log, server.origin(), ca_file, 8);
            for (const std::string& body : replayed.bodies) {
                child.bytes += body.size();
                if (!quav::base::json::parse(body)) {
                    std::fprintf(stderr, "libcurl brought back an answer that is not JSON\n");
                    std::_Exit(1);
                }
            }
        });
        child.seconds = figures.seconds;
        child.peak_mb = figures.peak_mb;
        return child;
    });
    run.replay_seconds = quav::bench::cpu_seconds() - cpu_before;
    run.handshakes = server.handshakes();
    return run;
}

struct PastedRun {
    Stage parse, mapping;
    std::size_t elements = 0;
};

PastedRun pasted_run(const fs::path& saved) {
    return quav::bench::run_in_child<PastedRun>([&] {
        PastedRun child;
        // Read outside the stage, so neither the file access nor the memory for the text is
        // charged to the parser.
        const std::string text = slurp(saved);
        std::optional<quav::core::powerbi::PbiScan> scan;
        child.parse = stage([&] {
            auto parsed = quav::core::powerbi::parse_powerbi_scan_text(text);
            if (!parsed) std::_Exit(1);
            scan = std::move(*parsed);
        });
        std::optional<quav::core::powerbi::PowerBiImport> mapped;
        // The parsed scan is moved in, as in scan_run, so both mapping figures are taken under the
        // same conditions.
        child.mapping = stage([&] { mapped = quav::core::powerbi::map_powerbi_scan(std::move(*scan)); });
        child.elements = mapped->import.elements.size();
        return child;
    });
}

Stage reader_alone(const fs::path& saved) {
    return quav::bench::run_in_child<Stage>([&] {
        const std::string text = slurp(saved);
        // Declared outside the stage so that the parsed tree is still alive when the heap is read;
        // its size becomes the yardstick for the memory limits in main.
        std::optional<quav::base::json::Value> value;
        return stage([&] {
            auto parsed = quav::base::json::parse(text);
            if (!parsed) std::_Exit(1);
            value = std::move(*parsed);
        });
    });
}

// A scan of 2.0 s during which the server used 0.5 s of CPU counts as 1.5 s.
double less_replay(double seconds, double replay) { return seconds - replay; }

// Keeps the run with the smallest key, and the earlier one on a tie. All figures of the result
// come from that one run; they are not separate minima. Callers must name Run, as it cannot be
// deduced from a lambda.
template <class Run, class Key>
Run best_of_three(const std::function<Run()>& run, Key key) {
    Run best = run();
    for (int round = 1; round < 3; ++round) {
        Run next = run();
        if (key(next) < key(best)) best = next;
    }
    return best;
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

} // namespace

int main() {
    quav::core::tune_allocation();
    // Declared before the server, which is handed a pointer to it, and so destroyed after it. The
    // saved scan result is put in its folder too.
    const TestCertificates certificates;
    if (!certificates.valid()) {
        std::fprintf(stderr, "openssl could not make the certificates\n");
        return 1;
    }
    ReplayServer server(ReplayServer::Scheme::https, &certificates);
    ::setenv("RUVEK_TEST_CA_FILE", certificates.ca_file().c_str(), 1);
    ::setenv("RUVEK_BASE_URL_POWERBI", server.origin().c_str(), 1);
    server.handle("/v1.0/myorg", quav::bench::remembered(powerbi_reply));

    fmt::print("Power BI: {} workspaces x {} models ({} tables, {} measures, a Power Query source per table), {} "
               "dataflows each; scanner, refreshes on\n{}\n",
               kWorkspaces, kModels, kTables, kMeasures, kDataflows, quav::bench::load_average());

    // Warm-up: every answer built and kept, the requests logged, the result saved.
    const fs::path saved = certificates.folder() / "scan-result.json";
    const ScanRun first = scan_run(server, saved);
    // Copied before the next scan_run clears the server's log.
    const std::vector<LoggedRequest> log = server.requests();

    // Two requests per model, matching the history and schedule answers, and one per dataflow for
    // its transactions: 100 * (50 * 2 + 10) = 11,000 jobs, of which the scan makes at most
    // kMostRefreshJobs.
    const std::size_t jobs = kWorkspaces * (kModels * 2 + kDataflows);
    const std::size_t implied = 3 + std::min(jobs, pbi::kMostRefreshJobs);
    const auto scan_key = [](const ScanRun& run) { return less_replay(run.scan.seconds, run.replay_seconds); };
    const auto floor_key = [](const FloorRun& run) { return less_replay(run.seconds, run.replay_seconds); };
    ScanRun ours = first;
    FloorRun floor{};
    // Scan and floor take turns, so a change in the machine's load during the benchmark falls on
    // both. Round 0 replaces the starting values without comparing, which keeps the warm-up, with
    // its cost of building the answers, out of the result.
    for (int round = 0; round < 3; ++round) {
        // The empty path means that this scan is not saved.
        const ScanRun mine = scan_run(server, {});
        if (round == 0 || scan_key(mine) < scan_key(ours)) ours = mine;
        const FloorRun theirs = floor_run(server, log, certificates.ca_file());
        if (round == 0 || floor_key(theirs) < floor_key(floor)) floor = theirs;
    }
    const PastedRun pasted = best_of_three<PastedRun>([&] { return pasted_run(saved); },
                                                      [](const PastedRun& run) { return run.parse.seconds; });
    const Stage reader =
        best_of_three<Stage>([&] { return reader_alone(saved); }, [](const Stage& run) { return run.seconds; });

    const double scan_s = scan_key(ours);
    const double floor_s = floor_key(floor);
    const double text_mb = static_cast<double>(fs::file_size(saved)) / 1e6;
    const double yardstick = 2 * reader.result_mb;
    // The count must match exactly; a request too many misses the goal just as one too few does.
    fmt::print("requests: {} by the scan ({} TLS handshakes), {} the reading implies (3 scanner, {} of {} refresh "
               "jobs) {}\n",
               ours.requests, ours.handshakes, implied, std::min(jobs, pbi::kMostRefreshJobs), jobs,
               verdict(ours.requests == implied));
    fmt::print("{:<44}{:>10}{:>14}  {}\n", "stage", "ms", "peak RSS MB", "goal");
    fmt::print("{:<44}{:>10.1f}{:>14.1f}  {}\n", "libcurl, 8 in flight, + JSON reader (floor)", floor_s * 1e3,
               floor.peak_mb, "");
    // The goal is at most 1.3 times the floor: 1,000 ms against a floor of 800 ms is 1.25x and
    // met.
    fmt::print("{:<44}{:>10.1f}{:>14.1f}  {}\n", "scan_powerbi", scan_s * 1e3, ours.scan.peak_mb,
               fmt::format("{:.2f}x {}", scan_s / floor_s, verdict(scan_s <= 1.3 * floor_s)));
    // Plain elapsed time, with the server's CPU time still in it, unlike the scan's figure above.
    fmt::print("{:<44}{:>10.1f}\n", "  of which the refresh step", ours.refresh_seconds * 1e3);
    fmt::print("{:<44}{:>10.1f}{:>14.1f}  {}\n", "map_powerbi_scan", ours.mapping.seconds * 1e3, ours.mapping.peak_mb,
               verdict(ours.mapping.seconds <= 1.0));
    fmt::print("{:<44}{:>10.1f}{:>14.1f}  {}\n", fmt::format("JSON reader alone on the {:.1f} MB file", text_mb),
               reader.seconds * 1e3, reader.peak_mb, "");
    fmt::print("{:<44}{:>10.1f}{:>14.1f}  {}\n", "parse_powerbi_scan_text", pasted.parse.seconds * 1e3,
               pasted.parse.peak_mb,
               fmt::format("{:.2f}x {}", pasted.parse.seconds / reader.seconds,
                           verdict(pasted.parse.seconds <= 1.2 * reader.seconds)));
    fmt::print("{:<44}{:>10.1f}{:>14.1f}  {}\n", "  then map_powerbi_scan (pbi_import_text)",
               pasted.mapping.seconds * 1e3, pasted.mapping.peak_mb, "");
    fmt::print("mapped: {} elements, {} relationships, {} warnings; pasted: {} elements\n", ours.elements,
               ours.relationships, ours.warnings, pasted.elements);
    // Each peak is held against twice the heap of the parsed tree: a tree of 300 MB allows 600 MB
    // of growth.
    fmt::print("parsed result holds {:.1f} MB; peak RSS growth limit {:.1f} MB (2x): scan {:.1f} {}, mapping {:.1f} "
               "{}, pasted parse {:.1f} {}\n",
               reader.result_mb, yardstick, ours.scan.peak_mb, verdict(ours.scan.peak_mb <= yardstick),
               ours.mapping.peak_mb, verdict(ours.mapping.peak_mb <= yardstick), pasted.parse.peak_mb,
               verdict(pasted.parse.peak_mb <= yardstick));
    fmt::print("{}\n", quav::bench::load_average());
    // A missed goal shows only in the printed table; the exit code stays 0.
    return 0;
}
