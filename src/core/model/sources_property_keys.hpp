// The property keys the catalogue, inventory and schema-registry sources write.
// Documents store these texts, so each is part of the file format; they are named beside
// property_keys.hpp so that a key is spelt once.
#pragma once

#include <string_view>

namespace quav::core::model {

// These two have no family prefix, so they sit among plain keys such as "owner", "host" and "path"
// in shared_property_keys.hpp, and a new plain key must differ from them all.
inline constexpr std::string_view kClassification = "classification";
inline constexpr std::string_view kRuntime = "runtime";

inline constexpr std::string_view kAlationId = "alation.id";
inline constexpr std::string_view kAlationUrl = "alation.url";

// The "aws." family also has "aws.rule" and "aws.schedule" in schedulers_property_keys.hpp. The
// constants share one namespace, so a name defined in two of these headers fails to compile where
// both are included.
inline constexpr std::string_view kAwsInstanceClass = "aws.instance_class";

inline constexpr std::string_view kAzureSku = "azure.sku";

inline constexpr std::string_view kCatalogDomain = "catalog.domain";
inline constexpr std::string_view kCatalogExpert = "catalog.expert";
// A different key from the plain "owner": a look-up of one does not find the other.
inline constexpr std::string_view kCatalogOwner = "catalog.owner";
inline constexpr std::string_view kCatalogQualifiedName = "catalog.qualified_name";
inline constexpr std::string_view kCatalogStatus = "catalog.status";
inline constexpr std::string_view kCatalogTitle = "catalog.title";

inline constexpr std::string_view kCollibraId = "collibra.id";
inline constexpr std::string_view kCollibraUrl = "collibra.url";

inline constexpr std::string_view kEventhubConsumerGroups = "eventhub.consumer_groups";
inline constexpr std::string_view kEventhubPartitions = "eventhub.partitions";
// The unit is part of the stored key, so a value in another unit needs converting first or a key
// of its own.
inline constexpr std::string_view kEventhubRetentionDays = "eventhub.retention_days";

inline constexpr std::string_view kGlossaryTerms = "glossary.terms";

inline constexpr std::string_view kGlueTableType = "glue.table_type";

inline constexpr std::string_view kKafkaTopic = "kafka.topic";

inline constexpr std::string_view kLookerFolder = "looker.folder";
// Kept apart from "sql.joins" by its prefix alone.
inline constexpr std::string_view kLookerJoins = "looker.joins";
inline constexpr std::string_view kLookerModel = "looker.model";

inline constexpr std::string_view kPurviewGuid = "purview.guid";
inline constexpr std::string_view kPurviewUrl = "purview.url";

inline constexpr std::string_view kSchemaId = "schema.id";
inline constexpr std::string_view kSchemaRecord = "schema.record";
inline constexpr std::string_view kSchemaRegistry = "schema.registry";
inline constexpr std::string_view kSchemaSubject = "schema.subject";
// Several families end in a type, such as "sql.type" and "azure.type"; the prefix lets one
// property map hold them side by side.
inline constexpr std::string_view kSchemaType = "schema.type";
inline constexpr std::string_view kSchemaVersion = "schema.version";

inline constexpr std::string_view kServicenowClass = "servicenow.class";
inline constexpr std::string_view kServicenowManagedBy = "servicenow.managed_by";
inline constexpr std::string_view kServicenowOperationalStatus = "servicenow.operational_status";
inline constexpr std::string_view kServicenowSupportGroup = "servicenow.support_group";
// One of four prefixed url keys here, beside the plain "url" of shared_property_keys.hpp.
inline constexpr std::string_view kServicenowUrl = "servicenow.url";

inline constexpr std::string_view kTableauDashboards = "tableau.dashboards";
inline constexpr std::string_view kTableauExtract = "tableau.extract";
inline constexpr std::string_view kTableauProject = "tableau.project";
// Renaming the constant leaves documents alone; changing its text strands values already stored
// under the old key.
inline constexpr std::string_view kTableauSheets = "tableau.sheets";

} // namespace quav::core::model
