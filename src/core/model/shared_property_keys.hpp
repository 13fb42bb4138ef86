// The property keys that more than one room writes or reads: run health, the identity keys an import
// matches on, lineage evidence, SQL names and owners.
// Documents store these texts, so each is part of the file format; they are named beside
// property_keys.hpp so that a key is spelt once.
#pragma once

#include <string_view>

namespace quav::core::model {

inline constexpr std::string_view kCertification = "certification";
inline constexpr std::string_view kEvidence = "evidence";
inline constexpr std::string_view kHost = "host";
inline constexpr std::string_view kOwner = "owner";
inline constexpr std::string_view kPath = "path";
inline constexpr std::string_view kStepPrefix = "step.";
inline constexpr std::string_view kUrl = "url";

inline constexpr std::string_view kAdrDate = "adr.date";
inline constexpr std::string_view kAdrStatus = "adr.status";

inline constexpr std::string_view kAzureType = "azure.type";

inline constexpr std::string_view kCodeFolder = "code.folder";

inline constexpr std::string_view kFlowSteps = "flow.steps";

inline constexpr std::string_view kHealthAvgMinutes = "health.avg_minutes";
inline constexpr std::string_view kHealthFailures = "health.failures";
inline constexpr std::string_view kHealthLastRun = "health.last_run";
inline constexpr std::string_view kHealthLastState = "health.last_state";
inline constexpr std::string_view kHealthRuns = "health.runs";
inline constexpr std::string_view kHealthStatus = "health.status";
inline constexpr std::string_view kHealthUpdated = "health.updated";

inline constexpr std::string_view kIdentityApprole = "key.approle";
inline constexpr std::string_view kIdentityAws = "key.aws";
inline constexpr std::string_view kIdentityAzure = "key.azure";
inline constexpr std::string_view kIdentityDbxpath = "key.dbxpath";
inline constexpr std::string_view kIdentityGcp = "key.gcp";
inline constexpr std::string_view kIdentityHost = "key.host";
inline constexpr std::string_view kIdentityPath = "key.path";
inline constexpr std::string_view kIdentityStableId = "key.stable_id";

inline constexpr std::string_view kLineageEvidence = "lineage.evidence";
inline constexpr std::string_view kLineageSource = "lineage.source";

inline constexpr std::string_view kMlLinked = "ml.linked";
inline constexpr std::string_view kMlRole = "ml.role";

inline constexpr std::string_view kOpenlineageNamespace = "openlineage.namespace";

inline constexpr std::string_view kRefLane = "ref.lane";

inline constexpr std::string_view kScheduleObserved = "schedule.observed";

inline constexpr std::string_view kSqlFullName = "sql.full_name";
inline constexpr std::string_view kSqlJoins = "sql.joins";
inline constexpr std::string_view kSqlType = "sql.type";

inline constexpr std::string_view kTermSynonyms = "term.synonyms";

inline constexpr std::string_view kUcFullName = "uc.full_name";

} // namespace quav::core::model
