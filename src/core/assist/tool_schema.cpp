/*
 * Builds the assistant's tool definitions as JSON Schema values. Small helpers wrap a type with an
 * optional description, object_schema joins properties with their required list, and change_schema
 * combines them to describe one entry of a proposal. assistant_tool_schema puts the finished tools
 * together in a fixed order and returns them by value. The only shared data are the constant word
 * lists that feed the enums, so a word added there reaches the schema without a second edit.
 */
#include "core/assist/tool_schema.hpp"

#include "base/json/full_value.hpp"
#include "core/vocabulary/element_kind.hpp"
#include "core/vocabulary/rel_kind.hpp"

#include <array>
#include <string_view>

namespace quav::core::assist {

namespace {

using Value = base::json::Value;

// The count is part of the type, so a new word needs a higher one. A count that is too high still
// compiles and leaves an empty string at the end, which change_schema would then offer as an
// action.
constexpr std::array<std::string_view, 11> kActions{
    "add_element",     "update_element", "delete_element",     "add_relationship",
    "update_relationship", "delete_relationship", "add_view",   "show_on_view",
    "hide_from_view",  "layout_view",    "reference_architecture",
};

// The enum lists the lanes in this order. `none` is an ordinary word of the list, distinct from
// leaving the field out, and the count has to match the words as it does for kActions.
constexpr std::array<std::string_view, 15> kLanes{
    "source", "ingest", "transform", "process", "serve",      "analysis",   "collaboration", "bronze",
    "silver", "gold",   "storage",   "integrate", "governance", "orchestration", "none",
};

// Without a description the result is just {"type": "string"}; the key is left out rather than
// sent as an empty text.
Value string_schema(std::string_view description = {}) {
    Value schema = {{"type", "string"}};
    if (!description.empty()) schema["description"] = description;
    return schema;
}

// The description belongs to the list as a whole; the item schema says only that each entry is a
// string.
Value string_list(std::string_view description = {}) {
    Value schema = {{"type", "array"}, {"items", {{"type", "string"}}}};
    if (!description.empty()) schema["description"] = description;
    return schema;
}

// `properties` is taken by value so that a caller can move a large object in. An empty `required`
// list leaves the keyword out, which in JSON Schema makes every property optional.
Value object_schema(Value properties, std::vector<std::string> required = {}) {
    Value schema = {{"type", "object"}, {"properties", std::move(properties)}};
    if (!required.empty()) schema["required"] = required;
    return schema;
}

// Reads the names from the vocabulary on each call, so a new kind shows up in the text with no
// edit here. The separator goes before each name except the first, which the emptiness test
// recognises: the names a, b and c give "a, b, c".
std::string kind_description() {
    std::string elements;
    for (const auto kind : vocabulary::all_element_kinds()) {
        if (!elements.empty()) elements += ", ";
        elements += vocabulary::name(kind);
    }
    std::string relationships;
    for (const auto kind : vocabulary::all_rel_kinds()) {
        if (!relationships.empty()) relationships += ", ";
        relationships += vocabulary::name(kind);
    }
    // One `kind` field serves both element and relationship actions, so this text has to say which
    // names go with which; the schema of the field is a plain string and would accept either.
    return "add_element / update_element: one of " + elements + ". add_relationship / update_relationship: one of " +
           relationships + ".";
}

// One flat object covers all the actions: fields that only some of them use sit side by side, and
// the descriptions name the actions they belong to. The schema therefore cannot refuse a field
// that does not fit the chosen action.
Value change_schema() {
    Value action = {{"type", "string"}, {"enum", Value::array()}};
    for (const auto word : kActions) action["enum"].push_back(word);
    Value lane = {{"type", "string"},
                  {"enum", Value::array()},
                  {"description", "Reference-architecture lane for a new element (sets ref.lane)."}};
    for (const auto word : kLanes) lane["enum"].push_back(word);
    // Only `name` is required of a column. The empty string is one of the `key` values, so a
    // caller can send the field and still say the column is no key: {"name": "id", "key": "pk"}
    // and {"name": "note", "key": ""} both fit.
    Value column = object_schema({{"name", string_schema()},
                                  {"data_type", string_schema()},
                                  {"key", {{"type", "string"}, {"enum", {"", "pk", "fk"}}}},
                                  {"description", string_schema()}},
                                 {"name"});
    Value properties = {
        {"action", action},
        {"ref", string_schema("add_element / add_view: a short name for the new item, used by later changes in this "
                              "proposal (e.g. \"workday_api\").")},
        {"id", string_schema("update_/delete_ actions: the existing element or relationship id.")},
        {"kind", string_schema(kind_description())},
        {"name", string_schema()},
        {"description", string_schema()},
        {"technology", string_schema()},
        {"parent", string_schema("The containing element's id or ref (a system for a container, a schema for a "
                                 "table). Empty string removes the parent on update.")},
        {"tags", string_list()},
        {"properties",
         {{"type", "object"},
          {"additionalProperties", {{"type", "string"}}},
          {"description", "update_element: properties to set; an empty value removes one. `ref.lane` places it on "
                          "reference-architecture views."}}},
        {"lane", lane},
        {"columns",
         {{"type", "array"},
          {"items", column},
          {"description", "add_element: columns of a table or dataset. update_element: columns to add."}}},
        {"source", string_schema("add_relationship: id or ref of the element the line starts at.")},
        {"target", string_schema("add_relationship: id or ref of the element it points to.")},
        {"label", string_schema()},
        {"view", string_schema("show_on_view / hide_from_view / layout_view: the view id or ref. "
                               "reference_architecture: a planned view to lay out again.")},
        {"views", string_list("add_element: views (ids or refs) to also show it on.")},
        {"elements", string_list("add_view / show_on_view / hide_from_view: element ids or refs. "
                                 "reference_architecture: elements to plan (default: the whole model).")},
    };
    // Only `action` is mandatory, because which other fields are needed depends on it. The
    // description is added afterwards since object_schema takes none.
    Value schema = object_schema(std::move(properties), {"action"});
    schema["description"] = "One change. `action` decides which other fields apply. Wherever an id is expected you "
                            "may give the `ref` of an element or view added earlier in the same proposal.";
    return schema;
}

} // namespace

// Each entry fills a ToolSpec by position. Name and description are both strings, so swapping them
// would still compile.
std::vector<ToolSpec> assistant_tool_schema() {
    std::vector<ToolSpec> tools;
    // A tool without arguments passes an explicit empty object, so `properties` is still present,
    // as {}.
    tools.push_back({"model_overview",
                     "Counts by kind, the top-level systems and platforms, the views and how many validation issues "
                     "there are. Call this first in a new conversation.",
                     object_schema(Value::object())});
    // `query` alone is required. `kind` is a free string without the list of names that
    // change_schema gives, and `limit` has no bounds in the schema.
    tools.push_back({"search_elements",
                     "Finds elements by name, id, technology or description (case-insensitive words). Returns id | "
                     "kind | name | technology | parent.",
                     object_schema({{"query", string_schema()},
                                    {"kind", string_schema("Only this element kind.")},
                                    {"limit", {{"type", "integer"}}}},
                                   {"query"})});
    tools.push_back({"get_element",
                     "One element in full: description, properties, columns, children, every relationship in and "
                     "out, and the views it is on.",
                     object_schema({{"id", string_schema()}}, {"id"})});
    tools.push_back({"list_views", "Every view: id | name | viewpoint | boxes.", object_schema(Value::object())});
    tools.push_back({"get_view", "The boxes on one view (id, name, kind, position) and the lines between them.",
                     object_schema({{"id", string_schema()}}, {"id"})});
    tools.push_back({"validation_issues", "The model's validation issues (errors and warnings).",
                     object_schema(Value::object())});
    // The item schema of `changes` holds the long texts on kinds and fields once, however many
    // changes a proposal carries. No minimum length is set, so an empty array satisfies the
    // schema.
    tools.push_back(
        {"propose_changes",
         "Proposes a set of changes to the model. They are checked and shown to the user as a preview with Accept "
         "and Reject; nothing changes until the user accepts. Group everything for one request into one proposal. "
         "Look ids up first; never guess them. If the result reports an error, fix the proposal and call again.",
         object_schema({{"summary", string_schema("One sentence the user sees as the proposal's title.")},
                        {"changes", {{"type", "array"}, {"items", change_schema()}}}},
                       {"summary", "changes"})});
    return tools;
}

} // namespace quav::core::assist
