// bench/run warehouses, SQL Server half: a scan of 2,000 tables from the TDS replay in this
// process (TLS inside the pre-login, as a server that requires encryption answers), beside
// Debian's tsql sending the same batches in the same order over one connection of its own.
//
// The server: two databases of ten schemas of 100 tables with ten columns each, a primary key on
// every table, 1,000 foreign keys, 300 procedures and views of about 4 KB each (two of them
// reading and writing tables), a dependency row per table a module touches, a usage row per
// table, and a few SQL Agent jobs.
//
// Times are the best of three, each less the replay server's CPU time meanwhile (its threads in
// this process), so that what is compared is the clients' work. Heap is what the scan's own
// thread held at most over what it held before, beside the bytes of text in the rows it read.
#include "child_run.hpp"
#include "import_accounting.hpp"
#include "core/allocation.hpp"
#include "main_thread_heap.hpp"

#include "support/tds_replay_server.hpp"
#include "app/connectors/sqlserver/sqlserver_connection.hpp"
#include "app/connectors/sqlserver/sqlserver_read.hpp"
#include "base/json/record.hpp"
#include "core/sqlserver/sqlserver_catalog.hpp"
#include "core/sqlserver/sqlserver_mapping.hpp"
#include "platform/replay_server_test_support.hpp"

#include <fmt/format.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
namespace sql = quav::core::sqlserver;
using quav::checks::TdsReplayServer;
using quav::checks::TdsReply;
using quav::checks::TdsResultSet;
using quav::checks::TdsType;
using Cells = std::vector<std::optional<std::string>>;
using Clock = std::chrono::steady_clock;

constexpr int kSchemas = 10;
constexpr int kTablesPerSchema = 100;
constexpr int kColumns = 10;
constexpr int kModulesPerDatabase = 150;
constexpr std::string_view kUser = "scanner";
constexpr std::string_view kPassword = "S3cret!pw";
const std::vector<std::string> kDatabases{"Sales", "Ops"};

std::string schema_name(int schema) { return fmt::format("s{}", schema); }
std::string table_name(int schema, int table) { return fmt::format("t{}_{:03}", schema, table); }

// A procedure of about 4 KB that copies one table into the next, or a view joining them: the
// statements a lineage reader has to find among comments and other text.
std::string module_text(int number, bool view, const std::string& from, const std::string& to) {
    std::string text;
    if (view) {
        text = fmt::format("CREATE VIEW s0.v{0:03} AS\n-- Orders joined to their parents for the nightly report.\n"
                           "SELECT a.id, a.parent, a.c2, a.c3, b.c4, b.c5\nFROM {1} a\nJOIN {2} b ON b.id = a.parent\n",
                           number, from, to);
    } else {
        text = fmt::format("CREATE PROCEDURE s0.load_{0:03} @since datetime2 AS\nBEGIN\n  SET NOCOUNT ON;\n"
                           "  INSERT INTO {2} (id, parent, c2, c3)\n  SELECT id, parent, c2, c3 FROM {1} WHERE c9 > "
                           "@since;\n",
                           number, from, to);
    }
    for (int line = 0; text.size() < 4000; ++line)
        text += fmt::format("  -- step {}: keep the history of every row as it was before the load, {}\n", line,
                            view ? "for auditors" : "and note the batch");
    if (!view) text += fmt::format("  UPDATE {} SET c4 = NULL WHERE c4 = '';\nEND\n", to);
    return text;
}

struct Server {
    std::map<std::string, TdsReply> replies; // by statement, in no particular order
    std::vector<std::string> order;          // the scan's statements in its order
    std::size_t text_bytes = 0;              // every cell's text
    std::size_t tables = 0;
};

TdsReply texts(std::vector<std::string> names, std::vector<Cells> rows, std::size_t& bytes) {
    for (const auto& row : rows)
        for (const auto& cell : row)
            if (cell) bytes += cell->size();
    return TdsReply{.results = {quav::checks::tds_texts(std::move(names), std::move(rows))}};
}

Server make_server() {
    Server server;
    auto& bytes = server.text_bytes;
    const auto add = [&](const std::string& statement, TdsReply reply) {
        server.order.push_back(statement);
        server.replies[statement] = std::move(reply);
    };
    add("SELECT name, data_source FROM sys.servers WHERE is_linked = 1", texts({"name", "data_source"}, {}, bytes));
    for (std::size_t d = 0; d < kDatabases.size(); ++d) {
        const std::string& database = kDatabases[d];
        std::vector<Cells> objects, columns, primary, foreign, dependencies, usage;
        TdsResultSet modules{.columns = {{"s", TdsType::nvarchar}, {"o", TdsType::nvarchar}, {"t", TdsType::nvarchar},
                                         {"definition", TdsType::nvarchar_max}}};
        for (int s = 0; s < kSchemas; ++s)
            for (int t = 0; t < kTablesPerSchema; ++t) {
                const std::string schema = schema_name(s);
                const std::string table = table_name(s, t);
                ++server.tables;
                objects.push_back({schema, table, "USER_TABLE",
                                   t % 4 == 0 ? Cells::value_type("Loaded nightly from the shop") : std::nullopt});
                for (int c = 0; c < kColumns; ++c) {
                    const bool text = c >= 2;
                    columns.push_back({schema, table, c == 0 ? "id" : c == 1 ? "parent" : fmt::format("c{}", c),
                                       std::to_string(c + 1), text ? "nvarchar" : "int", text ? "200" : "4",
                                       text ? "0" : "10", "0", c == 0 ? "NO" : "YES"});
                }
                primary.push_back({schema, table, "id"});
                // Every other table refers to the one before it: 500 keys a database.
                if (t % 2 == 1) foreign.push_back({schema, table, "parent", schema, table_name(s, t - 1), "id"});
                usage.push_back({schema, table, std::to_string(t * 3), "2026-01-02 03:04:05",
                                 t % 3 == 0 ? Cells::value_type("2026-01-03 01:00:00") : std::nullopt});
            }
        for (int m = 0; m < kModulesPerDatabase; ++m) {
            const bool view = m % 3 == 2;
            const int s = m % kSchemas;
            const int t = (m * 7) % (kTablesPerSchema - 1);
            const std::string from = schema_name(s) + "." + table_name(s, t);
            const std::string to = schema_name(s) + "." + table_name(s, t + 1);
            const std::string name = view ? fmt::format("v{:03}", m) : fmt::format("load_{:03}", m);
            const std::string type = view ? "VIEW" : "SQL_STORED_PROCEDURE";
            objects.push_back({"s0", name, type, std::nullopt});
            modules.rows.push_back({"s0", name, type, module_text(m, view, from, to)});
            for (const auto& [schema, table] : {std::pair(schema_name(s), table_name(s, t)),
                                                std::pair(schema_name(s), table_name(s, t + 1))})
                dependencies.push_back({"s0", name, type, std::nullopt, std::nullopt, schema, table});
        }
        for (const auto& row : modules.rows)
            for (const auto& cell : row) bytes += cell ? cell->size() : 0;
        const auto statements = sql::sqlserver_catalog_queries(database);
        add(statements[0].sql, texts({"s", "o", "t", "d"}, std::move(objects), bytes));
        add(statements[1].sql, texts({"s", "t", "c", "i", "ty", "l", "p", "sc", "n"}, std::move(columns), bytes));
        add(statements[2].sql, texts({"s", "t", "c"}, std::move(primary), bytes));
        add(statements[3].sql, texts({"a", "b", "c", "d", "e", "f"}, std::move(foreign), bytes));
        add(statements[4].sql, TdsReply{.results = {std::move(modules)}});
        add(statements[5].sql, texts({"s", "o", "t", "rs", "rd", "rsc", "re"}, std::move(dependencies), bytes));
        add(sql::sqlserver_usage_query(database), texts({"s", "t", "r", "l", "w"}, std::move(usage), bytes));
    }
    add("SELECT CAST(DATEDIFF(day, sqlserver_start_time, SYSDATETIME()) AS NVARCHAR(10)) FROM sys.dm_os_sys_info",
        texts({"d"}, {{"12"}}, bytes));
    std::vector<Cells> steps, schedules;
    for (int j = 0; j < 20; ++j) {
        steps.push_back({fmt::format("nightly_{:02}", j), "load", "TSQL", "Sales",
                         fmt::format("EXEC s0.load_{:03} @since = '2026-01-01'", j * 3)});
        schedules.push_back({fmt::format("nightly_{:02}", j), "4", "1", "1", "0", "20000"});
    }
    add("SELECT j.name, s.step_name, s.subsystem, s.database_name, s.command FROM msdb.dbo.sysjobs j JOIN "
        "msdb.dbo.sysjobsteps s ON s.job_id = j.job_id WHERE j.enabled = 1",
        texts({"j", "s", "u", "d", "c"}, std::move(steps), bytes));
    add("SELECT j.name, CAST(sc.freq_type AS varchar(12)), CAST(sc.freq_interval AS varchar(12)), "
        "CAST(sc.freq_subday_type AS varchar(12)), CAST(sc.freq_subday_interval AS varchar(12)), "
        "CAST(sc.active_start_time AS varchar(12)) FROM msdb.dbo.sysjobs j JOIN msdb.dbo.sysjobschedules js ON js.job_id "
        "= j.job_id JOIN msdb.dbo.sysschedules sc ON sc.schedule_id = js.schedule_id WHERE j.enabled = 1 AND sc.enabled = 1",
        texts({"j", "a", "b", "c", "d", "e"}, std::move(schedules), bytes));
    add("SELECT CURRENT_TIMEZONE_ID()", texts({"z"}, {{"W. Europe Standard Time"}}, bytes));
    return server;
}

double thread_cpu_seconds() {
    timespec own{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &own);
    return static_cast<double>(own.tv_sec) + static_cast<double>(own.tv_nsec) / 1e9;
}

// The CPU time of every thread but this one: the replay server's.
double replay_cpu_seconds() { return quav::bench::cpu_seconds() - thread_cpu_seconds(); }

// The CPU time of the child processes waited for so far: tsql's.
double children_cpu_seconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Run {
    double seconds = 1e9;
    double replay_seconds = 0;
    double client_cpu_seconds = 1e9; // this thread's and any child's: the client's own work
    std::size_t statements = 0;
    long long peak_bytes = 0;
    [[nodiscard]] double client() const { return seconds - replay_seconds; }
};

template <class Work>
Run timed(const TdsReplayServer& server, Work&& work) {
    const std::size_t sent = server.statements().size();
    const long long held = quav::bench::heap_held();
    quav::bench::restart_heap_peak();
    const double replay_before = replay_cpu_seconds();
    const double client_before = thread_cpu_seconds() + children_cpu_seconds();
    const auto started = Clock::now();
    work();
    Run run;
    run.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    run.replay_seconds = replay_cpu_seconds() - replay_before;
    run.client_cpu_seconds = thread_cpu_seconds() + children_cpu_seconds() - client_before;
    run.peak_bytes = quav::bench::heap_peak() - held;
    run.statements = server.statements().size() - sent;
    return run;
}


} // namespace

int main() {
    quav::core::tune_allocation();
    quav::bench::count_this_thread();
    const quav::platform::testing::TestCertificates certificates;
    if (!certificates.valid()) {
        std::fprintf(stderr, "openssl could not make the certificates\n");
        return 1;
    }
    ::setenv("RUVEK_TEST_CA_FILE", certificates.ca_file().c_str(), 1);
    Server made = make_server();
    TdsReplayServer server({.certificate_file = certificates.certificate_file(), .key_file = certificates.key_file()});
    if (!server.running()) {
        std::fprintf(stderr, "the replay server did not start\n");
        return 1;
    }
    for (auto& [statement, reply] : made.replies) server.reply(statement, std::move(reply));
    server.otherwise(TdsReply{});

    sql::Connection connection;
    connection.server = fmt::format("tcp:127.0.0.1,{}", server.port());
    connection.auth.variant = quav::core::sqlserver::SqlAuth::SqlLogin{
        .user = std::string(kUser), .password = quav::base::Secret(std::string(kPassword))};
    const sql::ScanOptions options{.databases = kDatabases};
    sql::SqlServerCatalog catalog;
    const auto read = [&] {
        auto client = quav::app::connectors::sqlserver::sqlserver_connect(connection);
        if (!client) {
            std::fprintf(stderr, "connect: %s\n", quav::core::model::fmt_core_error(client.error()).c_str());
            std::exit(1);
        }
        catalog = quav::app::connectors::sqlserver::read_sqlserver_catalog(**client, "replay", options,
                                                                           [](const std::string&) {});
    };

    // tsql: the same batches, each ended by "go", over a connection with the same settings.
    const fs::path folder = certificates.folder() / "tsql";
    fs::create_directories(folder);
    std::ofstream(folder / "freetds.conf") << fmt::format(
        "[replay]\nhost = 127.0.0.1\nport = {}\ntds version = 7.4\nencryption = require\nclient charset = UTF-8\n"
        "text size = 2147483647\nca file = {}\ncheck certificate hostname = yes\n",
        server.port(), certificates.ca_file());
    {
        std::ofstream batches(folder / "batches.sql");
        for (const auto& statement : made.order) batches << statement << "\ngo\n";
        batches << "quit\n";
    }
    const std::string tsql_command =
        fmt::format("FREETDSCONF='{0}/freetds.conf' tsql -S replay -U {1} -P '{2}' -o q <'{0}/batches.sql' >/dev/null 2>&1",
                    folder.string(), kUser, kPassword);
    const auto tsql = [&] {
        if (std::system(tsql_command.c_str()) != 0) {
            std::fprintf(stderr, "tsql failed (scripts/setup installs freetds-bin)\n");
            std::exit(1);
        }
    };

    read();
    tsql();
    Run ours, theirs, mapped;
    // On a loaded machine the wall clock mostly measures waiting for a core; the CPU time each
    // client spent is the work compared.
    double ours_cpu = 1e9, theirs_cpu = 1e9;
    std::size_t elements = 0, relationships = 0;
    for (int round = 0; round < 3; ++round) {
        // What the last round kept is let go before each run, so that a run's peak is its own.
        catalog = {};
        const Run mine = timed(server, read);
        if (mine.client() < ours.client()) ours = mine;
        ours_cpu = std::min(ours_cpu, mine.client_cpu_seconds);
        catalog = {};
        // As the scan command does it: the rows let go of as the mapping reads them.
        const Run whole = timed(server, [&] {
            read();
            const auto result = sql::map_sqlserver_catalog(std::move(catalog), options);
            elements = result.elements.size();
            relationships = result.relationships.size();
        });
        if (whole.client() < mapped.client()) mapped = whole;
        const Run floor = timed(server, tsql);
        if (floor.client() < theirs.client()) theirs = floor;
        theirs_cpu = std::min(theirs_cpu, floor.client_cpu_seconds);
    }
    // The floor under the peak: what the finished import alone holds once the rows are gone.
    catalog = {};
    const long long before_import = quav::bench::heap_held();
    read();
    const long long rows_bytes = quav::bench::heap_held() - before_import;
    long long import_bytes = 0;
    quav::bench::ImportAccount account;
    std::uint64_t import_digest = 0xcbf29ce484222325ULL;
    {
        const auto import = sql::map_sqlserver_catalog(std::move(catalog), options);
        catalog = {};
        import_bytes = quav::bench::heap_held() - before_import;
        account = quav::bench::account_import(import);
        // A change that keeps the results keeps this digest.
        const std::string text = quav::base::json::to_text(import, quav::base::json::Layout::compact);
        for (const char c : text) import_digest = (import_digest ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    }
    // The parts of the read's peak: what an open connection holds, with the certificate checked
    // (the trust store loaded for the handshake) and trusted as it is (none loaded). The client
    // lets go of the store once the handshake is done, so the two should hold the same.
    const auto connection_bytes = [&](bool trust) {
        connection.trust_server_certificate = trust;
        const long long before = quav::bench::heap_held();
        auto client = quav::app::connectors::sqlserver::sqlserver_connect(connection);
        connection.trust_server_certificate = false;
        if (!client) {
            std::fprintf(stderr, "connect: %s\n", quav::core::model::fmt_core_error(client.error()).c_str());
            std::exit(1);
        }
        return quav::bench::heap_held() - before;
    };
    const long long checked_bytes = connection_bytes(false);
    const long long trusted_bytes = connection_bytes(true);
    read(); // the last mapping above let go of the rows
    double mapping = 1e9, mapping_cpu = 1e9;
    for (int round = 0; round < 3; ++round) {
        const auto started = Clock::now();
        const double cpu_before = thread_cpu_seconds();
        (void)sql::map_sqlserver_catalog(catalog, options);
        mapping = std::min(mapping, std::chrono::duration<double>(Clock::now() - started).count());
        mapping_cpu = std::min(mapping_cpu, thread_cpu_seconds() - cpu_before);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);

    const double text_mb = static_cast<double>(made.text_bytes) / 1e6;
    fmt::print("sqlserver: {} tables, {} elements, {} relationships, {} warning(s); rows' text {:.1f} MB; {}\n",
               made.tables, elements, relationships, catalog.warnings.size(), text_mb, quav::bench::load_average());
    fmt::print("sqlserver read       {:8.1f} ms  less replay {:6.1f} ms = {:8.1f} ms, {} statements\n",
               ours.seconds * 1e3, ours.replay_seconds * 1e3, ours.client() * 1e3, ours.statements);
    fmt::print("tsql, same batches   {:8.1f} ms  less replay {:6.1f} ms = {:8.1f} ms, {} statements\n",
               theirs.seconds * 1e3, theirs.replay_seconds * 1e3, theirs.client() * 1e3, theirs.statements);
    fmt::print("read over tsql       {:8.2f} x by the clock, {:.2f} x by CPU time ({:.1f} ms against {:.1f} ms; "
               "goal <= 1.3)\n",
               ours.client() / theirs.client(), ours_cpu / theirs_cpu, ours_cpu * 1e3, theirs_cpu * 1e3);
    fmt::print("mapping alone        {:8.1f} ms, {:.1f} ms of CPU (goal <= 500 on two cores)\n", mapping * 1e3,
               mapping_cpu * 1e3);
    fmt::print("read and map         {:8.1f} ms less replay\n", mapped.client() * 1e3);
    fmt::print("heap, read           {:8.1f} MB peak = {:.2f} x the rows' text\n",
               static_cast<double>(ours.peak_bytes) / 1e6, static_cast<double>(ours.peak_bytes) / 1e6 / text_mb);
    fmt::print("held after           {:8.1f} MB the read (its rows), {:.1f} MB the finished import alone: {:.2f} and "
               "{:.2f} x the rows' text\n",
               static_cast<double>(rows_bytes) / 1e6, static_cast<double>(import_bytes) / 1e6,
               static_cast<double>(rows_bytes) / 1e6 / text_mb, static_cast<double>(import_bytes) / 1e6 / text_mb);
    fmt::print("open connection      {:8.1f} MB checking the certificate, {:.1f} MB trusting it: {:.1f} MB trust "
               "store\n",
               static_cast<double>(checked_bytes) / 1e6, static_cast<double>(trusted_bytes) / 1e6,
               static_cast<double>(checked_bytes - trusted_bytes) / 1e6);
    const quav::bench::HeapBytes records = account.total();
    fmt::print("import records       {:8.3f} MB held by capacity, {:.3f} MB least by size ({:.2f} x the rows' text); "
               "the heap shows {:.3f} MB, {:.3f} MB beside the records\n",
               static_cast<double>(records.held) / 1e6, static_cast<double>(records.least) / 1e6,
               static_cast<double>(records.least) / 1e6 / text_mb, static_cast<double>(import_bytes) / 1e6,
               static_cast<double>(import_bytes - records.held) / 1e6);
    fmt::print("{}", quav::bench::import_account_lines(account));
    fmt::print("import digest        {:016x}\n", import_digest);
    fmt::print("heap, read and map   {:8.1f} MB peak = {:.2f} x the rows' text (goal <= 3)\n",
               static_cast<double>(mapped.peak_bytes) / 1e6, static_cast<double>(mapped.peak_bytes) / 1e6 / text_mb);
    return 0;
}
