// bench/run warehouses: the live PostgreSQL catalogue read of 2,000 tables (20 schemas of 100,
// 10 columns each, each table's key referencing the one before it), 200 views and 100 plpgsql
// functions in a real cluster, beside psql -X -A -f running the same statements; then the
// psql --csv output of the pasted-results queries read back as pasted text.
//
// It prints the best of three runs of each, the ratio of the import's statements to psql's,
// and the import's peak memory (the process's peak resident size over what it held before).
#include "support/database_server.hpp"
#include "app/connectors/postgres_import.hpp"
#include "core/allocation.hpp"
#include "core/warehouses/metadata_sql.hpp"
#include "core/warehouses/pasted_warehouse.hpp"

#include <fmt/format.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <fstream>

namespace {

using Clock = std::chrono::steady_clock;

// Wall time, so waiting for the server and for psql is included.
double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Linux gives this in kB and it is a high-water mark that never falls, so a difference of two
// readings shows only growth beyond the earlier peak. It covers this process alone, not the
// children it starts.
double peak_resident_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Statements are in dependency order: a table references the one made just before it, and the
// views and functions come after all the tables of their schema.
std::string catalogue_script() {
    std::string sql;
    for (int s = 0; s < 20; ++s) {
        sql += fmt::format("create schema s{};\n", s);
        for (int t = 0; t < 100; ++t) {
            sql += fmt::format("create table s{}.t{} (id int primary key, parent int{}", s, t,
                               t == 0 ? "" : fmt::format(" references s{}.t{}(id)", s, t - 1));
            // Eight text columns, c2 to c9, join id and parent to make ten.
            for (int c = 2; c < 10; ++c) sql += fmt::format(", c{} text", c);
            sql += ");\n";
        }
        // Each view joins a table with the next along the foreign key: v3 reads t3 and t4.
        for (int v = 0; v < 10; ++v)
            sql += fmt::format("create view s{0}.v{1} as select a.id, b.c2 from s{0}.t{1} a join s{0}.t{2} b on "
                               "b.parent = a.id;\n",
                               s, v, v + 1);
        // Function f2 copies from t2 into t52, so sources and targets never overlap. The dollar
        // quotes keep the semicolon inside the body from ending the statement.
        for (int f = 0; f < 5; ++f)
            sql += fmt::format("create function s{0}.f{1}() returns void language plpgsql as $$ begin insert into "
                               "s{0}.t{2} (id) select id + 1000 from s{0}.t{1}; end $$;\n",
                               s, f, f + 50);
    }
    return sql;
}

} // namespace

int main() {
    quav::core::tune_allocation();
    std::string why;
    auto server = quav::checks::DatabaseServer::start(quav::checks::Engine::postgresql, &why, {.tcp = true});
    if (!server) {
        fmt::print("warehouses: {}\n", why);
        return 1;
    }
    const auto made = server->run_script(catalogue_script());
    if (!made.ok) {
        fmt::print("warehouses: {}\n", made.output);
        return 1;
    }
    quav::core::sources::PgConn connection;
    connection.host = "127.0.0.1";
    connection.port = server->port();
    connection.database = "quav";
    connection.user = "quav";
    connection.password = quav::base::Secret(std::string(quav::checks::kTcpPassword));
    connection.tls = "disable";

    // Read once the server is up and the script has run, so the memory of setting up is already in
    // the base.
    const double before_mb = peak_resident_mb();
    // Starts far above any real time, so the first run always replaces it.
    double import_ms = 1e300, pasted_ms = 1e300, psql_ms = 1e300;
    std::string summary;
    for (int run = 0; run < 3; ++run) {
        const auto start = Clock::now();
        const auto read = quav::app::connectors::import_postgres(connection, [](const std::string&) {});
        import_ms = std::min(import_ms, ms_since(start));
        if (!read) return 1;
        summary = read->warnings.front();
    }
    const double import_mb = peak_resident_mb() - before_mb;

    std::string statements;
    // Each query is ended with a semicolon so that psql runs them as separate statements from one
    // file.
    for (const auto& query : quav::core::warehouses::postgres_catalog_queries(false))
        statements += query.sql + ";\n";
    const auto file = server->folder() / "catalogue.sql";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before psql opens it.
    std::ofstream(file) << statements;
    for (int run = 0; run < 3; ++run) {
        const auto start = Clock::now();
        // The rows are fetched but discarded, and the time includes starting psql and connecting.
        server->tool("psql", "-X -A -q -o /dev/null -f " + file.string() + " quav");
        psql_ms = std::min(psql_ms, ms_since(start));
    }

    const std::string sql = quav::core::warehouses::source_sql("PostgreSQL");
    std::string pasted;
    // Starts at the first line that begins with select, passing over whatever precedes it; the
    // added 1 steps over the newline that was matched.
    for (std::size_t from = sql.find("\nselect") + 1; from < sql.size();) {
        const auto end = sql.find(";\n", from);
        try {
            // When csv throws, nothing is appended, so that statement's result is simply absent
            // from the pasted text and the loop goes on.
            pasted += server->csv(sql.substr(from, end - from)) + "\n";
        } catch (const std::runtime_error&) {
        }
        // Steps over the semicolon, its newline and one more character, the blank line between
        // statements: an end at 50 resumes at 53.
        from = end + 3;
    }
    // Times only the reading of text already collected; the server takes no part.
    for (int run = 0; run < 3; ++run) {
        const auto start = Clock::now();
        const auto read = quav::core::warehouses::import_pasted_warehouse("PostgreSQL", "127.0.0.1", "quav", pasted);
        pasted_ms = std::min(pasted_ms, ms_since(start));
        if (!read) return 1;
    }

    fmt::print("{}\n", summary);
    // Import over psql, each its best run: 300 ms against 200 ms prints a ratio of 1.50.
    fmt::print("live import          {:8.1f} ms  (statements through psql -X -A -f: {:.1f} ms, ratio {:.2f})\n",
               import_ms, psql_ms, import_ms / psql_ms);
    fmt::print("pasted {:5.2f} MB      {:8.1f} ms\n", static_cast<double>(pasted.size()) / 1e6, pasted_ms);
    fmt::print("import peak memory   {:8.1f} MB over the start\n", import_mb);
    return 0;
}
