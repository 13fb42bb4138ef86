#include "core/sources/schema_registry_mapping.hpp"

#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/json/parse.hpp"
#include "base/unicode_text.hpp"
#include "core/merge/import_accumulator.hpp"
#include "core/merge/import_builders.hpp"
#include "core/merge/view_members.hpp"
#include "core/model/sources_property_keys.hpp"
#include "core/sources/message_schema_fields.hpp"

#include <fmt/format.h>

#include <map>

namespace quav::core::sources {
namespace {

using base::json::json_text_or_empty;
using base::json::member_or_null;
using base::json::Value;
using model::Element;
using model::ElementKind;

struct TopicVersions {
    const Value* key = nullptr;
    const Value* value = nullptr;
};

bool scheme_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.' || c == '_';
}

// The length of a leading "scheme://", or 0.
std::size_t scheme_length(std::string_view text) {
    const std::size_t end = text.find("://");
    if (end == std::string_view::npos || end == 0) return 0;
    for (std::size_t i = 0; i < end; ++i)
        if (!scheme_char(text[i])) return 0;
    return end + 3;
}

std::string schema_type_of(const Value& version) {
    const std::string type = json_text_or_empty(version, "schemaType");
    return type.empty() ? std::string("AVRO") : type;
}

// The address as the model keeps it: no query or fragment, which may carry a key.
std::string_view stored_address(std::string_view address) { return address.substr(0, address.find_first_of("?#")); }

void describe_value_version(Element& topic, const Value& version) {
    const std::string type = schema_type_of(version);
    topic.properties[std::string(model::kSchemaSubject)] = json_text_or_empty(version, "subject");
    topic.properties[std::string(model::kSchemaType)] = base::to_lower(type);
    topic.properties[std::string(model::kSchemaVersion)] =
        base::json::json_value_text(member_or_null(version, "version"));
    topic.properties[std::string(model::kSchemaId)] = base::json::json_value_text(member_or_null(version, "id"));
    const std::string schema = json_text_or_empty(version, "schema");
    if (const auto parsed = base::json::parse(schema)) {
        if (std::string doc = json_text_or_empty(*parsed, "doc"); !doc.empty()) topic.description = std::move(doc);
        const std::string name = json_text_or_empty(*parsed, "name");
        if (!name.empty()) {
            const std::string space = json_text_or_empty(*parsed, "namespace");
            topic.properties[std::string(model::kSchemaRecord)] =
                space.empty() ? name : fmt::format("{}.{}", space, name);
        }
    }
    for (model::Column& column : read_protobuf_fields(json_text_or_empty(version, "schemaType"), schema))
        topic.columns.push_back(std::move(column));
}

} // namespace

std::string kafka_cluster_host(std::string_view cluster) {
    std::string_view host = base::trim_white_space(cluster);
    // A user and password typed into the address never become part of an id or a name; what
    // follows them may be a scheme again.
    for (;;) {
        while (const std::size_t length = scheme_length(host)) host.remove_prefix(length);
        const std::size_t at = host.find('@');
        if (at == std::string_view::npos || at > host.find('/')) break;
        host.remove_prefix(at + 1);
    }
    host = host.substr(0, host.find_first_of("?#"));
    while (!host.empty() && host.back() == '/') host.remove_suffix(1);
    return std::string(host);
}

merge::ImportResult map_schema_registry(const std::vector<Value>& versions, std::string_view cluster,
                                        std::string_view registry, SiteRead read) {
    merge::ImportAccumulator accumulator("Kafka");
    const std::string host = kafka_cluster_host(cluster);
    Element cluster_element =
        model::new_element(fmt::format("kafka:{}", host), ElementKind::event_stream, fmt::format("Kafka ({})", host));
    cluster_element.technology = "Kafka cluster";
    cluster_element.properties[std::string(model::kSchemaRegistry)] = std::string(stored_address(registry));
    const std::string cluster_id = merge::add_element(accumulator, std::move(cluster_element));

    std::map<std::string, TopicVersions, std::less<>> topics;
    for (const Value& version : versions) {
        const std::string subject = json_text_or_empty(version, "subject");
        const std::string_view name = subject;
        if (name.ends_with("-value")) topics[std::string(name.substr(0, name.size() - 6))].value = &version;
        else if (name.ends_with("-key")) topics[std::string(name.substr(0, name.size() - 4))].key = &version;
        else topics[subject].value = &version;
    }

    std::vector<std::string> members;
    for (const auto& [name, pair] : topics) {
        Element topic = model::new_element(fmt::format("kafka:{}/{}", host, name), ElementKind::event_stream, name);
        topic.technology = "Kafka topic";
        topic.parent = cluster_id;
        if (pair.key != nullptr) {
            for (model::Column& column : read_protobuf_fields(json_text_or_empty(*pair.key, "schemaType"),
                                                              json_text_or_empty(*pair.key, "schema"))) {
                column.key = model::ColumnKey::primary;
                column.nullable = false;
                topic.columns.push_back(std::move(column));
            }
        }
        if (pair.value != nullptr) describe_value_version(topic, *pair.value);
        members.push_back(merge::add_element(accumulator, std::move(topic)));
    }

    merge::ImportViewSpec view{.id = fmt::format("view-kafka-{}", merge::slug(host)),
                               .name = fmt::format("Kafka {} \u00b7 topics", host),
                               .description = "Kafka topics with the message fields their registered schemas define.",
                               .viewpoint = vocabulary::Viewpoint::data_model,
                               .element_ids = merge::with_ancestors(accumulator, std::move(members))};
    return merge::finish_import(std::move(accumulator), "schema-registry", stale_roots(read, cluster_id),
                                {std::move(view)});
}

} // namespace quav::core::sources
