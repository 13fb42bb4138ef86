// One thing in the architecture. Elements are held by the model as shared read-only records
// (see shared_record.hpp): change one through a copy, never in place.
#pragma once

#include "base/json/record.hpp"
#include "core/model/boxed_text_map.hpp"
#include "core/model/column_block.hpp"
#include "core/vocabulary/element_kind.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::model {

using vocabulary::ElementKind;

struct Element {
    std::string id;
    ElementKind kind = ElementKind::person;
    std::string name;
    std::string description;
    std::string technology;
    std::string icon;
    // The containing element's id; none for a top-level element. An empty text is an id like
    // any other, not the same as none.
    std::optional<std::string> parent;
    std::vector<std::string> tags; // duplicates stay
    BoxedTextMap properties; // keys pooled, values side by side in one block
    ColumnBlock columns; // shared between copies until one changes it

    friend bool operator==(const Element&, const Element&) = default;
};

const base::json::RecordDesc& json_record(const Element*);

// An element with these three fields; every text empty, no parent, every list and map empty.
[[nodiscard]] Element new_element(std::string id, ElementKind kind, std::string name);

// A table or dataset a connector read as a view or a materialized view ("PostgreSQL view", SQL
// Server's "View"): its columns are the answer of a query.
[[nodiscard]] bool is_database_view(const Element& element);

// The element's kind as a reader names it: its kind's label, "View" or "Materialized view" for a
// database view, which is no table to the user who reads the catalog.
[[nodiscard]] std::string_view kind_label_of(const Element& element);

} // namespace quav::core::model
