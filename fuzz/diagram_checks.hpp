// What every import result of a diagram reader must hold, whatever the input: each diagram has
// elements, parents and relationship ends name elements of the same diagram, and the import
// step makes one view of each diagram.
#pragma once

#include "core/interchange/diagram_import.hpp"
#include "core/interchange/diagram_import_step.hpp"
#include "fuzz_record.hpp"

#include <string>
#include <unordered_set>

namespace quav::fuzz {

inline void require_consistent(const core::interchange::DiagramImport& result) {
    for (const auto& diagram : result.diagrams) {
        std::unordered_set<std::string> ids;
        for (const auto& element : diagram.elements) ids.insert(element.source_id);
        require(!ids.empty(), "a diagram without elements");
        for (const auto& element : diagram.elements)
            if (element.parent) require(ids.contains(*element.parent), "a parent that is no element");
        for (const auto& line : diagram.relationships)
            require(ids.contains(line.source) && ids.contains(line.target), "a relationship end that is no element");
        if (diagram.node_ids)
            for (const auto& id : *diagram.node_ids) require(ids.contains(id), "a shown id that is no element");
    }
    auto plan = core::interchange::diagram_to_import(result);
    require(plan.import.views.size() == result.diagrams.size(), "a view lost on import");
}

} // namespace quav::fuzz
