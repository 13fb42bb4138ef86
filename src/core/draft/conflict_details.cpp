/*
 * Explains merge conflicts by listing the fields where draft and model differ, with the text each
 * of the three sides shows. describe_conflicts renumbers the draft, wraps the models in Side and
 * picks the list for the conflict's kind. item_detail then finds the item on each side, values_of
 * turns it into rows of name and text, and differing compares the rows by position. The rows of
 * one item must therefore have the same count and order on all sides. Since text is compared and
 * not records, a difference is listed only if a row spells it out.
 */
#include "core/draft/conflict_details.hpp"

#include "core/draft/addition_ids.hpp"
#include "core/vocabulary/element_kind.hpp"
#include "core/vocabulary/rel_kind.hpp"
#include "core/vocabulary/viewpoint.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <type_traits>
#include <unordered_map>

namespace quav::core::draft {

using base::json::field;
using base::json::Need;
using base::json::Omit;
using model::Model;

// The pointer only selects the overload by type and is never read. The description is built on the
// first call and shared by later ones.
const base::json::RecordDesc& json_record(const ConflictField*) {
    static const base::json::RecordDesc desc = base::json::make_record(
        "ConflictField", {
                             field<&ConflictField::field>("field", Need::required),
                             field<&ConflictField::base>("base", Need::optional, Omit::when_none),
                             field<&ConflictField::draft>("draft", Need::optional, Omit::when_none),
                             field<&ConflictField::model>("model", Need::optional, Omit::when_none),
                             field<&ConflictField::lost_if_draft_kept>("lost_if_draft_kept", Need::required),
                             field<&ConflictField::lost_if_model_kept>("lost_if_model_kept", Need::required),
                         });
    return desc;
}

const base::json::RecordDesc& json_record(const ConflictDetail*) {
    static const base::json::RecordDesc desc = base::json::make_record(
        "ConflictDetail", {
                              field<&ConflictDetail::kind>("kind", Need::required),
                              field<&ConflictDetail::id>("id", Need::required),
                              field<&ConflictDetail::name>("name", Need::required),
                              field<&ConflictDetail::removed_in>("removed_in", Need::defaulted, Omit::when_empty),
                              field<&ConflictDetail::fields>("fields", Need::required),
                          });
    return desc;
}

namespace {

// A record's fields as a reader sees them, in the order the review lists them.
using FieldValues = std::vector<std::pair<std::string_view, std::string>>;

// One side of the comparison: its model and the names of its elements, which stand in for the
// ids a record points at (a parent, a line's ends, a box).
class Side {
public:
    // Keeps a reference to the model and borrows its element ids as keys, so the model must
    // outlive this object; a temporary must not be passed in.
    explicit Side(const Model& model) : model_(model) {
        for (const auto& element : model.elements) names_[element->id] = element->name;
    }

    [[nodiscard]] std::string name_of(std::string_view id) const {
        // An id that no element of this side has is shown as it stands, so a reference to a
        // missing element still gives a readable value.
        auto found = names_.find(id);
        return found == names_.end() ? std::string(id) : found->second;
    }

    // The last item with that id, as the merge matches them.
    template <class T>
    [[nodiscard]] static const T* find(const model::SharedList<T>& items, std::string_view id) {
        const T* found = nullptr;
        for (const auto& item : items)
            if (item->id == id) found = item.get();
        return found;
    }

    [[nodiscard]] const Model& model() const { return model_; }

private:
    const Model& model_;
    std::unordered_map<std::string_view, std::string> names_;
};

// Gives "owner: sales; tier: 1" for two entries and an empty string for none.
template <class Map>
std::string properties_text(const Map& properties) {
    std::vector<std::string> pairs;
    for (const auto& [key, value] : properties) pairs.push_back(fmt::format("{}: {}", key, value));
    return fmt::format("{}", fmt::join(pairs, "; "));
}

// Columns read "id int", or just "id" when the type is empty. Tags and columns are joined in
// stored order, so moving one counts as a difference even when the set is the same. A missing
// parent gives an empty text and not a missing row, which would shift the rows below it.
FieldValues values_of(const model::Element& element, const Side& side) {
    std::vector<std::string> columns;
    for (const auto& column : element.columns)
        columns.push_back(column.data_type.empty() ? column.name.str() : fmt::format("{} {}", column.name, column.data_type));
    return {
        {"Name", element.name},
        {"Kind", std::string(vocabulary::element_kind_label(element.kind))},
        {"Parent", element.parent ? side.name_of(*element.parent) : std::string()},
        {"Technology", element.technology},
        {"Description", element.description},
        {"Icon", element.icon},
        {"Tags", fmt::format("{}", fmt::join(element.tags, ", "))},
        {"Properties", properties_text(element.properties)},
        {"Columns", fmt::format("{}", fmt::join(columns, ", "))},
    };
}

FieldValues values_of(const model::Relationship& relationship, const Side& side) {
    return {
        {"Kind", std::string(vocabulary::rel_kind_label(relationship.kind))},
        {"From", side.name_of(relationship.source)},
        {"To", side.name_of(relationship.target)},
        {"Label", relationship.label},
        {"Technology", relationship.technology},
        {"Properties", properties_text(relationship.properties)},
    };
}

// One field per box, named after the box's element, so that a conflict on one moved box names
// that box: a single field of every box's place listed them all. `boxes` are the elements boxed
// on any side, each field's name borrowing from it; a box a side lacks is "not on the view".
FieldValues values_of(const model::View& view, const Side& side, const std::vector<std::string>& boxes,
                      const std::vector<std::string>& box_fields) {
    FieldValues values{
        {"Name", view.name},
        {"Viewpoint", std::string(vocabulary::viewpoint_label(view.viewpoint))},
        {"Description", view.description},
    };
    // `boxes` and `box_fields` run in parallel. A row is added for each entry even when this view
    // lacks the box, which keeps the rows after it at the same index on all sides.
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        std::string box = "not on the view";
        // The loop runs on after a match, so if an element is boxed twice the last box gives the
        // text.
        for (const auto& node : view.nodes) {
            if (node.element != boxes[i]) continue;
            box = fmt::format("at {}, {}", node.x, node.y);
            // The size appears when either measure is set, and the unset one prints as 0: a box at
            // 100, 0 with only a width of 120 reads "at 100, 0 (120 × 0)".
            if (node.w || node.h) box += fmt::format(" ({} × {})", node.w.value_or(0), node.h.value_or(0));
        }
        values.emplace_back(box_fields[i], std::move(box));
    }
    values.emplace_back("Fields shown", view.show_fields ? "yes" : "no");
    values.emplace_back("Properties", properties_text(view.properties));
    return values;
}

FieldValues model_values(const Model& model) {
    return {
        {"Name", model.name},
        {"Description", model.description},
        {"Properties", properties_text(model.properties)},
    };
}

// The fields in which the two sides differ, or, where one side deleted the item, those the other
// side changed; each with what the choice of side drops.
std::vector<ConflictField> differing(const std::optional<FieldValues>& base, const std::optional<FieldValues>& draft,
                                     const std::optional<FieldValues>& model) {
    // Any side that has the item can supply the row names and the count, because these are the
    // same on all sides. At least one side must be present, or the last dereference has nothing to
    // read.
    const FieldValues& any = draft ? *draft : model ? *model : *base;
    std::vector<ConflictField> fields;
    for (std::size_t i = 0; i < any.size(); ++i) {
        // A side without the item gives no value, which is distinct from an empty text. An item
        // missing from base thus differs from base in each row, even in rows that are empty.
        auto value = [i](const std::optional<FieldValues>& side) {
            return side ? std::optional<std::string>((*side)[i].second) : std::nullopt;
        };
        ConflictField entry{
            .field = std::string(any[i].first), .base = value(base), .draft = value(draft), .model = value(model)};
        if (entry.draft && entry.model) {
            if (*entry.draft == *entry.model) continue;
            // A choice loses something only where the other side moved away from base. With base
            // "pays", draft "charges" and model "pays", keeping the draft loses nothing and
            // keeping the model loses the draft's label. With no base value both flags are set.
            entry.lost_if_draft_kept = entry.model != entry.base;
            entry.lost_if_model_kept = entry.draft != entry.base;
        } else if (entry.model) {
            // The draft lacks the item here. A field the model left as in base is skipped, since
            // the deletion drops no new work there.
            if (entry.model == entry.base) continue;
            entry.lost_if_draft_kept = true; // the draft's deletion takes the model's change with it
        } else if (entry.draft) {
            if (entry.draft == entry.base) continue;
            entry.lost_if_model_kept = true;
        }
        fields.push_back(std::move(entry));
    }
    return fields;
}

// `list` is a pointer to member, so the same list is read from all three models and its item type
// picks the matching values_of.
template <class T>
ConflictDetail item_detail(const DraftConflict& conflict, const model::SharedList<T> Model::*list, const Side& base,
                           const Side& draft, const Side& current) {
    ConflictDetail detail{.kind = conflict.kind, .id = conflict.id, .name = conflict.name};
    // A view's boxes on any side, in the order the sides first show them, each named by the
    // first side that knows its element.
    std::vector<std::string> boxes;
    std::vector<std::string> box_fields;
    if constexpr (std::is_same_v<T, model::View>) {
        // Collects the union of boxes before any row is made. If base shows a1 and a2 and the
        // model adds a3, all sides get three box rows, in that order.
        for (const Side* side : {&base, &draft, &current}) {
            const T* item = Side::find(side->model().*list, conflict.id);
            if (!item) continue;
            for (const auto& node : item->nodes) {
                if (std::ranges::find(boxes, node.element) != boxes.end()) continue;
                boxes.push_back(node.element);
                // One name serves all sides, so an element renamed in the draft still appears
                // under its base name. If no side knows the element, base's name_of falls back to
                // the id.
                const Side* named = &base;
                for (const Side* other : {&base, &draft, &current})
                    if (Side::find(other->model().elements, node.element)) {
                        named = other;
                        break;
                    }
                box_fields.push_back(fmt::format("Box {}", named->name_of(node.element)));
            }
        }
    }
    // Must run after the box lists are complete: the rows borrow their names from `box_fields`,
    // and growing that vector could move the strings.
    const auto values = [&](const Side& side) -> std::optional<FieldValues> {
        const T* item = Side::find(side.model().*list, conflict.id);
        if (!item) return std::nullopt;
        if constexpr (std::is_same_v<T, model::View>) {
            return values_of(*item, side, boxes, box_fields);
        } else {
            return values_of(*item, side);
        }
    };
    auto b = values(base);
    auto d = values(draft);
    auto c = values(current);
    // With the item on neither side there is nothing to compare, so the detail goes out without
    // fields. This also means that at most one of the two assignments below takes effect.
    if (!d && !c) return detail;
    // Absence counts as removal only if base had the item; otherwise the other side simply added
    // it.
    if (b && !d) detail.removed_in = "draft";
    if (b && !c) detail.removed_in = "model";
    detail.fields = differing(b, d, c);
    return detail;
}

} // namespace

std::vector<ConflictDetail> describe_conflicts(const Model& base, const Model& draft_as_made, const Model& current,
                                               const std::vector<DraftConflict>& conflicts) {
    // Ids are looked up in the renumbered draft, so that an unrelated addition under the same id
    // is not taken for the draft's version. The Side objects refer to this local, so it has to be
    // declared before them and live as long.
    const Model draft_model = separate_draft_additions(base, draft_as_made, current);
    const Side base_side(base);
    const Side draft_side(draft_model);
    const Side current_side(current);
    std::vector<ConflictDetail> details;
    details.reserve(conflicts.size());
    for (const auto& conflict : conflicts) {
        if (conflict.kind == "element") {
            details.push_back(item_detail(conflict, &Model::elements, base_side, draft_side, current_side));
        } else if (conflict.kind == "relationship") {
            details.push_back(item_detail(conflict, &Model::relationships, base_side, draft_side, current_side));
        } else if (conflict.kind == "view") {
            details.push_back(item_detail(conflict, &Model::views, base_side, draft_side, current_side));
        } else {
            // Any other kind is treated as a conflict on the model's own fields. All three models
            // exist, so `removed_in` stays empty and the first branch of differing handles the
            // rows.
            ConflictDetail detail{.kind = conflict.kind, .id = conflict.id, .name = conflict.name};
            detail.fields = differing(model_values(base), model_values(draft_model), model_values(current));
            details.push_back(std::move(detail));
        }
    }
    return details;
}

} // namespace quav::core::draft
