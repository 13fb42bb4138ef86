// One version of a registered model and how it was trained: Unity Catalog's version record
// fills the first fields, the version's MLflow run the rest (flavor, estimator, signature,
// training tables and code, metrics, parameters). Pure readers over JSON; they never fail: a
// member that is missing or of another type leaves its field as it was.
#pragma once

#include "base/json/record.hpp"
#include "base/json/value.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::databricks {

struct ColumnSpec {
    std::string name;
    std::string type; // the MLflow type, or "tensor {dtype} {shape}"

    friend bool operator==(const ColumnSpec&, const ColumnSpec&) = default;
};

struct MlModelVersion {
    std::int64_t version = 0;
    std::optional<std::int64_t> created_at;
    std::string status;
    std::string comment;
    std::string run_id;
    std::string flavor;
    std::string estimator_class;
    std::vector<ColumnSpec> inputs;
    std::vector<ColumnSpec> outputs;
    std::vector<std::string> training_tables; // three-part, lower case, each once
    std::vector<std::string> feature_tables;
    std::vector<std::string> functions;
    std::string source;
    std::string source_type;
    std::string git_url;
    std::string git_commit;
    std::string job_id;
    base::json::TextMap metrics;
    base::json::TextMap params;
};
using MlVersion = MlModelVersion;

// `run` is the "run" member of an MLflow runs/get reply (null when the reply has none).
void read_mlflow_run(MlModelVersion& version, const base::json::Value& run);
// A signature in either form: a bare list or "mlflow_colspec" of columns, or tensor specs.
[[nodiscard]] std::vector<ColumnSpec> parse_column_specs(std::string_view signature);

} // namespace quav::core::databricks
