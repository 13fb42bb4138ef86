/*
 * Runs read_mlflow_run over small hand-built runs and compares the filled version with what the
 * tags, metrics, parameters and datasets should give; parse_column_specs is also tested alone. The
 * cases lean on edges: text that does not parse, members of the wrong type, repeated keys, limits
 * and a null run. Table-driven tests print the failing JSON, which identifies the case.
 */
#include "base/json/full_value.hpp"
#include "core/databricks/mlflow_run.hpp"

#include "base/json/parse.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace quav::core::databricks {
namespace {

namespace json = base::json;

// Takes a list of pairs, not a map, so a test can pass the same key twice and see which value
// wins.
json::Value tags_run(std::initializer_list<std::pair<std::string, std::string>> tags) {
    json::Value list = json::Value::array();
    for (const auto& [key, value] : tags) list.push_back({{"key", key}, {"value", value}});
    return {{"data", {{"tags", list}}}};
}

std::string history(std::string_view logged_models) { return std::string(logged_models); }

TEST(MlflowRun, LoggedModelHistoryGivesFlavorAndSignature) {
    struct Case {
        const char* history;
        const char* flavor;
        std::vector<ColumnSpec> inputs;
    };
    // In order: the last logged model counts and a specific flavor beats python_function; inputs
    // given as a list instead of text are ignored; empty flavors clear the field; missing flavors
    // keep it while the signature is still read; unparsable text changes nothing.
    const Case cases[] = {
        {R"([{"flavors": {"sklearn": {}}}, {"flavors": {"python_function": {}, "xgboost": {}},
             "signature": {"inputs": "[{\"name\": \"age\", \"type\": \"long\"}]"}}])",
         "xgboost",
         {{"age", "long"}}},
        {R"([{"flavors": {"python_function": {}}, "signature": {"inputs": [{"name": "x"}]}}])", "python_function", {}},
        {R"([{"flavors": {}}])", "", {}},
        {R"([{"signature": {"inputs": "{\"mlflow_colspec\": [{\"type\": \"double\"}]}"}}])",
         "unchanged",
         {{"input_0", "double"}}},
        {"not json", "unchanged", {}},
    };
    for (const Case& c : cases) {
        MlModelVersion version;
        // A preset value tells a cleared flavor ("") apart from one that was never touched.
        version.flavor = "unchanged";
        read_mlflow_run(version, tags_run({{"mlflow.log-model.history", history(c.history)}}));
        EXPECT_EQ(version.flavor, c.flavor) << c.history;
        EXPECT_EQ(version.inputs, c.inputs) << c.history;
    }
}

TEST(MlflowRun, TagsGiveTheTrainingSourceFirstKeyWinning) {
    MlModelVersion version;
    // No notebook path is given, so the source falls to the second key of its list, as does the
    // commit.
    read_mlflow_run(version, tags_run({{"mlflow.source.name", "/fallback"},
                                       {"mlflow.source.git.repoURL", "https://git.example/r"},
                                       {"mlflow.databricks.gitRepoCommit", "abc"},
                                       {"mlflow.databricks.jobID", "17"},
                                       {"estimator_class", "sklearn.linear_model.LogisticRegression"},
                                       {"estimator_class", "later wins"}}));
    EXPECT_EQ(version.source, "/fallback");
    EXPECT_EQ(version.git_url, "https://git.example/r");
    EXPECT_EQ(version.git_commit, "abc");
    EXPECT_EQ(version.job_id, "17");
    EXPECT_EQ(version.estimator_class, "later wins");

    // A notebook path that is present but empty still wins over "/x".
    MlModelVersion hidden;
    read_mlflow_run(hidden, tags_run({{"mlflow.databricks.notebookPath", ""}, {"mlflow.source.name", "/x"}}));
    EXPECT_EQ(hidden.source, "");
}

TEST(MlflowRun, MetricsParamsAndDatasetsAreBounded) {
    json::Value metrics = json::Value::array();
    // Two-digit names run from m00 to m24, so with 20 entries read, m20 is the first one missing.
    for (int index = 0; index < 25; ++index) metrics.push_back({{"key", fmt::format("m{:02}", index)}, {"value", 0.5}});
    // The first two datasets name one table in different case, the third uses the Delta key and
    // has the only schema, and the last two have one and three dots.
    json::Value run = {
        {"data",
         {{"metrics", metrics},
          {"params", {{{"key", "long"}, {"value", std::string(300, 'p')}}, {{"key", "n"}, {"value", 3}}}}}},
        {"inputs",
         {{"dataset_inputs",
           {{{"dataset", {{"source", R"({"table_name": "Main.ML.Train"})"}, {"name", "x"}}}},
            {{"dataset", {{"source", R"({"table": "main.ml.train"})"}}}},
            {{"dataset",
              {{"source", R"({"delta_table_name": "main.ml.holdout"})"},
               {"schema", R"({"mlflow_colspec": [{"name": "f", "type": "double"}]})"}}}},
            {{"dataset", {{"name", "one.dot"}}}},
            {{"dataset", {{"name", "a.b.c.d"}}}}}}}}};
    MlModelVersion version;
    read_mlflow_run(version, run);
    EXPECT_EQ(version.metrics.size(), 20u);
    EXPECT_EQ(version.metrics.at("m00"), "0.5");
    EXPECT_FALSE(version.metrics.contains("m20"));
    // The 300 characters are cut to 200; the number 3 next to it becomes the text "3".
    EXPECT_EQ(version.params.at("long").size(), 200u);
    EXPECT_EQ(version.params.at("n"), "3");
    EXPECT_EQ(version.training_tables, (std::vector<std::string>{"main.ml.train", "main.ml.holdout"}));
    // No tag supplies a signature, so the columns come from the third dataset's schema; outputs
    // have no such second source and stay empty.
    EXPECT_EQ(version.inputs, (std::vector<ColumnSpec>{{"f", "double"}}));
    EXPECT_TRUE(version.outputs.empty());

    // A null run must pass through all the lookups without failing.
    MlModelVersion untouched;
    read_mlflow_run(untouched, json::Value());
    EXPECT_TRUE(untouched.training_tables.empty());
    EXPECT_EQ(untouched.source, "");
}

TEST(MlflowRun, ColumnSpecsInBothForms) {
    struct Case {
        const char* signature;
        std::vector<ColumnSpec> specs;
    };
    // In the mixed list a "type" text beats the tensor spec beside it. The expected trailing
    // spaces are deliberate: "tensor int8 " has no shape, and "tensor  " has neither dtype nor
    // shape.
    const Case cases[] = {
        {R"([{"name": "a", "type": "long"}])", {{"a", "long"}}},
        {R"({"mlflow_colspec": [{"name": "a", "type": "long"}]})", {{"a", "long"}}},
        {R"([{"type": "tensor", "tensor-spec": {"dtype": "float32", "shape": [-1, 28, 28]}},
            {"name": "b", "type": "string"},
            {"tensor-spec": {"dtype": "int8"}},
            {}])",
         {{"input_0", "tensor"}, {"b", "string"}, {"input_2", "tensor int8 "}, {"input_3", "tensor  "}}},
        {R"([{"tensor-spec": {"dtype": "float32", "shape": [-1, 28, 28]}}])",
         {{"input_0", "tensor float32 [-1,28,28]"}}},
        {"not json", {}},
        {R"({"inputs": []})", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_column_specs(c.signature), c.specs) << c.signature;
}

} // namespace
} // namespace quav::core::databricks
