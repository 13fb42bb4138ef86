// bench/run inventories: the readers of work trackers, the CMDB, the schema registry and the
// cloud inventories at the sizes their caps allow, each beside the least any reader of the same
// data must do:
//   Jira        3,000 issues in 30 pages of the enhanced search, linked to the elements of
//               stress:10000:20; beside curl + nlohmann on the same requests; the read alone (no
//               elements to link); the matching alone;
//   ServiceNow  80,000 CMDB rows (four tables of 20,000) and 50,000 relationships in pages of
//               1,000; beside curl + nlohmann;
//   Registry    2,000 subjects with their latest Avro schema, one request each; beside curl +
//               nlohmann;
//   GCP         50,000 assets saved from the asset search, read and mapped; beside nlohmann
//               parsing the same file;
//   AWS         the CLI listings against moto_server (when moto_server and the aws CLI are
//               installed), beside the same calls run one after another from a shell.
// HTTPS answers come from the replay server in this process; every run happens in a child of its
// own, best of three, the replay server's CPU time taken off. An argument names one section.
#include "child_run.hpp"
#include "core/allocation.hpp"

#include "support/moto_server.hpp"
#include "app/connectors/sources/cloud_sources.hpp"
#include "app/connectors/sources/streaming_sources.hpp"
#include "app/connectors/sources/work_sources.hpp"
#include "core/merge/import_builders.hpp"
#include "core/sample/stress_model.hpp"
#include "core/sources/cloud_outputs.hpp"
#include "core/sources/gcp_inventory.hpp"
#include "core/sources/work_replies.hpp"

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
namespace readers = quav::app::connectors::sources;
using quav::bench::Figures;
using quav::bench::less_replay;
using quav::core::sources::Source;
using quav::platform::testing::LoggedRequest;
using quav::platform::testing::ReplayServer;
using quav::platform::testing::ScriptedReply;
using quav::platform::testing::TestCertificates;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// Used only for the matching-alone run. The replayed search never ends, so the number of issues
// the import reads is set by the reader, and changing this number does not change it.
constexpr int kJiraIssues = 3000;
// Every Jira page holds this many issues, whatever page size the request asks for.
constexpr int kJiraPage = 100;
// Both a row limit and the range of the relationships' endpoints: cmdb_reply takes parent and
// child numbers modulo this, so each relationship points at a row number that exists.
constexpr int kCmdbRowsPerTable = 20000;
constexpr int kCmdbRelationships = 50000;
constexpr int kSubjects = 2000;
constexpr int kGcpAssets = 50000;

// Only words for the printout: a missed goal does not change the exit status.
const char* verdict(bool met) { return met ? "met" : "MISSED"; }

// `goal` false prints the ratio without the verdict: where the import also matches the model's
// names, the matching has a goal of its own and the read's goal is weighed on the read alone.
void print_comparison(const std::string& label, const quav::bench::CurlComparison& comparison, bool goal = true) {
    const Figures& ours = comparison.ours;
    const Figures& theirs = comparison.theirs;
    // The replay server's own time comes off both sides before dividing, so a slow answer counts
    // against neither. Ours at 800 ms with 200 ms of replay, against 600 ms with 100 ms, gives 600
    // / 500 = 1.20, which meets the goal of 1.3.
    const double ratio = less_replay(ours) / less_replay(theirs);
    fmt::print("{}: {}\n", label, ours.summary);
    fmt::print("  read and map     {:8.1f} ms  less replay {:6.1f} = {:8.1f} ms, {} requests, {} TLS handshake(s)\n",
               ours.seconds * 1e3, ours.replay_seconds * 1e3, less_replay(ours) * 1e3, ours.requests, ours.handshakes);
    fmt::print("  curl + nlohmann  {:8.1f} ms  less replay {:6.1f} = {:8.1f} ms, {} requests, {} TLS handshake(s)\n",
               theirs.seconds * 1e3, theirs.replay_seconds * 1e3, less_replay(theirs) * 1e3, theirs.requests,
               theirs.handshakes);
    if (goal)
        fmt::print("  over the floor   {:8.2f}     (goal <= 1.3) {}\n", ratio, verdict(ratio <= 1.3));
    else
        fmt::print("  over the floor   {:8.2f}     with the matching; the read's goal is weighed below\n", ratio);
    fmt::print("  peak RSS growth  {:8.1f} MB, result {:.1f} MB; curl + nlohmann's {:.1f} MB\n", ours.peak_mb,
               ours.result_mb, theirs.peak_mb);
}

// The read's result kept until the child ends, so that the heap it holds can be weighed; its
// first message (and the elements it made) as the summary. A failed read ends the child.
template <class Result>
std::string kept_summary(const char* label, Result result) {
    // One static per Result type. The two Jira reads share it, which does no harm because each
    // runs in a child of its own. The optional lets it start out empty before there is a result to
    // hold.
    static std::optional<Result> kept;
    kept = std::move(result);
    // One star reaches the Result inside the optional, so this asks whether the read failed, not
    // whether something was kept.
    if (!*kept) {
        std::fprintf(stderr, "%s: %s\n", label, quav::core::model::fmt_core_error(kept->error()).c_str());
        // _Exit runs no static destructors and flushes no stdio buffers. The message above still
        // gets out because stderr is unbuffered.
        std::_Exit(1);
    }
    // Settled at compile time for each Result: a read whose value has an `import` member also
    // reports its element count, the others only their first message. Both branches need at least
    // one message, as front() on an empty list is undefined.
    if constexpr (requires(const Result& read) { read->import; })
        return fmt::format("{} ({} elements)", (*kept)->messages.front(), (*kept)->import.elements.size());
    else return (*kept)->messages.front();
}

// --- Jira -------------------------------------------------------------------------------------

// Issue `n` names one element of the model in its summary (a table, a schema or a job), as
// tickets about a data platform do, and most are done.
Json jira_issue(int n, const std::vector<std::string>& names) {
    // Stepping by 7919, a prime, scatters neighbouring issues over the model instead of walking it
    // in order: with 10,000 names, issue 1 takes name 7919 and issue 2 takes 15838 % 10000 = 5838.
    // The list must not be empty, or the modulo divides by zero.
    const std::string& named = names[(static_cast<std::size_t>(n) * 7919) % names.size()];
    // The status name and its category test the same n % 4, so they cannot disagree. One issue in
    // four is in progress and one in three is an incident: issue 0 is DATA-1 with both, issue 1 is
    // DATA-2, done and in the backlog. Json::array keeps labels and components lists even where
    // they hold one entry.
    return {{"id", std::to_string(10000 + n)},
            {"key", fmt::format("DATA-{}", n + 1)},
            {"fields",
             {{"summary", fmt::format("Backfill {} after the upstream schema change", named)},
              {"status",
               {{"name", n % 4 == 0 ? "In Progress" : "Done"},
                {"statusCategory", {{"key", n % 4 == 0 ? "indeterminate" : "done"}}}}},
              {"labels", Json::array({"data-platform", n % 3 == 0 ? "incident" : "backlog"})},
              {"components", Json::array({{{"name", "Lakehouse"}}})}}}};
}

// Keeps no state between calls: the page comes from the token in the request alone, so the same
// request gets the same issues in every round and from either client.
ScriptedReply jira_reply(const LoggedRequest& request, const std::vector<std::string>& names) {
    // With exceptions off, a body that is not JSON gives a discarded value, which contains no
    // token, so such a request gets the first page rather than an exception in the server.
    const Json asked = Json::parse(request.body, nullptr, false);
    // The token is the letter p and a page number: "p7" loses its first character, becomes page 7,
    // covers issues 700 to 799 and offers "p8" as the next.
    const int page =
        asked.contains("nextPageToken") ? std::stoi(asked["nextPageToken"].get<std::string>().substr(1)) : 0;
    Json issues = Json::array();
    for (int n = page * kJiraPage; n < (page + 1) * kJiraPage; ++n) issues.push_back(jira_issue(n, names));
    // The site has more than the reader takes: every page offers a next one.
    return {.body =
                Json{{"issues", std::move(issues)}, {"nextPageToken", fmt::format("p{}", page + 1)}, {"isLast", false}}
                    .dump()};
}

std::vector<quav::core::sources::ElementRef> stress_elements() {
    // Called from bench_jira before any child starts, so building the model is in none of the
    // printed times.
    const quav::core::model::Model model = quav::core::sample::stress_model(10000, 20);
    std::vector<quav::core::sources::ElementRef> elements;
    elements.reserve(model.elements.size());
    for (const auto& element : model.elements)
        elements.push_back({.id = element->id,
                            .name = element->name,
                            .kind = std::string(quav::core::merge::element_kind_name(element->kind))});
    return elements;
}

void bench_jira(ReplayServer& server, const TestCertificates& certificates) {
    const std::vector<quav::core::sources::ElementRef> elements = stress_elements();
    std::vector<std::string> names;
    for (const auto& element : elements) names.push_back(element.name);
    // The handler takes its own copy of the names, because the server belongs to main and lives on
    // after this function's locals are gone.
    server.handle(
        "/jira", quav::bench::remembered([names](const LoggedRequest& request) { return jira_reply(request, names); }));
    const Source::Jira source{.url = server.url("/jira"),
                              .user = "bench@acme.test",
                              .token = quav::base::Secret(std::string("jira-token")),
                              .jql = ""};
    // Captures by reference, which holds because each run that uses it takes place before
    // bench_jira returns. The empty lambda drops the reader's progress messages.
    const auto read = [&] {
        return kept_summary("Jira", readers::import_jira(source, elements, [](const std::string&) {}));
    };
    const auto comparison = quav::bench::compare_with_curl("jira", server, certificates, read);
    // No verdict here: this read includes the matching, and the goal for reading is judged on the
    // run without elements further down.
    print_comparison("Jira", comparison, false);

    // The same import over a model without elements: the reading and the reader's own work, none
    // of the matching, so that what each costs shows beside the goal's read and map.
    const std::vector<quav::core::sources::ElementRef> no_elements;
    const auto read_alone = [&] {
        return kept_summary("Jira", readers::import_jira(source, no_elements, [](const std::string&) {}));
    };
    Figures alone;
    for (int round = 0; round < 3; ++round) {
        // Only the import is repeated. The curl figures it is weighed against below are the ones
        // already measured in `comparison`.
        const Figures figures = quav::bench::in_child(server, read_alone);
        // The first round is taken without comparing, since the default Figures in `alone` holds
        // no measurement. Rounds are ranked by the time left after the replay, not by wall time,
        // so a slow server cannot decide which one is kept.
        if (round == 0 || less_replay(figures) < less_replay(alone)) alone = figures;
    }
    fmt::print(
        "  read alone       {:8.1f} ms  less replay {:6.1f} = {:8.1f} ms, {} requests, {:.2f}x curl + nlohmann (goal "
        "<= 1.3) {}\n",
        alone.seconds * 1e3, alone.replay_seconds * 1e3, less_replay(alone) * 1e3, alone.requests,
        less_replay(alone) / less_replay(comparison.theirs),
        verdict(less_replay(alone) / less_replay(comparison.theirs) <= 1.3));

    // The matching alone, on the issues as the search hands them over.
    std::vector<quav::core::sources::JiraIssue> issues;
    // Two functions share the name: the inner one makes the JSON of the issue, the qualified one
    // turns it into the reader's JiraIssue. Doing this ahead of the clock keeps the conversion out
    // of the matching time.
    for (int n = 0; n < kJiraIssues; ++n) issues.push_back(quav::core::sources::jira_issue(jira_issue(n, names)));
    // Larger than any real run, so the first round replaces it.
    double best = 1e300;
    std::size_t linked = 0;
    for (int round = 0; round < 3; ++round) {
        const auto started = Clock::now();
        // Runs in this process rather than in a child, as only its time is wanted and no memory
        // figure.
        const auto links = quav::core::sources::map_jira_issues(issues, elements, "https://acme.atlassian.net");
        // The clock is read while `links` is still alive, so freeing the result is not counted.
        best = std::min(best, quav::bench::seconds_since(started));
        linked = links.size();
    }
    // `best` is in seconds and printed in milliseconds, so the goal of 1,000 ms is tested as 1.0.
    fmt::print("  matching alone   {:8.1f} ms  {} issues over {} elements, {} linked (goal <= 1,000) {}\n", best * 1e3,
               issues.size(), elements.size(), linked, verdict(best <= 1.0));
}

// --- ServiceNow -------------------------------------------------------------------------------

Json field(const std::string& value, const std::string& display) {
    // The raw value comes first in the arguments though the display text comes first in the
    // object: field("1", "Installed") is a status stored as 1 and shown as Installed.
    return {{"display_value", display}, {"value", value}};
}

// The key carries its equals sign, so the number starts right after the match, and stoul stops at
// the next ampersand: "sysparm_limit=1000&sysparm_offset=3000" gives 3000 for the offset. A
// missing key gives 0, which is the first page for an offset but an empty page for a limit. A key
// followed by no digit makes stoul throw.
std::size_t query_number(const std::string& target, std::string_view key) {
    const std::size_t at = target.find(key);
    return at == std::string::npos ? 0 : std::stoul(target.substr(at + key.size()));
}

ScriptedReply cmdb_reply(const LoggedRequest& request) {
    constexpr std::string_view prefix = "/snow/api/now/table/";
    // Cuts the table name out from between the prefix and the query:
    // "/snow/api/now/table/cmdb_ci_appl?..." gives "cmdb_ci_appl". Without a question mark the
    // length becomes huge and substr stops at the end of the target. The prefix itself is not
    // checked, so the handler must be given table requests only.
    const std::string table = request.target.substr(prefix.size(), request.target.find('?') - prefix.size());
    const std::size_t offset = query_number(request.target, "sysparm_offset=");
    const std::size_t limit = query_number(request.target, "sysparm_limit=");
    Json rows = Json::array();
    if (table == "cmdb_rel_ci") {
        // The end is the smaller of the page's end and the table's, so offset 49,000 with limit
        // 1,000 gives the last full page and offset 50,000 an empty one. Endpoints use the same
        // "table-number" ids as the rows below: relationship 700 joins application 700 to database
        // 700 * 31 % 20000 = 1700. Both numbers repeat after 20,000, so relationship 20,700 joins
        // the same pair again.
        for (std::size_t r = offset; r < std::min<std::size_t>(offset + limit, kCmdbRelationships); ++r)
            rows.push_back({{"parent", field(fmt::format("cmdb_ci_appl-{}", r % kCmdbRowsPerTable), "app")},
                            {"child", field(fmt::format("cmdb_ci_db_instance-{}", (r * 31) % kCmdbRowsPerTable), "db")},
                            {"type", field("1a9cb166f1571100a92eb60da2bce5c5", "Depends on::Used by")}});
    } else {
        // Any table name other than the relationships' gets the full number of rows, so the
        // classes the reader asks for decide the total.
        for (std::size_t r = offset; r < std::min<std::size_t>(offset + limit, kCmdbRowsPerTable); ++r) {
            const std::string id = fmt::format("{}-{}", table, r);
            // substr(8) drops "cmdb_ci_" for the readable name, so row 5 of cmdb_ci_appl is called
            // "appl 5". A table name shorter than eight characters would make it throw. Some
            // columns differ between raw and display value and some are empty in one or both, so a
            // reader has to choose between the two.
            rows.push_back(
                {{"sys_id", field(id, id)},
                 {"name", field(fmt::format("{} {}", table.substr(8), r), fmt::format("{} {}", table.substr(8), r))},
                 {"sys_class_name", field(table, table)},
                 {"short_description", field("", "Serves the order desk")},
                 {"owned_by", field("6816f79cc0a8016401c5a33be04be441", "Fred Luddy")},
                 {"managed_by", field("", "")},
                 {"support_group", field("8a5055c9c61122780043563ef53438e3", "Database")},
                 {"install_status", field("1", "Installed")},
                 {"operational_status", field("1", "Operational")},
                 {"version", field("12.4", "12.4")},
                 {"fqdn", field(fmt::format("host{}.acme.internal", r), fmt::format("host{}.acme.internal", r))}});
        }
    }
    return {.body = Json{{"result", std::move(rows)}}.dump()};
}

void bench_service_now(ReplayServer& server, const TestCertificates& certificates) {
    server.handle("/snow", quav::bench::remembered(cmdb_reply));
    const Source::ServiceNow source{.url = server.url("/snow"),
                                    .user = "svc",
                                    .secret = quav::base::Secret(std::string("snow-secret")),
                                    .classes = ""};
    const auto read = [&] {
        return kept_summary("ServiceNow", readers::import_service_now(source, [](const std::string&) {}));
    };
    // The default goal applies here: nothing is matched against a model, so the whole import is
    // held to 1.3 times the curl run.
    print_comparison("ServiceNow", quav::bench::compare_with_curl("servicenow", server, certificates, read));
}

// --- Schema registry --------------------------------------------------------------------------

std::string avro_schema(int n) {
    Json fields = Json::array();
    // The types repeat every four fields: long, string, long, then a union of null and string.
    // Twelve fields make six longs, three strings and three nullable strings.
    for (int f = 0; f < 12; ++f)
        fields.push_back({{"name", fmt::format("field_{}", f)},
                          {"type", f % 4 == 3 ? Json::array({"null", "string"}) : Json(f % 2 == 0 ? "long" : "string")},
                          {"doc", "As the producer writes it"}});
    // Returned as text because the registry's answer carries the schema as a JSON string inside
    // its own JSON, so a reader that wants the fields has to parse twice.
    return Json{
        {"type", "record"}, {"name", fmt::format("Order{}", n)}, {"namespace", "com.acme.sales"}, {"fields", fields}}
        .dump();
}

ScriptedReply registry_reply(const LoggedRequest& request) {
    // Compared with the whole target, so a subject list asked for with a query string falls
    // through to the 404 below.
    if (request.target == "/registry/subjects") {
        Json names = Json::array();
        for (int n = 0; n < kSubjects; ++n) names.push_back(fmt::format("sales.orders-{}-value", n));
        return {.body = names.dump()};
    }
    constexpr std::string_view prefix = "/registry/subjects/sales.orders-";
    if (!request.target.starts_with(prefix)) return {.status = 404, .body = R"({"error_code":40401})"};
    // stoi stops at the first character that is no digit, so "17-value/versions/latest" gives 17
    // and the rest of the path has no effect. The subject, the schema id 100017 and the record
    // name Order17 all follow from that number, which keeps every subject's schema distinct.
    const int n = std::stoi(request.target.substr(prefix.size()));
    return {.body = Json{{"subject", fmt::format("sales.orders-{}-value", n)},
                         {"version", 3},
                         {"id", 100000 + n},
                         {"schema", avro_schema(n)}}
                        .dump()};
}

void bench_registry(ReplayServer& server, const TestCertificates& certificates) {
    server.handle("/registry", quav::bench::remembered(registry_reply));
    const Source::SchemaRegistry source{.url = server.url("/registry"),
                                        .key = quav::base::Secret(std::string("key")),
                                        .secret = quav::base::Secret(std::string("secret")),
                                        .cluster = ""};
    // One import makes a request for the subject list and then needs an answer per subject, so
    // this section weighs many small replies where the others weigh large pages.
    const auto read = [&] {
        return kept_summary("Registry", readers::import_schema_registry(source, [](const std::string&) {}));
    };
    print_comparison("Schema registry", quav::bench::compare_with_curl("registry", server, certificates, read));
}

// --- Google Cloud -----------------------------------------------------------------------------

Json gcp_asset(int n) {
    // Tables stand in the list twice, so two assets in eight are tables: 12,500 of the 50,000,
    // with 6,250 of each other type.
    static constexpr const char* kTypes[] = {"bigquery.googleapis.com/Table",   "bigquery.googleapis.com/Table",
                                             "storage.googleapis.com/Bucket",   "pubsub.googleapis.com/Topic",
                                             "compute.googleapis.com/Instance", "run.googleapis.com/Service",
                                             "bigquery.googleapis.com/Dataset", "iam.googleapis.com/ServiceAccount"};
    const std::string type = kTypes[n % 8];
    std::string name;
    // The name has to follow the asset type, as each service lays out its resource path in its own
    // way. Tables share a few datasets: asset 81 is table orders_81 in dataset sales_1, since 81 %
    // 40 = 1. Types without a branch of their own take their host from the type, so a topic's name
    // starts with "//pubsub.googleapis.com".
    if (type == "bigquery.googleapis.com/Table")
        name =
            fmt::format("//bigquery.googleapis.com/projects/acme-data/datasets/sales_{}/tables/orders_{}", n % 40, n);
    else if (type == "bigquery.googleapis.com/Dataset")
        name = fmt::format("//bigquery.googleapis.com/projects/acme-data/datasets/sales_{}", n);
    else if (type == "storage.googleapis.com/Bucket")
        name = fmt::format("//storage.googleapis.com/projects/_/buckets/raw-{}", n);
    else
        name = fmt::format("//{}/projects/acme-data/locations/us-central1/items/item-{}",
                           type.substr(0, type.find('/')), n);
    // Descriptions are filled in for every fifth asset and left empty for the rest, while labels
    // are present on all of them, spread over twelve teams.
    return {{"name", name},
            {"assetType", type},
            {"project", "projects/123456789012"},
            {"displayName", fmt::format("item-{}", n)},
            {"description", n % 5 == 0 ? "Loaded by the nightly batch" : ""},
            {"location", n % 3 == 0 ? "us-central1" : "europe-west1"},
            {"labels", {{"env", "prod"}, {"team", fmt::format("team-{}", n % 12)}}},
            {"state", "ACTIVE"},
            {"createTime", "2024-05-01T06:00:00Z"},
            {"parentFullResourceName", "//cloudresourcemanager.googleapis.com/projects/acme-data"}};
}

// Carries a child's measurements back to the parent. It holds plain numbers and no pointers, so it
// means the same in both processes. The nlohmann run leaves map_seconds at zero.
struct GcpRun {
    double parse_seconds = 0;
    double map_seconds = 0;
    double peak_mb = 0;
    std::size_t elements = 0;
};

void bench_gcp(const TestCertificates& certificates) {
    const fs::path saved = certificates.folder() / "assets.json";
    {
        // The inner scope frees this large tree before the first child starts, so the parent does
        // not hold it through the measurements.
        Json assets = Json::array();
        for (int n = 0; n < kGcpAssets; ++n) assets.push_back(gcp_asset(n));
        // The stream is a temporary, closed and flushed at the end of this statement, so the
        // children find a complete file.
        std::ofstream(saved, std::ios::binary) << assets.dump(2);
    }
    const auto ours = [&] {
        return quav::bench::run_in_child<GcpRun>([&] {
            GcpRun run;
            // Taken before anything is loaded, so that the growth leaves out what the process had
            // already used.
            const long start_kb = quav::bench::high_water_kilobytes();
            auto started = Clock::now();
            auto assets =
                quav::core::sources::read_saved_files(saved.string(), quav::core::sources::saved_asset_values);
            run.parse_seconds = quav::bench::seconds_since(started);
            // Ends the child only. There is no figure worth returning once the file could not be
            // read.
            if (!assets) std::_Exit(1);
            started = Clock::now();
            const auto import = quav::core::sources::map_gcp_assets(*assets);
            run.map_seconds = quav::bench::seconds_since(started);
            run.elements = import.elements.size();
            // Read while both the parsed assets and the mapped import are alive, so the peak
            // covers the two together.
            run.peak_mb = static_cast<double>(quav::bench::high_water_kilobytes() - start_kb) / 1024.0;
            return run;
        });
    };
    const auto theirs = [&] {
        return quav::bench::run_in_child<GcpRun>([&] {
            GcpRun run;
            const long start_kb = quav::bench::high_water_kilobytes();
            const auto started = Clock::now();
            // Loading the file is inside the timing, as it is in our run. The peak includes the
            // stream's buffer, the copy that str() makes and the parsed tree.
            std::ifstream in(saved, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            const Json assets = Json::parse(text.str());
            run.parse_seconds = quav::bench::seconds_since(started);
            // Counts the assets parsed, not elements mapped, and is not printed.
            run.elements = assets.size();
            run.peak_mb = static_cast<double>(quav::bench::high_water_kilobytes() - start_kb) / 1024.0;
            return run;
        });
    };
    // The first run of each is the starting best, and the loop from 1 adds two more, which makes
    // three. The two readers alternate, so a busy spell on the machine is less likely to hit one
    // of them alone.
    GcpRun best = ours();
    GcpRun floor = theirs();
    for (int round = 1; round < 3; ++round) {
        const GcpRun mine = ours();
        // Ranked by parsing and mapping together and kept whole, so the ratio printed below
        // compares two times of the same run.
        if (mine.parse_seconds + mine.map_seconds < best.parse_seconds + best.map_seconds) best = mine;
        const GcpRun other = theirs();
        if (other.parse_seconds < floor.parse_seconds) floor = other;
    }
    fmt::print("Google Cloud: {} saved assets, {:.1f} MB, {} elements mapped\n", kGcpAssets,
               static_cast<double>(fs::file_size(saved)) / 1e6, best.elements);
    fmt::print("  read the file    {:8.1f} ms  (nlohmann {:.1f} ms)\n", best.parse_seconds * 1e3,
               floor.parse_seconds * 1e3);
    // The mapping is weighed against our own parse, not nlohmann's: 200 ms to read and 300 ms to
    // map prints 1.50 and meets the goal of 2.
    fmt::print("  map_gcp_assets   {:8.1f} ms  {:.2f} x the read (goal <= 2) {}\n", best.map_seconds * 1e3,
               best.map_seconds / best.parse_seconds, verdict(best.map_seconds <= 2 * best.parse_seconds));
    fmt::print("  peak RSS growth  {:8.1f} MB; nlohmann's {:.1f} MB\n", best.peak_mb, floor.peak_mb);
}

// --- AWS --------------------------------------------------------------------------------------

void bench_aws() {
    std::string why;
    auto moto = quav::checks::MotoServer::start(&why);
    if (!moto) {
        fmt::print("AWS: left out: {}\n", why);
        return;
    }
    // The order matters for the last two: the table names the database `sales`, which has to exist
    // first. A seed that fails is reported and the rest go on, so the import then finds fewer
    // resources.
    for (const char* seed : {"s3api create-bucket --bucket lake-raw", "sqs create-queue --queue-name orders",
                             "dynamodb create-table --table-name carts --attribute-definitions "
                             "AttributeName=id,AttributeType=S --key-schema AttributeName=id,KeyType=HASH "
                             "--billing-mode PAY_PER_REQUEST",
                             "glue create-database --database-input Name=sales",
                             "glue create-table --database-name sales --table-input Name=orders"})
        if (!moto->aws(seed)) fmt::print("AWS: seeding failed: {}\n", seed);
    // Needs its name: a temporary would be destroyed at the end of this statement, before the
    // imports run. Declared after `moto`, it is also destroyed before it.
    const quav::checks::PathFirst path(moto->bin());
    const Source::Aws source{.region = "us-east-1", .profile = "", .path = ""};

    // One run first, untimed: moto loads each service on its first call, and the run gives the
    // calls the shell repeats. Then the two take turns, so that a change in the machine's load
    // falls on both alike.
    moto->clear_calls();
    const auto first = readers::import_aws(source, [](const std::string&) {});
    if (!first) {
        fmt::print("AWS: {}\n", quav::core::model::fmt_core_error(first.error()));
        return;
    }
    const std::string summary = first->messages.front();
    // Read before the timed rounds, so the list holds the calls of one import, and neither the
    // seeding nor the repeats.
    const std::vector<std::string> calls = moto->calls();
    // The same calls from a shell, one after another, their output read by nobody.
    const fs::path script = moto->bin().parent_path() / "calls.sh";
    {
        // The scope closes the script before sh is asked to run it.
        std::ofstream out(script);
        out << "#!/bin/sh\n";
        // The path to aws is quoted, but the recorded line is not, so that the shell splits it
        // into arguments again.
        for (const std::string& line : calls)
            out << "'" << (moto->bin() / "aws").string() << "' " << line << " >/dev/null\n";
    }
    double ours = 1e300;
    double shell = 1e300;
    for (int round = 0; round < 3; ++round) {
        auto started = Clock::now();
        if (!readers::import_aws(source, [](const std::string&) {})) fmt::print("AWS: a run failed\n");
        ours = std::min(ours, quav::bench::seconds_since(started));
        started = Clock::now();
        // Includes starting the shell itself, which is small beside the CLI calls in the script.
        if (std::system(("sh '" + script.string() + "'").c_str()) != 0) fmt::print("AWS: a shell call failed\n");
        shell = std::min(shell, quav::bench::seconds_since(started));
    }
    fmt::print("AWS: {} ({} CLI calls against moto_server)\n", summary, calls.size());
    // The sign tells who was slower: 1,050 ms against 1,000 ms prints +5.0% and meets the goal.
    // The goal limits only the slow side, so an import far faster than the shell also meets it.
    fmt::print(
        "  import_aws       {:8.1f} ms\n  the same calls from a shell {:8.1f} ms: {:+.1f}% (goal within 10%) {}\n",
        ours * 1e3, shell * 1e3, (ours / shell - 1) * 100, verdict(ours <= 1.1 * shell));
}

} // namespace

int main(int argc, char** argv) {
    // Comes first, so that it is in force before the certificates, the server and the benchmark
    // data are allocated.
    quav::core::tune_allocation();
    const std::string only = argc > 1 ? argv[1] : "";
    // A name that fits no section runs none of them: the two load lines are printed and the
    // program still returns 0.
    const auto wanted = [&](const char* label) { return only.empty() || only == label; };
    // Declared before the server, which is given its address, and so destroyed after it. Every
    // section needs it to be valid, even those that speak no HTTPS, and the GCP section also saves
    // its assets in its folder.
    const TestCertificates certificates;
    if (!certificates.valid()) {
        std::fprintf(stderr, "openssl could not make the certificates\n");
        return 1;
    }
    // The CA file goes into the environment before any section runs, so that the children inherit
    // it.
    ReplayServer server(ReplayServer::Scheme::https, &certificates);
    ::setenv("RUVEK_TEST_CA_FILE", certificates.ca_file().c_str(), 1);
    // Printed before and after, so that someone reading the figures can tell whether the machine
    // was busy.
    fmt::print("{}\n", quav::bench::load_average());
    if (wanted("jira")) bench_jira(server, certificates);
    if (wanted("servicenow")) bench_service_now(server, certificates);
    if (wanted("registry")) bench_registry(server, certificates);
    if (wanted("gcp")) bench_gcp(certificates);
    if (wanted("aws")) bench_aws();
    fmt::print("{}\n", quav::bench::load_average());
    // Missed goals are reported in the text alone. A script that should fail on them has to look
    // for the word MISSED.
    return 0;
}
