/*
 * Holds the field tables that drive the JSON form of a change summary, and the steps that shorten
 * or convert a finished summary. Each table is found by overload on a pointer to its record type,
 * so a list inside a Diff is written through the table of its element type. The text form is built
 * straight from these tables, and the generic value is parsed back from that text. Trimming the
 * relationship list changes the Diff itself, so a caller who wants the shorter list has to trim
 * before converting.
 */
#include "core/summary/diff.hpp"

#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <string_view>
#include <unordered_set>

namespace quav::core::summary {

using base::json::field;
using base::json::Need;
using base::json::Omit;

// The names stand in the order the enumerators are declared, since nothing else ties the two
// together: type_changed has the value 2 and kNames[2] is "type_changed". A kind added or moved in
// the enum needs the same change here. The pointer is unnamed and serves only to pick the
// overload. The array is static, so the returned span stays valid after the call.
std::span<const std::string_view> json_variant_names(const ColumnChangeKind*) {
    static constexpr std::array<std::string_view, 5> kNames = {"added", "removed", "type_changed", "now_required",
                                                               "now_nullable"};
    return kNames;
}

const base::json::RecordDesc& json_record(const FieldChange*) {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid; the other record tables here do the same. All three members are required, so an empty
    // "before" is written as "" and a review can tell a newly filled field.
    static const base::json::RecordDesc desc =
        base::json::make_record("FieldChange", {
                                                   field<&FieldChange::field>("field", Need::required),
                                                   field<&FieldChange::before>("before", Need::required),
                                                   field<&FieldChange::after>("after", Need::required),
                                               });
    return desc;
}

const base::json::RecordDesc& json_record(const ChangedElement*) {
    // An added or removed element with nothing to tell is written as id, name and kind alone. The
    // two members that may be left out are also defaulted on reading, so such a short entry can be
    // read back.
    static const base::json::RecordDesc desc = base::json::make_record(
        "ChangedElement", {
                              field<&ChangedElement::id>("id", Need::required),
                              field<&ChangedElement::name>("name", Need::required),
                              field<&ChangedElement::kind>("kind", Need::required),
                              field<&ChangedElement::detail>("detail", Need::defaulted, Omit::when_empty),
                              field<&ChangedElement::fields>("fields", Need::defaulted, Omit::when_empty),
                          });
    return desc;
}

const base::json::RecordDesc& json_record(const ColumnChange*) {
    // Each of the two types is left out on its own: with from empty and to "text", the entry ends
    // in "to":"text" and has no "from" key.
    static const base::json::RecordDesc desc = base::json::make_record(
        "ColumnChange", {
                            field<&ColumnChange::table>("table", Need::required),
                            field<&ColumnChange::table_name>("table_name", Need::required),
                            field<&ColumnChange::column>("column", Need::required),
                            field<&ColumnChange::change>("change", Need::required),
                            field<&ColumnChange::from>("from", Need::defaulted, Omit::when_empty),
                            field<&ColumnChange::to>("to", Need::defaulted, Omit::when_empty),
                        });
    return desc;
}

const base::json::RecordDesc& json_record(const BreakingChange*) {
    // The column is left out when it holds no value, not when it is empty: std::nullopt drops the
    // key, while an empty string is written as "column":"". Using when_empty here would blur a
    // removed table with a column that has no name. The two lists are required and appear as []
    // when nothing is in them.
    static const base::json::RecordDesc desc = base::json::make_record(
        "BreakingChange", {
                              field<&BreakingChange::element>("element", Need::required),
                              field<&BreakingChange::name>("name", Need::required),
                              field<&BreakingChange::column>("column", Need::optional, Omit::when_none),
                              field<&BreakingChange::reason>("reason", Need::required),
                              field<&BreakingChange::affected>("affected", Need::required),
                              field<&BreakingChange::critical>("critical", Need::required),
                          });
    return desc;
}

const base::json::RecordDesc& json_record(const ChangedRelationship*) {
    // The order of these entries is the order of the keys in the text, so moving one changes the
    // output.
    static const base::json::RecordDesc desc = base::json::make_record(
        "ChangedRelationship", {
                                   field<&ChangedRelationship::change>("change", Need::required),
                                   field<&ChangedRelationship::id>("id", Need::required),
                                   field<&ChangedRelationship::source>("source", Need::required),
                                   field<&ChangedRelationship::source_name>("source_name", Need::required),
                                   field<&ChangedRelationship::target>("target", Need::required),
                                   field<&ChangedRelationship::target_name>("target_name", Need::required),
                                   field<&ChangedRelationship::label>("label", Need::required),
                                   field<&ChangedRelationship::detail>("detail", Need::defaulted, Omit::when_empty),
                                   field<&ChangedRelationship::fields>("fields", Need::defaulted, Omit::when_empty),
                               });
    return desc;
}

const base::json::RecordDesc& json_record(const ChangedView*) {
    static const base::json::RecordDesc desc =
        base::json::make_record("ChangedView", {
                                                   field<&ChangedView::id>("id", Need::required),
                                                   field<&ChangedView::name>("name", Need::required),
                                                   field<&ChangedView::changes>("changes", Need::required),
                                               });
    return desc;
}

const base::json::RecordDesc& json_record(const Diff*) {
    // The first eight members are written even when empty or zero, so a reader can count on
    // finding them. The last two disappear when empty, and a summary without them reads the same
    // as one that has no such lists.
    static const base::json::RecordDesc desc = base::json::make_record(
        "Diff", {
                    field<&Diff::added>("added", Need::required),
                    field<&Diff::removed>("removed", Need::required),
                    field<&Diff::changed>("changed", Need::required),
                    field<&Diff::columns>("columns", Need::required),
                    field<&Diff::relationships_added>("relationships_added", Need::required),
                    field<&Diff::relationships_removed>("relationships_removed", Need::required),
                    field<&Diff::relationship_ids_added>("relationship_ids_added", Need::required),
                    field<&Diff::breaking>("breaking", Need::required),
                    field<&Diff::relationships>("relationships", Need::defaulted, Omit::when_empty),
                    field<&Diff::views>("views", Need::defaulted, Omit::when_empty),
                });
    return desc;
}

// Returns early unless there is at least one listed id and at least one "added" entry, since
// otherwise nothing could be erased. The emptiness test comes first because it costs nothing, and
// the scan stops at the first added entry.
void leave_added_lines_to_the_model(Diff& diff) {
    // An import's merge leaves those lines to their ids already (AddedLines::by_id): the set of a
    // large scan's million ids, made only to find none of them named, took a third of a second.
    if (diff.relationship_ids_added.empty() ||
        std::ranges::none_of(diff.relationships, [](const ChangedRelationship& entry) { return entry.change == "added"; }))
        return;
    // The set holds views into the strings of relationship_ids_added, not copies. That list must
    // stay unchanged while the set is in use; the erasing below touches only the other list.
    const std::unordered_set<std::string_view> in_the_model(diff.relationship_ids_added.begin(),
                                                            diff.relationship_ids_added.end());
    // Both conditions are needed. With the id r1 listed and the entries added r1, added r2 and
    // removed r1, only added r2 and removed r1 remain, in their old order.
    std::erase_if(diff.relationships, [&](const ChangedRelationship& entry) {
        return entry.change == "added" && in_the_model.contains(entry.id);
    });
    // Erasing leaves the capacity as it was, so this asks for the memory of the dropped entries
    // back.
    diff.relationships.shrink_to_fit();
}

std::string diff_to_json(const Diff& diff) { return base::json::to_text(diff, base::json::Layout::compact); }

base::json::Value diff_value(const Diff& diff) {
    // Going through our own text keeps one set of omission rules; the value then orders its keys.
    auto value = base::json::parse(diff_to_json(diff));
    assert(value && "the writer's own output always parses");
    // The result is a local that ends here, so the tree is moved out of it instead of copied.
    return std::move(*value);
}

} // namespace quav::core::summary
