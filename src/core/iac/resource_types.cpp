/*
 * Decides which element kind and technology label a resource type stands for. The knowledge sits
 * in two constant tables, one for types spelled as Azure templates spell them and one for
 * Terraform provider types. A look-up lower-cases the type, picks the table by its prefix and
 * walks that table from the top. Nothing is stored between calls, so the answer depends on the
 * argument alone. A type with no row gives an empty result, which the mapping takes as a sign to
 * leave the resource out, so adding a row is what makes a resource appear.
 */
#include "core/iac/resource_types.hpp"

#include "base/unicode_text.hpp"

#include <array>
#include <string>

namespace quav::core::iac {
namespace {

using vocabulary::ElementKind;

// One table line. The rows are filled by position, and the first and last members are both text,
// so swapping them in a row would still compile and simply never match. Both views point at string
// literals, which last as long as the program.
struct Row {
    // Has to be written in lower case, because the type looked up is lower-cased before the
    // comparison and the row is not. A row spelled "Microsoft.Web/sites" would never be found.
    std::string_view type;
    // Becomes the kind of the element. Many types may share one kind: Service Bus queues and
    // topics are both queue.
    ElementKind kind;
    // The label a reader of the model sees, copied to the element unchanged. It need not be unique
    // or follow from the kind: "Amazon ECS" stands both for aws_ecs_service, a service, and for
    // aws_ecs_cluster, a cluster.
    std::string_view technology;
};

// Walked in order; the first row that matches wins.
constexpr std::array<Row, 40> kAzureRows{{
    {"microsoft.web/sites", ElementKind::application, "Azure App Service"},
    {"microsoft.web/serverfarms", ElementKind::server, "App Service plan"},
    {"microsoft.web/staticsites", ElementKind::user_interface, "Azure Static Web Apps"},
    {"microsoft.app/containerapps", ElementKind::service, "Azure Container Apps"},
    {"microsoft.app/managedenvironments", ElementKind::cluster, "Container Apps environment"},
    {"microsoft.containerservice/managedclusters", ElementKind::cluster, "Azure Kubernetes Service"},
    {"microsoft.containerregistry/registries", ElementKind::storage, "Azure Container Registry"},
    {"microsoft.sql/servers/databases", ElementKind::database, "Azure SQL Database"},
    {"microsoft.sql/servers", ElementKind::server, "Azure SQL"},
    {"microsoft.sql/managedinstances", ElementKind::server, "Azure SQL Managed Instance"},
    {"microsoft.dbforpostgresql/flexibleservers", ElementKind::database, "Azure Database for PostgreSQL"},
    {"microsoft.dbformysql/flexibleservers", ElementKind::database, "Azure Database for MySQL"},
    {"microsoft.documentdb/databaseaccounts", ElementKind::database, "Azure Cosmos DB"},
    {"microsoft.cache/redis", ElementKind::database, "Azure Cache for Redis"},
    {"microsoft.storage/storageaccounts", ElementKind::storage, "Azure Storage"},
    {"microsoft.keyvault/vaults", ElementKind::key_vault, "Azure Key Vault"},
    {"microsoft.servicebus/namespaces", ElementKind::queue, "Azure Service Bus"},
    {"microsoft.eventhub/namespaces", ElementKind::event_stream, "Azure Event Hubs"},
    {"microsoft.eventgrid", ElementKind::event_stream, "Azure Event Grid"},
    {"microsoft.datafactory/factories", ElementKind::pipeline, "Azure Data Factory"},
    {"microsoft.synapse/workspaces", ElementKind::data_warehouse, "Azure Synapse"},
    {"microsoft.databricks/workspaces", ElementKind::data_lake, "Azure Databricks"},
    {"microsoft.apimanagement/service", ElementKind::api_gateway, "Azure API Management"},
    {"microsoft.network/frontdoors", ElementKind::load_balancer, "Azure Front Door"},
    {"microsoft.cdn/profiles", ElementKind::load_balancer, "Azure Front Door"},
    {"microsoft.network/applicationgateways", ElementKind::load_balancer, "Azure Application Gateway"},
    {"microsoft.network/loadbalancers", ElementKind::load_balancer, "Azure Load Balancer"},
    {"microsoft.network/virtualnetworks", ElementKind::network, "Azure Virtual Network"},
    {"microsoft.network/azurefirewalls", ElementKind::firewall, "Azure Firewall"},
    {"microsoft.network/privateendpoints", ElementKind::network, "Private endpoint"},
    {"microsoft.compute/virtualmachines", ElementKind::virtual_machine, "Azure Virtual Machine"},
    {"microsoft.cognitiveservices/accounts", ElementKind::service, "Azure AI services"},
    {"microsoft.search/searchservices", ElementKind::service, "Azure AI Search"},
    {"microsoft.logic/workflows", ElementKind::pipeline, "Azure Logic Apps"},
    {"microsoft.insights/components", ElementKind::service, "Application Insights"},
    {"microsoft.operationalinsights/workspaces", ElementKind::storage, "Log Analytics"},
    {"microsoft.managedidentity/userassignedidentities", ElementKind::identity_provider, "Managed identity"},
    {"microsoft.purview/accounts", ElementKind::service, "Microsoft Purview"},
    {"microsoft.fabric/capacities", ElementKind::data_warehouse, "Microsoft Fabric"},
    {"microsoft.machinelearningservices/workspaces", ElementKind::service, "Azure Machine Learning"},
}};

// The one Azure row that also matches every type it begins, event subscriptions excepted.
constexpr std::string_view kEventGridPrefix = "microsoft.eventgrid";

// Types as Terraform providers name them, grouped by kind. Each type appears once and is compared
// whole, so the order has no effect on the answer and a new row can join its group. The size must
// be raised with each row added: too small does not compile, and too large leaves blank rows at
// the end that an empty type would match. Many Azure services have a row in both tables, such as
// azurerm_key_vault and microsoft.keyvault/vaults, and those rows should agree, so that a service
// looks the same whichever way it was declared.
constexpr std::array<Row, 116> kProviderRows{{
    {"azurerm_linux_web_app", ElementKind::application, "Azure App Service"},
    {"azurerm_windows_web_app", ElementKind::application, "Azure App Service"},
    {"azurerm_app_service", ElementKind::application, "Azure App Service"},
    {"azurerm_linux_function_app", ElementKind::service, "Azure Functions"},
    {"azurerm_windows_function_app", ElementKind::service, "Azure Functions"},
    {"azurerm_function_app", ElementKind::service, "Azure Functions"},
    {"azurerm_container_app", ElementKind::service, "Azure Container Apps"},
    {"azurerm_cognitive_account", ElementKind::service, "Azure AI services"},
    {"azurerm_search_service", ElementKind::service, "Azure AI Search"},
    {"azurerm_application_insights", ElementKind::service, "Application Insights"},
    {"aws_lambda_function", ElementKind::service, "AWS Lambda"},
    {"aws_ecs_service", ElementKind::service, "Amazon ECS"},
    {"google_cloud_run_service", ElementKind::service, "Cloud Run"},
    {"google_cloud_run_v2_service", ElementKind::service, "Cloud Run"},
    {"google_cloudfunctions_function", ElementKind::service, "Cloud Functions"},
    {"google_cloudfunctions2_function", ElementKind::service, "Cloud Functions"},
    {"kubernetes_deployment", ElementKind::service, "Kubernetes deployment"},
    {"kubernetes_service", ElementKind::service, "Kubernetes service"},
    {"helm_release", ElementKind::service, "Helm release"},
    {"azurerm_static_web_app", ElementKind::user_interface, "Azure Static Web Apps"},
    {"azurerm_kubernetes_cluster", ElementKind::cluster, "Azure Kubernetes Service"},
    {"aws_ecs_cluster", ElementKind::cluster, "Amazon ECS"},
    {"aws_eks_cluster", ElementKind::cluster, "Amazon EKS"},
    {"google_container_cluster", ElementKind::cluster, "Google Kubernetes Engine"},
    {"databricks_cluster", ElementKind::cluster, "Databricks cluster"},
    {"azurerm_mssql_server", ElementKind::server, "Azure SQL"},
    {"azurerm_sql_server", ElementKind::server, "Azure SQL"},
    {"azurerm_mssql_managed_instance", ElementKind::server, "Azure SQL Managed Instance"},
    {"azurerm_mssql_database", ElementKind::database, "Azure SQL Database"},
    {"azurerm_postgresql_flexible_server", ElementKind::database, "Azure Database for PostgreSQL"},
    {"azurerm_mysql_flexible_server", ElementKind::database, "Azure Database for MySQL"},
    {"azurerm_cosmosdb_account", ElementKind::database, "Azure Cosmos DB"},
    {"azurerm_redis_cache", ElementKind::database, "Azure Cache for Redis"},
    {"aws_db_instance", ElementKind::database, "Amazon RDS"},
    {"aws_rds_cluster", ElementKind::database, "Amazon Aurora"},
    {"aws_dynamodb_table", ElementKind::database, "Amazon DynamoDB"},
    {"aws_elasticache_cluster", ElementKind::database, "Amazon ElastiCache"},
    {"aws_elasticache_replication_group", ElementKind::database, "Amazon ElastiCache"},
    {"google_sql_database_instance", ElementKind::database, "Cloud SQL"},
    {"google_spanner_instance", ElementKind::database, "Cloud Spanner"},
    {"google_bigtable_instance", ElementKind::database, "Bigtable"},
    {"google_redis_instance", ElementKind::database, "Memorystore"},
    {"snowflake_database", ElementKind::database, "Snowflake database"},
    {"azurerm_storage_account", ElementKind::storage, "Azure Storage"},
    {"azurerm_storage_container", ElementKind::storage, "Blob container"},
    {"azurerm_log_analytics_workspace", ElementKind::storage, "Log Analytics"},
    {"aws_s3_bucket", ElementKind::storage, "Amazon S3"},
    {"google_storage_bucket", ElementKind::storage, "Cloud Storage"},
    {"azurerm_storage_data_lake_gen2_filesystem", ElementKind::data_lake, "ADLS Gen2 file system"},
    {"azurerm_databricks_workspace", ElementKind::data_lake, "Azure Databricks"},
    {"azurerm_key_vault", ElementKind::key_vault, "Azure Key Vault"},
    {"aws_secretsmanager_secret", ElementKind::key_vault, "AWS Secrets Manager"},
    {"aws_kms_key", ElementKind::key_vault, "AWS KMS"},
    {"google_secret_manager_secret", ElementKind::key_vault, "Secret Manager"},
    {"azurerm_servicebus_namespace", ElementKind::queue, "Azure Service Bus"},
    {"azurerm_servicebus_queue", ElementKind::queue, "Service Bus queue"},
    {"azurerm_servicebus_topic", ElementKind::queue, "Service Bus topic"},
    {"aws_sqs_queue", ElementKind::queue, "Amazon SQS"},
    {"aws_sns_topic", ElementKind::queue, "Amazon SNS"},
    {"google_pubsub_subscription", ElementKind::queue, "Pub/Sub subscription"},
    {"azurerm_eventhub_namespace", ElementKind::event_stream, "Azure Event Hubs"},
    {"azurerm_eventhub", ElementKind::event_stream, "Event hub"},
    {"azurerm_eventgrid_topic", ElementKind::event_stream, "Azure Event Grid"},
    {"aws_kinesis_stream", ElementKind::event_stream, "Amazon Kinesis"},
    {"aws_msk_cluster", ElementKind::event_stream, "Amazon MSK"},
    {"google_pubsub_topic", ElementKind::event_stream, "Pub/Sub"},
    {"confluent_kafka_topic", ElementKind::event_stream, "Kafka topic"},
    {"confluent_kafka_cluster", ElementKind::event_stream, "Confluent Kafka cluster"},
    {"azurerm_data_factory", ElementKind::pipeline, "Azure Data Factory"},
    {"azurerm_data_factory_pipeline", ElementKind::pipeline, "Data Factory pipeline"},
    {"azurerm_logic_app_workflow", ElementKind::pipeline, "Azure Logic Apps"},
    {"aws_kinesis_firehose_delivery_stream", ElementKind::pipeline, "Amazon Data Firehose"},
    {"aws_glue_job", ElementKind::pipeline, "AWS Glue job"},
    {"aws_sfn_state_machine", ElementKind::pipeline, "AWS Step Functions"},
    {"google_dataflow_job", ElementKind::pipeline, "Dataflow"},
    {"google_composer_environment", ElementKind::pipeline, "Cloud Composer"},
    {"databricks_job", ElementKind::pipeline, "Databricks job"},
    {"azurerm_synapse_workspace", ElementKind::data_warehouse, "Azure Synapse"},
    {"aws_redshift_cluster", ElementKind::data_warehouse, "Amazon Redshift"},
    {"aws_redshiftserverless_workgroup", ElementKind::data_warehouse, "Redshift Serverless"},
    {"databricks_sql_endpoint", ElementKind::data_warehouse, "Databricks SQL warehouse"},
    {"snowflake_warehouse", ElementKind::data_warehouse, "Snowflake warehouse"},
    {"azurerm_api_management", ElementKind::api_gateway, "Azure API Management"},
    {"aws_api_gateway_rest_api", ElementKind::api_gateway, "Amazon API Gateway"},
    {"aws_apigatewayv2_api", ElementKind::api_gateway, "Amazon API Gateway"},
    {"google_api_gateway_api", ElementKind::api_gateway, "API Gateway"},
    {"azurerm_cdn_frontdoor_profile", ElementKind::load_balancer, "Azure Front Door"},
    {"azurerm_frontdoor", ElementKind::load_balancer, "Azure Front Door"},
    {"azurerm_application_gateway", ElementKind::load_balancer, "Azure Application Gateway"},
    {"azurerm_lb", ElementKind::load_balancer, "Azure Load Balancer"},
    {"aws_lb", ElementKind::load_balancer, "Elastic Load Balancing"},
    {"aws_alb", ElementKind::load_balancer, "Application Load Balancer"},
    {"aws_cloudfront_distribution", ElementKind::load_balancer, "Amazon CloudFront"},
    {"azurerm_virtual_network", ElementKind::network, "Azure Virtual Network"},
    {"azurerm_subnet", ElementKind::network, "Subnet"},
    {"aws_subnet", ElementKind::network, "Subnet"},
    {"azurerm_private_endpoint", ElementKind::network, "Private endpoint"},
    {"aws_vpc", ElementKind::network, "Amazon VPC"},
    {"google_compute_network", ElementKind::network, "VPC network"},
    {"azurerm_firewall", ElementKind::firewall, "Azure Firewall"},
    {"aws_wafv2_web_acl", ElementKind::firewall, "AWS WAF"},
    {"azurerm_linux_virtual_machine", ElementKind::virtual_machine, "Azure Virtual Machine"},
    {"azurerm_windows_virtual_machine", ElementKind::virtual_machine, "Azure Virtual Machine"},
    {"aws_instance", ElementKind::virtual_machine, "Amazon EC2"},
    {"google_compute_instance", ElementKind::virtual_machine, "Compute Engine"},
    {"azurerm_user_assigned_identity", ElementKind::identity_provider, "Managed identity"},
    {"aws_cognito_user_pool", ElementKind::identity_provider, "Amazon Cognito"},
    {"azurerm_resource_group", ElementKind::environment, "Resource group"},
    {"aws_glue_catalog_database", ElementKind::schema, "AWS Glue database"},
    {"google_bigquery_dataset", ElementKind::schema, "BigQuery dataset"},
    {"databricks_schema", ElementKind::schema, "Unity Catalog schema"},
    {"aws_glue_catalog_table", ElementKind::table, "AWS Glue table"},
    {"google_bigquery_table", ElementKind::table, "BigQuery table"},
    {"snowflake_table", ElementKind::table, "Snowflake table"},
    {"aws_sagemaker_endpoint", ElementKind::model_endpoint, "SageMaker endpoint"},
    {"databricks_catalog", ElementKind::catalog, "Unity Catalog"},
}};

} // namespace

// The mapping calls this once for each record and count_mapped does so too, so a new row changes
// the elements and the count together. The cost is a walk over at most one table, with one
// lower-cased copy of the type.
std::optional<ResourceClass> classify_resource_type(std::string_view resource_type) {
    // Readers hand over the type as the source wrote it, such as "Microsoft.Web/sites", while the
    // rows are in lower case. The copy also leaves the caller's text untouched, which the mapping
    // still needs for its type property.
    const std::string type = base::to_lower(resource_type);
    // The prefix decides the table for good: a type that begins with it is never looked up among
    // the provider rows, and any other type never among the Azure ones. A row put in the wrong
    // table would therefore never be reached. The dot is part of the test.
    if (type.starts_with("microsoft.")) {
        for (const Row& row : kAzureRows) {
            // The row is compared first so that the wider prefix test can succeed only at the
            // Event Grid row. Without that condition it would already hold at the first row of the
            // table, and an Event Grid topic would come out as an App Service. As it stands,
            // "Microsoft.EventGrid/topics" equals no row, passes the rows before, and is taken at
            // "microsoft.eventgrid" as an event stream.
            const bool event_grid = row.type == kEventGridPrefix && type.starts_with(kEventGridPrefix) &&
                                    type.find("/subscriptions") == std::string::npos;
            // Outside Event Grid the whole type has to be equal, so a child type does not inherit
            // its parent's row: "Microsoft.Web/sites/slots" is not matched by
            // "microsoft.web/sites". This is also why "microsoft.sql/servers" and
            // "microsoft.sql/servers/databases" can stand side by side with different kinds, in
            // either order.
            if (type == row.type || event_grid) return ResourceClass{row.kind, row.technology};
        }
        // Ends the search here, as no provider row begins with this prefix. An Azure type without
        // a row is an ordinary outcome and not an error.
        return std::nullopt;
    }
    // Plain equality with no prefix rule: "aws_lb_listener" is not matched by "aws_lb", and
    // "azurerm_eventhub" and "azurerm_eventhub_namespace" each find their own row. Every variant
    // of a resource that should appear needs a row of its own, as the Linux and Windows web apps
    // have.
    for (const Row& row : kProviderRows)
        if (type == row.type) return ResourceClass{row.kind, row.technology};
    // Reached by an empty type and by types left out of the table, such as aws_iam_role. The
    // mapping tests rely on that one having no row, so giving it one would change what they
    // expect.
    return std::nullopt;
}

} // namespace quav::core::iac
