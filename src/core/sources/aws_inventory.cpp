/*
 * Turns the JSON outputs of AWS listing calls into one import of elements, relationships and a
 * single view. A shared state carries the accumulator, the account, the default region and the ids
 * gathered so far through one mapping function per listing. Most resources pass through
 * aws_arn_element, which derives the element id from the ARN, so different listings of one
 * resource meet on the same id. The account has to be known before the listings are mapped,
 * because some ARNs are built from it, and event sources are linked last, when their two ends can
 * already exist. The remaining functions pick ARNs, tags, columns and host names out of single
 * entries.
 */
#include "core/sources/aws_inventory.hpp"

#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/regex.hpp"
#include "base/unicode_text.hpp"
#include "core/merge/import_accumulator.hpp"
#include "core/merge/import_builders.hpp"
#include "core/merge/view_members.hpp"
#include "core/connectors/element_builders.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/model/sources_property_keys.hpp"

#include <fmt/format.h>

#include <map>

namespace quav::core::sources {
namespace {

using base::json::json_text_or_empty;
using base::json::member_or_null;
using base::json::Value;
using model::ElementKind;

// The views point at string literals, so rows and pointers to them stay valid for the whole run.
struct TaggedRow {
    std::string_view service;
    std::string_view type; // empty: any resource type of the service
    ElementKind kind;
    std::string_view technology;
};

// An empty type is needed where the ARN's resource part has no type:
// "arn:aws:sqs:eu-west-1:123456789012:jobs" parses to an empty resource_type. No two rows cover
// the same ARN now; if one is added that overlaps, the earlier row wins.
constexpr auto kTaggedRows = std::to_array<TaggedRow>({
    {"s3", "", ElementKind::storage, "Amazon S3"},
    {"es", "domain", ElementKind::database, "Amazon OpenSearch"},
    {"aoss", "", ElementKind::database, "Amazon OpenSearch"},
    {"rds", "db", ElementKind::database, "Amazon RDS"},
    {"rds", "cluster", ElementKind::database, "Amazon Aurora"},
    {"dynamodb", "table", ElementKind::database, "Amazon DynamoDB"},
    {"elasticache", "", ElementKind::database, "Amazon ElastiCache"},
    {"redshift", "cluster", ElementKind::data_warehouse, "Amazon Redshift"},
    {"redshift-serverless", "workgroup", ElementKind::data_warehouse, "Redshift Serverless"},
    {"sqs", "", ElementKind::queue, "Amazon SQS"},
    {"sns", "", ElementKind::queue, "Amazon SNS"},
    {"kinesis", "stream", ElementKind::event_stream, "Amazon Kinesis"},
    {"kafka", "cluster", ElementKind::event_stream, "Amazon MSK"},
    {"firehose", "deliverystream", ElementKind::pipeline, "Amazon Data Firehose"},
    {"glue", "job", ElementKind::pipeline, "AWS Glue job"},
    {"states", "stateMachine", ElementKind::pipeline, "AWS Step Functions"},
    {"lambda", "function", ElementKind::service, "AWS Lambda"},
    {"ecs", "service", ElementKind::service, "Amazon ECS"},
    {"ecs", "cluster", ElementKind::cluster, "Amazon ECS"},
    {"eks", "cluster", ElementKind::cluster, "Amazon EKS"},
    {"ec2", "instance", ElementKind::virtual_machine, "Amazon EC2"},
    {"ec2", "vpc", ElementKind::network, "Amazon VPC"},
    {"elasticloadbalancing", "loadbalancer", ElementKind::load_balancer, "Elastic Load Balancing"},
    {"cloudfront", "distribution", ElementKind::load_balancer, "Amazon CloudFront"},
    {"apigateway", "", ElementKind::api_gateway, "Amazon API Gateway"},
    {"sagemaker", "endpoint", ElementKind::model_endpoint, "SageMaker endpoint"},
    {"cognito-idp", "userpool", ElementKind::identity_provider, "Amazon Cognito"},
    {"kms", "key", ElementKind::key_vault, "AWS KMS"},
    {"secretsmanager", "secret", ElementKind::key_vault, "AWS Secrets Manager"},
});

// Null means the service or type is not in the table, and map_tagged then leaves the resource out.
const TaggedRow* tagged_row(const AwsArn& arn) {
    for (const TaggedRow& row : kTaggedRows)
        if (row.service == arn.service && (row.type.empty() || row.type == arn.resource_type)) return &row;
    return nullptr;
}

// Hosts of the data services a function may name: AWS endpoints take a service and region label
// before the domain, so "s3.amazonaws.com" alone is no data host; an Azure SQL server or a
// Snowflake account is its own first label.
const base::Regex& setting_host_pattern() {
    static const base::Regex pattern =
        base::Regex::must_compile(R"((?i)\b([a-z0-9][a-z0-9-]*(?:(?:\.[a-z0-9-]+)+\.amazonaws\.com(?:\.cn)?|)"
                              R"((?:\.[a-z0-9-]+)*\.(?:snowflakecomputing\.com|database\.windows\.net|)"
                              R"(azuredatabricks\.net|cloud\.databricks\.com|gcp\.databricks\.com)))\b)");
    return pattern;
}

// Gives the whole text when the separator does not occur, and an empty view when the text ends
// with it. The result points into the argument, so it must not outlive it.
std::string_view after_last(std::string_view text, char separator) {
    const std::size_t at = text.rfind(separator);
    return at == std::string_view::npos ? text : text.substr(at + 1);
}

// Lives for one map_aws_inventory call. The region and account fill the gaps in ARNs built here.
// An id is pushed to view_ids each time its resource is met, so a resource both tagged and listed
// is in there twice.
struct AwsMapState {
    merge::ImportAccumulator acc{"AWS"};
    std::vector<std::string> view_ids;
    std::string default_region;
    std::string account;
    // Function ARN to element id, filled by map_functions and read by map_event_sources.
    std::map<std::string, std::string, std::less<>> function_ids;
};

// Null for an unknown id. The callers dereference the result without a test, so they may pass only
// ids that adding an element has just returned.
model::Element* element_at(AwsMapState& state, std::string_view id) {
    const auto found = state.acc.elements.find(id);
    return found == state.acc.elements.end() ? nullptr : &found->second;
}

// Adds the resource, and its region element when that is still absent, and returns the id that
// add_element gives. Callers use that id to set further properties on the stored element.
std::string aws_arn_element(AwsMapState& state, std::string_view arn_text, std::string_view name, ElementKind kind,
                            std::string_view technology) {
    const auto arn = parse_aws_arn(arn_text);
    // Global ARNs carry no region: "arn:aws:s3:::logs" is put under the default region. Text that
    // does not parse as an ARN is treated the same way, and with no default region either, the
    // element gets no parent.
    const std::string region = arn && !arn->region.empty() ? arn->region : state.default_region;
    const std::string region_id = "aws:region:" + region;
    if (!region.empty() && !state.acc.elements.contains(region_id)) {
        model::Element element = model::new_element(region_id, ElementKind::cloud_region, "AWS " + region);
        element.technology = "AWS region";
        element.icon = "brand:amazonwebservices";
        merge::add_element(state.acc, std::move(element));
    }
    // The id is the ARN text as given, not rebuilt from its parsed fields, so a listing that
    // builds its own ARN must match the reported spelling exactly to meet the same element.
    model::Element element = model::new_element("aws:" + std::string(arn_text), kind, std::string(name));
    element.technology = technology;
    element.properties[std::string(model::kIdentityAws)] = arn_text;
    if (!region.empty()) element.parent = region_id;
    std::string id = merge::add_element(state.acc, std::move(element));
    state.view_ids.push_back(id);
    return id;
}

void set_host_from_endpoint(AwsMapState& state, const std::string& id, const Value& entry) {
    // Lower-cased like the hosts from lambda_setting_hosts, so both sources spell one host alike.
    // An entry without an endpoint address gets no host property.
    const std::string host = base::to_lower(json_text_or_empty(member_or_null(entry, "Endpoint"), "Address"));
    if (!host.empty()) element_at(state, id)->properties[std::string(model::kIdentityHost)] = host;
}

// Entries whose ARN does not parse or has no row in kTaggedRows are skipped, so only known kinds
// of resource become elements.
void map_tagged(AwsMapState& state, const Value& list) {
    for (const Value& entry : list) {
        const std::string arn_text = json_text_or_empty(entry, "ResourceARN");
        const auto arn = parse_aws_arn(arn_text);
        if (!arn) continue;
        const TaggedRow* row = tagged_row(*arn);
        if (row == nullptr) continue;
        const base::json::TextMap tags = aws_tag_map(entry);
        const auto name_tag = tags.find("Name");
        // Without a "Name" tag the last path segment serves: "service/prod/web" has the resource
        // id "prod/web" and is named "web".
        const std::string name =
            name_tag != tags.end() ? name_tag->second : std::string(after_last(arn->resource_id, '/'));
        const std::string id = aws_arn_element(state, arn_text, name, row->kind, row->technology);
        model::Element* element = element_at(state, id);
        // The prefix keeps a tag's key apart from the element's own properties. The "Name" tag is
        // stored here too.
        for (const auto& [key, value] : tags) element->properties[std::string(model::kTagPrefix) + key] = value;
    }
}

void map_rds(AwsMapState& state, const Value& list) {
    for (const Value& entry : list) {
        const std::string id = aws_arn_element(state, json_text_or_empty(entry, "DBInstanceArn"),
                                               json_text_or_empty(entry, "DBInstanceIdentifier"),
                                               ElementKind::database, "Amazon RDS");
        // Set on the stored element after the add, so the engine replaces the plain "Amazon RDS"
        // whether or not the tagged listing had already added this instance.
        element_at(state, id)->technology = fmt::format("Amazon RDS ({})", json_text_or_empty(entry, "Engine"));
        set_host_from_endpoint(state, id, entry);
        element_at(state, id)->properties[std::string(model::kAwsInstanceClass)] =
            json_text_or_empty(entry, "DBInstanceClass");
    }
}

void map_redshift(AwsMapState& state, const Value& list) {
    for (const Value& entry : list) {
        const Value& identifier = member_or_null(entry, "ClusterIdentifier");
        // "Clusters" is a general key, so entries without a textual "ClusterIdentifier" are passed
        // over.
        if (!identifier.is_string()) continue;
        const auto& name = identifier.get_ref<const std::string&>();
        // The listing's identifier is only a name, so the ARN is assembled from region, account
        // and name, such as "arn:aws:redshift:eu-west-1:123456789012:cluster:dwh". With the
        // account unknown that field is empty and the id differs from the tagged one.
        const std::string arn = fmt::format("arn:aws:redshift:{}:{}:cluster:{}", state.default_region, state.account, name);
        const std::string id = aws_arn_element(state, arn, name, ElementKind::data_warehouse, "Amazon Redshift");
        set_host_from_endpoint(state, id, entry);
    }
}

void map_buckets(AwsMapState& state, const Value& list) {
    for (const Value& entry : list) {
        const std::string name = json_text_or_empty(entry, "Name");
        // Bucket ARNs leave region and account empty, hence the three colons. Filling them in
        // would give a second element for a tagged bucket.
        const std::string id = aws_arn_element(state, "arn:aws:s3:::" + name, name, ElementKind::storage, "Amazon S3");
        element_at(state, id)->properties[std::string(model::kIdentityPath)] = "s3://" + name;
    }
}

void map_functions(AwsMapState& state, const Value& list) {
    for (const Value& entry : list) {
        const std::string arn = json_text_or_empty(entry, "FunctionArn");
        const std::string id = aws_arn_element(state, arn, json_text_or_empty(entry, "FunctionName"),
                                               ElementKind::service, "AWS Lambda");
        const std::string runtime = json_text_or_empty(entry, "Runtime");
        if (!runtime.empty()) element_at(state, id)->properties[std::string(model::kRuntime)] = runtime;
        // Recorded for the event sources, which name their function by ARN and are mapped in a
        // later pass.
        state.function_ids.insert_or_assign(arn, id);
        // Each host becomes a database element that the function "uses". Its id is not pushed to
        // view_ids, unlike the function's own.
        for (const std::string& host : lambda_setting_hosts(entry)) {
            const std::string host_id =
                merge::add_element(state.acc, connectors::host_element(host, ElementKind::database, ""));
            merge::add_relationship_str(state.acc, vocabulary::RelKind::uses, id, host_id, "",
                                        "Lambda environment setting");
        }
    }
}

// Names listed without an ARN: the ARN is built the way the tagging listing reports it.
void map_named(AwsMapState& state, const Value& list, std::string_view arn_form, ElementKind kind,
               std::string_view technology) {
    for (const Value& entry : list) {
        if (!entry.is_string()) continue;
        const auto& name = entry.get_ref<const std::string&>();
        // The form must hold three placeholders, filled in the order region, account, name.
        // fmt::runtime turns off the compile-time check, so a malformed form throws only when this
        // line runs.
        const std::string arn =
            fmt::format(fmt::runtime(arn_form), state.default_region, state.account, name);
        aws_arn_element(state, arn, name, kind, technology);
    }
}

void map_queues(AwsMapState& state, const Value& list) {
    for (const Value& entry : list) {
        if (!entry.is_string()) continue;
        // A queue URL ends in the account and the queue name, so "/123456789012/jobs" gives
        // "jobs". The ARN is then built with the state's account, not with the one in the URL.
        const std::string name(after_last(entry.get_ref<const std::string&>(), '/'));
        aws_arn_element(state, fmt::format("arn:aws:sqs:{}:{}:{}", state.default_region, state.account, name), name,
                        ElementKind::queue, "Amazon SQS");
    }
}

void map_topics(AwsMapState& state, const Value& list) {
    for (const Value& entry : list) {
        const std::string arn = json_text_or_empty(entry, "TopicArn");
        // The name is the ARN's last field: "arn:aws:sns:eu-west-1:123456789012:alerts" gives
        // "alerts".
        aws_arn_element(state, arn, after_last(arn, ':'), ElementKind::queue, "Amazon SNS");
    }
}

// Tables have no ARN-based id here; they are filed under the catalog server, a fixed catalog name,
// the database and the table name. The server depends on the default region, so the same table
// read for another region is another element.
void map_glue_tables(AwsMapState& state, const Value& list) {
    const std::string server = glue_catalog_server(state.default_region);
    for (const Value& table : list) {
        const auto id =
            merge::ensure_sql_object(state.acc, server, ElementKind::data_lake, "awsdatacatalog",
                                     json_text_or_empty(table, "DatabaseName"), json_text_or_empty(table, "Name"),
                                     "AWS Glue table");
        // No id means no element was obtained for this entry, so there is nothing to fill in.
        if (!id) continue;
        model::Element* element = element_at(state, *id);
        // Description and columns are assigned outright, so when a table occurs twice the later
        // entry decides. Location and type are written only when present and leave an earlier
        // value alone otherwise.
        element->description = json_text_or_empty(table, "Description");
        element->columns = glue_table_columns(table);
        const std::string location = json_text_or_empty(member_or_null(table, "StorageDescriptor"), "Location");
        if (!location.empty()) element->properties[std::string(model::kPath)] = location;
        const std::string type = json_text_or_empty(table, "TableType");
        if (!type.empty()) element->properties[std::string(model::kGlueTableType)] = type;
        state.view_ids.push_back(*id);
    }
}

// Links an event source to the function it triggers, but only between elements that already exist;
// it creates none itself.
void map_event_sources(AwsMapState& state, const Value& list) {
    for (const Value& entry : list) {
        const std::string source = "aws:" + json_text_or_empty(entry, "EventSourceArn");
        const std::string function_arn = json_text_or_empty(entry, "FunctionArn");
        const auto known = state.function_ids.find(function_arn);
        // A function absent from the function listing can still have come in as a tagged resource,
        // whose id is built from its ARN in this same form.
        const std::string target = known != state.function_ids.end() ? known->second : "aws:" + function_arn;
        // Without this check a source or function that was not imported would leave a relationship
        // with a missing end.
        if (!state.acc.elements.contains(source) || !state.acc.elements.contains(target)) continue;
        merge::add_relationship_str(state.acc, vocabulary::RelKind::triggers, source, target, "",
                                    "Lambda event source");
    }
}

// Null when the output is no object, lacks the key or holds something other than an array there,
// which lets the callers probe every output for every key. The pointer refers into the output and
// lasts only as long as it does.
const Value* array_at(const Value& output, std::string_view key) {
    if (!output.is_object()) return nullptr;
    const auto found = output.find(key);
    return found != output.end() && found->is_array() ? &*found : nullptr;
}

} // namespace

std::optional<AwsArn> parse_aws_arn(std::string_view text) {
    std::array<std::string_view, 6> parts;
    // Five cuts leave everything after the fifth colon in the sixth part, further colons included.
    // "arn:aws:rds:eu-west-1:123456789012:db:orders" ends with "db:orders", and
    // "arn:aws:s3:::logs" has just enough colons, with region and account empty.
    for (std::size_t index = 0; index < 5; ++index) {
        const std::size_t colon = text.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        parts[index] = text.substr(0, colon);
        text.remove_prefix(colon + 1);
    }
    parts[5] = text;
    if (parts[0] != "arn") return std::nullopt;
    AwsArn arn{.service = std::string(parts[2]), .region = std::string(parts[3]), .resource_type = {},
               .resource_id = std::string(parts[5])};
    // "db:orders" gives type "db" and id "orders"; "service/prod/web" gives "service" and
    // "prod/web", since only the first separator cuts. With no separator, as in "jobs", the type
    // stays empty and the id keeps the whole part.
    const std::size_t cut = parts[5].find_first_of(":/");
    if (cut != std::string_view::npos) {
        arn.resource_type = parts[5].substr(0, cut);
        arn.resource_id = parts[5].substr(cut + 1);
    }
    return arn;
}

base::json::TextMap aws_tag_map(const Value& entry) {
    base::json::TextMap tags;
    for (const Value& tag : base::json::array_member_or_empty(entry, "Tags"))
        tags.insert_or_assign(json_text_or_empty(tag, "Key"), json_text_or_empty(tag, "Value"));
    return tags;
}

std::vector<model::Column> glue_table_columns(const Value& table) {
    std::vector<model::Column> columns;
    const auto add = [&](const Value& list) {
        for (const Value& item : list)
            columns.push_back(model::Column{.name = json_text_or_empty(item, "Name"),
                                            .data_type = json_text_or_empty(item, "Type"),
                                            .nullable = false,
                                            .key = {},
                                            .description = json_text_or_empty(item, "Comment"),
                                            .details = {}});
    };
    // Partition keys are listed apart from the storage columns in a Glue table, so reading only
    // the first list would lose them.
    add(base::json::array_member_or_empty(member_or_null(table, "StorageDescriptor"), "Columns"));
    add(base::json::array_member_or_empty(table, "PartitionKeys"));
    return columns;
}

// One setting can name several hosts, and each match is added. Repeats are kept, so a host named
// in two settings is returned twice.
std::vector<std::string> lambda_setting_hosts(const Value& function) {
    std::vector<std::string> hosts;
    const Value& variables = member_or_null(member_or_null(function, "Environment"), "Variables");
    if (!variables.is_object()) return hosts;
    for (const auto& [key, value] : variables.items()) {
        if (!value.is_string()) continue;
        setting_host_pattern().for_each_match(value.get_ref<const std::string&>(), [&](const base::RegexMatch& match) {
            if (auto host = match.group(1)) hosts.push_back(base::to_lower(*host));
        });
    }
    return hosts;
}

std::string glue_catalog_server(std::string_view region) {
    // The separate form for an empty region avoids an empty label, as in "glue..amazonaws.com".
    return region.empty() ? std::string("glue.amazonaws.com") : fmt::format("glue.{}.amazonaws.com", region);
}

std::vector<std::string> glue_database_names(const std::vector<Value>& outputs) {
    std::vector<std::string> names;
    for (const Value& output : outputs) {
        const Value* list = array_at(output, "DatabaseList");
        if (list == nullptr) continue;
        for (const Value& database : *list) {
            const Value& name = member_or_null(database, "Name");
            if (!name.is_string()) continue;
            // Tested before the push, so the list stops at exactly kMaxGlueDatabases names.
            // Entries without a textual name do not use up a place, but repeated names do.
            if (names.size() == kMaxGlueDatabases) return names;
            names.push_back(name.get<std::string>());
        }
    }
    return names;
}

merge::ImportResult map_aws_inventory(const std::vector<Value>& outputs, std::string_view default_region) {
    AwsMapState state;
    state.default_region = default_region;
    // A pass of its own, so that the account is known whatever place its output has in the list.
    // The first textual "Account" is taken; without one, the ARNs built below have an empty
    // account field.
    for (const Value& output : outputs) {
        const Value& account = member_or_null(output, "Account");
        if (!account.is_string()) continue;
        state.account = account.get<std::string>();
        break;
    }
    // The tests are independent of each other, so an output holding several of these keys is
    // mapped for each of them.
    for (const Value& output : outputs) {
        if (const Value* list = array_at(output, "ResourceTagMappingList")) map_tagged(state, *list);
        if (const Value* list = array_at(output, "DBInstances")) map_rds(state, *list);
        if (const Value* list = array_at(output, "Clusters")) map_redshift(state, *list);
        if (const Value* list = array_at(output, "Buckets")) map_buckets(state, *list);
        if (const Value* list = array_at(output, "Functions")) map_functions(state, *list);
        if (const Value* list = array_at(output, "TableNames"))
            map_named(state, *list, "arn:aws:dynamodb:{}:{}:table/{}", ElementKind::database, "Amazon DynamoDB");
        if (const Value* list = array_at(output, "QueueUrls")) map_queues(state, *list);
        if (const Value* list = array_at(output, "Topics")) map_topics(state, *list);
        if (const Value* list = array_at(output, "StreamNames"))
            map_named(state, *list, "arn:aws:kinesis:{}:{}:stream/{}", ElementKind::event_stream, "Amazon Kinesis");
        if (const Value* list = array_at(output, "TableList")) map_glue_tables(state, *list);
    }
    // Needs a second pass over the outputs: in the order of aws_inventory_calls the event source
    // mappings come before the SQS queues and Kinesis streams, so linking them in the loop above
    // would find those sources missing.
    for (const Value& output : outputs)
        if (const Value* list = array_at(output, "EventSourceMappings")) map_event_sources(state, *list);

    // For "eu-west-1" the name reads "AWS eu-west-1 · inventory", and without a region "AWS ·
    // inventory". The ancestors are looked up in the accumulator, so the view has to be built
    // before the accumulator is moved away below.
    merge::ImportViewSpec view{
        .id = "view-aws-inventory",
        .name = fmt::format("AWS{} \u00b7 inventory", default_region.empty() ? "" : " " + std::string(default_region)),
        .description = "AWS resources by region, with event sources and the Glue Data Catalog.",
        .viewpoint = vocabulary::Viewpoint::infrastructure,
        .element_ids = merge::with_ancestors(state.acc, state.view_ids),
    };
    return merge::finish_import(std::move(state.acc), "aws", {}, {std::move(view)});
}

} // namespace quav::core::sources
