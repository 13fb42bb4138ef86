// Replies of a workspace's model registry, serving endpoints and Genie spaces, as the ML read and
// the Genie client meet them. Any JSON must read without a fault, and the answers must keep their
// promises: at most 50 result rows, served models only of the models read, lower-cased, and a
// training file name without a leading slash.
#include "base/json/parse.hpp"
#include "core/databricks/genie_replies.hpp"
#include "core/databricks/ml_replies.hpp"
#include "fuzz_record.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

using quav::fuzz::require;
namespace databricks = quav::core::databricks;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = quav::base::json::parse(text);
    if (!parsed) return 0;
    const quav::base::json::Value& value = *parsed;

    const std::set<std::string> read{"main.ml.churn", databricks::listed_model_catalog(value)};
    if (auto endpoint = databricks::read_serving_endpoint(value, read)) {
        require(!endpoint->served.empty(), "an endpoint that serves nothing");
        for (const auto& served : endpoint->served) require(read.contains(served.model), "a model that was not read");
    }
    (void)databricks::lists_served_models(value);
    (void)databricks::read_model_aliases(value);
    databricks::MlVersion version;
    databricks::read_version_details(value, version);
    const std::string name = databricks::training_file_name(databricks::member_text(value, "path"),
                                                            databricks::member_text(value, "language"));
    require(!name.starts_with('/'), "a training file name with a leading slash");

    int fetched = 0;
    const auto answer = databricks::assemble_genie_answer(value, "q", [&](const std::string& id, auto& partial) {
        require(!id.empty(), "a result fetched without an attachment id");
        ++fetched;
        databricks::read_genie_result(value, partial);
        databricks::read_genie_result(value, partial);
    });
    require(answer.rows.size() <= databricks::kGenieRows, "more result rows than kept");
    require(answer.source == "Genie", "an answer from another source");
    (void)databricks::genie_failure_reason(value);
    return 0;
}
