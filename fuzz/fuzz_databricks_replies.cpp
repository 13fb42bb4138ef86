// Workspace replies as the Databricks readers meet them: a jobs-list entry, a statement
// result's columns and data array, a Genie reply, an MLflow run. Any JSON must read without a
// fault, and the catalog mapping over the rows must keep its promises: elements once each in id
// order, no flow or link from an element to itself (a foreign key may name its own table),
// flows and links only between elements of the result, and views naming only elements of the
// result; the same rows read as a sync reads its columns map the same. A serving endpoint's
// reply and the ML mapping of a model whose version the run completed keep theirs: served
// entities only of the registered model, each element once, the view naming only elements of
// the result.
#include "base/json/parse.hpp"
#include "core/databricks/catalog_mapping.hpp"
#include "core/databricks/ml_mapping.hpp"
#include "core/databricks/ml_replies.hpp"
#include "core/databricks/mlflow_run.hpp"
#include "fuzz_record.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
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

    std::vector<std::string> warnings;
    const databricks::JobInfo job = databricks::job_from_json(value, warnings);
    for (const auto& path : job.code_paths) require(!path.empty(), "an empty code path");
    (void)databricks::first_text_at(value, {"conversation_id", "conversation.id", "message.conversation_id"});

    databricks::MlModelVersion version;
    databricks::read_mlflow_run(version, value.is_object() && value.contains("run") ? value["run"] : value);
    require(version.metrics.size() <= 20 && version.params.size() <= 30, "more metrics or params than taken");
    for (const auto& table : version.training_tables)
        require(std::ranges::count(table, '.') == 2, "a training table that is not three-part");

    const std::set<std::string> registered = {"main.ml.model"};
    const auto served = databricks::served_model_refs(value, databricks::route_traffic(value), registered);
    for (const auto& entity : served) require(registered.contains(entity.model), "a served model that was not read");
    databricks::MlAssets assets;
    version.version = 2;
    assets.models.push_back(
        {.full_name = "Main.ML.Model", .comment = "", .owner = "", .versions = {version}, .aliases = {}});
    assets.endpoints.push_back({.name = "e", .served = served, .ready = true});
    const auto ml = databricks::map_ml_assets(assets, std::nullopt);
    std::set<std::string> ml_ids;
    for (const auto& element : ml.elements) require(ml_ids.insert(element.id).second, "an ML element twice");
    for (const auto& view : ml.views)
        for (const auto& id : view.element_ids) require(ml_ids.contains(id), "an ML view member that is no element");

    databricks::Rows rows;
    if (value.is_object() && value.contains("columns") && value["columns"].is_array())
        for (const auto& column : value["columns"])
            rows.columns.push_back(column.is_string() ? column.get<std::string>() : std::string());
    if (value.is_object() && value.contains("data_array"))
        rows.rows = databricks::rows_from_data_array(value["data_array"]);
    if (rows.rows.empty()) return 0;

    databricks::CatalogRows input;
    for (auto* field : {&input.table_rows, &input.column_rows, &input.table_lineage_rows, &input.entity_name_rows,
                        &input.key_rows, &input.column_lineage_rows, &input.column_detail_rows, &input.metric_rows})
        *field = rows;
    input.usage_days = 7;
    databricks::JobsData jobs;
    jobs.job_records.push_back(job);
    input.jobs_data = jobs;
    const auto result = databricks::map_unity_catalog(input, {});
    // As a sync reads column rows: the columns left pending, their lists made by the mapping.
    databricks::CatalogRows without_columns = input;
    without_columns.column_rows.rows.clear();
    require(databricks::map_unity_catalog(without_columns, databricks::read_pending_table_columns(rows), {}) == result,
            "columns read pending map otherwise");
    std::set<std::string> ids;
    for (std::size_t index = 0; index < result.elements.size(); ++index) {
        require(index == 0 || result.elements[index - 1].id < result.elements[index].id, "elements out of id order");
        ids.insert(result.elements[index].id);
    }
    for (const auto& relationship : result.relationships) {
        // A foreign key stands as the key rows give it: one to its own table (a hierarchy, such as
        // a manager column naming the same table) is a link from the table to itself, and its
        // child table is named by the key row alone. Flows and links made from elements join two
        // elements of the result.
        if (relationship.kind == quav::core::vocabulary::RelKind::references) continue;
        require(relationship.source != relationship.target, "a link from an element to itself");
        require(ids.contains(relationship.source) && ids.contains(relationship.target), "a link to nothing");
    }
    for (const auto& view : result.views)
        for (const auto& id : view.element_ids) require(ids.contains(id), "a view member that is no element");
    return 0;
}
