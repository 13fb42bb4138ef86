// bench/run dbt: a dbt project of 5,000 models (20 columns each, three tests each, up to three
// parents) written as manifest.json (about 100 MB, with each node's SQL, compiled SQL and
// configuration as dbt writes them) and catalog.json, read and mapped by the dbt import, beside
// Python's json.load of the same manifest. Each side runs in a process of its own; the import's
// figure is its peak resident size over what the process held before, Python's its whole peak.
#include "core/dbt/dbt_artifacts.hpp"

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

constexpr int kModels = 5000;
constexpr int kColumns = 20;

std::string model_id(int n) { return fmt::format("model.shop.model_{:04}", n); }

std::string sql(int n) {
    std::string text = fmt::format("with source as (select * from {{{{ ref('model_{:04}') }}}})\nselect\n", n / 2);
    for (int c = 0; c < kColumns; ++c) text += fmt::format("    cast(column_{} as varchar) as column_{},\n", c, c);
    return text + "from source\nwhere column_0 is not null\n";
}

Json config(const char* materialized) {
    return {{"enabled", true},        {"materialized", materialized}, {"persist_docs", Json::object()},
            {"post-hook", Json::array()}, {"pre-hook", Json::array()}, {"quoting", Json::object()},
            {"column_types", Json::object()}, {"on_schema_change", "ignore"}, {"grants", Json::object()},
            {"packages", Json::array()}, {"docs", {{"show", true}, {"node_color", nullptr}}}, {"meta", Json::object()},
            {"contract", {{"enforced", false}, {"alias_types", true}}}, {"tags", Json::array()}};
}

void write_project(const fs::path& folder) {
    Json nodes = Json::object();
    Json catalog_nodes = Json::object();
    for (int n = 0; n < kModels; ++n) {
        Json columns = Json::object();
        Json catalog_columns = Json::object();
        for (int c = 0; c < kColumns; ++c) {
            const std::string name = fmt::format("column_{}", c);
            columns[name] = {{"name", name},       {"description", fmt::format("Column {} of model {}", c, n)},
                             {"meta", Json::object()}, {"data_type", nullptr}, {"constraints", Json::array()},
                             {"quote", nullptr},   {"tags", Json::array()}};
            catalog_columns[name] = {{"type", c == 0 ? "INTEGER" : "VARCHAR"}, {"index", c + 1}, {"name", name},
                                     {"comment", nullptr}};
        }
        Json parents = Json::array();
        for (int p = 1; p <= 3 && n - p * 7 >= 0; ++p) parents.push_back(model_id(n - p * 7));
        const std::string code = sql(n);
        nodes[model_id(n)] = {
            {"database", "analytics"}, {"schema", "main"}, {"name", fmt::format("model_{:04}", n)},
            {"resource_type", "model"}, {"package_name", "shop"},
            {"path", fmt::format("marts/model_{:04}.sql", n)},
            {"original_file_path", fmt::format("models/marts/model_{:04}.sql", n)},
            {"unique_id", model_id(n)}, {"fqn", {"shop", "marts", fmt::format("model_{:04}", n)}},
            {"alias", fmt::format("model_{:04}", n)}, {"checksum", {{"name", "sha256"}, {"checksum", std::string(64, 'a')}}},
            {"config", config("table")}, {"tags", Json::array()}, {"description", fmt::format("Model {} of the shop", n)},
            {"columns", std::move(columns)}, {"meta", Json::object()}, {"group", nullptr}, {"docs", {{"show", true}}},
            {"build_path", nullptr}, {"deferred", false}, {"unrendered_config", {{"materialized", "table"}}},
            {"created_at", 1700000000.5}, {"relation_name", fmt::format("\"analytics\".\"main\".\"model_{:04}\"", n)},
            {"raw_code", code}, {"language", "sql"}, {"refs", Json::array({{{"name", "model"}, {"package", nullptr}}})},
            {"sources", Json::array()}, {"metrics", Json::array()},
            {"depends_on", {{"macros", Json::array()}, {"nodes", parents}}}, {"compiled_path", "target/compiled"},
            {"compiled", true}, {"compiled_code", code + "-- compiled\n"}, {"extra_ctes_injected", true},
            {"extra_ctes", Json::array()}, {"contract", {{"enforced", false}, {"checksum", nullptr}}},
            {"access", "protected"}, {"constraints", Json::array()}, {"version", nullptr}, {"latest_version", nullptr}};
        catalog_nodes[model_id(n)] = {{"metadata", {{"type", "BASE TABLE"}, {"schema", "main"}, {"name", fmt::format("model_{:04}", n)}}},
                                      {"columns", std::move(catalog_columns)}, {"stats", Json::object()}, {"unique_id", model_id(n)}};
        for (const char* test : {"unique", "not_null", "relationships"}) {
            if (std::string_view(test) == "relationships" && parents.empty()) continue;
            const std::string id = fmt::format("test.shop.{}_model_{:04}_column_0.{:x}", test, n, n * 31);
            Json kwargs{{"column_name", "column_0"}, {"model", "{{ get_where_subquery(ref('model')) }}"}};
            Json depends = Json::array({model_id(n)});
            if (std::string_view(test) == "relationships") {
                kwargs["to"] = "ref('parent')";
                kwargs["field"] = "column_1";
                depends.push_back(parents[0]);
            }
            nodes[id] = {{"resource_type", "test"}, {"package_name", "shop"}, {"name", id}, {"unique_id", id},
                         {"config", config("test")}, {"raw_code", "{{ test_" + std::string(test) + "(**_dbt_generic_test_kwargs) }}"},
                         {"test_metadata", {{"name", test}, {"kwargs", kwargs}, {"namespace", nullptr}}},
                         {"column_name", "column_0"}, {"attached_node", model_id(n)},
                         {"depends_on", {{"macros", Json::array({"macro.dbt.test_" + std::string(test)})}, {"nodes", depends}}},
                         {"compiled_code", code}, {"original_file_path", "models/marts/schema.yml"}};
        }
    }
    Json manifest{{"metadata", {{"dbt_schema_version", "https://schemas.getdbt.com/dbt/manifest/v12.json"},
                                {"dbt_version", "1.12.0"}, {"project_name", "shop"}, {"adapter_type", "duckdb"}}},
                  {"nodes", std::move(nodes)}, {"sources", Json::object()}, {"exposures", Json::object()},
                  {"macros", Json::object()}, {"docs", Json::object()}, {"parent_map", Json::object()}};
    std::ofstream(folder / "manifest.json") << manifest.dump();
    std::ofstream(folder / "catalog.json") << Json{{"nodes", std::move(catalog_nodes)}, {"sources", Json::object()}}.dump();
}

long status_kilobytes(std::string_view field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field)) return std::stol(line.substr(field.size()));
    return 0;
}

// The child inherits the writer's high-water mark; it starts again from what is resident now.
long reset_high_water() {
    std::ofstream("/proc/self/clear_refs") << "5";
    return status_kilobytes("VmRSS:");
}

struct Figures {
    double seconds = 0;
    double peak_mb = 0;
    std::size_t elements = 0;
};

Figures import_in_child(const fs::path& folder) {
    int ends[2];
    if (::pipe(ends) != 0) std::exit(1);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        const long start_kb = reset_high_water();
        const auto started = std::chrono::steady_clock::now();
        const auto read = quav::core::dbt::read_dbt_artifacts_task({folder.string(), ""});
        Figures figures;
        figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        figures.peak_mb = static_cast<double>(status_kilobytes("VmHWM:") - start_kb) / 1024.0;
        figures.elements = read ? read->import.elements.size() : 0;
        (void)::write(ends[1], &figures, sizeof figures);
        ::_exit(read ? 0 : 1);
    }
    ::close(ends[1]);
    Figures figures;
    if (::read(ends[0], &figures, sizeof figures) != static_cast<ssize_t>(sizeof figures)) std::exit(1);
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return figures;
}

// json.load's own seconds and the interpreter's peak resident size.
Figures python_load(const fs::path& manifest) {
    const std::string command = fmt::format(
        "python3 -c 'import json, resource, sys, time; t = time.time(); json.load(open(sys.argv[1])); "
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

} // namespace

int main() {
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
    const double manifest_mb = static_cast<double>(fs::file_size(folder / "manifest.json")) / 1e6;
    Figures ours;
    Figures python;
    for (int round = 0; round < 3; ++round) {
        const Figures mine = import_in_child(folder);
        if (round == 0 || mine.seconds < ours.seconds) ours = mine;
        const Figures theirs = python_load(folder / "manifest.json");
        if (round == 0 || theirs.seconds < python.seconds) python = theirs;
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fmt::print("dbt manifest {:.1f} MB ({} models), catalog beside it: {} elements\n", manifest_mb, kModels, ours.elements);
    fmt::print("  read and map      {:8.1f} ms, peak RSS growth {:7.1f} MB\n", ours.seconds * 1e3, ours.peak_mb);
    fmt::print("  python json.load  {:8.1f} ms, peak RSS        {:7.1f} MB\n", python.seconds * 1e3, python.peak_mb);
    fmt::print("  ratio             {:8.2f} time, {:.2f} memory (goal <= 1 each)\n", ours.seconds / python.seconds,
               ours.peak_mb / python.peak_mb);
    return 0;
}
