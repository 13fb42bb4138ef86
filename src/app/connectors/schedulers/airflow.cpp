/*
 * Reads one Airflow deployment into scheduler jobs. A client holding address, API prefix and
 * credentials is passed through every step: the probe settles version and sign-in first, and later
 * requests build on what it left there. All DAGs are then paged in, datasets are collected into
 * maps from DAG id to URIs, and a last loop joins both with time zone and runs into one job per
 * DAG that has an id. Failures while connecting or listing DAGs end the import; failed datasets
 * become a warning, and a failed run or details request leaves its part out.
 */
#include "app/connectors/schedulers/airflow.hpp"

#include "app/connectors/connector_http_client.hpp"
#include "app/connectors/reply_fields.hpp"
#include "base/base64.hpp"
#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/secret.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/page_guard.hpp"
#include "core/model/schedulers_property_keys.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/schedule/observed_schedule.hpp"
#include "core/connectors/address_checks.hpp"
#include "core/schedulers/airflow_schedule.hpp"

#include <fmt/format.h>

#include <map>

namespace quav::app::connectors::schedulers {
namespace {

using base::json::json_text_or_empty;
using base::json::Value;
using core::model::CoreError;
using core::model::CoreResult;
namespace sched = core::schedulers;

// Both the limit asked for and, in read_datasets, the size below which a page counts as the last.
constexpr std::size_t kPageSize = 100;
constexpr std::size_t kMaxDags = 2000;
constexpr std::size_t kMaxDatasets = 5000;
// Each of these DAGs costs one request for its runs and a second when the listing gave no time
// zone, so 800 at most.
constexpr std::size_t kDagsWithRuns = 400;
constexpr std::size_t kDescriptionChars = 400;

using UriMap = std::map<std::string, std::vector<std::string>, std::less<>>;

// State shared by all requests of one import. `basic` and `bearer` may both be unset for an open
// deployment; if both are set, airflow_get uses the bearer.
struct AirflowClient {
    platform::HttpClient http;
    std::string base;
    std::string prefix = "/api/v1";
    std::optional<std::pair<std::string, base::Secret>> basic;
    base::Secret bearer;
};

platform::HttpRequest airflow_get(const AirflowClient& client, std::string_view path) {
    platform::HttpRequest request;
    request.url = client.base + client.prefix + std::string(path);
    if (!client.bearer.empty()) {
        request.headers.emplace_back("Authorization", "Bearer " + std::string(client.bearer.reveal()));
    } else if (client.basic) {
        std::string pair = client.basic->first + ":" + std::string(client.basic->second.reveal());
        request.headers.emplace_back("Authorization", "Basic " + base::encode_base64(pair));
        // The joined text holds the password in clear, so it is wiped as soon as it is encoded.
        base::wipe(pair);
    }
    return request;
}

CoreResult<Value> airflow_get_json(AirflowClient& client, std::string_view path) {
    return send_for_json(client.http, airflow_get(client, path), "Airflow");
}

// Takes a non-negative integer in either of the JSON library's integer forms. A missing key, -1,
// 4.0 or "450" as text gives none, which ends the DAG paging after the current page.
std::optional<std::uint64_t> whole_count(const Value& value, std::string_view key) {
    if (!value.is_object()) return std::nullopt;
    const auto found = value.find(key);
    if (found == value.end()) return std::nullopt;
    if (found->is_number_unsigned()) return found->get<std::uint64_t>();
    if (found->is_number_integer() && found->get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(found->get<std::int64_t>());
    return std::nullopt;
}

// Airflow 3 answers 404 under /api/v1: it then takes /api/v2, and a user name signs in for a token.
CoreResult<void> probe_and_sign_in(AirflowClient& client) {
    platform::HttpRequest probe = airflow_get(client, "/dags?limit=1");
    auto answer = TRY_MAP(client.http.send(probe), send_failure);
    // Only 404 means the other version. Other failures, such as 401, pass here and are left to the
    // first DAG page to report.
    if (answer.status != 404) return {};
    client.prefix = "/api/v2";
    // A bearer token, or no credentials at all, is used under version 2 as it stands.
    if (!client.basic) return {};
    auto basic = std::move(client.basic);
    // A moved-from optional still holds a value; the reset is what ends Basic sign-in for this
    // client.
    client.basic.reset();
    platform::HttpRequest sign_in;
    sign_in.method = platform::HttpMethod::post;
    // The token address sits beside the API prefix, not below it.
    sign_in.url = client.base + "/auth/token";
    sign_in.headers.emplace_back("Content-Type", "application/json");
    sign_in.body = Value{{"username", basic->first}, {"password", std::string(basic->second.reveal())}}.dump();
    // The body already holds the password in clear, so a refusal wipes it before returning.
    if (auto allowed = check_credentials_transport(sign_in.url, "Airflow sign-in"); !allowed) {
        base::wipe(sign_in.body);
        return std::unexpected(std::move(allowed.error()));
    }
    auto token = TRY(send_for_json(client.http, std::move(sign_in), "Airflow sign-in"));
    std::string access = json_text_or_empty(token, "access_token");
    if (access.empty()) return std::unexpected(CoreError::sign_in("Airflow did not return an access token"));
    client.bearer = base::Secret(std::move(access));
    return {};
}

// A failed page ends the reading with what the maps hold; its error is handed back for a warning.
std::optional<CoreError> read_datasets(AirflowClient& client, UriMap& reads, UriMap& writes,
                                       core::connectors::PageGuard& pages) {
    // Relies on probe_and_sign_in having settled the prefix; version 2 renamed datasets to assets.
    const bool assets = client.prefix == "/api/v2";
    const std::string_view path = assets ? "/assets" : "/datasets";
    const std::string_view key = assets ? "assets" : "datasets";
    for (std::size_t read = 0;;) {
        auto page = airflow_get_json(client, fmt::format("{}?limit={}&offset={}", path, kPageSize, read));
        if (!page) return std::move(page.error());
        const Value& items = array_member(*page, key);
        for (const Value& item : items) {
            const std::string uri = json_text_or_empty(item, "uri");
            // Consumers are looked up under both names. Nothing removes duplicates: a DAG found in
            // both lists gets the URI twice, as does one with two tasks producing it.
            for (const std::string_view list : {"consuming_dags", "scheduled_dags"})
                for (const Value& entry : array_member(item, list)) reads[json_text_or_empty(entry, "dag_id")].push_back(uri);
            for (const Value& entry : array_member(item, "producing_tasks"))
                writes[json_text_or_empty(entry, "dag_id")].push_back(uri);
        }
        read += items.size();
        // 250 datasets end with the short third page. The cap is tested after a page is added and
        // must be exceeded, so full pages stop at 5100, not 5000. `follow` comes last and is asked
        // only when another page would be read.
        if (items.size() < kPageSize || read > kMaxDatasets || !pages.follow(items.size())) return std::nullopt;
    }
}

// Gets up to 20 runs, latest start first. The id goes into the path unencoded, so the caller must
// have checked its characters. A failed request gives an empty list, with no warning.
std::vector<sched::JobRun> read_runs(AirflowClient& client, std::string_view dag_id) {
    std::vector<sched::JobRun> runs;
    auto answer = airflow_get_json(client, fmt::format("/dags/{}/dagRuns?limit=20&order_by=-start_date", dag_id));
    if (!answer) return runs;
    for (const Value& item : array_member(*answer, "dag_runs")) {
        sched::JobRun run;
        run.started = core::schedule::parse_timestamp(json_text_or_empty(item, "start_date"));
        run.ended = core::schedule::parse_timestamp(json_text_or_empty(item, "end_date"));
        const std::string state = json_text_or_empty(item, "state");
        // Other states, such as a run still going, leave `ok` without a verdict.
        if (state == "failed") run.ok = false;
        else if (state == "success") run.ok = true;
        runs.push_back(run);
    }
    return runs;
}

// Moves the list out and erases the entry, so a second DAG with the same id would get nothing.
// What is left in the maps at the end belongs to DAGs that were not imported.
std::vector<std::string> take(UriMap& map, const std::string& key) {
    const auto found = map.find(key);
    if (found == map.end()) return {};
    std::vector<std::string> list = std::move(found->second);
    map.erase(found);
    return list;
}

// Owners are plain strings and tags are objects with a name; both are joined, as in "airflow,
// ops". With nothing to join, the key is left out rather than stored empty.
base::json::TextMap dag_properties(const Value& dag) {
    base::json::TextMap properties;
    std::string owners;
    for (const Value& owner : array_member(dag, "owners")) {
        if (!owner.is_string()) continue;
        if (!owners.empty()) owners += ", ";
        owners += owner.get_ref<const std::string&>();
    }
    if (!owners.empty()) properties.insert_or_assign(std::string(core::model::kOwner), std::move(owners));
    std::string tags;
    for (const Value& tag : array_member(dag, "tags")) {
        const std::string name = json_text_or_empty(tag, "name");
        if (name.empty()) continue;
        if (!tags.empty()) tags += ", ";
        tags += name;
    }
    if (!tags.empty()) properties.insert_or_assign(std::string(core::model::kAirflowTags), std::move(tags));
    return properties;
}

} // namespace

CoreResult<sched::SchedulerRead> import_airflow(const sched::Source::Airflow& source, const Progress& progress) {
    std::string base = TRY(core::connectors::check_http_url(source.url, ""));
    auto http = TRY(connector_http_client(std::chrono::seconds(60)));
    AirflowClient client{.http = std::move(http), .base = std::move(base)};
    const std::string user(base::trim_white_space(source.user));
    const std::string_view secret = base::trim_white_space(source.secret.reveal());
    // The user name decides what the secret is: a password beside a name, a bearer token without
    // one.
    if (!user.empty()) client.basic.emplace(user, base::Secret(std::string(secret)));
    else if (!secret.empty()) client.bearer = base::Secret(std::string(secret));
    // Must come before the probe, which already carries the credentials.
    if (client.basic || !client.bearer.empty()) {
        TRY(check_credentials_transport(client.base, "Airflow"));
    }
    progress("Connecting to Airflow\u2026");
    TRY(probe_and_sign_in(client));

    progress("Reading DAGs\u2026");
    std::vector<Value> dags;
    core::connectors::PageGuard dag_pages("Airflow DAGs");
    for (;;) {
        // The offset is the number of DAGs held, so pages smaller than the limit leave no gap.
        // With 450 DAGs the offsets run 0, 100, 200, 300, 400, and the fifth page reaches the
        // total.
        auto page = TRY(airflow_get_json(client, fmt::format("/dags?limit={}&offset={}", kPageSize, dags.size())));
        const Value& items = array_member(page, "dags");
        // Copied, since `items` refers into the page, which ends with this round.
        for (const Value& item : items) dags.push_back(item);
        const auto total = whole_count(page, "total_entries");
        // An empty page ends the loop even if the total promises more; without a total, one page
        // is read. The last size test is true from 2000 DAGs on.
        if (items.empty() || !total || dags.size() >= *total || dags.size() > kMaxDags - 1 ||
            !dag_pages.follow(items.size()))
            break;
    }

    progress("Reading datasets\u2026");
    UriMap reads;
    UriMap writes;
    // Named only now, because the probe may have changed the prefix.
    core::connectors::PageGuard dataset_pages(client.prefix == "/api/v2" ? "Airflow assets" : "Airflow datasets");
    const std::optional<CoreError> datasets_failed = read_datasets(client, reads, writes, dataset_pages);

    const std::size_t dag_count = dags.size();
    const std::size_t with_runs = std::min(dag_count, kDagsWithRuns);
    sched::SchedulerRead result;
    result.import.tool = "airflow";
    result.import.label = "Airflow";
    result.import.system = core::connectors::url_host_key(client.base);
    for (const auto* pages : {&dag_pages, &dataset_pages})
        if (auto warning = pages->warning()) result.warnings.push_back(std::move(*warning));
    // `position` counts DAGs as listed, so one without an id still uses up a place among the first
    // 400.
    for (std::size_t position = 0; position < dag_count; ++position) {
        const Value& dag = dags[position];
        const std::string id = json_text_or_empty(dag, "dag_id");
        if (id.empty()) continue;
        std::optional<std::string> zone =
            dag.is_object() && dag.contains("timezone") ? sched::airflow_timezone(dag["timezone"]) : std::nullopt;
        sched::SchedulerJob job;
        // The id becomes part of a request path. A DAG whose id has other characters still becomes
        // a job, but without runs and with only the zone the listing gave.
        if (only_safe_chars(id, "-_.") && position < kDagsWithRuns) {
            // Reports at 1, 11, 21 and so on; a DAG skipped at such a place takes its message with
            // it.
            if (position % 10 == 0) progress(fmt::format("Reading DAG runs {} of {}\u2026", position + 1, with_runs));
            if (!zone) {
                if (auto details = airflow_get_json(client, fmt::format("/dags/{}/details", id));
                    details && details->is_object() && details->contains("timezone"))
                    zone = sched::airflow_timezone((*details)["timezone"]);
            }
            job.runs = read_runs(client, id);
        }
        job.key = id;
        job.name = id;
        job.technology = "Airflow DAG";
        job.description = first_chars(json_text_or_empty(dag, "description"), kDescriptionChars);
        job.reads = take(reads, id);
        job.writes = take(writes, id);
        // UTC stands in when neither listing nor details gave a zone, or when the details were not
        // asked for.
        job.schedule = sched::map_airflow_dag(dag, zone.value_or("UTC"));
        job.properties = dag_properties(dag);
        result.import.jobs.push_back(std::move(job));
    }
    // Without the datasets the DAGs lose their data flows: say so rather than show none.
    if (datasets_failed)
        result.warnings.push_back(
            fmt::format("Datasets not read ({}).", core::model::fmt_core_error(*datasets_failed)));
    if (dag_count > kDagsWithRuns)
        result.warnings.push_back(
            fmt::format("Runs and time zones read for the first {} of {} DAGs.", kDagsWithRuns, dag_count));
    return result;
}

} // namespace quav::app::connectors::schedulers
