// What an import run hands to the merge: the elements and relationships a source delivered, the
// views it asks for, and the scope under which it read everything. Relationships come without
// ids (the merge makes them, or finds the line they repeat); views name their elements by id.
//
// The records read and write through the JSON layer so that saved import results (and the test
// fixtures) can be replayed through the merge.
#pragma once

#include "base/json/record.hpp"
#include "core/model/element.hpp"
#include "core/model/shared_text.hpp"
#include "core/model/view.hpp"
#include "core/vocabulary/rel_kind.hpp"
#include "core/vocabulary/viewpoint.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quav::core::merge {

// A source delivers its lines by the hundred thousand, between far fewer elements and with few
// distinct labels: the texts are shared, so a line that names an element or a label already
// named holds a reference, not a copy, and a text a line leaves empty costs nothing.
struct ImportRelationship {
    model::SharedText source;
    model::SharedText target;
    model::SharedText label;
    model::SharedText technology;
    base::json::TextMap properties;
    vocabulary::RelKind kind = vocabulary::RelKind::uses;

    friend bool operator==(const ImportRelationship&, const ImportRelationship&) = default;
};

struct ImportViewSpec {
    std::string id;
    std::string name;
    std::string description;
    vocabulary::Viewpoint viewpoint = vocabulary::Viewpoint::custom;
    std::vector<std::string> element_ids;

    friend bool operator==(const ImportViewSpec&, const ImportViewSpec&) = default;
};

// How the merge treats a view the model already holds under a requested id.
enum class ViewMerge : std::uint8_t {
    // The view shows what the run asks for: nodes it no longer lists go, and it is laid out
    // again when nodes were added.
    refresh,
    // The view keeps every node, place and route; only the nodes it lacks are added, placed
    // clear of the others. For sources whose views users arrange by hand and re-sync often.
    keep,
};

struct ImportResult {
    // Written into the property "source" of what the merge adds or updates by id.
    std::string source;
    // Elements under which this run read everything: only below them can anything turn stale.
    std::vector<std::string> scope_ids;
    std::vector<model::Element> elements;
    std::vector<ImportRelationship> relationships;
    std::vector<ImportViewSpec> views;
    ViewMerge view_merge = ViewMerge::refresh;
    // Property families this run read whole ("health." for every key starting so, "schedule" for
    // that key and those starting "schedule."): on an element it updates under its own id, a key
    // of these that the run no longer delivers is removed, so a dropped schedule does not stay.
    std::vector<std::string> property_families;

    friend bool operator==(const ImportResult&, const ImportResult&) = default;
};

// Passes each distinct end of the lines to `rename`, which changes the id it is given or leaves
// it, once per text: lines that shared an end share the renamed one, where renaming end by end
// would give each line copies of its own.
void rename_line_ends(std::vector<ImportRelationship>& lines, const std::function<void(std::string&)>& rename);

const base::json::RecordDesc& json_record(const ImportRelationship*);
const base::json::RecordDesc& json_record(const ImportViewSpec*);
const base::json::RecordDesc& json_record(const ImportResult*);

// From this many elements and lines on, an import's steps (the merge that takes it over, the
// comparison that describes it) free enough to be worth the walk over every arena that gives the
// free pages back; below it, too little.
inline constexpr std::size_t kLargeImport = 10'000;

[[nodiscard]] inline bool large_import(const ImportResult& import) {
    return import.elements.size() + import.relationships.size() >= kLargeImport;
}

} // namespace quav::core::merge
