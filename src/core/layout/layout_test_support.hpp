// Small hand-made models for the layout's tests: elements, lines and one view built in a few
// calls, so each test shows only the shape that matters to it.
#pragma once

#include "core/model/model.hpp"
#include "core/model/node.hpp"

#include <fmt/format.h>
#include <optional>
#include <string>
#include <vector>

namespace quav::core::layout::testing {

// Each step appends to the one model held here and returns the builder, so calls chain and records
// keep the order of the calls. Ids are not checked: a parent or a line's end may name an element
// that was never added, which lets a test build broken or looping parent chains.
class ModelBuilder {
public:
    ModelBuilder() { model_.name = "Test"; }

    // The id doubles as the element's name, so a sort by name follows the ids. Columns are named
    // c0, c1 and so on, and get no key or details here.
    ModelBuilder& element(std::string id, model::ElementKind kind = model::ElementKind::application,
                          std::optional<std::string> parent = std::nullopt, std::size_t columns = 0) {
        auto element = model::new_element(id, kind, id);
        element.parent = std::move(parent);
        for (std::size_t c = 0; c < columns; ++c) {
            model::Column column;
            column.name = fmt::format("c{}", c);
            element.columns.push_back(std::move(column));
        }
        model_.elements.push_back(model::share(std::move(element)));
        return *this;
    }
    ModelBuilder& line(std::string source, std::string target, model::RelKind kind = model::RelKind::uses,
                       base::json::TextMap properties = {}) {
        model::Relationship line;
        // Numbered from the relationships already held, so the first line is r1 and the second r2.
        line.id = fmt::format("r{}", model_.relationships.size() + 1);
        line.kind = kind;
        line.source = std::move(source);
        line.target = std::move(target);
        line.properties = std::move(properties);
        model_.relationships.push_back(model::share(std::move(line)));
        return *this;
    }
    // A view "v" placing `ids` at (0, 0), in that order.
    ModelBuilder& view(const std::vector<std::string>& ids, base::json::TextMap properties = {},
                       model::Viewpoint viewpoint = model::Viewpoint::custom) {
        model::View view;
        view.id = "v";
        view.name = "View";
        view.viewpoint = viewpoint;
        view.properties = std::move(properties);
        for (const auto& id : ids) view.nodes.push_back(model::place_node(id, 0, 0));
        model_.views.push_back(model::share(std::move(view)));
        return *this;
    }
    // Returns a copy, so the builder keeps its own model and can be extended and built again.
    [[nodiscard]] model::Model build() const { return model_; }

private:
    model::Model model_;
};

// "id@x,y" for each placement, for compact expectations.
inline std::vector<std::string> placements(const std::vector<model::Node>& nodes) {
    std::vector<std::string> out;
    for (const auto& node : nodes) {
        auto number = [](double v) {
            // std::to_string writes six decimals: 12.5 becomes "12.500000" and is cut to "12.5".
            // For 40 the zeros are erased back to the point, leaving "40.", and the point goes
            // next; it also shields the zero of 40 from being erased.
            std::string text = std::to_string(v);
            text.erase(text.find_last_not_of('0') + 1);
            if (text.back() == '.') text.pop_back();
            return text;
        };
        out.push_back(node.element + "@" + number(node.x) + "," + number(node.y));
    }
    return out;
}

} // namespace quav::core::layout::testing
