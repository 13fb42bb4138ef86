// Small models for the portfolio and governance tests, built record by record so that each
// fixture lists only what its case is about.
#pragma once

#include "core/model/model.hpp"
#include "core/vocabulary/element_kind.hpp"
#include "core/vocabulary/rel_kind.hpp"

#include <fmt/format.h>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

namespace quav::core::portfolio::testing {

using Properties = std::initializer_list<std::pair<std::string, std::string>>;

struct ModelBuilder {
    model::Model model;

    ModelBuilder& element(std::string id, vocabulary::ElementKind kind, std::string name, Properties properties = {},
                          std::optional<std::string> parent = std::nullopt, std::vector<std::string> tags = {}) {
        model::Element element = model::new_element(std::move(id), kind, std::move(name));
        for (const auto& [key, value] : properties) element.properties[key] = value;
        element.parent = std::move(parent);
        element.tags = std::move(tags);
        model.elements.push_back(model::share(std::move(element)));
        return *this;
    }

    ModelBuilder& link(vocabulary::RelKind kind, std::string source, std::string target) {
        model::Relationship relationship;
        relationship.id = fmt::format("r{}", model.relationships.size() + 1);
        relationship.kind = kind;
        relationship.source = std::move(source);
        relationship.target = std::move(target);
        model.relationships.push_back(model::share(std::move(relationship)));
        return *this;
    }

    ModelBuilder& draft(std::string name, std::optional<std::string> target) {
        model::Draft draft;
        draft.name = std::move(name);
        draft.target = std::move(target);
        model.drafts.push_back(model::share(std::move(draft)));
        return *this;
    }

    // An element prepared by the test, for fields the builder has no argument for.
    ModelBuilder& add(model::Element element) {
        model.elements.push_back(model::share(std::move(element)));
        return *this;
    }
};

} // namespace quav::core::portfolio::testing
