/*
 * Classifies a free text by searching its lower-cased copy for keywords, family by family. The
 * outer loop follows the table, not the text, so an earlier family wins wherever its keyword
 * stands: "Customer Kafka" is an event_stream although "customer" comes first. The scan stops at
 * the first hit, and the order of keywords inside one family cannot change the result.
 */
#include "core/vocabulary/technology_classifier.hpp"

#include "base/unicode_text.hpp"

#include <array>
#include <initializer_list>
#include <string>

namespace quav::core::vocabulary {

namespace {

// Keywords must be written in lower case, or they can never match the lowered text. The
// initializer_list only points at its array, which lives as long as kFamilies because the rows are
// braced in place; a row built in a function and returned would be left pointing at a dead array.
struct KeywordFamily {
    ElementKind kind;
    std::initializer_list<std::string_view> keywords;
};

using K = ElementKind;

// The order of the families is the priority between overlapping vocabularies: a "Snowflake
// database" is a warehouse, an "API gateway" is no plain API, a "Customer DB" is no person.
const std::array<KeywordFamily, 24> kFamilies{{
    {K::report, {"power bi", "powerbi", "tableau", "looker", " report", "dashboard", " bi ", "excel", "semantic"}},
    {K::data_warehouse, {"snowflake", "warehouse", "synapse", "redshift", "bigquery", " dw "}},
    {K::data_lake, {"databricks", "lakehouse", " lake", "delta", "onelake"}},
    {K::dataset, {"bronze", "silver", "gold", " raw ", "staging", "landing", "curated", "dataset", "data product"}},
    {K::event_stream, {"kafka", "event hub", "eventhub", "stream", "kinesis", "event grid", "events"}},
    {K::queue, {"queue", "service bus", "sqs", "rabbit"}},
    {K::api_gateway, {"api gateway", "apim", "api management", " gateway"}},
    {K::pipeline,
     {"airflow", "data factory", " adf", "orchestr", "pipeline", " etl", " elt", "ingest", " dbt", "transform",
      "fivetran", "airbyte", "ci/cd", " build", "deploy", "jenkins", "github actions"}},
    {K::cluster, {"kubernetes", " aks", " eks", " gke", "cluster", "k8s"}},
    {K::firewall, {"firewall", " waf"}},
    {K::load_balancer, {"load balancer", "front door", " cdn", "ingress"}},
    {K::key_vault, {"key vault", "secret", " kms", " hsm"}},
    {K::identity_provider, {"identity", " iam", "entra", "okta", " sso", " auth", "active directory", " mfa", " rbac"}},
    {K::network, {"vnet", " vpc", "network", "subnet", " hub", " spoke", "peering", "expressroute"}},
    {K::cloud_region, {"region", "datacenter", "data center", "availability zone"}},
    {K::policy, {"policy", "masking", "classification", " tag", " tier", "compliance", "governance"}},
    {K::storage, {"s3 ", " blob", "storage", "adls", "bucket"}},
    {K::database, {"database", " db ", " sql", "postgres", "mysql", "cosmos", "mongo", "redis", "cache", "oracle"}},
    {K::person,
     {"user", "customer", "analyst", "person", "actor", "admin", "\xF0\x9F\x91\xA4", "engineer", "scientist"}},
    {K::team, {" team", " squad", " owner"}},
    {K::virtual_machine, {" vm ", "virtual machine", " server", " ec2"}},
    {K::api, {" api", "rest", "graphql", "endpoint"}},
    {K::user_interface, {"frontend", "web app", " ui", " spa", "mobile", "portal", "browser"}},
    {K::service,
     {"service", "lambda", "function", "microservice", " ml ", "model", "mlflow", "feature store", "worker"}},
}};

} // namespace

ElementKind classify_technology(std::string_view text) {
    // The added blanks let a bounded keyword match at the ends of the text: "Customer DB" becomes
    // " customer db ", which contains " db ".
    std::string padded = " ";
    base::append_lower_text(padded, text);
    padded += ' ';
    for (const auto& family : kFamilies) {
        for (std::string_view keyword : family.keywords) {
            if (padded.find(keyword) != std::string::npos) return family.kind;
        }
    }
    // An empty text also ends here: it is two blanks by now, and no keyword consists of blanks
    // alone.
    return ElementKind::application;
}

} // namespace quav::core::vocabulary
