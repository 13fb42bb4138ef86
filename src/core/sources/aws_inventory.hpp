// What the AWS command-line tool reports about one account and region, turned into elements:
// tagged resources, the services' own listings, Lambda functions with the data hosts their
// settings name and the event sources that start them, and the Glue Data Catalog's tables,
// all under one element per region. Every id is built from an ARN or a catalog path, so a
// resource both tagged and listed is one element, and re-runs meet the same elements.
#pragma once

#include "base/json/record.hpp"
#include "base/json/value.hpp"
#include "core/merge/import_result.hpp"
#include "core/model/column.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::sources {

struct AwsArn {
    std::string service;
    std::string region;
    std::string resource_type;
    std::string resource_id;

    friend bool operator==(const AwsArn&, const AwsArn&) = default;
};

struct AwsInventoryCall {
    std::string_view label;
    std::string_view service;
    std::string_view operation;
};

// Read in this order; the first one says who is signed in, the last names the Glue databases.
inline constexpr std::array<AwsInventoryCall, 12> aws_inventory_calls{{
    {"account", "sts", "get-caller-identity"},
    {"tagged resources", "resourcegroupstaggingapi", "get-resources"},
    {"RDS databases", "rds", "describe-db-instances"},
    {"Redshift clusters", "redshift", "describe-clusters"},
    {"S3 buckets", "s3api", "list-buckets"},
    {"Lambda functions", "lambda", "list-functions"},
    {"Lambda event sources", "lambda", "list-event-source-mappings"},
    {"DynamoDB tables", "dynamodb", "list-tables"},
    {"SQS queues", "sqs", "list-queues"},
    {"SNS topics", "sns", "list-topics"},
    {"Kinesis streams", "kinesis", "list-streams"},
    {"Glue databases", "glue", "get-databases"},
}};

// Glue databases read for their tables, one call each.
inline constexpr std::size_t kMaxGlueDatabases = 100;

// "arn:{partition}:{service}:{region}:{account}:{resource}", the resource cut at its first ":" or
// "/" into type and id; none unless there are six fields and the first is "arn".
[[nodiscard]] std::optional<AwsArn> parse_aws_arn(std::string_view text);

// "Key" to "Value" of a tagged resource's "Tags"; a later repeat of a key wins.
[[nodiscard]] base::json::TextMap aws_tag_map(const base::json::Value& entry);

// The storage columns, then the partition keys; none of them nullable.
[[nodiscard]] std::vector<model::Column> glue_table_columns(const base::json::Value& table);

// The database, warehouse and lakehouse hosts named in a function's environment settings,
// lower-cased, setting by setting in key order.
[[nodiscard]] std::vector<std::string> lambda_setting_hosts(const base::json::Value& function);

// "glue.{region}.amazonaws.com": the server the Glue Data Catalog's tables are filed under.
[[nodiscard]] std::string glue_catalog_server(std::string_view region);

// The names of every "DatabaseList" of the outputs, in order, at most kMaxGlueDatabases.
[[nodiscard]] std::vector<std::string> glue_database_names(const std::vector<base::json::Value>& outputs);

// Never fails: each output is recognised by its keys, anything unknown is passed over.
[[nodiscard]] merge::ImportResult map_aws_inventory(const std::vector<base::json::Value>& outputs,
                                                    std::string_view default_region);

} // namespace quav::core::sources
