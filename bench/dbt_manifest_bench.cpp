// bench/run dbt: a dbt project of 5,000 models (20 columns each, three tests each, up to three
// parents, in 100 folders, some tagged) written as manifest.json (about 60 MB, with each node's
// SQL, compiled SQL and configuration as dbt writes them) and catalog.json, read and mapped by the
// dbt import, beside Python's json.load of the same manifest. Each side runs in a process of its
// own; the import's figure is its peak resident size over what the process held before, Python's
// its whole peak. Then 500 dbt Cloud jobs of three steps each (names, wildcards, tags, paths,
// folders, graph operators, intersections and exclusions) resolved against that import, and the
// merge of the whole result into an empty model.
//
// quav_dbt_manifest_bench FOLDER writes the project into FOLDER when it holds no manifest yet,
// then reads it and maps the jobs once, with no baseline: a run to put under perf record.
#include "core/allocation.hpp"
#include "core/dbt/dbt_artifacts.hpp"
#include "core/dbt/dbt_cloud_jobs.hpp"
#include "core/merge/merge_model.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Model numbers run from 0 to 4999, which fits the four digits that model_id pads to. Beyond 9999
// the names grow a digit, and prefix selectors such as model_1* in cloud_jobs would match a
// different share of the models.
constexpr int kModels = 5000;
constexpr int kColumns = 20;
// Models are dealt out by n % kFolders, so each folder holds 50 of the 5,000. The two-digit folder
// names stay of equal width up to 100 folders.
constexpr int kFolders = 100;
constexpr int kJobs = 500;

// The same id keys the node in the manifest, its entry in the catalog, and the edges of its
// children and tests, so they all have to come from this function to match.
std::string model_id(int n) { return fmt::format("model.shop.model_{:04}", n); }
// Takes a job number as well as a model number: the remainder wraps, so model 137 lies in area_37
// and folder_of(105) gives area_05.
std::string folder_of(int n) { return fmt::format("area_{:02}", n % kFolders); }

// Model 15 gets both tags, model 9 only daily, model 10 only finance and model 7 none. Starting
// from Json::array() makes the untagged case an empty list; a default Json would be written as
// null.
Json tags_of(int n) {
    Json tags = Json::array();
    if (n % 3 == 0) tags.push_back("daily");
    if (n % 5 == 0) tags.push_back("finance");
    return tags;
}

std::string sql(int n) {
    // fmt turns each doubled brace into one, so the four on either side come out as the two that
    // Jinja needs: model 10 reads {{ ref('model_0005') }}. This text does not set the graph, whose
    // edges are the depends_on lists built in write_project.
    std::string text = fmt::format("with source as (select * from {{{{ ref('model_{:04}') }}}})\nselect\n", n / 2);
    for (int c = 0; c < kColumns; ++c) text += fmt::format("    cast(column_{} as varchar) as column_{},\n", c, c);
    return text + "from source\nwhere column_0 is not null\n";
}

Json config(const char* materialized) {
    // A braced list whose items are all pairs led by a string becomes a JSON object. Empty values
    // are spelled Json::object() or Json::array() because bare braces would give null.
    return {{"enabled", true},
            {"materialized", materialized},
            {"persist_docs", Json::object()},
            {"post-hook", Json::array()},
            {"pre-hook", Json::array()},
            {"quoting", Json::object()},
            {"column_types", Json::object()},
            {"on_schema_change", "ignore"},
            {"grants", Json::object()},
            {"packages", Json::array()},
            {"docs", {{"show", true}, {"node_color", nullptr}}},
            {"meta", Json::object()},
            {"contract", {{"enforced", false}, {"alias_types", true}}},
            {"tags", Json::array()}};
}

// Builds both documents as whole trees in memory before writing either, so the peak of the calling
// process rises far above the size of the files. The folder must exist already; main creates it.
void write_project(const fs::path& folder) {
    // nlohmann's default object keeps its keys sorted, so the file lists the model nodes before
    // the test nodes, whatever order they are added in here.
    Json nodes = Json::object();
    Json catalog_nodes = Json::object();
    for (int n = 0; n < kModels; ++n) {
        Json columns = Json::object();
        Json catalog_columns = Json::object();
        for (int c = 0; c < kColumns; ++c) {
            const std::string name = fmt::format("column_{}", c);
            columns[name] = {{"name", name},
                             {"description", fmt::format("Column {} of model {}", c, n)},
                             {"meta", Json::object()},
                             {"data_type", nullptr},
                             {"constraints", Json::array()},
                             {"quote", nullptr},
                             {"tags", Json::array()}};
            // The manifest leaves data_type null, so a column's type stands only in the catalog.
            // The index counts from 1 and carries the real position, since sorted keys put
            // column_10 before column_2.
            catalog_columns[name] = {
                {"type", c == 0 ? "INTEGER" : "VARCHAR"}, {"index", c + 1}, {"name", name}, {"comment", nullptr}};
        }
        Json parents = Json::array();
        // Parents are the models 7, 14 and 21 below, as far as those exist: model 30 has 23, 16
        // and 9, model 10 has only 3, and models 0 to 6 have none. A parent's number is always
        // lower than its child's, so the graph has no cycle.
        for (int p = 1; p <= 3 && n - p * 7 >= 0; ++p) parents.push_back(model_id(n - p * 7));
        const std::string code = sql(n);
        // The column tree is moved in because it is not used again, while parents and code are
        // copied: the tests below still read both. The refs value is wrapped in Json::array so
        // that its single object stays an item of a list.
        nodes[model_id(n)] = {{"database", "analytics"},
                              {"schema", "main"},
                              {"name", fmt::format("model_{:04}", n)},
                              {"resource_type", "model"},
                              {"package_name", "shop"},
                              {"path", fmt::format("marts/{}/model_{:04}.sql", folder_of(n), n)},
                              {"original_file_path", fmt::format("models/marts/{}/model_{:04}.sql", folder_of(n), n)},
                              {"unique_id", model_id(n)},
                              {"fqn", {"shop", "marts", folder_of(n), fmt::format("model_{:04}", n)}},
                              {"alias", fmt::format("model_{:04}", n)},
                              {"checksum", {{"name", "sha256"}, {"checksum", std::string(64, 'a')}}},
                              {"config", config("table")},
                              {"tags", tags_of(n)},
                              {"description", fmt::format("Model {} of the shop", n)},
                              {"columns", std::move(columns)},
                              {"meta", Json::object()},
                              {"group", nullptr},
                              {"docs", {{"show", true}}},
                              {"build_path", nullptr},
                              {"deferred", false},
                              {"unrendered_config", {{"materialized", "table"}}},
                              {"created_at", 1700000000.5},
                              {"relation_name", fmt::format("\"analytics\".\"main\".\"model_{:04}\"", n)},
                              {"raw_code", code},
                              {"language", "sql"},
                              {"refs", Json::array({{{"name", "model"}, {"package", nullptr}}})},
                              {"sources", Json::array()},
                              {"metrics", Json::array()},
                              {"depends_on", {{"macros", Json::array()}, {"nodes", parents}}},
                              {"compiled_path", "target/compiled"},
                              {"compiled", true},
                              {"compiled_code", code + "-- compiled\n"},
                              {"extra_ctes_injected", true},
                              {"extra_ctes", Json::array()},
                              {"contract", {{"enforced", false}, {"checksum", nullptr}}},
                              {"access", "protected"},
                              {"constraints", Json::array()},
                              {"version", nullptr},
                              {"latest_version", nullptr}};
        catalog_nodes[model_id(n)] = {
            {"metadata", {{"type", "BASE TABLE"}, {"schema", "main"}, {"name", fmt::format("model_{:04}", n)}}},
            {"columns", std::move(catalog_columns)},
            {"stats", Json::object()},
            {"unique_id", model_id(n)}};
        for (const char* test : {"unique", "not_null", "relationships"}) {
            // The first seven models have no parent to point at, which leaves 3 x 5,000 - 7 =
            // 14,993 test nodes beside the 5,000 models.
            if (std::string_view(test) == "relationships" && parents.empty()) continue;
            // The hexadecimal tail stands where dbt puts a hash. Model 10 gives 310, written 136,
            // so its unique test is test.shop.unique_model_0010_column_0.136.
            const std::string id = fmt::format("test.shop.{}_model_{:04}_column_0.{:x}", test, n, n * 31);
            Json kwargs{{"column_name", "column_0"}, {"model", "{{ get_where_subquery(ref('model')) }}"}};
            Json depends = Json::array({model_id(n)});
            // A relationships test depends on two models, the one it is attached to and the
            // nearest parent, n - 7. The skip above guarantees that parents[0] exists.
            if (std::string_view(test) == "relationships") {
                kwargs["to"] = "ref('parent')";
                kwargs["field"] = "column_1";
                depends.push_back(parents[0]);
            }
            nodes[id] = {
                {"resource_type", "test"},
                {"package_name", "shop"},
                {"name", id},
                {"unique_id", id},
                {"config", config("test")},
                {"raw_code", "{{ test_" + std::string(test) + "(**_dbt_generic_test_kwargs) }}"},
                {"test_metadata", {{"name", test}, {"kwargs", kwargs}, {"namespace", nullptr}}},
                {"column_name", "column_0"},
                {"attached_node", model_id(n)},
                {"depends_on", {{"macros", Json::array({"macro.dbt.test_" + std::string(test)})}, {"nodes", depends}}},
                {"compiled_code", code},
                {"original_file_path", "models/marts/schema.yml"}};
        }
    }
    Json manifest{{"metadata",
                   {{"dbt_schema_version", "https://schemas.getdbt.com/dbt/manifest/v12.json"},
                    {"dbt_version", "1.12.0"},
                    {"project_name", "shop"},
                    {"adapter_type", "duckdb"}}},
                  {"nodes", std::move(nodes)},
                  {"sources", Json::object()},
                  {"exposures", Json::object()},
                  {"macros", Json::object()},
                  {"docs", Json::object()},
                  {"parent_map", Json::object()}};
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the catalog is written.
    std::ofstream(folder / "manifest.json") << manifest.dump();
    std::ofstream(folder / "catalog.json")
        << Json{{"nodes", std::move(catalog_nodes)}, {"sources", Json::object()}}.dump();
}

// The field must include its colon: for "VmHWM:" the rest of the line is blanks, a number and
// "kB", and stol skips the blanks and stops after the number. Without the colon stol would meet it
// first and throw. A field that is not found gives 0.
long status_kilobytes(std::string_view field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field)) return std::stol(line.substr(field.size()));
    return 0;
}

// The child inherits the writer's high-water mark; it starts again from what is resident now.
long reset_high_water() {
    // On Linux, writing 5 here resets VmHWM to the current resident size. The temporary stream
    // closes at the semicolon, so the reset has taken place before VmRSS is read as the baseline.
    std::ofstream("/proc/self/clear_refs") << "5";
    return status_kilobytes("VmRSS:");
}

// Five kinds of job, each of three steps, over every way the steps name nodes: names in any
// case, wildcards (one led by "*"), tags, paths, folders with and without the package, graph
// operators with and without depths, intersections, exclusions and a method that picks nothing.
std::vector<Json> cloud_jobs() {
    std::vector<Json> jobs;
    for (int i = 0; i < kJobs; ++i) {
        // The factors 37 and 53 share no divisor with 5,000, so the 500 jobs name 500 different
        // models through a, and likewise through b. Job 5 gets a = 185 and b = 276.
        const int a = (i * 37) % kModels;
        const int b = (i * 53 + 11) % kModels;
        const std::string k = folder_of(i);
        const std::string k2 = folder_of(i + 7);
        std::vector<std::string> steps;
        // Each kind comes up 100 times. The trigger below turns on i % 4, and 4 and 5 have no
        // common factor, so every kind occurs with both sorts of trigger.
        switch (i % 5) {
        case 0:
            // In dbt's syntax a comma intersects and a space unites. Job 5 asks for model_0185
            // with all its ancestors, then the daily models of area_05, then model_0276 with two
            // levels of descendants, less those tagged finance.
            steps = {fmt::format("dbt run -s +model_{:04}", a), fmt::format("dbt build --select tag:daily,marts.{}", k),
                     fmt::format("dbt run -s model_{:04}+2 --exclude tag:finance", b)};
            break;
        case 1:
            // The second step's prefix fits ten of a folder's 50 models: in area_08 these are
            // 1008, 1108 and so on to 1908. The capitals in the third step make the match depend
            // on ignoring case.
            steps = {fmt::format("dbt build -s path:models/marts/{}", k),
                     fmt::format("dbt run --select shop.marts.{}.model_1*", k2),
                     fmt::format("dbt run -s 1+MODEL_{:04}", a)};
            break;
        case 2:
            steps = {fmt::format("dbt run -s fqn:shop.marts.{}.model_{:04} marts.{} --exclude model_00*", k, a, k2),
                     "dbt snapshot", fmt::format("dbt build --select tag:fin*,2+model_{:04}", b)};
            break;
        case 3:
            steps = {fmt::format("dbt run --select model_{:04}+ --exclude path:models/marts/{}", a, k), "dbt seed",
                     fmt::format("dbt build -s model_{:04} model_{:04} --full-refresh", b, a)};
            break;
        default:
            steps = {fmt::format("dbt run -s *_{:03}", a % 1000), "dbt build -s config.materialized:table",
                     fmt::format("dbt run --models marts.{}.model_* --exclude tag:daily", k)};
            break;
        }
        Json job{{"id", 1000 + i},
                 {"name", fmt::format("job {}", i)},
                 {"job_type", "scheduled"},
                 {"execute_steps", steps},
                 {"project_id", 1}};
        // Every fourth job starts on completion of the one before it: job 3, with id 1003, waits
        // for 1002. The smallest such i is 3, so the id named always belongs to a job in the list.
        // In the other branch the comma joins two assignments into one statement, so both belong
        // to the else.
        if (i % 4 == 3) job["job_completion_trigger_condition"] = {{"condition", {{"job_id", 1000 + i - 1}}}};
        else job["triggers"] = {{"schedule", true}}, job["schedule"] = {{"cron", "0 6 * * 1-5"}};
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// import_in_child sends this through a pipe as raw bytes, so it must stay trivially copyable: a
// string, vector or pointer member would arrive as an address valid only in the child.
struct Figures {
    double seconds = 0;
    double peak_mb = 0;
    // Zero also marks a failed read: the exit codes of the child and of the one-folder run are
    // taken from it.
    std::size_t elements = 0;
    double jobs_seconds = 0;
    std::size_t jobs = 0;
    std::size_t links = 0;
    double merge_seconds = 0;
    std::size_t merged_elements = 0;
    std::size_t merged_relationships = 0;
};

double seconds_since(std::chrono::steady_clock::time_point started) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// The read, the jobs and the merge, in the calling process; the read's peak is measured from
// `start_kb`, before the jobs and the merge add theirs.
Figures import_project(const fs::path& folder, long start_kb) {
    Figures figures;
    auto started = std::chrono::steady_clock::now();
    auto read = quav::core::dbt::read_dbt_artifacts_task({folder.string(), ""});
    figures.seconds = seconds_since(started);
    // VmHWM only ever rises until it is reset, so it has to be read at this point. Both figures
    // are in kilobytes: a growth of 204,800 is reported as 200 MB.
    figures.peak_mb = static_cast<double>(status_kilobytes("VmHWM:") - start_kb) / 1024.0;
    // The figures go back with the time and peak filled in and elements still zero, which callers
    // take as failure.
    if (!read) return figures;
    figures.elements = read->import.elements.size();

    // The job list is built before the clock starts, so formatting 1,500 steps does not count
    // towards the mapping time.
    const std::vector<Json> jobs = cloud_jobs();
    const std::size_t relationships_before = read->import.relationships.size();
    started = std::chrono::steady_clock::now();
    figures.jobs = quav::core::dbt::map_dbt_cloud_jobs(read->import, jobs, "12", read->cloud_project_id);
    figures.jobs_seconds = seconds_since(started);
    // The mapping adds to the import in place, so the links it made are the growth in
    // relationships since the count taken before it.
    figures.links = read->import.relationships.size() - relationships_before;

    quav::core::model::Model model = quav::core::model::empty_model();
    started = std::chrono::steady_clock::now();
    // The import is moved into the merge, so nothing may read it after this line; the counts
    // needed from it are taken above. If the merge fails, its time is still reported and both
    // added counts stay zero.
    const auto summary = quav::core::merge::merge_model(model, std::move(read->import), {});
    figures.merge_seconds = seconds_since(started);
    if (summary) {
        figures.merged_elements = summary->elements_added;
        figures.merged_relationships = summary->relationships_added;
    }
    return figures;
}

Figures import_in_child(const fs::path& folder) {
    int ends[2];
    if (::pipe(ends) != 0) std::exit(1);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        // The argument is evaluated before the call, so the high-water mark is reset and the
        // baseline taken just ahead of the read. The child then leaves through _exit, which skips
        // the exit handlers and stdio buffers it shares with the parent's image.
        const Figures figures = import_project(folder, reset_high_water());
        (void)::write(ends[1], &figures, sizeof figures);
        ::_exit(figures.elements > 0 ? 0 : 1);
    }
    ::close(ends[1]);
    Figures figures;
    // The parent has closed its own write end by now, so a child that dies before writing gives
    // end of file and a short read, which ends the run. With that end still open this read would
    // block for good.
    if (::read(ends[0], &figures, sizeof figures) != static_cast<ssize_t>(sizeof figures)) std::exit(1);
    ::close(ends[0]);
    // Waiting here also keeps the measurements apart, as the child is gone before Python starts.
    int status = 0;
    ::waitpid(child, &status, 0);
    return figures;
}

// json.load's own seconds and the interpreter's peak resident size.
Figures python_load(const fs::path& manifest) {
    // The clock runs inside the script, around open and json.load only, so starting the
    // interpreter and importing modules is not counted. On Linux ru_maxrss is in kilobytes, like
    // the figures from /proc.
    const std::string command =
        fmt::format("python3 -c 'import json, resource, sys, time; t = time.time(); json.load(open(sys.argv[1])); "
                    "print(time.time() - t, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)' '{}'",
                    manifest.string());
    Figures figures;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        double kilobytes = 0;
        if (std::fscanf(pipe, "%lf %lf", &figures.seconds, &kilobytes) == 2) figures.peak_mb = kilobytes / 1024.0;
        ::pclose(pipe);
    }
    return figures;
}

void print_jobs(const Figures& figures) {
    fmt::print("  {} jobs x 3 steps {:8.1f} ms ({} jobs, {} links)\n", kJobs, figures.jobs_seconds * 1e3, figures.jobs,
               figures.links);
    fmt::print("  merge             {:8.1f} ms ({} elements, {} relationships added)\n", figures.merge_seconds * 1e3,
               figures.merged_elements, figures.merged_relationships);
}

} // namespace

int main(int argc, char** argv) {
    // Comes before the first fork, so that the writer and the importing children inherit whatever
    // it sets for the process.
    quav::core::tune_allocation();
    if (argc == 2) {
        const fs::path folder = argv[1];
        fs::create_directories(folder);
        // Only the manifest's presence is checked. After a change to the constants or to
        // write_project, the folder must be emptied for the change to show. A second run on the
        // same folder skips the writing, so a profile then holds just the import, the jobs and the
        // merge.
        if (!fs::exists(folder / "manifest.json")) write_project(folder);
        const Figures figures = import_project(folder, reset_high_water());
        fmt::print("read and map {:.1f} ms, peak RSS growth {:.1f} MB, {} elements\n", figures.seconds * 1e3,
                   figures.peak_mb, figures.elements);
        print_jobs(figures);
        return figures.elements > 0 ? 0 : 1;
    }
    // The process id in the name keeps two runs at the same time out of each other's files.
    const fs::path folder = fs::temp_directory_path() / fmt::format("quav-dbt-bench-{}", ::getpid());
    fs::create_directories(folder);
    // Written by a child of its own: the parent's heap would otherwise hold the freed pages of the
    // writer's tree, and the import's children would reuse them without growing.
    if (const pid_t writer = ::fork(); writer == 0) {
        write_project(folder);
        ::_exit(0);
    } else {
        int status = 0;
        ::waitpid(writer, &status, 0);
    }
    // This size is in millions of bytes, while the memory figures divide kilobytes by 1024.
    // file_size throws when there is no manifest, so a writer that failed to produce one stops the
    // run here.
    const double manifest_mb = static_cast<double>(fs::file_size(folder / "manifest.json")) / 1e6;
    Figures ours;
    Figures python;
    // The two sides take turns within each round, so a spell of load on the machine is likely to
    // touch both.
    for (int round = 0; round < 3; ++round) {
        const Figures mine = import_in_child(folder);
        // The whole record is taken over, so the read time and the peak printed together come from
        // the same round.
        if (round == 0 || mine.seconds < ours.seconds) ours = mine;
        if (mine.jobs_seconds < ours.jobs_seconds) ours.jobs_seconds = mine.jobs_seconds;
        if (mine.merge_seconds < ours.merge_seconds) ours.merge_seconds = mine.merge_seconds;
        const Figures theirs = python_load(folder / "manifest.json");
        if (round == 0 || theirs.seconds < python.seconds) python = theirs;
    }
    // With an error code remove_all does not throw on a file system error, so a failed clean-up
    // cannot cost the results, which are printed afterwards.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fmt::print("dbt manifest {:.1f} MB ({} models), catalog beside it: {} elements\n", manifest_mb, kModels,
               ours.elements);
    fmt::print("  read and map      {:8.1f} ms, peak RSS growth {:7.1f} MB\n", ours.seconds * 1e3, ours.peak_mb);
    fmt::print("  python json.load  {:8.1f} ms, peak RSS        {:7.1f} MB\n", python.seconds * 1e3, python.peak_mb);
    // Ours over Python's: 600 ms against 1,200 ms prints 0.50, and below 1 the import is ahead.
    fmt::print("  ratio             {:8.2f} time, {:.2f} memory (goal <= 1 each)\n", ours.seconds / python.seconds,
               ours.peak_mb / python.peak_mb);
    print_jobs(ours);
    fmt::print("  jobs              {:8.2f} s (goal <= 0.5)\n", ours.jobs_seconds);
    // The goals are only printed. Missing one does not change the exit code, so a script has to
    // read the output to notice.
    return 0;
}
