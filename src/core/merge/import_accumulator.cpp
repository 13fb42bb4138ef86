#include "core/merge/import_accumulator.hpp"

#include "core/connectors/shared_routines.hpp"

namespace quav::core::merge {

std::string add_element(ImportAccumulator& accumulator, model::Element element) {
    std::string id = element.id;
    accumulator.elements.try_emplace(id, std::move(element));
    return id;
}

RelationshipEntry* add_relationship_str(ImportAccumulator& accumulator, vocabulary::RelKind kind,
                                        std::string_view source, std::string_view target, std::string_view label,
                                        std::string_view note) {
    if (source.empty() || target.empty() || source == target) return nullptr;
    RelationshipEntry& entry =
        accumulator.relationships[RelationshipKey{std::string(source), std::string(target), kind}];
    if (entry.label.empty()) entry.label = label;
    if (!note.empty() && !entry.evidence.contains(note)) entry.evidence.emplace(note);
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
    auto [columns, added] = entry->properties.try_emplace("columns", pair);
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
    entry->properties.try_emplace("cardinality", "n:1");
}

const model::Element* find_import_element(const ImportAccumulator& accumulator, std::string_view id) {
    const auto found = accumulator.elements.find(id);
    return found == accumulator.elements.end() ? nullptr : &found->second;
}

ImportResult finish_import(ImportAccumulator accumulator, std::string source, std::vector<std::string> scope,
                           std::vector<ImportViewSpec> views) {
    ImportResult result;
    result.source = std::move(source);
    result.scope_ids = std::move(scope);
    result.relationships.reserve(accumulator.relationships.size());
    // Each entry leaves the map as it is moved out, so the reader's maps shrink while the result
    // grows instead of both standing whole at the peak.
    while (!accumulator.relationships.empty()) {
        auto node = accumulator.relationships.extract(accumulator.relationships.begin());
        RelationshipKey& key = node.key();
        RelationshipEntry& entry = node.mapped();
        if (!entry.evidence.empty()) {
            std::string joined;
            for (const std::string& note : entry.evidence) {
                if (!joined.empty()) joined += "; ";
                joined += note;
            }
            entry.properties.insert_or_assign("evidence", std::move(joined));
        }
        result.relationships.push_back(ImportRelationship{.source = std::move(key.source),
                                                          .target = std::move(key.target),
                                                          .label = std::move(entry.label),
                                                          .technology = accumulator.tool,
                                                          .properties = std::move(entry.properties),
                                                          .kind = key.kind});
    }
    for (ImportViewSpec& view : views) {
        view.element_ids = connectors::keep_known_view_ids(accumulator, std::move(view.element_ids));
        if (view.element_ids.empty()) continue;
        result.views.push_back(std::move(view));
    }
    result.elements.reserve(accumulator.elements.size());
    while (!accumulator.elements.empty())
        result.elements.push_back(std::move(accumulator.elements.extract(accumulator.elements.begin()).mapped()));
    return result;
}

} // namespace quav::core::merge
