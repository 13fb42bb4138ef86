// Models for exercising the layout at size, shared by its tests and its benchmark: a warehouse
// of tables in schemas joined by key references, and a plain view holding one huge box. Both
// come from a fixed pseudo-random sequence, so every run sees the same model.
#pragma once

#include "core/model/model.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <string>

namespace quav::core::layout::fixture {

class Sequence {
public:
    explicit Sequence(std::uint64_t seed) : state_(seed) {}
    // Below `bound` (at least 1).
    std::uint64_t below(std::uint64_t bound) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return (state_ >> 33) % bound;
    }

private:
    std::uint64_t state_;
};

// `tables` tables of `columns` columns each, 50 to a schema, every table referring to one or
// two earlier tables; one data-model view shows the schemas and the tables.
inline model::Model warehouse_model(std::size_t tables, std::size_t columns, std::uint64_t seed = 7) {
    Sequence random(seed);
    model::Model model;
    model.name = "Warehouse";
    model::View view;
    view.id = "view-1";
    view.name = "Warehouse";
    view.viewpoint = model::Viewpoint::data_model;
    constexpr std::size_t kTablesPerSchema = 50;
    for (std::size_t s = 0; s * kTablesPerSchema < tables; ++s) {
        auto schema =
            model::new_element(fmt::format("sch-{}", s), model::ElementKind::schema, fmt::format("schema_{}", s));
        view.nodes.push_back(model::place_node(schema.id, 0, 0));
        model.elements.push_back(model::share(std::move(schema)));
    }
    for (std::size_t t = 0; t < tables; ++t) {
        auto table =
            model::new_element(fmt::format("tbl-{}", t), model::ElementKind::table, fmt::format("table_{}", t));
        table.parent = fmt::format("sch-{}", t / kTablesPerSchema);
        for (std::size_t c = 0; c < columns; ++c) {
            model::Column column;
            column.name = fmt::format("column_{}", c);
            column.data_type = "int";
            column.key =
                c == 0 ? model::ColumnKey::primary : (c == 1 ? model::ColumnKey::foreign : model::ColumnKey::none);
            table.columns.push_back(std::move(column));
        }
        view.nodes.push_back(model::place_node(table.id, 0, 0));
        model.elements.push_back(model::share(std::move(table)));
        std::size_t links = t == 0 ? 0 : 1 + random.below(2);
        for (std::size_t l = 0; l < links; ++l) {
            model::Relationship line;
            line.id = fmt::format("rel-{}-{}", t, l);
            line.kind = model::RelKind::references;
            line.source = fmt::format("tbl-{}", t);
            line.target = fmt::format("tbl-{}", random.below(t));
            model.relationships.push_back(model::share(std::move(line)));
        }
    }
    model.views.push_back(model::share(std::move(view)));
    return model;
}

// `boxes` plain boxes with about one line each, one of them `big` wide and high.
inline model::Model big_box_model(std::size_t boxes, double big, std::uint64_t seed = 11) {
    Sequence random(seed);
    model::Model model;
    model.name = "Big box";
    model::View view;
    view.id = "view-1";
    view.name = "Big box";
    for (std::size_t i = 0; i < boxes; ++i) {
        auto element =
            model::new_element(fmt::format("app-{}", i), model::ElementKind::application, fmt::format("App {}", i));
        bool huge = i == boxes / 2;
        view.nodes.push_back(model::place_node(element.id, 0, 0, huge ? std::optional(big) : std::nullopt,
                                               huge ? std::optional(big) : std::nullopt));
        model.elements.push_back(model::share(std::move(element)));
        if (i > 0 && random.below(4) != 0) {
            model::Relationship line;
            line.id = fmt::format("rel-{}", i);
            line.source = fmt::format("app-{}", random.below(i));
            line.target = fmt::format("app-{}", i);
            model.relationships.push_back(model::share(std::move(line)));
        }
    }
    model.views.push_back(model::share(std::move(view)));
    return model;
}

} // namespace quav::core::layout::fixture
