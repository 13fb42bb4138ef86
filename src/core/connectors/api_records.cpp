#include "core/connectors/api_records.hpp"

#include "base/json/full_value.hpp"
#include "base/json/writer.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/json_texts.hpp"
#include "core/vocabulary/element_kind.hpp"
#include "core/vocabulary/rel_kind.hpp"

#include <algorithm>

namespace quav::core::connectors {
namespace {

using base::json::Value;

std::string compact(const Value& value) { return base::json::to_text(value, base::json::Layout::compact); }

} // namespace

const base::json::RecordDesc& json_record(const ChatEndpoint*) {
    using base::json::Need;
    static const base::json::RecordDesc desc =
        base::json::make_record("ChatEndpoint", {
                                                    base::json::field<&ChatEndpoint::name>("name", Need::required),
                                                    base::json::field<&ChatEndpoint::task>("task", Need::required),
                                                    base::json::field<&ChatEndpoint::model>("model", Need::required),
                                                    base::json::field<&ChatEndpoint::ready>("ready", Need::required),
                                                });
    return desc;
}

const base::json::RecordDesc& json_record(const RemoteRepo*) {
    using base::json::Need;
    static const base::json::RecordDesc desc = base::json::make_record(
        "RemoteRepo", {
                          base::json::field<&RemoteRepo::name>("name", Need::required),
                          base::json::field<&RemoteRepo::owner>("owner", Need::required),
                          base::json::field<&RemoteRepo::url>("url", Need::required),
                          base::json::field<&RemoteRepo::default_branch>("default_branch", Need::required),
                          base::json::field<&RemoteRepo::is_private>("private", Need::required),
                          base::json::field<&RemoteRepo::description>("description", Need::required),
                      });
    return desc;
}

std::vector<Value> datasource_usages(const Value& items, JsonMap& datasources) {
    std::vector<Value> usages;
    for (const Value& item : json_array_or_empty(items)) {
        const Value& id = json_member(item, "datasourceId");
        const Value& type = json_member(item, "datasourceType");
        const Value& details = json_member(item, "connectionDetails");
        // Without an id of its own, a datasource is known by what it connects to.
        std::string key = id.is_string() ? id.get<std::string>() : compact(type) + compact(details);
        if (!datasources.contains(key)) {
            datasources.emplace(key,
                                Value{{"datasourceId", key}, {"datasourceType", type}, {"connectionDetails", details}});
        }
        usages.push_back(Value{{"datasourceInstanceId", std::move(key)}});
    }
    return usages;
}

std::vector<ChatEndpoint> collect_chat_endpoints(const Value& reply) {
    std::vector<ChatEndpoint> endpoints;
    for (const Value& endpoint : json_array_or_empty(json_member(reply, "endpoints"))) {
        const Value& served = json_member(json_member(endpoint, "config"), "served_entities");
        const Value& entity = served.is_array() && !served.empty() ? served.front() : json_member(Value(), "");
        std::string model;
        if (const Value& foundation = json_member(json_member(entity, "foundation_model"), "name");
            foundation.is_string())
            model = foundation.get<std::string>();
        else if (const Value& external = json_member(json_member(entity, "external_model"), "name");
                 external.is_string())
            model = external.get<std::string>();
        else model = json_text_or_empty(entity, "entity_name");
        const Value& ready = json_member(json_member(endpoint, "state"), "ready");
        ChatEndpoint out{.name = json_text_or_empty(endpoint, "name"),
                         .task = json_text_or_empty(endpoint, "task"),
                         .model = std::move(model),
                         .ready = !ready.is_string() || ready.get<std::string>() == "READY"};
        // A registered model's dotted name is not a chat model; a bare foundation model is.
        const bool chat = out.task.find("chat") != std::string::npos ||
                          (out.task.empty() && !out.model.empty() && out.model.find('.') == std::string::npos);
        if (chat) endpoints.push_back(std::move(out));
    }
    return endpoints;
}

std::vector<std::string> devops_project_names(const Value& reply, const std::vector<std::string>& filter) {
    std::vector<std::string> names;
    for (const Value& item : json_array_or_empty(json_member(reply, "value"))) {
        std::string name = json_text_or_empty(item, "name");
        if (!filter.empty() && std::ranges::find(filter, base::to_lower(name)) == filter.end()) continue;
        names.push_back(std::move(name));
    }
    return names;
}

RemoteRepo github_repo(const Value& item) {
    const Value& branch = json_member(item, "default_branch");
    const Value& is_private = json_member(item, "private");
    return RemoteRepo{
        .name = json_text_or_empty(item, "name"),
        .owner = json_text_or_empty(json_member(item, "owner"), "login"),
        .url = json_text_or_empty(item, "clone_url"),
        .default_branch = branch.is_string() ? branch.get<std::string>() : std::string("main"),
        .is_private = is_private.is_boolean() && is_private.get<bool>(),
        .description = json_text_or_empty(item, "description"),
    };
}

std::vector<RemoteRepo> github_repos(const Value& items) {
    std::vector<RemoteRepo> repos;
    for (const Value& item : json_array_or_empty(items)) repos.push_back(github_repo(item));
    return repos;
}

void prefect_flow_names(const Value& items, TextMap& flow_names) {
    for (const Value& item : json_array_or_empty(items))
        flow_names.insert_or_assign(json_value_text(json_member(item, "id")), json_text_or_empty(item, "name"));
}

void collect_collibra_relation_types(const Value& reply, RelationRoles& roles) {
    for (const Value& item : json_array_or_empty(json_member(reply, "results"))) {
        roles.insert_or_assign(json_text_or_empty(item, "id"),
                               std::pair{json_text_or_empty(item, "role"), json_text_or_empty(item, "coRole")});
    }
}

std::vector<std::string> glue_database_names(const std::vector<Value>& pages) {
    std::vector<std::string> names;
    for (const Value& page : pages) {
        for (const Value& database : json_array_or_empty(json_member(page, "DatabaseList"))) {
            const Value& name = json_member(database, "Name");
            if (name.is_string()) names.push_back(name.get<std::string>());
        }
    }
    return names;
}

std::vector<std::string> airflow_tag_names(const Value& dag) {
    std::vector<std::string> names;
    for (const Value& tag : json_array_or_empty(json_member(dag, "tags"))) {
        std::string name = json_text_or_empty(tag, "name");
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}

std::vector<ExistingElementRef> existing_element_refs(const model::Model& model) {
    std::vector<ExistingElementRef> refs;
    refs.reserve(model.elements.size());
    for (const auto& element : model.elements)
        refs.push_back(
            {.id = element->id, .name = element->name, .kind = std::string(vocabulary::name(element->kind))});
    return refs;
}

std::string element_kind_prompt_lines() {
    std::string lines;
    for (const auto kind : vocabulary::all_element_kinds()) {
        if (!lines.empty()) lines += '\n';
        lines += vocabulary::name(kind);
        lines += ": ";
        lines += vocabulary::kind_descriptor(kind).description;
    }
    return lines;
}

std::string rel_kind_prompt_lines() {
    std::string lines;
    for (const auto kind : vocabulary::all_rel_kinds()) {
        if (!lines.empty()) lines += '\n';
        lines += vocabulary::name(kind);
        lines += ": ";
        lines += vocabulary::rel_kind_descriptor(kind).description;
    }
    return lines;
}

} // namespace quav::core::connectors
