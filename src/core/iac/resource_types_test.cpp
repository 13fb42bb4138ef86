/*
 * Pins which row, if any, a resource type resolves to, with one table that mixes Azure Resource
 * Manager spellings and Terraform provider spellings. The rows without a class matter as much as
 * the others, since they keep plumbing and child resources out of the model.
 */
#include "core/iac/resource_types.hpp"

#include <gtest/gtest.h>

namespace quav::core::iac {
namespace {

using vocabulary::ElementKind;

TEST(ClassifyResourceType, TypesMatchTheirRowIgnoringCase) {
    struct Case {
        const char* type;
        std::optional<ResourceClass> expected;
    };
    // Kind and technology are compared together, so a reworded technology fails here just as a
    // changed kind does. Several rows differ by one path segment: Microsoft.Web/sites has a class
    // while Microsoft.Web/sites/slots has none, so matching by prefix would break the table. Mixed
    // upper and lower case is deliberate input, not a slip.
    const Case cases[] = {
        {"Microsoft.Web/sites", ResourceClass{ElementKind::application, "Azure App Service"}},
        {"microsoft.web/SITES", ResourceClass{ElementKind::application, "Azure App Service"}},
        {"Microsoft.Web/sites/slots", std::nullopt},
        {"Microsoft.Sql/servers/databases", ResourceClass{ElementKind::database, "Azure SQL Database"}},
        {"Microsoft.Sql/servers", ResourceClass{ElementKind::server, "Azure SQL"}},
        {"Microsoft.EventGrid/systemTopics", ResourceClass{ElementKind::event_stream, "Azure Event Grid"}},
        {"Microsoft.EventGrid/topics", ResourceClass{ElementKind::event_stream, "Azure Event Grid"}},
        {"Microsoft.EventGrid/topics/subscriptions", std::nullopt},
        {"microsoft.eventgrid/domains/topics/SUBSCRIPTIONS", std::nullopt},
        {"Microsoft.OperationalInsights/workspaces", ResourceClass{ElementKind::storage, "Log Analytics"}},
        {"Microsoft.MachineLearningServices/workspaces", ResourceClass{ElementKind::service, "Azure Machine Learning"}},
        // An Azure type is never looked up among the provider types.
        {"microsoft.aws_s3_bucket", std::nullopt},
        {"AWS_S3_BUCKET", ResourceClass{ElementKind::storage, "Amazon S3"}},
        {"aws_ecs_service", ResourceClass{ElementKind::service, "Amazon ECS"}},
        {"aws_ecs_cluster", ResourceClass{ElementKind::cluster, "Amazon ECS"}},
        {"azurerm_resource_group", ResourceClass{ElementKind::environment, "Resource group"}},
        {"azurerm_databricks_workspace", ResourceClass{ElementKind::data_lake, "Azure Databricks"}},
        {"azurerm_log_analytics_workspace", ResourceClass{ElementKind::storage, "Log Analytics"}},
        {"databricks_catalog", ResourceClass{ElementKind::catalog, "Unity Catalog"}},
        {"confluent_kafka_cluster", ResourceClass{ElementKind::event_stream, "Confluent Kafka cluster"}},
        {"helm_release", ResourceClass{ElementKind::service, "Helm release"}},
        {"aws_iam_role", std::nullopt},
        {"azurerm_role_assignment", std::nullopt},
        {"", std::nullopt},
    };
    // A failed row does not stop the loop, and the streamed type tells which row it was.
    for (const auto& [type, expected] : cases) EXPECT_EQ(classify_resource_type(type), expected) << type;
}

} // namespace
} // namespace quav::core::iac
