#include "core/merge/import_accumulator.hpp"

#include "core/model/property_keys.hpp"
#include "core/model/shared_property_keys.hpp"

#include <algorithm>
#include <unordered_set>

namespace quav::core::merge {

ImportAccumulator::ImportAccumulator(std::string tool_name)
    : tool(std::move(tool_name)), element_nodes(std::make_unique<std::pmr::monotonic_buffer_resource>()),
      elements(element_nodes.get()) {}

std::string add_element(ImportAccumulator& accumulator, model::Element element) {
    std::string id = element.id;
    accumulator.elements.try_emplace(id, std::move(element));
    return id;
}

namespace {

// The accumulator's copy of an id, viewed once more by a relationship end.
std::string_view held_end(ImportAccumulator& accumulator, std::string_view id) {
    auto found = accumulator.ends.lower_bound(id);
    if (found == accumulator.ends.end() || found->first != id) found = accumulator.ends.emplace_hint(found, id, 0);
    ++found->second;
    return found->first;
}

// The result's own text of an end. The last relationship to view an id takes the accumulator's
// copy, so the ends shrink while the result's relationships grow.
std::string released_end(ImportAccumulator& accumulator, std::string_view id) {
    const auto found = accumulator.ends.find(id);
    if (--found->second > 0) return std::string(id);
    return std::move(accumulator.ends.extract(found).key());
}

} // namespace

RelationshipEntry* add_relationship_str(ImportAccumulator& accumulator, vocabulary::RelKind kind,
                                        std::string_view source, std::string_view target, std::string_view label,
                                        std::string_view note) {
    if (source.empty() || target.empty() || source == target) return nullptr;
    RelationshipKey key{source, target, kind};
    auto found = accumulator.relationships.lower_bound(key);
    if (found == accumulator.relationships.end() || found->first != key) {
        // Only a new relationship keeps its ends; the caller's texts are not ours to hold.
        key.source = held_end(accumulator, source);
        key.target = held_end(accumulator, target);
        found = accumulator.relationships.emplace_hint(found, key, RelationshipEntry{});
    }
    RelationshipEntry& entry = found->second;
    if (entry.label.empty()) entry.label = label;
    if (!note.empty()) {
        auto& evidence = entry.evidence;
        // Readers mostly repeat a note or bring them in order: the last place is tried first.
        if (evidence.empty() || evidence.back() < note) {
            evidence.emplace_back(note);
        } else if (const auto at = std::lower_bound(evidence.begin(), evidence.end(), note); *at != note) {
            evidence.emplace(at, note);
        }
    }
    return &entry;
}

RelationshipEntry* add_relationship(ImportAccumulator& accumulator, vocabulary::RelKind kind, std::string_view source,
                                    std::string_view target, std::string_view label, std::string note) {
    return add_relationship_str(accumulator, kind, source, target, label, note);
}

void add_foreign_key(ImportAccumulator& accumulator, std::string_view child, std::string_view parent,
                     std::string_view child_column, std::string_view parent_column) {
    RelationshipEntry* entry = add_relationship_str(accumulator, vocabulary::RelKind::references, child, parent, "", "");
    if (entry == nullptr) return;
    std::string pair = std::string(child_column) + ">" + std::string(parent_column);
    auto [columns, added] = entry->properties.try_emplace(std::string(model::kColumnPairs), pair);
    if (!added) {
        bool present = false;
        std::string_view rest = columns->second;
        while (!present) {
            const auto comma = rest.find(',');
            present = rest.substr(0, comma) == pair;
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        if (!present) {
            if (!columns->second.empty()) columns->second += ',';
            columns->second += pair;
        }
    }
    entry->properties.try_emplace(std::string(model::kCardinality), "n:1");
}

const model::Element* find_import_element(const ImportAccumulator& accumulator, std::string_view id) {
    const auto found = accumulator.elements.find(id);
    return found == accumulator.elements.end() ? nullptr : &found->second;
}

std::vector<std::string> keep_known_view_ids(const ImportAccumulator& accumulator, std::vector<std::string> ids) {
    std::vector<std::string> kept;
    // Seen ids are views of the accumulator's own keys, which outlive this call.
    std::unordered_set<std::string_view> seen;
    for (std::string& id : ids) {
        const auto found = accumulator.elements.find(id);
        if (found == accumulator.elements.end()) continue;
        if (seen.insert(found->first).second) kept.push_back(std::move(id));
    }
    return kept;
}

ImportResult finish_import(ImportAccumulator accumulator, std::string source, std::vector<std::string> scope,
                           std::vector<ImportViewSpec> views) {
    ImportResult result;
    result.source = std::move(source);
    result.scope_ids = std::move(scope);
    for (ImportViewSpec& view : views) {
        view.element_ids = keep_known_view_ids(accumulator, std::move(view.element_ids));
        if (view.element_ids.empty()) continue;
        result.views.push_back(std::move(view));
    }
    // Elements first: their map's nodes go back whole before the relationships' vector is laid
    // out, so the peak holds the accumulator and one of the result's two vectors, not both.
    result.elements.reserve(accumulator.elements.size());
    while (!accumulator.elements.empty())
        result.elements.push_back(std::move(accumulator.elements.extract(accumulator.elements.begin()).mapped()));
    // The map is empty and never allocates again: its arena can go back now.
    accumulator.element_nodes.reset();

    result.relationships.reserve(accumulator.relationships.size());
    // Each entry leaves the map as it is moved out, so the reader's map shrinks while the result
    // grows instead of both standing whole at the peak.
    while (!accumulator.relationships.empty()) {
        auto node = accumulator.relationships.extract(accumulator.relationships.begin());
        const RelationshipKey key = node.key();
        RelationshipEntry& entry = node.mapped();
        if (entry.evidence.size() == 1) {
            entry.properties.insert_or_assign(std::string(model::kEvidence), std::move(entry.evidence.front()));
        } else if (!entry.evidence.empty()) {
            std::string joined;
            for (const std::string& note : entry.evidence) {
                if (!joined.empty()) joined += "; ";
                joined += note;
            }
            entry.properties.insert_or_assign(std::string(model::kEvidence), std::move(joined));
        }
        std::string source_id = released_end(accumulator, key.source);
        std::string target_id = released_end(accumulator, key.target);
        result.relationships.push_back(ImportRelationship{.source = std::move(source_id),
                                                          .target = std::move(target_id),
                                                          .label = std::move(entry.label),
                                                          .technology = accumulator.tool,
                                                          .properties = std::move(entry.properties),
                                                          .kind = key.kind});
    }
    return result;
}

} // namespace quav::core::merge
