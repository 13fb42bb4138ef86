/*
 * Turns free text into an element kind by walking an ordered keyword table. A text is first
 * lower-cased and cut into words, once, and each keyword is then tried against that prepared form
 * until one hits. The style goes through the whole table before the label is prepared at all, so a
 * call makes two passes at most. Nothing is kept between calls: the table is constant, and a
 * prepared text lives for a single pass.
 */
#include "core/merge/kind_guess.hpp"

#include "base/unicode_text.hpp"

#include <array>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace quav::core::merge {

namespace {

using vocabulary::ElementKind;

// The list only refers to its keywords and does not own them. Those of the table live as long as
// the table because its rules are initialised in place by braces; a copy of a shorter-lived rule
// would be left dangling.
struct KindRule {
    std::initializer_list<std::string_view> keywords;
    ElementKind kind;
};

// Tried in order: the first rule with a matching keyword decides, so the specific words come
// before the general ones ("data warehouse" before "database", "api gateway" before "api").
const KindRule kRules[] = {
    {{"umlactor", "actor", "person", "mxgraph.c4.person", "user.svg", "users"}, ElementKind::person},
    {{"note", "callout"}, ElementKind::note},
    {{"data warehouse", "datawarehouse", "warehouse", "redshift", "synapse", "snowflake", "bigquery"},
     ElementKind::data_warehouse},
    {{"data lake", "datalake", "lakehouse", "data_lake_storage"}, ElementKind::data_lake},
    {{"cylinder", "database", "datastore", "data store", "rds", "dynamodb", "cosmos", "aurora", "sql_database",
      "sqldatabase", "postgres", "mysql", "oracle", "mongodb", "redis", "elasticache"},
     ElementKind::database},
    {{"kafka", "event hub", "eventhub", "event_hubs", "kinesis", "event stream", "eventstream", "topic", "event grid",
      "eventgrid", "eventbridge"},
     ElementKind::event_stream},
    {{"queue", "sqs", "service bus", "servicebus", "service_bus", "rabbitmq", "pubsub", "pub/sub"}, ElementKind::queue},
    {{"api gateway", "apigateway", "api_gateway", "api management", "api_management", "apim"},
     ElementKind::api_gateway},
    {{"load balancer", "loadbalancer", "load_balancer", "elastic_load_balancing", "application gateway",
      "application_gateway", "front door", "front_door", "cloudfront", "cdn"},
     ElementKind::load_balancer},
    {{"firewall", "waf", "network security group", "security group"}, ElementKind::firewall},
    {{"key vault", "keyvault", "key_vault", "kms", "secrets manager", "secrets_manager"}, ElementKind::key_vault},
    {{"entra", "active directory", "active_directory", "cognito", "okta", "identity", "iam"},
     ElementKind::identity_provider},
    {{"s3", "blob", "storage account", "storage_account", "storage", "bucket", "file share", "efs"},
     ElementKind::storage},
    {{"kubernetes", "aks", "eks", "gke", "k8s", "cluster", "databricks", "hdinsight", "emr", "spark"},
     ElementKind::cluster},
    {{"virtual machine", "virtual_machine", "virtualmachine", "ec2", "compute engine", "vm"},
     ElementKind::virtual_machine},
    {{"vnet", "vpc", "subnet", "virtual network", "virtual_network", "network"}, ElementKind::network},
    {{"region", "availability zone", "data center", "datacenter"}, ElementKind::cloud_region},
    {{"environment", "subscription", "account", "resource group", "resource_group"}, ElementKind::environment},
    {{"power bi", "powerbi", "tableau", "looker", "report", "dashboard", "quicksight"}, ElementKind::report},
    {{"data factory", "data_factory", "datafactory", "glue", "airflow", "pipeline", "etl", "dataflow", "logic app",
      "step functions", "job"},
     ElementKind::pipeline},
    {{"lambda", "function app", "function_app", "functions", "cloud function", "app service", "app_service", "service"},
     ElementKind::service},
    {{"api", "rest", "graphql", "endpoint"}, ElementKind::api},
    {{"browser", "mobile", "web app", "webapp", "frontend", "front end", "spa", "website", "user interface"},
     ElementKind::user_interface},
    {{"server", "host", "node"}, ElementKind::server},
    {{"component"}, ElementKind::component},
    {{"container", "docker"}, ElementKind::container},
    {{"table"}, ElementKind::table},
    {{"model", "ml", "sagemaker", "machine learning", "machine_learning"}, ElementKind::ml_model},
};

// A lower-cased text with its words (runs of letters and digits) for the short keywords.
struct SearchText {
    std::string text;
    // Views into the text above, so they hold only while this object stays where it was built: a
    // copy's words would still point into the source's text.
    std::vector<std::string_view> words;

    explicit SearchText(std::string_view original) : text(base::to_lower(original)) {
        std::size_t start = std::string::npos;
        std::size_t at = 0;
        while (at < text.size()) {
            // An invalid byte ends a word just as punctuation does. Decoding whole characters
            // keeps an accented letter inside its word instead of splitting the word at its bytes.
            auto decoded = base::decode_char(text, at);
            bool word_char = decoded.code != base::kInvalidByte && base::is_alphanumeric(decoded.code);
            if (word_char && start == std::string::npos) start = at;
            if (!word_char && start != std::string::npos) {
                words.emplace_back(std::string_view(text).substr(start, at - start));
                start = std::string::npos;
            }
            at += decoded.length;
        }
        // A word that runs to the end of the text meets no closing character in the loop: in
        // "azure vm", "vm" starts at 6 and is added only here.
        if (start != std::string::npos) words.emplace_back(std::string_view(text).substr(start));
    }

    // The keyword must be lower-case already, since only the text is folded. One under four bytes
    // must also be a single run of letters and digits, or it can equal no word.
    [[nodiscard]] bool matches(std::string_view keyword) const {
        if (keyword.size() >= 4) return text.find(keyword) != std::string::npos;
        for (std::string_view word : words) {
            if (word == keyword) return true;
        }
        return false;
    }
};

std::optional<ElementKind> first_rule_matching(const SearchText& text) {
    for (const auto& rule : kRules) {
        // Order within a rule does not affect the result, only order between rules: "Kafka
        // cluster" becomes an event stream because that rule stands above the cluster rule.
        for (std::string_view keyword : rule.keywords) {
            if (text.matches(keyword)) return rule.kind;
        }
    }
    return std::nullopt;
}

} // namespace

// Any hit in the style, however general, outranks the label: style "container=1" with label
// "Redis" gives a container, not a database.
ElementKind guess_element_kind(std::string_view style, std::string_view label) {
    if (auto kind = first_rule_matching(SearchText(style))) return *kind;
    if (auto kind = first_rule_matching(SearchText(label))) return *kind;
    return ElementKind::software_system;
}

} // namespace quav::core::merge
