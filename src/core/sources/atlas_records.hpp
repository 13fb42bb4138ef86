// What the Atlas mapping reads of each entity, taken out of a Purview answer as it arrives. An
// entity of the data map carries dozens of attributes and relationship references the model never
// shows; as JSON trees the 80,000 entities of a large account weighed more than the model made
// from them. Each entity is sorted by its type into one of three small records: a dataset to
// place, a column to put on its dataset, a process whose inputs and outputs become lineage.
#pragma once

#include "base/json/error.hpp"
#include "base/json/value.hpp"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::sources {

// A glossary reference: its "displayText" when that is a string, else its "guid" to look up.
struct AtlasReference {
    std::optional<std::string> display_text;
    std::string guid;

    friend bool operator==(const AtlasReference&, const AtlasReference&) = default;
};

struct AtlasDataset {
    std::string type_name;
    std::string guid;
    std::string name;           // attributes
    std::string qualified_name; // attributes
    std::string description;    // "userDescription", else "description"
    std::set<std::string> classifications;
    std::vector<std::string> owners;
    std::vector<std::string> experts;
    std::vector<AtlasReference> meanings;

    friend bool operator==(const AtlasDataset&, const AtlasDataset&) = default;
};

struct AtlasColumn {
    std::string parent; // the guid of the table, view, parent or dataset it belongs to
    std::string name;
    std::string data_type; // "data_type", else "dataType", else "type", lower-cased
    std::string description;
    std::vector<std::string> tags; // each classification's label, "MICROSOFT." taken out, lower-cased

    friend bool operator==(const AtlasColumn&, const AtlasColumn&) = default;
};

struct AtlasProcess {
    std::string type_name;
    std::string guid;
    std::string name;
    std::string qualified_name;
    std::vector<std::string> inputs; // referenced guids
    std::vector<std::string> outputs;

    friend bool operator==(const AtlasProcess&, const AtlasProcess&) = default;
};

struct AtlasRecords {
    std::vector<AtlasDataset> datasets;
    std::vector<AtlasColumn> columns;
    std::vector<AtlasProcess> processes;
    std::size_t assets = 0; // entities that are no columns

    friend bool operator==(const AtlasRecords&, const AtlasRecords&) = default;
};

// Files one entity (any value; one that is no object counts as an asset of nothing).
void add_atlas_entity(const base::json::Value& entity, AtlasRecords& into);

// One entity/bulk answer: its "entities" in order, then its "referredEntities" in ascending key
// order, as the tree lists them. An answer that is no object adds nothing; text that is no JSON
// gives the error parse gives, and adds nothing.
[[nodiscard]] base::json::Result<void> read_atlas_bulk_answer(std::string_view text, AtlasRecords& into);

} // namespace quav::core::sources
