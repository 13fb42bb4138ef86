// The property keys the Databricks import writes: workspace objects, Unity Catalog details, lineage
// edges and registered models.
// Documents store these texts, so each is part of the file format; they are named beside
// property_keys.hpp so that a key is spelt once.
#pragma once

#include <string_view>

namespace quav::core::model {

inline constexpr std::string_view kMetricPrefix = "metric.";
inline constexpr std::string_view kParamPrefix = "param.";
inline constexpr std::string_view kUcPrefix = "uc.";

inline constexpr std::string_view kDatabricksEntityId = "databricks.entity_id";
inline constexpr std::string_view kDatabricksEntityType = "databricks.entity_type";
inline constexpr std::string_view kDatabricksPath = "databricks.path";

inline constexpr std::string_view kGitUrl = "git.url";

inline constexpr std::string_view kIdentityUcmodel = "key.ucmodel";

inline constexpr std::string_view kLineageEvents = "lineage.events";
inline constexpr std::string_view kLineageLastSeen = "lineage.last_seen";
inline constexpr std::string_view kLineageVia = "lineage.via";

inline constexpr std::string_view kMlAliases = "ml.aliases";
inline constexpr std::string_view kMlEstimator = "ml.estimator";
inline constexpr std::string_view kMlFlavor = "ml.flavor";
inline constexpr std::string_view kMlGitCommit = "ml.git_commit";
inline constexpr std::string_view kMlGitUrl = "ml.git_url";
inline constexpr std::string_view kMlJobId = "ml.job_id";
inline constexpr std::string_view kMlLatestVersion = "ml.latest_version";
inline constexpr std::string_view kMlOutputs = "ml.outputs";
inline constexpr std::string_view kMlRunId = "ml.run_id";
inline constexpr std::string_view kMlSource = "ml.source";
inline constexpr std::string_view kMlSourceType = "ml.source_type";
inline constexpr std::string_view kMlStatus = "ml.status";
inline constexpr std::string_view kMlTrainedOn = "ml.trained_on";
inline constexpr std::string_view kMlVersion = "ml.version";

inline constexpr std::string_view kServingReady = "serving.ready";

inline constexpr std::string_view kUcLastAltered = "uc.last_altered";
inline constexpr std::string_view kUcTableType = "uc.table_type";

} // namespace quav::core::model
