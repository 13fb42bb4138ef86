// bench/run databricks: a whole-workspace sync (catalogs x schemas x tables x columns, by default
// 50 x 20 x 100 x 30: 100,000 tables and 3,000,000 columns) from the fake workspace of the tests,
// stage by stage (time, requests, bytes, peak resident memory), beside the floor under it: bare
// libcurl replaying the sync's request log with the sync's own batch boundaries (four statements
// at a time, each batch whole before the next), and simdjson parsing every reply it got. Then the same sync of a
// 5-catalog workspace, an unchanged re-sync, and the model's own memory.
//
// The workspaces answer from a child process, so the figures of this process are the sync's
// alone. Each workspace keeps the replies it gave, and every timed run is answered from them: the
// fake's own work (building and packing the answers) is done once in an untimed first run, so
// the sync and the replay both meet a server that only sends.
//
// Each figure is the median of rounds (QUAV_BENCH_ROUNDS, 5 unless set), each round a process of
// its own forked from a parent that has run nothing: a five-catalog sync, the whole workspace into
// an empty document, the unchanged re-sync into that document and the floor's replays. Within one
// process the later runs met the heap, the texts and the writer's storage that the earlier runs
// left behind, and on a shared machine the load moves by more than the changes measured: the
// ratio of a re-sync to a first sync is taken in each round and its median shown with every
// round's own figures and load.
//
// Arguments: catalogs schemas tables columns (the defaults above). QUAV_BENCH_DUMP=dir writes each
// run's reply text there (see `sync_into`).
#include "support/databricks_stress_workspace.hpp"
#include "app/commands/document_snapshot.hpp"
#include "app/connectors/databricks/dbx_statement.hpp"
#include "app/connectors/databricks/dbx_sync.hpp"
#include "app/connectors/databricks/jobs_stage.hpp"
#include "base/json/record.hpp"
#include "base/json/writer.hpp"
#include "core/allocation.hpp"
#include "core/databricks/known_tables.hpp"
#include "core/draft/document_state.hpp"
#include "core/draft/import_review.hpp"
#include "core/layout/layout.hpp"
#include "core/merge/import_reply.hpp"
#include "core/draft/import_step.hpp"
#include "core/ml/ml_code_relationships.hpp"
#include "malloc_arenas.hpp"
#include "model_accounting.hpp"

#include <curl/curl.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

namespace dbx = quav::app::connectors::databricks;
using quav::platform::testing::LoggedRequest;
using quav::platform::testing::ScriptedReply;
using quav::testing::FakeWorkspace;
using Clock = std::chrono::steady_clock;
using Cells = std::vector<std::optional<std::string>>;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

using Size = quav::testing::StressSize;

// What the workspaces in the child have answered, counted where this process can read it.
struct Counters {
    std::atomic<std::uint64_t> requests{0};
    std::atomic<std::uint64_t> sent{0};     // reply bodies, unpacked
    std::atomic<std::uint64_t> received{0}; // request targets and bodies
};

std::string catalog_name(int c) { return quav::testing::stress_catalog_name(c); }

void seed(FakeWorkspace& workspace, const Size& size) { quav::testing::seed_stress_workspace(workspace, size); }

// Answers each request once from the fake, then again and again from what it answered then.
// Bodies are kept gzip-packed, as a service sends them: the server's own packing per request
// would be timed on both sides and drown what is compared.
class KeptReplies {
public:
    KeptReplies(FakeWorkspace& workspace, Counters& counters) : workspace_(workspace), counters_(counters) {}

    ScriptedReply operator()(const LoggedRequest& request) {
        const std::string key = request.method + ' ' + request.target + '\n' + request.body;
        std::shared_ptr<const Kept> kept;
        {
            std::lock_guard lock(mutex_);
            if (auto found = kept_.find(key); found != kept_.end()) kept = found->second;
        }
        if (!kept) {
            ScriptedReply reply = workspace_.reply_to(request);
            const std::size_t plain = reply.body.size();
            reply.body = quav::platform::testing::gzip_text(reply.body);
            reply.gzip = true;
            kept = std::make_shared<const Kept>(Kept{std::move(reply), plain});
            std::lock_guard lock(mutex_);
            kept_.emplace(key, kept);
        }
        counters_.requests += 1;
        counters_.received += request.target.size() + request.body.size();
        counters_.sent += kept->plain;
        return kept->reply;
    }

private:
    struct Kept {
        ScriptedReply reply;
        std::size_t plain = 0; // the body's size unpacked
    };
    FakeWorkspace& workspace_;
    Counters& counters_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<const Kept>> kept_;
};

// "/bench/log": the workspace requests since "/bench/reset", as [method, target, body] triples.
void serve_log(FakeWorkspace& workspace) {
    workspace.server.handle("/bench/", [&workspace](const LoggedRequest& request) {
        if (request.target == "/bench/reset") {
            workspace.server.clear_log();
            return ScriptedReply{.status = 200, .body = "{}", .headers = {}};
        }
        nlohmann::json log = nlohmann::json::array();
        for (const LoggedRequest& logged : workspace.server.requests())
            if (logged.target.starts_with("/api/")) log.push_back({logged.method, logged.target, logged.body});
        return ScriptedReply{.status = 200, .body = log.dump(), .headers = {}};
    });
}

// The child: two workspaces (five catalogs and the whole size), their ports on `ports`, until
// `stop` closes.
[[noreturn]] void run_workspaces(const Size& size, Counters& counters, int ports, int stop) {
    Size small = size;
    small.catalogs = std::min(5, size.catalogs);
    FakeWorkspace five, whole;
    seed(five, small);
    seed(whole, size);
    KeptReplies five_replies(five, counters), whole_replies(whole, counters);
    five.server.handle("/api/", [&](const LoggedRequest& request) { return five_replies(request); });
    whole.server.handle("/api/", [&](const LoggedRequest& request) { return whole_replies(request); });
    serve_log(five);
    serve_log(whole);
    const int numbers[2] = {five.server.port(), whole.server.port()};
    if (write(ports, numbers, sizeof numbers) != sizeof numbers) _exit(1);
    char byte = 0;
    while (read(stop, &byte, 1) > 0) {
    }
    _exit(0);
}

// Peak resident size since the last reset, and the reset (Linux keeps the peak per process).
double peak_resident_mb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}
double resident_mb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct StageFigure {
    std::string name;
    double ms = 0;
    std::uint64_t requests = 0, bytes = 0;
    double peak_mb = 0;
    double heap_mb = 0; // the heap in use at the stage's end less at its start: what it kept
};

long long heap_in_use() { return static_cast<long long>(mallinfo2().uordblks); }

// Cuts a run into stages by the progress texts each step of the sync starts with.
class Stages {
public:
    explicit Stages(const Counters& counters) : counters_(counters) {}

    void begin(std::string name) {
        std::lock_guard lock(mutex_);
        switch_to(std::move(name));
    }
    void progress(std::string_view text) {
        std::lock_guard lock(mutex_);
        const std::string next = stage_of(text);
        if (next != current_) switch_to(next);
    }
    std::vector<StageFigure> finish() {
        std::lock_guard lock(mutex_);
        switch_to("");
        return figures_;
    }
    // The time spent measuring between stages (the heap's walk through every free chunk, the
    // resident sizes): the program does none of it, and after a first sync the heap holds
    // hundreds of thousands of free chunks, so the walks at a re-sync's dozen stage changes took
    // a fifth of its time as measured.
    [[nodiscard]] double measuring_ms() const {
        std::lock_guard lock(mutex_);
        return measuring_ms_;
    }
    [[nodiscard]] double ms_of(std::string_view name) const {
        double ms = 0;
        for (const StageFigure& figure : figures_)
            if (figure.name == name) ms += figure.ms;
        return ms;
    }

private:
    std::string stage_of(std::string_view text) const {
        // A fan-out's "Reading columns: cat01 done (…)" belongs to the stage it reports on.
        if (text.find(" done (") != std::string_view::npos) return current_;
        const std::pair<std::string_view, std::string_view> starts[] = {
            {"Reading tables from", "tables"},
            {"Reading columns for", "columns"},
            {"Reading column tags", "tags and masks"},
            {"Reading primary", "keys"},
            {"Reading column-level", "column lineage"},
            {"Looking up job", "job and pipeline names"},
            {"Reading job", "jobs stage"},
            {"Reading Lakeflow", "jobs stage"},
            {"Reading freshness", "health"},
            {"Building the architecture", "mapping"},
            {"Reading stable", "stable ids"},
        };
        for (const auto& [start, name] : starts)
            if (text.starts_with(start)) return std::string(name);
        if (text.find("days of lineage") != std::string_view::npos) return "table lineage";
        return current_;
    }
    void switch_to(std::string name) {
        const auto switched = Clock::now();
        if (!current_.empty()) {
            figures_.push_back({current_, std::chrono::duration<double, std::milli>(switched - started_).count(),
                                counters_.requests - requests_, counters_.sent - bytes_, peak_resident_mb(),
                                static_cast<double>(heap_in_use() - heap_) / (1024.0 * 1024.0)});
        }
        heap_ = heap_in_use();
        current_ = std::move(name);
        reset_peak();
        started_ = Clock::now();
        measuring_ms_ += std::chrono::duration<double, std::milli>(started_ - switched).count();
        requests_ = counters_.requests;
        bytes_ = counters_.sent;
    }

    const Counters& counters_;
    mutable std::mutex mutex_;
    std::string current_;
    Clock::time_point started_;
    double measuring_ms_ = 0;
    std::uint64_t requests_ = 0, bytes_ = 0;
    long long heap_ = 0;
    std::vector<StageFigure> figures_;
};

struct RunFigures {
    std::vector<StageFigure> stages;
    double ms = 0;       // the whole command: sync, mapping, stable ids, merge and reply, less the measuring
    double sync_ms = 0;  // the catalog sync alone, mapping and stable ids included
    double peak_mb = 0;  // the highest peak of any stage
    double start_mb = 0; // resident before the run
    std::uint64_t requests = 0, bytes = 0;
    std::size_t layouts = 0;
    bool step_added = false;
    // Of the sync's counts: its tables, columns and warnings.
    std::size_t tables = 0, columns = 0;
    std::vector<std::string> warnings;
    std::size_t reply_bytes = 0;
};

// One `dbx_sync` as the command runs it: known tables from the model (unless every column is
// read), the catalog sync with the jobs stage, the merge under the document's lock (its views
// laid out by the automatic layout, counted here) and the snapshot reply.
RunFigures sync_into(const dbx::DbxClient& client, const Counters& counters, int catalogs,
                     quav::core::draft::DocumentState& document, std::string_view name) {
    quav::core::databricks::SyncOptions options;
    options.warehouse_id = "wh1";
    for (int c = 0; c < catalogs; ++c) options.scope.catalogs.push_back(catalog_name(c));

    RunFigures run;
    malloc_trim(0);
    reset_peak();
    run.start_mb = resident_mb();
    const std::uint64_t requests = counters.requests, bytes = counters.sent;
    const auto started = Clock::now();
    Stages stages(counters);
    stages.begin("known tables");
    options.known_tables = quav::core::databricks::known_uc_tables(document.model);
    auto synced = dbx::dbx_sync_catalog(
        client, options, [&](std::string_view text) { stages.progress(text); },
        dbx::SyncSteps{.jobs_stage = dbx::read_jobs_stage});
    if (!synced) {
        fmt::print(stderr, "sync failed: {}\n", quav::core::model::fmt_core_error(synced.error()));
        std::exit(1);
    }
    run.sync_ms = ms_since(started) - stages.measuring_ms();
    run.tables = synced->stats.tables;
    run.columns = synced->stats.columns;
    run.warnings = synced->stats.warnings;

    stages.begin("merge");
    const std::uint64_t revision = document.revision;
    const quav::core::merge::MergeSteps steps{
        .layout = [&run](quav::core::model::Model& model, std::string_view view) {
            ++run.layouts;
            return quav::core::layout::lay_out_view(model, view);
        },
        .link_ml_assets = quav::core::ml::ml_code_relationships};
    auto summary = quav::core::draft::import_into_document(document, std::move(synced->result),
                                                           quav::core::draft::ReviewSyncs::off, steps);
    if (!summary) {
        fmt::print(stderr, "merge failed\n");
        std::exit(1);
    }
    run.step_added = document.revision != revision;

    stages.begin("reply");
    {
        const auto snapshot = quav::app::commands::build_snapshot(document);
        quav::core::release_free_memory();
        quav::core::merge::ImportReply reply;
        reply.summary = *summary;
        reply.snapshot = [&](quav::base::json::Writer& out) {
            quav::app::commands::write_document_snapshot(out, snapshot);
        };
        reply.stats = [&](quav::base::json::Writer& out) { quav::base::json::write(out, synced->stats); };
        quav::base::json::Writer writer;
        quav::core::merge::write_import_reply(writer, reply);
        const std::string text = writer.take();
        run.reply_bytes = text.size();
        // QUAV_BENCH_DUMP=dir keeps each run's reply (five-1.json, whole-1.json, again-1.json, … by run
        // and round), so a change to the sync, mapping, merge or reply can be shown to give the same text.
        if (const char* dir = std::getenv("QUAV_BENCH_DUMP"))
            std::ofstream(fmt::format("{}/{}.json", dir, name), std::ios::binary) << text;
    }
    run.stages = stages.finish();
    run.ms = ms_since(started) - stages.measuring_ms();
    run.requests = counters.requests - requests;
    run.bytes = counters.sent - bytes;
    for (const StageFigure& stage : run.stages) run.peak_mb = std::max(run.peak_mb, stage.peak_mb);
    return run;
}

struct Logged {
    std::string method, target, body;
};

std::size_t keep_body(char* data, std::size_t size, std::size_t count, void* into) {
    static_cast<std::string*>(into)->append(data, size * count);
    return size * count;
}

std::string fetch(const std::string& url) {
    std::string body;
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, keep_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    return body;
}

std::vector<Logged> request_log(const std::string& origin) {
    std::vector<Logged> log;
    for (const auto& entry : nlohmann::json::parse(fetch(origin + "/bench/log")))
        log.push_back({entry[0].get<std::string>(), entry[1].get<std::string>(), entry[2].get<std::string>()});
    return log;
}

struct Replay {
    double ms = 0;
    std::uint64_t bytes = 0;
    std::vector<std::string> bodies;
    std::vector<std::pair<std::string, double>> stage_ms; // the batched replay's time by the sync's stages
};

// The log's requests through one libcurl multi handle, `in_flight` at a time, asking for the
// same encodings and sending the same headers as the program's client.
Replay replay(const std::string& origin, const std::vector<Logged>& log, std::size_t in_flight) {
    Replay out;
    out.bodies.resize(log.size());
    CURLM* multi = curl_multi_init();
    curl_slist* get_headers = curl_slist_append(nullptr, "Authorization: Bearer bench");
    curl_slist* post_headers = curl_slist_append(nullptr, "Authorization: Bearer bench");
    post_headers = curl_slist_append(post_headers, "Content-Type: application/json");
    std::vector<std::string> urls;
    urls.reserve(log.size());
    for (const Logged& entry : log) urls.push_back(origin + entry.target);
    std::size_t next = 0, running = 0;
    const auto start_next = [&] {
        const std::size_t index = next++;
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, urls[index].c_str());
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, keep_body);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &out.bodies[index]);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, reinterpret_cast<void*>(index));
        if (log[index].method == "POST") {
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, post_headers);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, log[index].body.data());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(log[index].body.size()));
        } else {
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, get_headers);
        }
        curl_multi_add_handle(multi, easy);
        ++running;
    };
    const auto started = Clock::now();
    while (next < log.size() && running < in_flight) start_next();
    while (running > 0) {
        int still = 0;
        curl_multi_perform(multi, &still);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            CURL* easy = message->easy_handle;
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
            --running;
            if (next < log.size()) start_next();
        }
        if (running > 0) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    out.ms = ms_since(started);
    curl_slist_free_all(get_headers);
    curl_slist_free_all(post_headers);
    curl_multi_cleanup(multi);
    for (const std::string& body : out.bodies) out.bytes += body.size();
    return out;
}

// An idle pool of easy handles, as the program's session keeps its clients: connections are
// kept alive between requests, whichever thread sends next.
class Handles {
public:
    Handles() = default;
    Handles(const Handles&) = delete;
    Handles& operator=(const Handles&) = delete;
    ~Handles() {
        for (CURL* easy : idle_) curl_easy_cleanup(easy);
    }
    CURL* borrow() {
        std::lock_guard lock(mutex_);
        if (idle_.empty()) return curl_easy_init();
        CURL* easy = idle_.back();
        idle_.pop_back();
        return easy;
    }
    void give_back(CURL* easy) {
        std::lock_guard lock(mutex_);
        idle_.push_back(easy);
    }

private:
    std::mutex mutex_;
    std::vector<CURL*> idle_;
};

// One logged request on a pooled handle, its body kept at its place in the log.
void send_logged(Handles& handles, const std::string& origin, const Logged& entry, std::string& body) {
    CURL* easy = handles.borrow();
    curl_easy_reset(easy);
    const std::string url = origin + entry.target;
    curl_slist* headers = curl_slist_append(nullptr, "Authorization: Bearer bench");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, keep_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    if (entry.method == "POST") {
        headers = curl_slist_append(headers, "Content-Type: application/json");
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, entry.body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(entry.body.size()));
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_perform(easy);
    curl_slist_free_all(headers);
    handles.give_back(easy);
}

// "/api/2.0/sql/statements/{id}..." gives the id; any other target none.
std::string statement_id_in(std::string_view target) {
    constexpr std::string_view kPrefix = "/api/2.0/sql/statements/";
    if (!target.starts_with(kPrefix)) return {};
    const std::string_view rest = target.substr(kPrefix.size());
    return std::string(rest.substr(0, rest.find_first_of("/?")));
}

std::string statement_id_of_reply(const std::string& body) {
    constexpr std::string_view kMember = "\"statement_id\":\"";
    const std::size_t at = body.find(kMember);
    if (at == std::string::npos) return {};
    const std::size_t start = at + kMember.size();
    return body.substr(start, body.find('"', start) - start);
}

std::uint64_t chunk_index_of(std::string_view target) {
    const std::size_t at = target.rfind('/');
    return std::strtoull(std::string(target.substr(at + 1)).c_str(), nullptr, 10);
}

// The log replayed with the sync's own boundaries, so that the floor does the same work in the
// same order of waits: stages one after the other (cut where the sync's stages cut the log);
// the per-catalog statements of the tables, columns and tags stages four at a time, the next
// four started only when all four have finished; each statement's result chunks after its first
// reply, again four whole at a time; the other statements and requests one by one; and the
// stable-id listings four schemas at a time, each schema's pages one after another, a schema
// started when the oldest running one ends.
Replay replay_in_batches(const std::string& origin, const std::vector<Logged>& log,
                         const std::vector<StageFigure>& stages) {
    Replay out;
    out.bodies.resize(log.size());
    Handles handles;
    std::unordered_map<std::string, std::vector<std::size_t>> by_statement; // polls and chunks, in log order
    for (std::size_t i = 0; i < log.size(); ++i)
        if (const std::string id = statement_id_in(log[i].target); !id.empty()) by_statement[id].push_back(i);

    const auto run_statement = [&](std::size_t post) {
        send_logged(handles, origin, log[post], out.bodies[post]);
        const auto found = by_statement.find(statement_id_of_reply(out.bodies[post]));
        if (found == by_statement.end()) return;
        std::vector<std::size_t> polls, chunks;
        for (std::size_t i : found->second)
            (log[i].target.find("/result/chunks/") != std::string::npos ? chunks : polls).push_back(i);
        for (std::size_t i : polls) send_logged(handles, origin, log[i], out.bodies[i]);
        std::ranges::sort(chunks, {}, [&](std::size_t i) { return chunk_index_of(log[i].target); });
        for (std::size_t start = 0; start < chunks.size(); start += dbx::kChunksAtOnce) {
            std::vector<std::future<void>> batch;
            for (std::size_t k = start; k < std::min(chunks.size(), start + dbx::kChunksAtOnce); ++k)
                batch.push_back(std::async(std::launch::async, [&, i = chunks[k]] {
                    send_logged(handles, origin, log[i], out.bodies[i]);
                }));
            for (auto& done : batch) done.get();
        }
    };

    const auto started = Clock::now();
    std::size_t first = 0;
    for (const StageFigure& stage : stages) {
        const auto stage_started = Clock::now();
        const std::size_t end = std::min(log.size(), first + static_cast<std::size_t>(stage.requests));
        std::vector<std::size_t> posts, others;
        std::vector<std::pair<std::string, std::vector<std::size_t>>> schemas; // listing pages by schema
        for (std::size_t i = first; i < end; ++i) {
            const std::string_view target = log[i].target;
            if (log[i].method == "POST" && target == "/api/2.0/sql/statements") posts.push_back(i);
            else if (!statement_id_in(target).empty()) continue; // run with its statement
            else if (stage.name == "stable ids") {
                std::string schema(target);
                schema.erase(std::min(schema.size(), schema.find("&page_token")));
                const auto known = std::ranges::find(schemas, schema, &decltype(schemas)::value_type::first);
                if (known == schemas.end()) schemas.push_back({std::move(schema), {i}});
                else known->second.push_back(i);
            } else {
                others.push_back(i);
            }
        }
        first = end;
        const bool per_catalog = stage.name == "tables" || stage.name == "columns" || stage.name == "tags and masks";
        const std::size_t at_once = per_catalog ? dbx::kStatementsAtOnce : 1;
        for (std::size_t start = 0; start < posts.size(); start += at_once) {
            std::vector<std::future<void>> batch;
            for (std::size_t k = start; k < std::min(posts.size(), start + at_once); ++k)
                batch.push_back(std::async(std::launch::async, run_statement, posts[k]));
            for (auto& done : batch) done.get();
        }
        for (std::size_t i : others) send_logged(handles, origin, log[i], out.bodies[i]);
        std::deque<std::future<void>> running;
        for (const auto& [schema, pages] : schemas) {
            if (running.size() == dbx::kStatementsAtOnce) {
                running.front().get();
                running.pop_front();
            }
            running.push_back(std::async(std::launch::async, [&, &pages = pages] {
                for (std::size_t i : pages) send_logged(handles, origin, log[i], out.bodies[i]);
            }));
        }
        for (auto& done : running) done.get();
        if (stage.requests > 0) out.stage_ms.emplace_back(stage.name, ms_since(stage_started));
    }
    out.ms = ms_since(started);
    for (const std::string& body : out.bodies) out.bytes += body.size();
    return out;
}

// simdjson's parse of every reply, each into its DOM: the least any reader pays for the text.
double simdjson_parse_ms(std::vector<std::string>& bodies) {
    for (std::string& body : bodies) body.reserve(body.size() + simdjson::SIMDJSON_PADDING);
    simdjson::dom::parser parser;
    const auto started = Clock::now();
    for (const std::string& body : bodies) {
        auto parsed = parser.parse(body.data(), body.size(), false);
        if (parsed.error()) {
            fmt::print(stderr, "simdjson: {}\n", simdjson::error_message(parsed.error()));
            std::exit(1);
        }
    }
    return ms_since(started);
}

// How many requests of a log are of each kind, and how many repeat an earlier one exactly.
std::map<std::string, std::size_t> request_kinds(const std::vector<Logged>& log) {
    std::map<std::string, std::size_t> kinds;
    std::set<std::string> seen;
    for (const Logged& entry : log) {
        const std::string path = entry.target.substr(0, entry.target.find('?'));
        std::string kind = path;
        if (path == "/api/2.0/sql/statements") kind = "statement";
        else if (path.find("/result/chunks/") != std::string::npos) kind = "result chunk";
        else if (path.ends_with("/cancel")) kind = "cancel";
        else if (path.starts_with("/api/2.0/sql/statements/")) kind = "status poll";
        ++kinds[kind];
        if (!seen.insert(entry.method + entry.target + entry.body).second) ++kinds["repeated"];
    }
    return kinds;
}

std::size_t statements_reading(const std::vector<Logged>& log, std::string_view piece) {
    return static_cast<std::size_t>(std::ranges::count_if(log, [&](const Logged& entry) {
        return entry.method == "POST" && entry.body.find(piece) != std::string::npos;
    }));
}

void print_stages(const RunFigures& run) {
    fmt::print("  {:<24}{:>11}{:>10}{:>10}{:>12}{:>14}\n", "stage", "ms", "requests", "MB", "peak RSS MB",
               "heap kept MB");
    for (const StageFigure& stage : run.stages)
        fmt::print("  {:<24}{:>11.1f}{:>10}{:>10.1f}{:>12.0f}{:>14.1f}\n", stage.name, stage.ms, stage.requests,
                   static_cast<double>(stage.bytes) / 1e6, stage.peak_mb, stage.heap_mb);
    fmt::print("  {:<24}{:>11.1f}{:>10}{:>10.1f}{:>12.0f}   (resident at the start {:.0f} MB)\n", "whole command", run.ms,
               run.requests, static_cast<double>(run.bytes) / 1e6, run.peak_mb, run.start_mb);
}

// QUAV_BENCH_PERF=fifo: "enable" and "disable" written around the unchanged re-sync, for
// `perf record -D -1 --control fifo:fifo`, so a profile holds that run alone.
void perf_control(const char* command) {
    if (const char* fifo = std::getenv("QUAV_BENCH_PERF")) std::ofstream(fifo) << command << '\n' << std::flush;
}

std::string load() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return fmt::format("{} {} {}", one, five, fifteen);
}

// What one round measured, handed from its process to the parent as JSON.
struct RoundFigures {
    RunFigures five, whole, again;
    double model_mb = 0, model_heap_mb = 0;
    double floor_ms = 0, sliding_ms = 0, parse_ms = 0;
    std::uint64_t floor_bytes = 0;
    std::vector<std::pair<std::string, double>> floor_stage_ms;
    std::map<std::string, std::size_t> request_kinds;
    std::size_t log_size = 0, again_column_statements = 0, again_tag_statements = 0;
    std::string load;
    std::string model_account; // the model's heap by record kind, as printed lines
    std::string allocator;     // the allocator's arenas over the whole sync, as printed lines
};

// Each round's figures cross from its process to the parent as JSON, field by field.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(StageFigure, name, ms, requests, bytes, peak_mb, heap_mb)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(RunFigures, stages, ms, sync_ms, peak_mb, start_mb, requests, bytes, layouts,
                                   step_added, tables, columns, warnings, reply_bytes)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(RoundFigures, five, whole, again, model_mb, model_heap_mb, floor_ms, sliding_ms,
                                   parse_ms, floor_bytes, floor_stage_ms, request_kinds, log_size,
                                   again_column_statements, again_tag_statements, load, model_account, allocator)

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::ranges::sort(values);
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

template <class Of>
double median_of(const std::vector<RoundFigures>& rounds, Of of) {
    std::vector<double> values;
    for (const RoundFigures& round : rounds) values.push_back(of(round));
    return median(values);
}

// A run whose every time is the median over the rounds (stage by stage; the steps are the same in
// every round), its counts those of the first round.
RunFigures median_run(const std::vector<RoundFigures>& rounds, RunFigures RoundFigures::* which) {
    RunFigures run = rounds.front().*which;
    for (std::size_t i = 0; i < run.stages.size(); ++i) {
        run.stages[i].ms = median_of(rounds, [&](const RoundFigures& round) {
            const auto& stages = (round.*which).stages;
            return i < stages.size() && stages[i].name == run.stages[i].name ? stages[i].ms : 0.0;
        });
        run.stages[i].peak_mb = median_of(rounds, [&](const RoundFigures& round) {
            const auto& stages = (round.*which).stages;
            return i < stages.size() ? stages[i].peak_mb : 0.0;
        });
    }
    run.ms = median_of(rounds, [&](const RoundFigures& round) { return (round.*which).ms; });
    run.peak_mb = median_of(rounds, [&](const RoundFigures& round) { return (round.*which).peak_mb; });
    run.start_mb = median_of(rounds, [&](const RoundFigures& round) { return (round.*which).start_mb; });
    return run;
}

double stage_ms(const RunFigures& run, std::string_view name) {
    double ms = 0;
    for (const StageFigure& stage : run.stages)
        if (stage.name == name) ms += stage.ms;
    return ms;
}

// One round, in a process of its own (forked before any thread starts): a five-catalog sync, the
// whole workspace into an empty document, the unchanged re-sync into that document, and the
// floor under the whole sync. Each round starts from the same state (a fresh heap, no pooled
// connection, no text written before), so no round inherits what an earlier run left behind,
// and the first sync pays what it pays in a program that has just started.
RoundFigures measure_round(const Size& size, Counters& counters, const std::string& five_origin,
                           const std::string& whole_origin, int round_number) {
    const auto client_for = [](const std::string& origin) {
        return dbx::databricks_http_client(origin, quav::base::Secret(std::string("bench"))).value();
    };
    const dbx::DbxClient five_client = client_for(five_origin), whole_client = client_for(whole_origin);
    const int five_catalogs = std::min(5, size.catalogs);
    RoundFigures round;
    round.load = load();

    quav::core::draft::DocumentState five_document;
    round.five = sync_into(five_client, counters, five_catalogs, five_document, fmt::format("five-{}", round_number));

    // The whole workspace into an empty document; what the document then holds is the model's memory.
    auto document = std::make_unique<quav::core::draft::DocumentState>();
    malloc_trim(0);
    const double empty_mb = resident_mb();
    const std::size_t empty_heap = mallinfo2().uordblks;
    const quav::bench::AllocatorFigures empty_allocator = quav::bench::allocator_figures();
    (void)fetch(whole_origin + "/bench/reset");
    round.whole = sync_into(whole_client, counters, size.catalogs, *document, fmt::format("whole-{}", round_number));
    malloc_trim(0);
    round.model_mb = resident_mb() - empty_mb;
    round.model_heap_mb = static_cast<double>(mallinfo2().uordblks - empty_heap) / (1024.0 * 1024.0);
    round.allocator = quav::bench::allocator_lines(empty_allocator, quav::bench::allocator_figures());
    round.model_account =
        quav::bench::model_account_lines(quav::bench::account_model(document->model), round.whole.columns);
    const std::vector<Logged> log = request_log(whole_origin);

    (void)fetch(whole_origin + "/bench/reset");
    perf_control("enable");
    round.again = sync_into(whole_client, counters, size.catalogs, *document, fmt::format("again-{}", round_number));
    perf_control("disable");
    const std::vector<Logged> again_log = request_log(whole_origin);
    document.reset();

    // The sliding window is shown for comparison only: it keeps four requests in flight where the
    // sync waits for whole batches, and so is not the same work.
    round.sliding_ms = replay(whole_origin, log, 4).ms;
    Replay floor = replay_in_batches(whole_origin, log, round.whole.stages);
    round.parse_ms = simdjson_parse_ms(floor.bodies);
    round.floor_ms = floor.ms;
    round.floor_bytes = floor.bytes;
    round.floor_stage_ms = floor.stage_ms;
    round.request_kinds = request_kinds(log);
    round.log_size = log.size();
    round.again_column_statements = statements_reading(again_log, ".information_schema.columns");
    round.again_tag_statements = statements_reading(again_log, ".information_schema.column_tags");
    return round;
}

// Runs `body` in a forked child and returns what it wrote to its pipe.
template <class Body>
std::string in_child(Body body) {
    int out[2];
    if (pipe(out) != 0) std::exit(1);
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        const std::string text = body();
        for (std::size_t written = 0; written < text.size();) {
            const ssize_t step = write(out[1], text.data() + written, text.size() - written);
            if (step <= 0) _exit(1);
            written += static_cast<std::size_t>(step);
        }
        _exit(0);
    }
    close(out[1]);
    std::string text;
    char buffer[65536];
    for (ssize_t got = 0; (got = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fmt::print(stderr, "a round failed\n");
        std::exit(1);
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    quav::core::tune_allocation();
    Size size;
    if (argc == 5) size = {std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4])};
    const char* rounds_text = std::getenv("QUAV_BENCH_ROUNDS");
    const int round_count = std::max(1, rounds_text != nullptr ? std::atoi(rounds_text) : 5);
    // Before any thread starts: the workspaces live in a child, their counters in shared memory.
    void* shared = mmap(nullptr, sizeof(Counters), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    auto* counters = new (shared) Counters();
    int ports[2], stop[2];
    if (pipe(ports) != 0 || pipe(stop) != 0) return 1;
    const pid_t child = fork();
    if (child == 0) {
        close(stop[1]);
        run_workspaces(size, *counters, ports[1], stop[0]);
    }
    close(stop[0]);
    int numbers[2] = {0, 0};
    if (read(ports[0], numbers, sizeof numbers) != sizeof numbers) return 1;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::string five_origin = fmt::format("http://127.0.0.1:{}", numbers[0]);
    const std::string whole_origin = fmt::format("http://127.0.0.1:{}", numbers[1]);
    const int five_catalogs = std::min(5, size.catalogs);
    fmt::print("uptime at the start: {}\n", load());

    // An untimed first round: the workspaces build and keep their answers.
    (void)in_child([&] {
        const auto client_for = [](const std::string& origin) {
            return dbx::databricks_http_client(origin, quav::base::Secret(std::string("bench"))).value();
        };
        quav::core::draft::DocumentState five, whole;
        (void)sync_into(client_for(five_origin), *counters, five_catalogs, five, "warm-five");
        (void)sync_into(client_for(whole_origin), *counters, size.catalogs, whole, "warm-whole");
        return std::string();
    });
    std::vector<RoundFigures> rounds;
    for (int r = 0; r < round_count; ++r) {
        rounds.push_back(
            nlohmann::json::parse(in_child([&] {
                return nlohmann::json(measure_round(size, *counters, five_origin, whole_origin, r + 1)).dump();
            })).get<RoundFigures>());
    }
    close(stop[1]);
    waitpid(child, nullptr, 0);

    const RoundFigures& first = rounds.front();
    const RunFigures whole = median_run(rounds, &RoundFigures::whole);
    const RunFigures again = median_run(rounds, &RoundFigures::again);
    const RunFigures five = median_run(rounds, &RoundFigures::five);
    const double floor_ms = median_of(rounds, [](const RoundFigures& round) { return round.floor_ms; });
    const double parse_ms = median_of(rounds, [](const RoundFigures& round) { return round.parse_ms; });
    const double sliding_ms = median_of(rounds, [](const RoundFigures& round) { return round.sliding_ms; });
    const double model_mb = median_of(rounds, [](const RoundFigures& round) { return round.model_mb; });
    const double model_heap_mb = median_of(rounds, [](const RoundFigures& round) { return round.model_heap_mb; });
    const double mapping_ms = stage_ms(whole, "mapping");
    const double merge_ms = stage_ms(whole, "merge");
    const double reply_ms = stage_ms(whole, "reply");

    fmt::print("Databricks sync of {} catalogs x {} schemas x {} tables x {} columns: {} tables, {} columns; "
               "each figure the median of {} rounds, each round a process of its own\n",
               size.catalogs, size.schemas, size.tables, size.columns, whole.tables, whole.columns, rounds.size());
    print_stages(whole);
    fmt::print("  reply {:.0f} MB; {} views laid out\n", static_cast<double>(whole.reply_bytes) / 1e6, whole.layouts);
    fmt::print("requests of the sync:");
    for (const auto& [kind, count] : first.request_kinds) fmt::print(" {} {};", kind, count);
    fmt::print("\n");
    fmt::print("libcurl replaying the log in the sync's batches (the floor): {:.1f} ms, {} requests, {:.1f} MB\n",
               floor_ms, first.log_size, static_cast<double>(first.floor_bytes) / 1e6);
    fmt::print("  the floor by the sync's stages:");
    for (std::size_t i = 0; i < first.floor_stage_ms.size(); ++i)
        fmt::print(" {} {:.0f} ms;", first.floor_stage_ms[i].first, median_of(rounds, [&](const RoundFigures& round) {
                       return i < round.floor_stage_ms.size() ? round.floor_stage_ms[i].second : 0.0;
                   }));
    fmt::print("\n");
    fmt::print("libcurl replaying the log, 4 in flight (a sliding window, not the sync's work): {:.1f} ms\n",
               sliding_ms);
    fmt::print("simdjson parsing every reply: {:.1f} ms\n", parse_ms);
    const double bound = 2 * (floor_ms + parse_ms) + mapping_ms + merge_ms;
    const double synced_ms = whole.ms - reply_ms;
    fmt::print("goal: sync and merge <= 2 x (floor + parse) + mapping + merge (the reply's {:.0f} ms left out)\n",
               reply_ms);
    fmt::print("      left  {:.0f} ms\n      right 2 x ({:.0f} + {:.0f}) + {:.0f} + {:.0f} = {:.0f} ms: {}\n",
               synced_ms, floor_ms, parse_ms, mapping_ms, merge_ms, bound, synced_ms <= bound ? "met" : "missed");
    fmt::print("      the sync's stages beside the floor: {:.0f} ms <= 2 x (floor + parse) = {:.0f} ms\n",
               synced_ms - mapping_ms - merge_ms, 2 * (floor_ms + parse_ms));
    fmt::print("\n{} catalogs:\n", five_catalogs);
    print_stages(five);
    fmt::print("whole / {} catalogs: {:.1f} times (goal <= 12)\n", five_catalogs,
               median_of(rounds, [](const RoundFigures& round) { return round.whole.ms / round.five.ms; }));
    fmt::print("\npeak RSS over the start {:.0f} MB; the model {:.0f} MB resident ({:.0f} MB of heap): {:.2f} times "
               "(goal <= 2)\n",
               whole.peak_mb - whole.start_mb, model_mb, model_heap_mb, (whole.peak_mb - whole.start_mb) / model_mb);
    fmt::print("the model per column: {:.0f} B resident, {:.0f} B of heap\n",
               model_mb * 1024.0 * 1024.0 / static_cast<double>(whole.columns),
               model_heap_mb * 1024.0 * 1024.0 / static_cast<double>(whole.columns));
    fmt::print("the model's heap by record kind, from the records (first round):\n{}", first.model_account);
    fmt::print("the allocator's arenas after the sync, less before it (first round):\n{}", first.allocator);
    fmt::print("\nunchanged re-sync:\n");
    print_stages(again);
    const double ratio = median_of(rounds, [](const RoundFigures& round) { return round.again.ms / round.whole.ms; });
    fmt::print("column statements {}, tag statements {}, views laid out {}, undo step {}; {:.0f} ms = {:.2f} of the "
               "first sync (goal <= 0.25; the median of the rounds' own ratios)\n",
               first.again_column_statements, first.again_tag_statements, again.layouts,
               again.step_added ? "added" : "none", again.ms, ratio);
    for (const std::string& warning : again.warnings)
        if (warning.starts_with("Columns read again")) fmt::print("  \"{}\"\n", warning);
    fmt::print("\nrounds (load at each round's start):\n");
    for (std::size_t r = 0; r < rounds.size(); ++r) {
        const RoundFigures& round = rounds[r];
        fmt::print(
            "  {}: first sync {:.0f} ms (merge {:.0f}, reply {:.0f}); re-sync {:.0f} ms (mapping {:.0f}, stable ids "
            "{:.0f}, merge {:.0f}, reply {:.0f}) = {:.2f}; load {}\n",
            r + 1, round.whole.ms, stage_ms(round.whole, "merge"), stage_ms(round.whole, "reply"), round.again.ms,
            stage_ms(round.again, "mapping"), stage_ms(round.again, "stable ids"), stage_ms(round.again, "merge"),
            stage_ms(round.again, "reply"), round.again.ms / round.whole.ms, round.load);
    }
    fmt::print("uptime at the end: {}\n", load());
    curl_global_cleanup();
    return 0;
}
