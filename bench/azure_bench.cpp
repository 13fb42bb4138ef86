// bench/run azure: an Azure estate of 5 subscriptions x 200 resources (60 SQL databases on 3
// servers, 10 Data Factories of 40 pipelines, 10 web apps whose settings name their stores, a
// Log Analytics workspace and the rest stores, vaults, networks and endpoints), signed in with a
// service principal and scanned over HTTPS from three replay servers in this process (sign-in,
// management, Log Analytics: three hosts, as in Azure), stage by stage:
//   scan      scan_azure with every step on: requests, time and peak resident growth per step;
//   mapping   map_azure_estate of what the scan read, and again of a tenant ten times as large;
// beside the floor: bare libcurl replaying each host's request log on one connection, then the
// JSON reader parsing every answer and keeping them all, whose heap is the memory yardstick.
//
// Every run happens in a child process of its own; times are the best of three with the replay
// servers' CPU time in this process taken off. The answers are built once and kept packed.
#include "child_run.hpp"
#include "core/allocation.hpp"
#include "curl_multi_replay.hpp"

#include "app/connectors/azure/azure_read.hpp"
#include "base/json/parse.hpp"
#include "core/azure/azure_estate.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string_view>

#include <time.h>

namespace {

using quav::platform::testing::LoggedRequest;
using quav::platform::testing::ReplayServer;
using quav::platform::testing::ScriptedReply;
using quav::platform::testing::TestCertificates;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kSubscriptions = 5;
constexpr int kTenFold = 10;
constexpr int kResources = 200; // per subscription
constexpr int kGroups = 4;
constexpr int kServers = 3;
constexpr int kDatabases = 60;
constexpr int kFactories = 10;
constexpr int kSites = 10;
constexpr int kComponents = 5;
constexpr int kNetworks = 2;
constexpr int kEndpoints = 20;
constexpr int kStores = 40;
constexpr int kVaults = 20;
constexpr int kPipelines = 40;
constexpr int kTableDatasets = 20;
constexpr int kTriggers = 5;
constexpr int kRuntimeRows = 50;
constexpr int kGraphPage = 1000;
constexpr std::string_view kTenant = "72f988bf-86f1-41af-91ab-2d7cd011db47";

std::string subscription_id(int s) { return fmt::format("{:08x}-0000-4000-8000-00000000a2e0", s); }
int subscription_index(std::string_view id) { return std::stoi(std::string(id.substr(0, 8)), nullptr, 16); }
std::string workspace_guid(int s) { return fmt::format("{:08x}-1a2b-4c3d-8e4f-50617283a4b5", s); }
std::string group_id(int s, int g) { return fmt::format("/subscriptions/{}/resourceGroups/rg-{}", subscription_id(s), g); }
std::string server_host(int s, int k) { return fmt::format("sql-{}-{}.database.windows.net", s, k); }
std::string store_host(int s, int n) { return fmt::format("st{}x{}.blob.core.windows.net", s, n); }
std::string network_id(int s, int n) {
    return group_id(s, 0) + fmt::format("/providers/Microsoft.Network/virtualNetworks/vnet-{}-{}", s, n);
}

// `path` follows "/providers/" in the id: the type and name, or a child's whole chain.
Json row(int s, int g, std::string_view provider, const std::string& path, Json properties) {
    const std::string type(provider);
    const std::string tail = path.find('/') == std::string::npos ? type + "/" + path : path;
    return {{"id", fmt::format("{}/providers/{}", group_id(s, g), tail)},
            {"name", tail.substr(tail.rfind('/') + 1)},
            {"type", type},
            {"kind", type == "Microsoft.Web/sites" ? "app" : ""},
            {"location", g % 2 == 0 ? "westeurope" : "northeurope"},
            {"resourceGroup", fmt::format("rg-{}", g)},
            {"subscriptionId", subscription_id(s)},
            {"properties", std::move(properties)},
            {"tags", {{"env", "prod"}, {"owner", fmt::format("team-{}", g)}}}};
}

// The i-th resource of subscription s, as Resource Graph's projection gives it.
Json resource(int s, int i) {
    const int g = i % kGroups;
    int at = i;
    if (at < kServers)
        return row(s, g, "Microsoft.Sql/servers", fmt::format("sql-{}-{}", s, at),
                   {{"fullyQualifiedDomainName", server_host(s, at)}, {"version", "12.0"}});
    if ((at -= kServers) < kDatabases)
        return row(s, at % kServers % kGroups, "Microsoft.Sql/servers/databases",
                   fmt::format("Microsoft.Sql/servers/sql-{}-{}/databases/db{}", s, at % kServers, at),
                   {{"status", "Online"}, {"collation", "SQL_Latin1_General_CP1_CI_AS"}});
    if ((at -= kDatabases) < kFactories)
        return row(s, g, "Microsoft.DataFactory/factories", fmt::format("adf-{}-{}", s, at),
                   {{"provisioningState", "Succeeded"}});
    if ((at -= kFactories) < kSites)
        return row(s, g, "Microsoft.Web/sites", fmt::format("app-{}-{}", s, at),
                   {{"hostNames", {fmt::format("app-{}-{}.azurewebsites.net", s, at)}},
                    {"virtualNetworkSubnetId", network_id(s, at % kNetworks) + "/subnets/apps"}});
    if ((at -= kSites) < 1)
        return row(s, 0, "Microsoft.OperationalInsights/workspaces", fmt::format("logs-{}", s),
                   {{"customerId", workspace_guid(s)}});
    if ((at -= 1) < kComponents)
        return row(s, g, "Microsoft.Insights/components", fmt::format("ai-{}-{}", s, at),
                   {{"WorkspaceResourceId",
                     group_id(s, 0) + fmt::format("/providers/Microsoft.OperationalInsights/workspaces/logs-{}", s)}});
    if ((at -= kComponents) < kNetworks)
        return row(s, 0, "Microsoft.Network/virtualNetworks", fmt::format("vnet-{}-{}", s, at),
                   {{"addressSpace", {{"addressPrefixes", {"10.0.0.0/16"}}}}});
    if ((at -= kNetworks) < kEndpoints) {
        const std::string target =
            at % 2 == 0 ? group_id(s, at % kServers % kGroups) +
                              fmt::format("/providers/Microsoft.Sql/servers/sql-{}-{}", s, at % kServers)
                        : group_id(s, 1) + fmt::format("/providers/Microsoft.Storage/storageAccounts/st{}x{}", s, at);
        return row(s, g, "Microsoft.Network/privateEndpoints", fmt::format("pe-{}-{}", s, at),
                   {{"subnet", {{"id", network_id(s, at % kNetworks) + "/subnets/endpoints"}}},
                    {"privateLinkServiceConnections",
                     {{{"name", "link"}, {"properties", {{"privateLinkServiceId", target}}}}}}});
    }
    if ((at -= kEndpoints) < kStores)
        return row(s, 1, "Microsoft.Storage/storageAccounts", fmt::format("st{}x{}", s, at),
                   {{"primaryEndpoints", {{"blob", fmt::format("https://{}/", store_host(s, at))}}}});
    if ((at -= kStores) < kVaults)
        return row(s, g, "Microsoft.KeyVault/vaults", fmt::format("kv-{}-{}", s, at),
                   {{"vaultUri", fmt::format("https://kv-{}-{}.vault.azure.net/", s, at)}});
    at -= kVaults;
    constexpr std::array<std::string_view, 3> kRest{"Microsoft.ServiceBus/namespaces", "Microsoft.Cache/Redis",
                                                    "Microsoft.CognitiveServices/accounts"};
    return row(s, g, kRest[static_cast<std::size_t>(at % 3)], fmt::format("misc-{}-{}", s, at), Json::object());
}

// Resource Graph: the projection's rows of every subscription asked, a thousand to a page.
ScriptedReply graph_reply(const LoggedRequest& request) {
    const Json body = Json::parse(request.body);
    std::vector<int> subscriptions;
    for (const Json& id : body["subscriptions"]) subscriptions.push_back(subscription_index(id.get<std::string>()));
    Json data = Json::array();
    if (body["query"].get<std::string>().starts_with("ResourceContainers")) {
        for (const int s : subscriptions)
            for (int g = 0; g < kGroups; ++g)
                data.push_back({{"id", group_id(s, g)}, {"name", fmt::format("rg-{}", g)}, {"location", "westeurope"},
                                {"subscriptionId", subscription_id(s)}});
        Json answer{{"count", data.size()}, {"resultTruncated", "false"}};
        answer["data"] = std::move(data);
        return {.body = answer.dump()};
    }
    const std::size_t page = body["options"].contains("$skipToken")
                                 ? std::stoul(body["options"]["$skipToken"].get<std::string>().substr(5))
                                 : 0;
    const std::size_t total = subscriptions.size() * kResources;
    for (std::size_t i = page * kGraphPage; i < std::min(total, (page + 1) * kGraphPage); ++i)
        data.push_back(resource(subscriptions[i / kResources], static_cast<int>(i % kResources)));
    Json answer{{"count", data.size()}, {"resultTruncated", "false"}, {"totalRecords", total}};
    answer["data"] = std::move(data);
    if ((page + 1) * kGraphPage < total) answer["$skipToken"] = fmt::format("page-{}", page + 1);
    return {.body = answer.dump()};
}

Json linked_services(int s, int f) {
    return Json::array(
        {{{"name", "Warehouse"},
          {"properties",
           {{"type", "AzureSqlDatabase"},
            {"typeProperties",
             {{"connectionString",
               {{"type", "SecureString"},
                {"value", fmt::format("Server=tcp:{},1433;Database=db{};", server_host(s, f % kServers),
                                      f % kDatabases)}}}}}}}},
         {{"name", "Lake"},
          {"properties",
           {{"type", "AzureBlobFS"}, {"typeProperties", {{"url", fmt::format("https://{}", store_host(s, f))}}}}}},
         {{"name", "Notebooks"},
          {"properties",
           {{"type", "AzureDatabricks"},
            {"typeProperties", {{"domain", "https://adb-1234567890123456.7.azuredatabricks.net"}}}}}}});
}

Json datasets() {
    Json items = Json::array();
    for (int d = 0; d < kTableDatasets; ++d) {
        items.push_back({{"name", fmt::format("Orders{}", d)},
                         {"properties",
                          {{"type", "AzureSqlTable"},
                           {"linkedServiceName", {{"referenceName", "Warehouse"}, {"type", "LinkedServiceReference"}}},
                           {"typeProperties", {{"schema", "sales"}, {"table", fmt::format("orders_{}", d)}}}}}});
        items.push_back(
            {{"name", fmt::format("Landing{}", d)},
             {"properties",
              {{"type", "Parquet"},
               {"linkedServiceName", {{"referenceName", "Lake"}, {"type", "LinkedServiceReference"}}},
               {"typeProperties",
                {{"location",
                  {{"type", "AzureBlobFSLocation"}, {"fileSystem", "landing"},
                   {"folderPath", fmt::format("orders/{}", d)}, {"fileName", "part.parquet"}}}}}}}});
    }
    return items;
}

Json pipelines() {
    Json items = Json::array();
    for (int p = 0; p < kPipelines; ++p) {
        const int d = p % kTableDatasets;
        Json copy{{"name", "Copy orders"},
                  {"type", "Copy"},
                  {"inputs", {{{"referenceName", fmt::format("Orders{}", d)}, {"type", "DatasetReference"}}}},
                  {"outputs", {{{"referenceName", fmt::format("Landing{}", d)}, {"type", "DatasetReference"}}}},
                  {"typeProperties", {{"source", {{"type", "AzureSqlSource"}}}, {"sink", {{"type", "ParquetSink"}}}}}};
        if (p % 4 == 0)
            copy["typeProperties"]["source"]["sqlReaderQuery"] =
                fmt::format("SELECT o.id, o.amount, c.name FROM sales.orders_{} o JOIN sales.customers c ON c.id = "
                            "o.customer_id",
                            d);
        Json activities = Json::array({std::move(copy)});
        if (p % 5 == 0)
            activities.push_back({{"name", "Merge"},
                                  {"type", "SqlServerStoredProcedure"},
                                  {"dependsOn", {{{"activity", "Copy orders"}, {"dependencyConditions", {"Succeeded"}}}}},
                                  {"linkedServiceName", {{"referenceName", "Warehouse"}}},
                                  {"typeProperties", {{"storedProcedureName", fmt::format("etl.merge_{}", d)}}}});
        if (p % 7 == 0)
            activities.push_back({{"name", "Score"},
                                  {"type", "DatabricksNotebook"},
                                  {"linkedServiceName", {{"referenceName", "Notebooks"}}},
                                  {"typeProperties", {{"notebookPath", fmt::format("/Shared/score_{}", d)}}}});
        if (p % 10 == 9)
            activities.push_back(
                {{"name", "Next"},
                 {"type", "ExecutePipeline"},
                 {"typeProperties", {{"pipeline", {{"referenceName", fmt::format("Load {}", (p + 1) % kPipelines)}}}}}});
        items.push_back({{"name", fmt::format("Load {}", p)},
                         {"properties", {{"activities", std::move(activities)}, {"folder", {{"name", "loads"}}}}}});
    }
    return items;
}

Json triggers() {
    Json items = Json::array();
    for (int t = 0; t < kTriggers; ++t)
        items.push_back(
            {{"name", fmt::format("Nightly {}", t)},
             {"properties",
              {{"type", "ScheduleTrigger"},
               {"runtimeState", "Started"},
               {"typeProperties",
                {{"recurrence",
                  {{"frequency", t % 2 == 0 ? "Day" : "Week"}, {"interval", 1 + t % 2}, {"timeZone", "UTC"},
                   {"schedule", {{"hours", {2 + t}}, {"minutes", {0}}, {"weekDays", {"Monday"}}}}}}}},
               {"pipelines",
                {{{"pipelineReference", {{"referenceName", fmt::format("Load {}", t * 8)}}}}}}}}});
    return items;
}

std::string site_settings(int s, int w, bool connection_strings) {
    if (connection_strings)
        return Json{{"properties",
                     {{"Main",
                       {{"type", "SQLAzure"},
                        {"value", fmt::format("Server=tcp:{},1433;Database=db{};User ID=app;Password=Bench-{}-{}!",
                                              server_host(s, w % kServers), w, s, w)}}}}}}
            .dump();
    return Json{{"properties",
                 {{"STORAGE", fmt::format("https://{}/uploads", store_host(s, w))},
                  {"PARTNER_API", fmt::format("https://api-{}.partner.example/v1", w)},
                  {"WEBSITE_RUN_FROM_PACKAGE", "1"},
                  {"FEATURE_FLAGS", "reports,exports"}}}}
        .dump();
}

// Site settings and factory lists, by the names the resources above carry.
ScriptedReply management_reply(const LoggedRequest& request) {
    const std::string path = request.target.substr(0, request.target.find('?'));
    const std::string sites = "/providers/Microsoft.Web/sites/app-";
    const std::string factories = "/providers/Microsoft.DataFactory/factories/adf-";
    int s = 0, n = 0;
    if (const auto at = path.find(sites); at != std::string::npos) {
        std::sscanf(path.c_str() + at + sites.size(), "%d-%d", &s, &n);
        return {.body = site_settings(s, n, path.ends_with("/connectionstrings/list"))};
    }
    if (const auto at = path.find(factories); at != std::string::npos) {
        std::sscanf(path.c_str() + at + factories.size(), "%d-%d", &s, &n);
        const std::string kind = path.substr(path.rfind('/') + 1);
        Json items = kind == "pipelines"        ? pipelines()
                     : kind == "datasets"       ? datasets()
                     : kind == "linkedservices" ? linked_services(s, n)
                                                : triggers();
        return {.body = Json{{"value", std::move(items)}}.dump()};
    }
    return {.status = 404, .body = R"({"error":{"code":"NotFound","message":"not in the bench estate"}})"};
}

// Dependency rows of one workspace's apps: its stores, databases and partners.
ScriptedReply runtime_reply(const LoggedRequest& request) {
    const std::string path = request.target;
    const int s = subscription_index(path.substr(std::string_view("/v1/workspaces/").size()));
    Json rows = Json::array();
    for (int r = 0; r < kRuntimeRows; ++r) {
        const std::string role = fmt::format("app-{}-{}", s, r % kSites);
        if (r % 3 == 0)
            rows.push_back({role, "SQL", fmt::format("{} | db{}", server_host(s, r % kServers), r), 4000 + r, r % 7});
        else if (r % 3 == 1)
            rows.push_back({role, "Azure blob", store_host(s, r), 900 + r, 0});
        else
            rows.push_back({role, "HTTP", fmt::format("api-{}.partner.example", r % 7), 120 + r, r % 2});
    }
    return {.body = Json{{"tables",
                          {{{"name", "PrimaryResult"},
                            {"columns",
                             {{{"name", "AppRoleName"}, {"type", "string"}},
                              {{"name", "DependencyType"}, {"type", "string"}},
                              {{"name", "Target"}, {"type", "string"}},
                              {{"name", "Calls"}, {"type", "long"}},
                              {{"name", "Failed"}, {"type", "long"}}}},
                            {"rows", std::move(rows)}}}}}
                        .dump()};
}

ScriptedReply token_reply(const LoggedRequest&) {
    return {.body = R"({"token_type":"Bearer","expires_in":3599,"ext_expires_in":3599,"access_token":"eyJ0eXAiOiJKV1Qi)"
                    R"(LCJhbGciOiJSUzI1NiJ9.eyJhdWQiOiJiZW5jaCJ9.c2lnbmF0dXJl"})"};
}

quav::core::azure::AzureOptions scan_options(int subscriptions) {
    quav::core::azure::AzureOptions options;
    for (int s = 0; s < subscriptions; ++s) options.subscriptions.push_back(subscription_id(s));
    options.include_app_settings = true;
    options.include_data_factory = true;
    options.include_runtime = true;
    options.auth.variant = quav::core::connectors::EntraAuth::ServicePrincipalSecret{
        .tenant = std::string(kTenant),
        .client_id = "0f3c2b1a-9e8d-4c7b-a6f5-e4d3c2b1a098",
        .secret = quav::base::Secret(std::string("bench-client-secret"))};
    return options;
}

// The steps of the scan as its progress names them; the sign-in to management comes before the
// first, the one to Log Analytics inside the step before the last.
constexpr std::array<std::string_view, 4> kSteps{"Querying Azure Resource Graph", "Reading app settings",
                                                 "Reading Data Factory", "Reading runtime dependencies"};
constexpr std::size_t kStages = kSteps.size() + 1; // the steps, and the sign-in before them

struct Stage {
    double seconds = 0;
    double cpu_seconds = 0; // this thread's: the machine is shared, and the mapping is all CPU
    double peak_mb = 0; // resident high-water mark during the stage over the resident size at the scan's start
};

struct ScanRun {
    std::array<Stage, kStages> stages{};
    Stage scan, mapping;
    std::size_t resources = 0, elements = 0, relationships = 0, views = 0, warnings = 0;
    double replay_seconds = 0;
    std::array<std::size_t, 3> requests{};
    std::array<int, 3> handshakes{};
    char first_warning[200] = {};
};

struct Servers {
    ReplayServer& entra;
    ReplayServer& management;
    ReplayServer& logs;

    [[nodiscard]] std::array<ReplayServer*, 3> all() const { return {&entra, &management, &logs}; }
    void clear() const {
        for (ReplayServer* server : all()) server->clear_log();
    }
};

double thread_cpu_seconds() {
    timespec at{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &at);
    return static_cast<double>(at.tv_sec) + static_cast<double>(at.tv_nsec) / 1e9;
}

double resident_mb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:")) return static_cast<double>(std::stol(line.substr(6))) / 1024.0;
    return 0;
}

// The scan, then `mappings` mappings of what it read (the best time kept; the peak is the first's).
ScanRun scan_run(const Servers& servers, int subscriptions, int mappings) {
    servers.clear();
    const double cpu_before = quav::bench::cpu_seconds();
    ScanRun run = quav::bench::run_in_child<ScanRun>([&] {
        ScanRun child;
        quav::bench::reset_high_water();
        const double start_mb = resident_mb();
        const auto started = Clock::now();
        const double cpu_started = quav::bench::cpu_seconds();
        auto stage_began = started;
        std::size_t stage = 0;
        const auto close_stage = [&] {
            child.stages[stage].seconds = quav::bench::seconds_since(stage_began);
            child.stages[stage].peak_mb = static_cast<double>(quav::bench::high_water_kilobytes()) / 1024.0 - start_mb;
            quav::bench::reset_high_water();
            stage_began = Clock::now();
        };
        const auto progress = [&](const std::string& text) {
            for (std::size_t k = stage; k < kSteps.size(); ++k) {
                if (!text.starts_with(kSteps[k])) continue;
                while (stage <= k) {
                    close_stage();
                    ++stage;
                }
            }
        };
        const auto options = scan_options(subscriptions);
        auto scan = quav::app::connectors::azure::scan_azure(options, progress);
        if (!scan) {
            std::fprintf(stderr, "the scan failed: %s\n", quav::core::model::fmt_core_error(scan.error()).c_str());
            std::_Exit(1);
        }
        close_stage();
        child.scan.seconds = quav::bench::seconds_since(started);
        child.scan.cpu_seconds = quav::bench::cpu_seconds() - cpu_started;
        for (const Stage& each : child.stages) child.scan.peak_mb = std::max(child.scan.peak_mb, each.peak_mb);
        child.resources = scan->resources.size();
        for (int round = 0; round < mappings; ++round) {
            quav::bench::reset_high_water();
            const double before_mb = resident_mb();
            const auto mapping_began = Clock::now();
            const double cpu_began = thread_cpu_seconds();
            const quav::core::merge::ImportResult mapped = quav::core::azure::map_azure_estate(*scan, options);
            const double seconds = quav::bench::seconds_since(mapping_began);
            const double cpu = thread_cpu_seconds() - cpu_began;
            if (round == 0) {
                child.mapping.peak_mb = static_cast<double>(quav::bench::high_water_kilobytes()) / 1024.0 - before_mb;
                child.elements = mapped.elements.size();
                child.relationships = mapped.relationships.size();
                child.views = mapped.views.size();
            }
            if (round == 0 || seconds < child.mapping.seconds) child.mapping.seconds = seconds;
            if (round == 0 || cpu < child.mapping.cpu_seconds) child.mapping.cpu_seconds = cpu;
        }
        child.warnings = scan->warnings.size();
        if (!scan->warnings.empty())
            std::snprintf(child.first_warning, sizeof child.first_warning, "%s", scan->warnings.front().c_str());
        return child;
    });
    run.replay_seconds = quav::bench::cpu_seconds() - cpu_before;
    const auto each = servers.all();
    for (std::size_t i = 0; i < each.size(); ++i) {
        run.requests[i] = each[i]->requests().size();
        run.handshakes[i] = each[i]->handshakes();
    }
    return run;
}

struct FloorRun {
    double seconds = 0;
    double cpu_seconds = 0; // the child's, every thread
    double replay_seconds = 0;
    double parsed_mb = 0; // heap of every answer parsed and held at once
    double peak_mb = 0;
    std::size_t bytes = 0;
    std::array<int, 3> handshakes{};
};

// Each host's log replayed on one connection of its own, in the scan's host order, then every
// answer parsed by the JSON reader and all kept.
FloorRun floor_run(const Servers& servers, const std::array<std::vector<LoggedRequest>, 3>& logs,
                   const std::string& ca_file) {
    servers.clear();
    const double cpu_before = quav::bench::cpu_seconds();
    FloorRun run = quav::bench::run_in_child<FloorRun>([&] {
        FloorRun child;
        quav::bench::reset_high_water();
        const double start_mb = resident_mb();
        const auto started = Clock::now();
        const double cpu_started = quav::bench::cpu_seconds();
        std::vector<std::string> bodies;
        const auto each = servers.all();
        for (std::size_t i = 0; i < each.size(); ++i) {
            quav::bench::MultiReplay replayed = quav::bench::curl_multi_replay(logs[i], each[i]->origin(), ca_file, 1);
            for (std::string& body : replayed.bodies) bodies.push_back(std::move(body));
        }
        std::vector<quav::base::json::Value> parsed;
        parsed.reserve(bodies.size());
        const long long heap_before = quav::bench::heap_bytes();
        for (const std::string& body : bodies) {
            child.bytes += body.size();
            auto value = quav::base::json::parse(body);
            if (!value) {
                std::fprintf(stderr, "libcurl brought back an answer that is not JSON\n");
                std::_Exit(1);
            }
            parsed.push_back(std::move(*value));
        }
        child.parsed_mb = static_cast<double>(quav::bench::heap_bytes() - heap_before) / 1e6;
        child.seconds = quav::bench::seconds_since(started);
        child.cpu_seconds = quav::bench::cpu_seconds() - cpu_started;
        child.peak_mb = static_cast<double>(quav::bench::high_water_kilobytes()) / 1024.0 - start_mb;
        return child;
    });
    run.replay_seconds = quav::bench::cpu_seconds() - cpu_before;
    const auto each = servers.all();
    for (std::size_t i = 0; i < each.size(); ++i) run.handshakes[i] = each[i]->handshakes();
    return run;
}

// What the scan's steps ask, one request per list (every list here fits one page).
std::size_t implied_requests(int subscriptions) {
    const std::size_t resources = static_cast<std::size_t>(subscriptions) * kResources;
    const std::size_t groups = static_cast<std::size_t>(subscriptions) * kGroups;
    const std::size_t pages = (resources + kGraphPage - 1) / kGraphPage + (groups + kGraphPage - 1) / kGraphPage;
    return 2 /* tokens: management, Log Analytics */ + pages +
           static_cast<std::size_t>(subscriptions) * (2 * kSites + 4 * kFactories + 1 /* workspace query */);
}

double less_replay(double seconds, double replay) { return seconds - replay; }
const char* verdict(bool met) { return met ? "met" : "MISSED"; }

} // namespace

int main() {
    quav::core::tune_allocation();
    const TestCertificates certificates;
    if (!certificates.valid()) {
        std::fprintf(stderr, "openssl could not make the certificates\n");
        return 1;
    }
    ReplayServer entra(ReplayServer::Scheme::https, &certificates);
    ReplayServer management(ReplayServer::Scheme::https, &certificates);
    ReplayServer logs(ReplayServer::Scheme::https, &certificates);
    const Servers servers{entra, management, logs};
    ::setenv("RUVEK_TEST_CA_FILE", certificates.ca_file().c_str(), 1);
    ::setenv("RUVEK_BASE_URL_ENTRA", entra.origin().c_str(), 1);
    ::setenv("RUVEK_BASE_URL_ARM", management.origin().c_str(), 1);
    ::setenv("RUVEK_BASE_URL_LOG_ANALYTICS", logs.origin().c_str(), 1);
    entra.handle(fmt::format("/{}/oauth2/v2.0/token", kTenant), quav::bench::remembered(token_reply));
    management.handle("/providers/Microsoft.ResourceGraph/resources", quav::bench::remembered(graph_reply));
    management.handle("/subscriptions/", quav::bench::remembered(management_reply));
    logs.handle("/v1/workspaces/", quav::bench::remembered(runtime_reply));

    fmt::print("Azure estate: {} subscriptions x {} resources ({} SQL databases), {} factories x {} pipelines, {} web "
               "apps' settings, {} Log Analytics workspaces; service principal over HTTPS\n{}\n",
               kSubscriptions, kResources, kSubscriptions * kDatabases, kSubscriptions * kFactories, kPipelines,
               kSubscriptions * kSites, kSubscriptions, quav::bench::load_average());

    // Warm-up: every answer built and kept, the requests logged.
    const ScanRun first = scan_run(servers, kSubscriptions, 1);
    const std::array<std::vector<LoggedRequest>, 3> host_logs{entra.requests(), management.requests(), logs.requests()};

    const auto scan_key = [](const ScanRun& run) { return less_replay(run.scan.seconds, run.replay_seconds); };
    const auto floor_key = [](const FloorRun& run) { return less_replay(run.seconds, run.replay_seconds); };
    ScanRun ours = first;
    FloorRun floor{};
    for (int round = 0; round < 3; ++round) {
        const ScanRun mine = scan_run(servers, kSubscriptions, 3);
        if (round == 0 || scan_key(mine) < scan_key(ours)) ours = mine;
        const FloorRun theirs = floor_run(servers, host_logs, certificates.ca_file());
        if (round == 0 || floor_key(theirs) < floor_key(floor)) floor = theirs;
    }
    // The tenant ten times as large: its answers built in a first run, then its mapping timed.
    (void)scan_run(servers, kSubscriptions * kTenFold, 1);
    const ScanRun large = scan_run(servers, kSubscriptions * kTenFold, 3);

    const std::size_t sent = ours.requests[0] + ours.requests[1] + ours.requests[2];
    const std::size_t implied = implied_requests(kSubscriptions);
    fmt::print("requests: {} by the scan ({} sign-in, {} management, {} Log Analytics), {} the steps imply {}\n", sent,
               ours.requests[0], ours.requests[1], ours.requests[2], implied, verdict(sent == implied));
    fmt::print("TLS handshakes by host: sign-in {}, management {}, Log Analytics {} (goal 1 each: {}); libcurl {}, "
               "{}, {}\n",
               ours.handshakes[0], ours.handshakes[1], ours.handshakes[2],
               verdict(std::ranges::all_of(ours.handshakes, [](int n) { return n == 1; })), floor.handshakes[0],
               floor.handshakes[1], floor.handshakes[2]);

    const double scan_s = scan_key(ours);
    const double floor_s = floor_key(floor);
    const double yardstick = 1.5 * floor.parsed_mb;
    fmt::print("{:<52}{:>10}{:>10}{:>14}  {}\n", "stage", "ms", "CPU ms", "peak RSS MB", "goal");
    fmt::print("{:<52}{:>10.1f}{:>10.1f}{:>14.1f}  {}\n", "libcurl, one connection per host, + JSON reader",
               floor_s * 1e3, floor.cpu_seconds * 1e3, floor.peak_mb,
               fmt::format("floor; {:.1f} MB of answers", static_cast<double>(floor.bytes) / 1e6));
    fmt::print("{:<52}{:>10.1f}{:>10.1f}{:>14.1f}  {}\n", "scan_azure", scan_s * 1e3, ours.scan.cpu_seconds * 1e3,
               ours.scan.peak_mb,
               fmt::format("{:.2f}x the floor, <= 1.5x {}", scan_s / floor_s, verdict(scan_s <= 1.5 * floor_s)));
    constexpr std::array<std::string_view, kStages> kStageNames{
        "  sign-in to management", "  Resource Graph (resources, groups)", "  app settings",
        "  Data Factory (and the Log Analytics sign-in)", "  runtime dependencies"};
    for (std::size_t k = 0; k < kStages; ++k)
        fmt::print("{:<52}{:>10.1f}{:>10}{:>14.1f}\n", kStageNames[k], ours.stages[k].seconds * 1e3, "",
                   ours.stages[k].peak_mb);
    // The mapping's goals are read on CPU time: on a shared machine its wall clock is mostly waiting.
    fmt::print("{:<52}{:>10.1f}{:>10.1f}{:>14.1f}  {}\n", "map_azure_estate", ours.mapping.seconds * 1e3,
               ours.mapping.cpu_seconds * 1e3, ours.mapping.peak_mb,
               fmt::format("<= 150 ms (CPU) {}", verdict(ours.mapping.cpu_seconds <= 0.150)));
    fmt::print("{:<52}{:>10.1f}{:>10.1f}{:>14.1f}  {}\n",
               fmt::format("map_azure_estate, {} subscriptions", kSubscriptions * kTenFold), large.mapping.seconds * 1e3,
               large.mapping.cpu_seconds * 1e3, large.mapping.peak_mb,
               fmt::format("{:.1f}x (CPU), <= 12x {}", large.mapping.cpu_seconds / ours.mapping.cpu_seconds,
                           verdict(large.mapping.cpu_seconds <= 12 * ours.mapping.cpu_seconds)));
    fmt::print("answers parsed and held at once: {:.1f} MB of heap; scan's peak RSS growth {:.1f} MB = {:.2f}x, "
               "<= 1.5x ({:.1f} MB) {}\n",
               floor.parsed_mb, ours.scan.peak_mb, ours.scan.peak_mb / floor.parsed_mb, yardstick,
               verdict(ours.scan.peak_mb <= yardstick));
    fmt::print("mapped: {} resources read, {} elements, {} relationships, {} views, {} warnings{}{}\n", ours.resources,
               ours.elements, ours.relationships, ours.views, ours.warnings, ours.warnings > 0 ? ": " : "",
               ours.first_warning);
    fmt::print("ten-fold tenant: {} resources, {} elements, {} relationships; {} requests ({} implied)\n",
               large.resources, large.elements, large.relationships,
               large.requests[0] + large.requests[1] + large.requests[2], implied_requests(kSubscriptions * kTenFold));
    fmt::print("{}\n", quav::bench::load_average());
    return 0;
}
