// The change summary: how a model moved from one state ("before") to another ("after"), told in
// the words a person reviews a draft, a version, an import or a proposal by. Built by
// describe_changes.hpp; this file holds the records and their JSON forms.
//
// The pages receive a Diff as JSON text with its keys in the order below. The assistant's tool
// replies carry it as a generic value instead, whose object keys sort themselves; `diff_value`
// gives that form from the same field tables, so the two can never disagree on which keys are
// left out.
#pragma once

#include "base/json/record.hpp"
#include "base/json/value.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::summary {

// One field of a changed element with its value on each side, so that a review can say what a
// change replaces: "Technology", "" -> "Kafka". Kinds are their labels, parents their names.
struct FieldChange {
    std::string field;
    std::string before;
    std::string after;

    friend bool operator==(const FieldChange&, const FieldChange&) = default;
};

// One element in a change list: its kind as the pages label it ("Table"), and, for a changed
// element, what changed ("renamed from Orders, technology changed") and the fields behind it.
struct ChangedElement {
    std::string id;
    std::string name;
    std::string kind;
    std::string detail;
    std::vector<FieldChange> fields;

    friend bool operator==(const ChangedElement&, const ChangedElement&) = default;
};

enum class ColumnChangeKind : std::uint8_t { added, removed, type_changed, now_required, now_nullable };

std::span<const std::string_view> json_variant_names(const ColumnChangeKind*);

struct ColumnChange {
    std::string table;      // the element's id
    std::string table_name; // the element's name
    std::string column;
    ColumnChangeKind change = ColumnChangeKind::added;
    std::string from; // data types, only for a type change
    std::string to;

    friend bool operator==(const ColumnChange&, const ColumnChange&) = default;
};

// A removal or column change whose lineage reaches other elements.
struct BreakingChange {
    std::string element;
    std::string name;
    std::optional<std::string> column; // an empty column name is still a column
    std::string reason;
    std::vector<std::string> affected;
    std::vector<std::string> critical;

    friend bool operator==(const BreakingChange&, const BreakingChange&) = default;
};

// One added, removed or changed relationship, named by its ends and its label as they read on
// its own side (a removed one on the side before), so that a report names every line it counts.
struct ChangedRelationship {
    std::string change; // "added", "removed" or "changed"
    std::string id;
    std::string source;
    std::string source_name;
    std::string target;
    std::string target_name;
    // Its label, else its kind's label.
    std::string label;
    std::string detail;
    std::vector<FieldChange> fields;

    friend bool operator==(const ChangedRelationship&, const ChangedRelationship&) = default;
};

// How one view's layout moved, box by box ("moved Writer", "added API", "removed Cache"), for
// a view both sides hold: a draft that only moves boxes still changes something.
struct ChangedView {
    std::string id;
    std::string name;
    std::vector<std::string> changes;

    friend bool operator==(const ChangedView&, const ChangedView&) = default;
};

struct Diff {
    std::vector<ChangedElement> added;
    std::vector<ChangedElement> removed;
    std::vector<ChangedElement> changed;
    std::vector<ColumnChange> columns;
    std::uint64_t relationships_added = 0;
    std::uint64_t relationships_removed = 0;
    std::vector<std::string> relationship_ids_added;
    std::vector<BreakingChange> breaking;
    std::vector<ChangedRelationship> relationships;
    std::vector<ChangedView> views;

    friend bool operator==(const Diff&, const Diff&) = default;
};

const base::json::RecordDesc& json_record(const FieldChange*);
const base::json::RecordDesc& json_record(const ChangedElement*);
const base::json::RecordDesc& json_record(const ColumnChange*);
const base::json::RecordDesc& json_record(const BreakingChange*);
const base::json::RecordDesc& json_record(const ChangedRelationship*);
const base::json::RecordDesc& json_record(const ChangedView*);
const base::json::RecordDesc& json_record(const Diff*);

// Lets the named list of lines go where the model beside it names them: an import's reply
// carries the model the import made, in which every line of `relationship_ids_added` stands
// with its ends, so the list keeps only what that model cannot tell, the lines changed or
// removed and an added line whose ends and kind the model held already. A scan of a large tree
// named each of its lines a second time, nearly half its reply.
void leave_added_lines_to_the_model(Diff& diff);

// The compact JSON text, keys in record order.
[[nodiscard]] std::string diff_to_json(const Diff& diff);

// The generic value form, keys in byte order, with the same keys left out as in the text.
[[nodiscard]] base::json::Value diff_value(const Diff& diff);

} // namespace quav::core::summary
