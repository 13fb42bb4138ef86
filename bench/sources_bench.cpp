// bench/run sources: three large BI and catalog reads over HTTPS against the replay server in
// this process, each beside Debian's curl sending the same requests in the same order over one
// connection and nlohmann parsing the answers:
//   Tableau   5,000 workbooks and 2,000 published data sources in one Metadata API answer;
//   Purview   20,000 assets found by search (18,000 tables with three columns each, 1,000 files,
//             1,000 processes) and read in batches of 100, and the glossary;
//   Alation   20,000 tables and 300,000 columns in pages of 1,000, and lineage of the first 400.
//
// Each run happens in a child process of its own, so that its peak resident size is its own: the
// growth of the child's high-water mark over what it had when it started. The replay server's
// CPU time in the parent during the run is taken off both sides' times. Times are the best of
// three; the answers are built once, before the first run, and answered from memory.
#include "child_run.hpp"
#include "core/allocation.hpp"
#include "curl_replay.hpp"

#include "app/connectors/sources/catalog_sources.hpp"
#include "app/connectors/sources/purview_source.hpp"
#include "app/connectors/sources/tableau_source.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>

namespace {

namespace fs = std::filesystem;
using quav::platform::testing::LoggedRequest;
using quav::platform::testing::ReplayServer;
using quav::platform::testing::ScriptedReply;
using quav::platform::testing::TestCertificates;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;
namespace readers = quav::app::connectors::sources;
using quav::bench::Figures;
using quav::bench::less_replay;
using quav::bench::remembered;

// Workbook w draws on data source w % 2,000, so the first 1,000 sources are each used by three
// workbooks and the rest by two.
constexpr int kWorkbooks = 5000;
constexpr int kDataSources = 2000;
// The three Purview counts add up to 20,000, the number main hands to import_purview; keep them in
// step. Process n names file n and table n, so there should be no more processes than files or
// tables, or lineage would point at assets the search does not list.
constexpr int kPurviewTables = 18000;
constexpr int kPurviewFiles = 1000;
constexpr int kPurviewProcesses = 1000;
// Column ids run without gaps from 0 to 20,000 x 15 - 1 = 299,999, which lets alation_reply work
// out a column's table by division alone.
constexpr int kAlationTables = 20000;
constexpr int kAlationColumnsPerTable = 15;

// Names repeat every 500 numbers, so upstream_table(3) and upstream_table(2003) are the same
// table, ORDERS_3. Thousands of references thus lead to only 500 distinct tables, which a reader
// meets again and again.
Json upstream_table(int n) {
    return {{"name", fmt::format("ORDERS_{}", n % 500)},
            {"schema", "PUBLIC"},
            {"fullName", fmt::format("[PUBLIC].[ORDERS_{}]", n % 500)},
            {"database", {{"name", "SALES"}, {"connectionType", "snowflake"}, {"hostName", "acme.snowflakecomputing.com"}}}};
}

// The Metadata API's answer to the reader's question, shaped as the recorded examples are.
std::string tableau_answer() {
    Json sources = Json::array();
    for (int d = 0; d < kDataSources; ++d) {
        Json fields = Json::array();
        // Fields 3, 7 and 11 are calculated: a formula, a null description and no dataType. The
        // other nine carry a description and a type, so both shapes, and the null, occur in every
        // source.
        for (int f = 0; f < 12; ++f)
            fields.push_back(f % 4 == 3 ? Json{{"name", fmt::format("Margin {}", f)}, {"description", nullptr},
                                               {"formula", "SUM([Profit]) / SUM([Sales])"}}
                                        : Json{{"name", fmt::format("Field {}", f)},
                                               {"description", "As the warehouse holds it"},
                                               {"dataType", f % 2 == 0 ? "STRING" : "REAL"}});
        // Neighbouring sources overlap by one table: source 7 lists ORDERS_7 and ORDERS_8, source
        // 8 lists ORDERS_8 and ORDERS_9, and source 499 wraps round to ORDERS_0.
        sources.push_back({{"luid", fmt::format("ds-{:08}-5c25-4f6d-8e1a-0b2c3d4e5f60", d)},
                           {"name", fmt::format("Sales data source {}", d)},
                           {"projectName", fmt::format("Project {}", d % 40)},
                           {"hasExtracts", d % 3 == 0},
                           {"owner", {{"name", "analyst"}}},
                           {"fields", std::move(fields)},
                           {"upstreamTables", Json::array({upstream_table(d), upstream_table(d + 1)})}});
    }
    Json workbooks = Json::array();
    for (int w = 0; w < kWorkbooks; ++w) {
        Json sheets = Json::array();
        for (int s = 0; s < 6; ++s) sheets.push_back({{"name", fmt::format("Sheet {}", s)}});
        // The luid under upstreamDatasources must be formatted exactly as the published sources'
        // own luid above, since it is what ties the two together. Workbook 2003 names ds-00000003
        // and so on; its embedded extract reads ORDERS_3, which is also the first table of that
        // source, because 2,000 is a multiple of 500.
        workbooks.push_back(
            {{"luid", fmt::format("wb-{:08}-2d17-4656-fc48-5c25ef6d5352", w)},
             {"name", fmt::format("Workbook {}", w)},
             {"projectName", fmt::format("Project {}", w % 40)},
             {"uri", fmt::format("sites/1/workbooks/{}", w)},
             {"owner", {{"name", "analyst"}}},
             {"updatedAt", "2024-05-01T10:00:00Z"},
             {"sheets", std::move(sheets)},
             {"dashboards", Json::array({{{"name", "Overview"}}})},
             {"upstreamDatasources",
              Json::array({{{"luid", fmt::format("ds-{:08}-5c25-4f6d-8e1a-0b2c3d4e5f60", w % kDataSources)},
                            {"name", fmt::format("Sales data source {}", w % kDataSources)}}})},
             {"embeddedDatasources",
              Json::array({{{"name", "Extract"}, {"upstreamTables", Json::array({upstream_table(w)})}}})}});
    }
    // Both arrays are moved into the envelope, so the large tree is not held twice while dump()
    // writes it as compact text.
    return Json{{"data", {{"workbooks", std::move(workbooks)}, {"publishedDatasources", std::move(sources)}}}}.dump();
}

// The id carries all that purview_entity needs to rebuild the asset: guid('t', 42) is "t00042", a
// kind letter and a number padded to five digits.
std::string guid(char kind, int n) { return fmt::format("{}{:05}", kind, n); }

// Builds one asset from its id alone, so no table of assets is kept. The letter picks the shape (t
// a table, f a file, anything else a pipeline) and the rest must be a number, or std::stoi throws.
// A table also adds its columns to referred, which the caller shares across the whole batch.
Json purview_entity(const std::string& id, Json& referred) {
    const int n = std::stoi(id.substr(1));
    if (id[0] == 't') {
        // Column ids extend the table's, as t00042c0 to t00042c2, so they stay unique as keys in
        // referred. A batch of 100 tables adds 300 entries there.
        for (int c = 0; c < 3; ++c) {
            const std::string column = fmt::format("{}c{}", id, c);
            referred[column] = {{"typeName", "azure_sql_column"},
                                {"guid", column},
                                {"attributes", {{"name", fmt::format("column_{}", c)}, {"data_type", "nvarchar"}}},
                                {"relationshipAttributes", {{"table", {{"guid", id}, {"typeName", "azure_sql_table"}}}}}};
        }
        // Table 123 sits on srv3 in db23. As n % 50 also fixes n % 10, the tables spread over 50
        // databases, five to a server. The meaning g1 must match the termGuid in the glossary
        // answer further down.
        return {{"typeName", "azure_sql_table"},
                {"guid", id},
                {"status", "ACTIVE"},
                {"attributes",
                 {{"name", id},
                  {"qualifiedName", fmt::format("mssql://srv{}.database.windows.net/db{}/dbo/{}", n % 10, n % 50, id)},
                  {"description", "Loaded nightly"}}},
                {"contacts", {{"Owner", Json::array({{{"id", "30435ff9"}, {"info", "Data owner"}}})}}},
                {"relationshipAttributes", {{"meanings", Json::array({{{"guid", "g1"}, {"displayText", "Customer"}}})}}}};
    }
    if (id[0] == 'f')
        return {{"typeName", "azure_datalake_gen2_path"},
                {"guid", id},
                {"attributes",
                 {{"name", id}, {"qualifiedName", fmt::format("https://lake.dfs.core.windows.net/raw/{}.parquet", id)}}}};
    // Lineage pairs equal numbers: p00007 reads f00007 and writes t00007. With 1,000 processes,
    // only tables 0 to 999 are written by one.
    return {{"typeName", "azure_data_factory_pipeline"},
            {"guid", id},
            {"attributes",
             {{"name", fmt::format("Copy {}", n)},
              {"qualifiedName", fmt::format("adf://factory/pipelines/{}", id)},
              {"inputs", Json::array({{{"guid", guid('f', n)}}})},
              {"outputs", Json::array({{{"guid", guid('t', n)}}})}}}};
}

// Answers to what the Purview reader asks, built when first asked and kept: the warm-up run
// builds them, the timed runs find them.
ScriptedReply purview_reply(const LoggedRequest& request) {
    if (request.target.starts_with("/datamap/api/search/query")) {
        const Json search = Json::parse(request.body);
        // Lists ids from "from" up to but not including "to"; an empty range gives [] and not
        // null, because value starts as an array.
        const auto ids = [](char kind, int from, int to) {
            Json value = Json::array();
            for (int n = from; n < to; ++n) value.push_back({{"id", guid(kind, n)}, {"entityType", "x"}});
            return value;
        };
        // This test has to come before objectType is read: search is const, and nlohmann's const
        // operator[] requires the key to be there. A filter with "or" is taken as the search for
        // processes.
        if (search["filter"].contains("or")) return {.body = Json{{"value", ids('p', 0, kPurviewProcesses)}}.dump()};
        const std::string type = search["filter"]["objectType"];
        if (type == "Files") return {.body = Json{{"value", ids('f', 0, kPurviewFiles)}}.dump()};
        if (type != "Tables") return {.body = R"({"value":[]})"};
        // The continuation token is just the next page's number as text. The first request has
        // none and gets page 0.
        const int page = search.contains("continuationToken") ? std::stoi(search["continuationToken"].get<std::string>()) : 0;
        Json answer{{"value", ids('t', page * 1000, std::min((page + 1) * 1000, kPurviewTables))}};
        // Page 17 covers tables 17,000 to 17,999; 18 x 1,000 is not below 18,000, so it carries no
        // token and the paging ends after 18 pages.
        if ((page + 1) * 1000 < kPurviewTables) answer["continuationToken"] = std::to_string(page + 1);
        return {.body = answer.dump()};
    }
    if (request.target.starts_with("/datamap/api/atlas/v2/entity/bulk")) {
        Json entities = Json::array();
        // Starts as an object so that a batch without tables still answers {} for referredEntities
        // and not null.
        Json referred = Json::object();
        const std::string_view query(request.target);
        // Takes each repeated guid parameter in turn; 5 is the length of "guid=". For the last one
        // there is no '&', so end is npos and the length becomes huge, which substr cuts down to
        // the end of the query.
        for (std::size_t at = query.find("guid="); at != std::string_view::npos; at = query.find("guid=", at + 5)) {
            const std::size_t end = query.find('&', at);
            entities.push_back(purview_entity(std::string(query.substr(at + 5, end - at - 5)), referred));
        }
        return {.body = Json{{"entities", std::move(entities)}, {"referredEntities", std::move(referred)}}.dump()};
    }
    if (request.target.starts_with("/datamap/api/atlas/v2/glossary"))
        return {.body = R"([{"guid":"gl","name":"Glossary","terms":[{"termGuid":"g1","displayText":"Customer"}]}])"};
    return {.status = 404, .body = "{}"};
}

ScriptedReply alation_reply(const LoggedRequest& request) {
    const std::string& target = request.target;
    // Reads the number right after key. std::stoi stops at the first character that is no digit,
    // so "skip=2000&limit=1000" gives 2000; a missing key gives 0, which makes a request without
    // skip the first page.
    const auto number_after = [&](std::string_view key) {
        const std::size_t at = target.find(key);
        return at == std::string::npos ? 0 : std::stoi(target.substr(at + key.size()));
    };
    if (target.starts_with("/alation/integration/v1/datasource/"))
        return {.body = R"([{"id":1,"dbtype":"postgresql","host":"pg.example.com","dbname":"shop","title":"Shop"}])"};
    if (target.starts_with("/alation/integration/v2/table/")) {
        Json page = Json::array();
        const int skip = number_after("skip=");
        // The page size is fixed at 1,000 here, whatever the request asks for. A skip at or past
        // the last table leaves the loop unentered and answers [], which marks the end for a
        // client that pages until nothing comes.
        for (int t = skip; t < std::min(skip + 1000, kAlationTables); ++t)
            page.push_back({{"id", t},
                            {"ds_id", 1},
                            {"key", fmt::format("1.public.t{}", t)},
                            {"name", fmt::format("t{}", t)},
                            {"schema_name", "public"},
                            {"title", fmt::format("Table {}", t)},
                            {"description", "<p>Orders as the shop <b>records</b> them</p>"}});
        return {.body = page.dump()};
    }
    if (target.starts_with("/alation/integration/v2/column/")) {
        Json page = Json::array();
        const int skip = number_after("skip=");
        // Column 37 belongs to table 37 / 15 = 2 and is its column_7, as 37 % 15 = 7. A page of
        // 1,000 is no multiple of 15, so a table's columns may be split over two pages.
        for (int c = skip; c < std::min(skip + 1000, kAlationTables * kAlationColumnsPerTable); ++c)
            page.push_back({{"id", c},
                            {"table_id", c / kAlationColumnsPerTable},
                            {"name", fmt::format("column_{}", c % kAlationColumnsPerTable)},
                            {"column_type", c % 3 == 0 ? "INTEGER" : "VARCHAR(200)"},
                            {"nullable", c % 2 == 0},
                            {"description", ""}});
        return {.body = page.dump()};
    }
    if (target.starts_with("/alation/integration/v2/lineage/")) {
        // The key must keep the form the table pages give, 1.public.t and the number. Table 5
        // answers one path of three steps: t5, the dataflow etl, t6; each step is itself an array
        // of nodes.
        const int t = number_after("key=1.public.t");
        const auto node = [](int n) { return Json::array({{{"otype", "table"}, {"key", fmt::format("1.public.t{}", n)}}}); };
        return {.body = Json{{"paths", Json::array({Json::array(
                                           {node(t), Json::array({{{"otype", "dataflow"}, {"key", "etl"}}}), node(t + 1)})})}}
                            .dump()};
    }
    return {.status = 404, .body = "{}"};
}

// Ends the process on a failed read, so that no figures are taken from one. _Exit runs no
// destructors or exit handlers and need not flush buffers; the message still appears because
// stderr is unbuffered. A successful read must bring at least one message, as front() needs it.
std::string summary_of(const quav::core::model::CoreResult<readers::SourceRead>& read) {
    if (!read) {
        std::fprintf(stderr, "read failed: %s\n", quav::core::model::fmt_core_error(read.error()).c_str());
        std::_Exit(1);
    }
    return fmt::format("{} ({} elements)", read->messages.front(), read->import.elements.size());
}

void compare(const std::string& label, ReplayServer& server, const TestCertificates& certificates,
             const std::function<quav::core::model::CoreResult<readers::SourceRead>()>& read_source) {
    // The result stays held until the child ends, so that the heap it holds can be weighed.
    const auto read = [&] {
        // Being static, kept outlives the call. A second call in the same process would build its
        // new result before the old one is released, so both would count towards the peak.
        static std::optional<quav::core::model::CoreResult<readers::SourceRead>> kept;
        kept = read_source();
        return summary_of(*kept);
    };
    const auto [ours, theirs, largest] = quav::bench::compare_with_curl(label, server, certificates, read);
    const double largest_mb = static_cast<double>(largest) / 1e6;
    fmt::print("{}: {}\n", label, ours.summary);
    fmt::print("  read and map     {:8.1f} ms  less replay {:6.1f} = {:8.1f} ms, {} requests, {} TLS handshake(s)\n",
               ours.seconds * 1e3, ours.replay_seconds * 1e3, less_replay(ours) * 1e3, ours.requests, ours.handshakes);
    fmt::print("  curl + nlohmann  {:8.1f} ms  less replay {:6.1f} = {:8.1f} ms, {} requests, {} TLS handshake(s)\n",
               theirs.seconds * 1e3, theirs.replay_seconds * 1e3, less_replay(theirs) * 1e3, theirs.requests,
               theirs.handshakes);
    fmt::print("  over the floor   {:8.2f}     (goal <= 2)\n", less_replay(ours) / less_replay(theirs));
    // The limit is printed for comparison and not enforced. With a largest answer of 10 MB and a
    // result of 20 MB it would read 3 x 10 + 20 = 50 MB.
    fmt::print("  peak RSS growth  {:8.1f} MB  largest answer {:.1f} MB, result {:.1f} MB: limit {:.1f} MB "
               "(3 x answer + result); nlohmann's {:.1f} MB\n",
               ours.peak_mb, largest_mb, ours.result_mb, 3 * largest_mb + ours.result_mb, theirs.peak_mb);
}

} // namespace

// An argument names the one source to run; none runs all three.
int main(int argc, char** argv) {
    quav::core::tune_allocation();
    const std::string only = argc > 1 ? argv[1] : "";
    // Declared before the server, which is given its address, so that it is destroyed after the
    // server.
    const TestCertificates certificates;
    if (!certificates.valid()) {
        std::fprintf(stderr, "openssl could not make the certificates\n");
        return 1;
    }
    // Tableau and Alation are given the server's address in their calls below. The Purview source
    // has only an account name, so its origin goes through the environment, which must be set
    // before the first read.
    ReplayServer server(ReplayServer::Scheme::https, &certificates);
    ::setenv("RUVEK_TEST_CA_FILE", certificates.ca_file().c_str(), 1);
    ::setenv("RUVEK_BASE_URL_PURVIEW", server.origin().c_str(), 1);

    server.script("/tableau/api/3.19/auth/signin",
                  {.body = R"({"credentials":{"token":"tab-token","site":{"id":"s1","contentUrl":"acme"},"user":{"id":"u1"}}})"});
    // Built and compressed here, before any run is timed, and also when the argument names another
    // source.
    server.script("/tableau/api/metadata/graphql",
                  {.body = quav::platform::testing::gzip_text(tableau_answer()), .gzip = true});
    server.script("/tableau/api/3.19/auth/signout", {.status = 204});
    server.handle("/datamap", remembered(purview_reply));
    server.handle("/alation", remembered(alation_reply));

    // Labels are compared exactly, case included; a name that matches none runs nothing and main
    // still returns 0.
    const auto wanted = [&](const char* label) { return only.empty() || only == label; };
    if (wanted("Tableau")) compare("Tableau", server, certificates, [&] {
        return readers::import_tableau({.url = server.url("/tableau"),
                                        .site = "acme",
                                        .token_name = "bench",
                                        .token = quav::base::Secret(std::string("tableau-secret"))},
                                       [](const std::string&) {});
    });
    if (wanted("Purview")) compare("Purview", server, certificates, [&] {
        quav::core::sources::Source::Purview source{
            .account = "acme",
            .auth = {.variant = quav::core::connectors::EntraAuth::Token{.token = quav::base::Secret(std::string("pv"))}},
            .max = std::nullopt};
        return readers::import_purview(source, 20000, [](const std::string&) {});
    });
    if (wanted("Alation")) compare("Alation", server, certificates, [&] {
        return readers::import_alation(
            {.url = server.url("/alation"), .token = quav::base::Secret(std::string("alation-token")), .max = {}}, 20000,
            [](const std::string&) {});
    });
    return 0;
}
