// Small models for the assessment's tests: tables with typed, keyed columns and the lines and
// properties the heuristics read, written so that each test reads like its fixture.
#pragma once

#include "core/model/model.hpp"

#include <initializer_list>
#include <string>
#include <utility>

namespace quav::core::assess::testing {

// Builds models in memory from short brace lists: table turns ColumnSpec rows into an element,
// line makes a relationship, and model_of puts both into one model in the order given. Nothing is
// checked on the way, so a line may name ends that no element has.
struct ColumnSpec {
    std::string name;
    std::string data_type;
    std::string key;
    std::string stable_id;
};

inline model::Element table(std::string id, std::string name, std::initializer_list<ColumnSpec> columns,
                            std::initializer_list<std::pair<std::string, std::string>> properties = {}) {
    model::Element element = model::new_element(std::move(id), model::ElementKind::table, std::move(name));
    for (const ColumnSpec& spec : columns) {
        model::Column column;
        column.name = spec.name;
        column.data_type = spec.data_type;
        column.key = model::ColumnKey::from_text(spec.key);
        // An empty stable_id adds no entry at all, so a reader sees the detail as absent, not as
        // blank.
        if (!spec.stable_id.empty()) column.details.emplace("stable_id", spec.stable_id);
        element.columns.push_back(std::move(column));
    }
    // A key given twice keeps its last value.
    for (const auto& [key, value] : properties) element.properties.insert_or_assign(key, value);
    return element;
}

// source and target are the ids of elements, given as plain text; the label and other members keep
// their defaults.
inline model::Relationship line(std::string id, model::RelKind kind, std::string source, std::string target,
                                std::initializer_list<std::pair<std::string, std::string>> properties = {}) {
    model::Relationship made;
    made.id = std::move(id);
    made.kind = kind;
    made.source = std::move(source);
    made.target = std::move(target);
    for (const auto& [key, value] : properties) made.properties.insert_or_assign(key, value);
    return made;
}

inline model::Model model_of(std::initializer_list<model::Element> elements,
                             std::initializer_list<model::Relationship> lines = {}) {
    model::Model model;
    model.name = "Test";
    // Fixed, not derived from the ids passed in, so it is the same however many elements a test
    // lists.
    model.next_id = 100;
    for (const auto& element : elements) model.elements.push_back(model::share(element));
    for (const auto& made : lines) model.relationships.push_back(model::share(made));
    return model;
}

} // namespace quav::core::assess::testing
