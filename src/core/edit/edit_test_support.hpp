// Small models and operations for the edit engine's tests: operations are written as the JSON
// the pages send, so each test reads like the request it stands for.
#pragma once

#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "core/edit/op_reader.hpp"
#include "core/model/document.hpp"
#include "core/model/model.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace quav::core::edit::testing {

// Uses ADD_FAILURE rather than an ASSERT because a function that returns a value cannot contain a
// fatal gtest assertion. Bad text marks the test as failed without stopping it: the caller gets a
// default Op and runs on, so later mismatches may only follow from this one.
inline Op op_from(std::string_view text) {
    auto value = base::json::parse(text);
    if (!value) {
        ADD_FAILURE() << "not JSON: " << text;
        return Op{};
    }
    // Valid JSON can still be no operation; this second step reports the reader's own error text.
    auto op = deserialize_op(*value);
    if (!op) {
        ADD_FAILURE() << op.error().text() << " in " << text;
        return Op{};
    }
    return std::move(*op);
}

// A model without views unless a test adds them; `next_id` starts at 100 so that new ids are
// easy to tell from the ones the test gave.
inline ElementPatch rename_patch(std::string name) {
    ElementPatch patch;
    patch.name = std::move(name);
    return patch;
}

// An empty parent is still a set field: update_element takes it as a move to the top level,
// whereas an unset one leaves the parent alone.
inline ElementPatch parent_patch(std::string parent) {
    ElementPatch patch;
    patch.parent = std::move(parent);
    return patch;
}

// Base and model get the same JSON, so the draft starts out with no change against its base.
inline model::Draft draft_of(std::string name, const model::Model& model) {
    model::Draft draft;
    draft.name = std::move(name);
    draft.base = model::model_to_json(model);
    draft.model = draft.base;
    return draft;
}

inline model::Model bare_model() {
    model::Model model;
    model.name = "Test";
    model.next_id = 100;
    return model;
}

// Appends without a check: an id already in use or an unknown parent goes in, and next_id does not
// move. Tests use this to build models in which two elements hold one id.
inline void add_element(model::Model& model, std::string id, model::ElementKind kind, std::string name,
                        std::optional<std::string> parent = std::nullopt) {
    model::Element element = model::new_element(std::move(id), kind, std::move(name));
    element.parent = std::move(parent);
    model.elements.push_back(model::share(std::move(element)));
}

inline void add_line(model::Model& model, std::string id, std::string source, std::string target,
                     base::json::TextMap properties = {}) {
    model::Relationship line;
    line.id = std::move(id);
    line.source = std::move(source);
    line.target = std::move(target);
    line.properties = std::move(properties);
    model.relationships.push_back(model::share(std::move(line)));
}

inline void add_view(model::Model& model, std::string id, std::string name,
                     std::initializer_list<model::Node> nodes = {}, base::json::TextMap properties = {}) {
    model::View view;
    view.id = std::move(id);
    view.name = std::move(name);
    view.nodes = nodes;
    view.properties = std::move(properties);
    model.views.push_back(model::share(std::move(view)));
}

// Returns the first element with the id. The static default keeps the returned reference valid
// after a failed lookup, which marks the test as failed but does not stop it.
inline const model::Element& element(const model::Model& model, std::string_view id) {
    for (const auto& e : model.elements) {
        if (e->id == id) return *e;
    }
    ADD_FAILURE() << "no element " << id;
    static const model::Element none;
    return none;
}

inline const model::View& view(const model::Model& model, std::string_view id) {
    for (const auto& v : model.views) {
        if (v->id == id) return *v;
    }
    ADD_FAILURE() << "no view " << id;
    static const model::View none;
    return none;
}

} // namespace quav::core::edit::testing
