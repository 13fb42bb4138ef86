// Bytes as a dbt Cloud "List jobs" reply. Its jobs are mapped onto a small project: every job
// that is not CI or merge becomes one element, links only join known ids, and steps built to
// make a backtracking matcher explode must still end.
#include "base/json/parse.hpp"
#include "core/dbt/dbt_artifacts.hpp"
#include "core/dbt/dbt_cloud_jobs.hpp"
#include "core/dbt/dbt_selection.hpp"
#include "fuzz_record.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

using quav::fuzz::require;
namespace dbt = quav::core::dbt;
using Value = quav::base::json::Value;

namespace {

// The project is built on the first call and shared by every later input in the process, so
// callers must copy it before changing it.
const quav::core::merge::ImportResult& project() {
    static const auto result = [] {
        // A small chain: b depends on a and s, and n depends on b. Only a carries a tag, an fqn
        // and a file path.
        const Value manifest = Value::parse(R"({"metadata":{"project_name":"p","env":{"DBT_CLOUD_PROJECT_ID":"3"}},
          "nodes":{"model.p.a":{"resource_type":"model","name":"a","tags":["daily"],"fqn":["p","staging","a"],
                                 "original_file_path":"models/staging/a.sql"},
                   "model.p.b":{"resource_type":"model","name":"b","depends_on":{"nodes":["model.p.a","seed.p.s"]}},
                   "seed.p.s":{"resource_type":"seed","name":"s"},
                   "snapshot.p.n":{"resource_type":"snapshot","name":"n","depends_on":{"nodes":["model.p.b"]}}}})");
        return dbt::read_dbt_manifest(manifest, nullptr, dbt::DbtOptions{});
    }();
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // This runs before the JSON parse, so input that is no JSON still reaches the matcher.
    // "a*\nabc" is split into "a*" and "abc"; the answer is dropped, as only ending matters here.
    if (const auto newline = text.find('\n'); newline != std::string_view::npos)
        (void)dbt::wildcard_match_ci(text.substr(0, newline), text.substr(newline + 1));
    auto reply = quav::base::json::parse(text);
    if (!reply) return 0;
    std::vector<Value> jobs;
    // A reply that is no object, or has no "data", passes a null value.
    dbt::active_dbt_jobs(jobs, reply->is_object() && reply->contains("data") ? (*reply)["data"] : Value());

    // A copy, because the mapping adds to it and the shared project must stay the same for the
    // next input.
    auto result = project();
    const std::size_t before_elements = result.elements.size();
    // "3" is also the DBT_CLOUD_PROJECT_ID in the project's manifest.
    const std::size_t made = dbt::map_dbt_cloud_jobs(result, jobs, "12", std::string("3"));
    require(result.elements.size() == before_elements + made, "the count differs from the elements added");
    require(made <= jobs.size(), "more job elements than jobs");
    // Collected after the mapping, so links may join new job elements as well as the project's
    // own.
    std::set<std::string, std::less<>> ids;
    for (const auto& element : result.elements) ids.insert(element.id);
    for (const auto& link : result.relationships)
        require(ids.contains(link.source) && ids.contains(link.target), "a link to an unknown element");
    return 0;
}
