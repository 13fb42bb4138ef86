/*
 * Independent selections over JSON replies and over the scan's map of links; none changes its
 * input. The JSON readers pass over entries that lack the expected shape. The three functions that
 * take the link map walk it in key order, by source, target and kind, so their output does not
 * depend on the order in which links were collected.
 */
#include "core/azure/azure_selections.hpp"

#include "base/json/full_value.hpp"
#include "base/unicode_text.hpp"
#include "core/azure/azure_resource_types.hpp"
#include "core/model/azure_property_keys.hpp"

#include <fmt/format.h>

namespace quav::core::azure {

std::vector<std::string> trigger_pipeline_names(const base::json::Value& trigger) {
    std::vector<std::string> names;
    if (!trigger.is_object()) return names;
    const auto pipelines = trigger.find("pipelines");
    if (pipelines == trigger.end() || !pipelines->is_array()) return names;
    for (const auto& entry : *pipelines) {
        // A malformed entry is skipped by itself, so the names after it are still found.
        if (!entry.is_object()) continue;
        const auto reference = entry.find("pipelineReference");
        if (reference == entry.end() || !reference->is_object()) continue;
        const auto name = reference->find("referenceName");
        if (name != reference->end() && name->is_string()) names.push_back(name->get<std::string>());
    }
    return names;
}

std::vector<std::string> resource_group_literals(const std::vector<std::string>& names) {
    std::vector<std::string> literals;
    // Taken by value because the characters are erased in place and the caller's list must stay as
    // it is.
    for (std::string name : names) {
        std::erase(name, '\'');
        // A backslash would escape the closing quote in the query language.
        std::erase(name, '\\');
        // "O'Brien-RG" comes out as 'obrien-rg'. The quotes are added after the erasing, so these
        // two are the only ones in the literal.
        literals.push_back(fmt::format("'{}'", base::to_lower(name)));
    }
    return literals;
}

std::optional<std::string> first_endpoint_host(const base::json::Value& resource,
                                               const std::vector<std::string_view>& sub_paths) {
    // The order of `sub_paths` sets the preference: the first one that yields a host ends the
    // search.
    for (const std::string_view sub_path : sub_paths) {
        std::string host = url_host(resource_property_text(resource, sub_path));
        if (!host.empty()) return host;
    }
    return std::nullopt;
}

std::vector<merge::ImportRelationship> azure_relationship_records(const AzureLinkMap& links) {
    std::vector<merge::ImportRelationship> records;
    for (const auto& [key, link] : links) {
        // The positions follow the key: 0 is the source, 1 the target and 2 the kind.
        merge::ImportRelationship record{.source = std::get<0>(key), .target = std::get<1>(key), .label = link.label,
                                         .technology = {}, .properties = {}, .kind = std::get<2>(key)};
        for (const auto& [name, value] : link.properties) record.properties[name] = value;
        records.push_back(std::move(record));
    }
    return records;
}

std::set<std::string> runtime_call_ends(const AzureLinkMap& links) {
    std::set<std::string> ends;
    for (const auto& [key, link] : links) {
        // Presence of the property decides, not its value; a link that carries only
        // "runtime.failed" is left out.
        if (!link.properties.contains(std::string(model::kRuntimeCalls))) continue;
        ends.insert(std::get<0>(key));
        ends.insert(std::get<1>(key));
    }
    return ends;
}

std::set<std::string> data_factory_ends(const AzureLinkMap& links) {
    std::set<std::string> ends;
    for (const auto& [key, link] : links) {
        // One matching end is enough, and then both are taken, so the tables and paths a factory
        // touches appear beside it.
        if (!std::get<0>(key).starts_with("adf:") && !std::get<1>(key).starts_with("adf:")) continue;
        ends.insert(std::get<0>(key));
        ends.insert(std::get<1>(key));
    }
    return ends;
}

} // namespace quav::core::azure
