/*
 * Applies a list of proposed changes to a model and gathers what a reviewer should see of them.
 * make_proposal clones the model and hands the clone to check_proposal, which runs the changes in
 * order, each dispatched by its action name to one handler. The handlers share a ChangeContext:
 * names given to new items, preview lines, touched views, and boxes newly shown. A change can
 * therefore refer to what an earlier one created, but not to what a later one will. Newly shown
 * boxes get their final places after the last change, and the remaining functions turn the preview
 * into text or JSON.
 */
#include "core/assist/proposal.hpp"

#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/edit/apply_edit.hpp"
#include "core/interchange/text_helpers.hpp"
#include "core/layout/free_place.hpp"
#include "core/layout/layout_edits.hpp"
#include "core/model/lookup.hpp"
#include "core/model/record_edit.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/model/view_membership.hpp"
#include "core/planner/plan_options.hpp"
#include "core/planner/reference_architecture_edit.hpp"
#include "core/secrets/mask_secrets.hpp"
#include "core/summary/describe_changes.hpp"
#include "core/validate/validate_model.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>

namespace quav::core::assist {

namespace {

using edit::Op;
using model::CoreError;
using model::CoreResult;
using model::Model;

std::string trimmed(std::string_view text) { return std::string(base::trim_white_space(text)); }

// A text counts as given when it is present and not blank after trimming.
std::optional<std::string> given(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string t = trimmed(*text);
    if (t.empty()) return std::nullopt;
    return t;
}
// The same rule for fields that are plain strings, where a blank text is the only way to say that
// nothing was given.
std::optional<std::string> given_text(std::string_view text) {
    std::string t = trimmed(text);
    if (t.empty()) return std::nullopt;
    return t;
}

// Strips each leading dollar sign, so "$db" and "$$db" both come out as "db".
std::string_view without_dollars(std::string_view text) {
    while (text.starts_with('$')) text.remove_prefix(1);
    return text;
}

// Files the new item's id under its bare name: " $db " is stored as "db". A blank name stores
// nothing, and a name used twice points to the newer item from then on.
void register_ref(ChangeContext& context, std::string_view ref, const std::string& id) {
    const auto key = given_text(ref);
    if (!key) return;
    context.refs.insert_or_assign(std::string(without_dollars(*key)), id);
}

// Keeps the views in the order they were first touched, each listed once.
void add_view_once(ChangeContext& context, std::string_view view) {
    if (std::ranges::find(context.views, view) == context.views.end()) context.views.emplace_back(view);
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (const auto& part : parts) {
        // The separator depends on what has been written so far, not on the position: {"", "a"}
        // gives "a", while {"a", "", "b"} with ", " gives "a, , b".
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

// The most characters of one value a preview line shows.
constexpr std::size_t kMostShownChars = 200;

std::string kind_label_lower(vocabulary::ElementKind kind) {
    return base::to_lower(vocabulary::element_kind_label(kind));
}
std::string kind_label_lower(vocabulary::RelKind kind) { return base::to_lower(vocabulary::rel_kind_label(kind)); }

// Reduces an edit's outcome to the id it created. An edit that succeeded without reporting an id
// is turned into an error, since the callers have nothing to go on with.
CoreResult<std::string> created_id(const CoreResult<edit::EditOutcome>& outcome) {
    if (!outcome) return std::unexpected(outcome.error());
    if (!outcome->created) return std::unexpected(CoreError::invalid("no id"));
    return *outcome->created;
}

// Stops at the first text that does not resolve and returns its error, so a caller gets ids for
// the whole list or none. Order and repeats are kept.
CoreResult<std::vector<std::string>> resolve_elements(const ChangeContext& context, const Model& model,
                                                      const std::vector<std::string>& texts) {
    std::vector<std::string> ids;
    ids.reserve(texts.size());
    for (const auto& text : texts) ids.push_back(TRY(summary::resolve_element_ref(context.refs, model, text)));
    return ids;
}

std::string display_names(const Model& model, const std::vector<std::string>& ids) {
    std::vector<std::string> names;
    for (const auto& id : ids) names.push_back(element_display_name(model, id));
    return joined(names, ", ");
}

// Records the elements a view is about to get a first box for.
void note_shown(const Model& model, ChangeContext& context, std::string_view view_id,
                std::span<const std::string> elements) {
    // Must run before the elements are put on the view: it records those without a box yet, and
    // afterwards there would be none. A missing view is passed over here because
    // show_elements_on_view reports it.
    const auto* view = model::find_view(model, view_id);
    if (!view) return;
    for (const auto& element : elements) {
        const std::pair<std::string, std::string> box{std::string(view_id), element};
        if (!model::view_has_element(*view, element) && std::ranges::find(context.shown, box) == context.shown.end())
            context.shown.push_back(box);
    }
}

// The columns the boxes were shown in stand right of everything, far from what they connect
// to and, for an element with a container, stretching that container's group over the view:
// each goes beside its first neighbour instead, when the view shows one or its container.
CoreResult<void> place_shown_boxes(Model& model, const ChangeContext& context) {
    // The view and its membership are looked up afresh for each box. A later change may have
    // hidden or deleted the element since it was noted, and the edit in this loop changes the
    // model as well.
    for (const auto& [view_id, element] : context.shown) {
        const auto* view = model::find_view(model, view_id);
        if (!view || !model::view_has_element(*view, element)) continue;
        const auto spot = layout::free_place(model, *view, element);
        // Without a free place to suggest, the box stays where it was first put.
        if (!spot) continue;
        TRY(edit::apply_edit(
            model, Op{edit::ops::AddToView{.view = view_id, .element = element, .x = spot->x, .y = spot->y}}));
    }
    return {};
}

CoreResult<void> add_element(Model& model, ChangeContext& context, const Change& change) {
    // Kind, name and parent are settled before the edit, so a bad value among them fails the
    // change before anything is added.
    const auto kind = TRY(parse_element_kind(change.kind));
    const auto name = given(change.name);
    if (!name) return std::unexpected(CoreError::invalid("add_element needs a name"));
    std::optional<std::string> parent;
    if (const auto text = given(change.parent)) parent = TRY(summary::resolve_element_ref(context.refs, model, *text));

    base::json::TextMap properties;
    if (change.properties) {
        // On a new element there is no old value to remove, so an empty value simply drops the
        // entry.
        for (const auto& [key, value] : *change.properties)
            if (!value.empty()) properties.emplace(key, value);
    }
    // Assigned after the properties, so the lane field wins over an entry with the same key in the
    // map.
    if (const auto lane = given_text(change.lane)) properties.insert_or_assign(std::string(model::kRefLane), *lane);
    std::vector<std::string> tags = change.tags.value_or(std::vector<std::string>{});
    // Marks the element as added through a proposal, once, even if the change already lists the
    // tag.
    if (std::ranges::find(tags, "assistant") == tags.end()) tags.emplace_back("assistant");
    const auto description = given(change.description);
    const auto technology = given(change.technology);

    edit::ElementPatch patch;
    patch.description = description;
    patch.technology = technology;
    patch.tags = std::move(tags);
    if (!properties.empty()) patch.properties = std::move(properties);
    if (!change.columns.empty()) {
        std::vector<model::Column> columns;
        for (const auto& column : change.columns) columns.push_back(column_from_new_column(column));
        patch.columns = std::move(columns);
    }
    // The element is created without a view. Its views follow in the loop below, where each box is
    // noted and placed like those of show_on_view.
    const auto id = TRY(created_id(edit::apply_edit(
        model, Op{edit::ops::AddElement{.kind = kind, .name = *name, .parent = parent, .view = std::nullopt, .x = 0, .y = 0, .patch = std::move(patch)}})));
    // The parent was resolved before this, so a parent that uses the same name as this change's
    // ref means an earlier item, not the new element itself.
    register_ref(context, change.ref, id);
    context.lines.push_back({"add", fmt::format("Add {} “{}”{}", kind_label_lower(kind), *name,
                                                technology ? fmt::format(" ({})", *technology) : std::string())});
    for (const auto& text : change.views) {
        // A view that does not resolve fails the change even though the element has been added by
        // then.
        const auto view = TRY(summary::resolve_element_ref_inner(context.refs, model, text));
        const std::string element[] = {id};
        note_shown(model, context, view, element);
        TRY(show_elements_on_view(model, view, element));
        add_view_once(context, view);
    }
    return {};
}

// A proposal is written from masked text (the read tools and the MCP tools hand out "***" where
// a secret stands), so a field that quotes the stand-in back where the model holds a secret would
// write "***" over the real value: that field is left as it stands and the preview says so.
std::optional<std::string> unless_over_secret(const std::optional<std::string>& answer, std::string_view kept,
                                              std::string_view field, std::vector<std::string>& kept_fields) {
    // The nullopt stands for "leave this field alone", and the field's name goes into kept_fields
    // for the preview line. An answer that was absent to begin with passes through without being
    // noted.
    if (answer && secrets::answer_hides_kept_secret(kept, *answer)) {
        kept_fields.emplace_back(field);
        return std::nullopt;
    }
    return answer;
}

// The same for the entries of a property map: each such entry keeps its value.
std::optional<base::json::TextMap> entries_unless_over_secret(const std::optional<base::json::TextMap>& answer,
                                                               const base::json::TextMap& kept,
                                                               std::vector<std::string>& kept_fields) {
    if (!answer) return std::nullopt;
    base::json::TextMap out;
    for (const auto& [key, value] : *answer) {
        // An entry is checked against the present value under the same key; a key the item does
        // not have yet has nothing to lose and is taken as given.
        if (const auto found = kept.find(key);
            found != kept.end() && secrets::answer_hides_kept_entry(key, found->second, value)) {
            kept_fields.push_back(key);
            continue;
        }
        out.insert_or_assign(key, value);
    }
    // Every entry kept: nothing of the map is left to set.
    if (out.empty() && !answer->empty()) return std::nullopt;
    // An answer that was an empty map from the start comes back as an empty map, not as nullopt,
    // so it still counts as given.
    return out;
}

// For the fields "name" and "tags" the note begins "name, tags kept as they stand"; for a single
// field it ends that phrase with "it stands". Callers add it only when the list is not empty.
std::string kept_fields_note(const std::vector<std::string>& kept_fields) {
    return fmt::format("{} kept as {} (the proposal quoted the masked “***” over a secret)", joined(kept_fields, ", "),
                       kept_fields.size() == 1 ? "it stands" : "they stand");
}

// Works out the new values against the present element, describes them, and then makes one edit
// with everything in it, so either the whole patch is applied or the change fails.
CoreResult<void> update_element(Model& model, ChangeContext& context, const Change& change) {
    const auto id = TRY(summary::resolve_element_ref(context.refs, model, change.id));
    // A copy, not a reference: the comparisons and the preview line need the old values, and the
    // line is written after the edit.
    const model::Element before = *TRY(model::element_or_error(model, id));

    std::vector<std::string> kept_fields;
    const auto given_properties = entries_unless_over_secret(change.properties, before.properties.map(), kept_fields);
    const bool lane_given = given_text(change.lane).has_value();
    std::optional<base::json::TextMap> properties;
    if (given_properties || lane_given) {
        // Starts from the element's present properties so that entries the change does not mention
        // are carried along. With {owner: A, tier: 1} and a change of {owner: "", zone: eu} the
        // result is {tier: 1, zone: eu}: an empty value removes its key.
        properties = before.properties.map();
        if (given_properties) {
            for (const auto& [key, value] : *given_properties) {
                if (value.empty()) properties->erase(key);
                else properties->insert_or_assign(key, value);
            }
        }
        // Written last, so the lane field wins over the same key among the given properties, as in
        // add_element.
        if (lane_given) properties->insert_or_assign(std::string(model::kRefLane), trimmed(change.lane));
    }
    std::optional<std::vector<model::Column>> columns;
    if (!change.columns.empty()) columns = columns_to_add(before.columns, change.columns);
    std::optional<std::string> parent;
    // The parent has three states: absent leaves the element where it is, a text is resolved to an
    // id, and a blank text is passed on as an empty string, which is distinct from no value.
    if (change.parent) {
        if (const auto text = given(change.parent))
            parent = TRY(summary::resolve_element_ref(context.refs, model, *text));
        else parent = std::string();
    }
    std::optional<vocabulary::ElementKind> kind;
    if (given_text(change.kind)) kind = TRY(parse_element_kind(change.kind));

    std::vector<std::string> parts;
    // A blank name is treated as not given. Description and technology skip that test, so an empty
    // text for them reaches the patch as a value.
    const auto name = unless_over_secret(given(change.name), before.name, "name", kept_fields);
    const auto description = unless_over_secret(change.description, before.description, "description", kept_fields);
    const auto technology = unless_over_secret(change.technology, before.technology, "technology", kept_fields);
    auto tags = change.tags;
    // Tags have no key that pairs a new one with an old one, so each answer is tested against each
    // present tag. A single hit keeps the whole list, because the new list would replace the tag
    // that holds the secret.
    if (tags && std::ranges::any_of(before.tags, [&](const std::string& tag) {
            return std::ranges::any_of(*tags, [&](const std::string& answer) {
                return secrets::answer_hides_kept_secret(tag, answer);
            });
        })) {
        kept_fields.emplace_back("tags");
        tags.reset();
    }
    // Name and kind are mentioned when they differ from the present value; the other fields are
    // mentioned whenever the change gives them.
    if (name && *name != before.name) parts.push_back(fmt::format("rename to “{}”", *name));
    if (kind && *kind != before.kind) parts.push_back(fmt::format("make it a {}", kind_label_lower(*kind)));
    if (description) parts.emplace_back("description");
    if (technology) parts.emplace_back("technology");
    if (change.parent) parts.emplace_back("move it");
    // What an outside application sets is spelled out, so nothing hides behind one word.
    if (tags) parts.push_back(tags->empty() ? std::string("tags: none") : "tags: " + joined(*tags, ", "));
    if (properties) {
        std::vector<std::string> settings;
        // Lists what the change itself sets, not the merged map, so carried-over properties do not
        // show up as changes. Each value is cut to 200 characters in the line, while the patch
        // gets it in full.
        if (given_properties) {
            for (const auto& [key, value] : *given_properties)
                settings.push_back(value.empty() ? key + " removed" : key + "=" + std::string(interchange::first_chars(value, kMostShownChars)));
        }
        if (lane_given) settings.push_back("ref.lane=" + std::string(interchange::first_chars(trimmed(change.lane), kMostShownChars)));
        parts.push_back(settings.empty() ? std::string("properties") : "properties: " + joined(settings, ", "));
    }
    if (columns)
        parts.push_back(fmt::format("{} new column(s)", columns->size() - before.columns.size()));
    // Comes after the fields have been checked, because each check may still add a name to the
    // list.
    if (!kept_fields.empty()) parts.push_back(kept_fields_note(kept_fields));

    // Filled after the preview parts, since tags, properties and columns are moved into it and can
    // no longer be read from their own variables.
    edit::ElementPatch patch;
    patch.name = name;
    patch.description = description;
    patch.technology = technology;
    patch.tags = std::move(tags);
    patch.parent = parent;
    patch.kind = kind;
    patch.properties = std::move(properties);
    patch.columns = std::move(columns);
    TRY(edit::apply_edit(model, Op{edit::ops::UpdateElement{.id = id, .patch = std::move(patch)}}));
    context.lines.push_back({"change", fmt::format("Edit “{}”: {}", before.name, joined(parts, ", "))});
    return {};
}

CoreResult<void> delete_element(Model& model, ChangeContext& context, const Change& change) {
    const auto id = TRY(summary::resolve_element_ref(context.refs, model, change.id));
    // Read before the edit; once the element is gone the lookup would give back its id instead of
    // its name.
    const std::string name = element_display_name(model, id);
    TRY(edit::apply_edit(model, Op{edit::ops::DeleteElement{.id = id}}));
    context.lines.push_back({"remove", fmt::format("Delete “{}”", name)});
    return {};
}

CoreResult<void> add_relationship(Model& model, ChangeContext& context, const Change& change) {
    const std::string kind_text = trimmed(change.kind);
    // A blank kind and the short form "flow" both mean a data flow; any other text has to name a
    // relationship kind.
    const auto kind = (kind_text.empty() || kind_text == "flow") ? vocabulary::RelKind::data_flow
                                                                 : TRY(parse_rel_kind(change.kind));
    const auto source = TRY(summary::resolve_element_ref(context.refs, model, change.source));
    const auto target = TRY(summary::resolve_element_ref(context.refs, model, change.target));
    const std::string label = given(change.label).value_or(std::string());
    const auto id = TRY(created_id(edit::apply_edit(
        model, Op{edit::ops::AddRelationship{.kind = kind, .source = source, .target = target, .label = label, .properties = {}}})));
    if (const auto technology = given(change.technology)) {
        TRY(model::relationship_or_error(model, id));
        // The add operation is given no technology, so it is written onto the new relationship in
        // a second step.
        TRY(model::edit_relationship(model, id, [&](model::Relationship& r) { r.technology = *technology; }));
    }
    // Relationships, elements and views share one map of names, so a ref reused for another sort
    // of item replaces the earlier entry.
    register_ref(context, change.ref, id);
    // The line reads "source → target (kind: label)", with the colon and label left out when there
    // is no label.
    context.lines.push_back(
        {"add", fmt::format("{} → {} ({}{})", element_display_name(model, source), element_display_name(model, target),
                            kind_label_lower(kind), label.empty() ? std::string() : ": " + label)});
    return {};
}

// Resolving yields an id that may belong to an element or a view just as well, so the lookup
// afterwards confirms that it names a relationship. The pointer refers into the model; callers
// copy what they need from it before they edit.
CoreResult<const model::Relationship*> named_relationship(const Model& model, const ChangeContext& context,
                                                          std::string_view text) {
    const auto id = TRY(summary::resolve_element_ref_inner(context.refs, model, text));
    const auto* relationship = model::find_relationship(model, id);
    if (!relationship) return std::unexpected(CoreError::not_found(fmt::format("relationship {}", id)));
    return relationship;
}

std::string line_between(const Model& model, const model::Relationship& relationship) {
    return fmt::format("{} → {}", element_display_name(model, relationship.source),
                       element_display_name(model, relationship.target));
}

CoreResult<void> update_relationship(Model& model, ChangeContext& context, const Change& change) {
    const auto* relationship = TRY(named_relationship(model, context, change.id));
    // The id and the line's text are copied now because the pointer refers into the model that the
    // edit below changes.
    const std::string id = relationship->id;
    const std::string text = line_between(model, *relationship);
    std::optional<vocabulary::RelKind> kind;
    if (given_text(change.kind)) kind = TRY(parse_rel_kind(change.kind));
    std::vector<std::string> kept_fields;
    edit::RelationshipPatch patch;
    patch.label = unless_over_secret(change.label, relationship->label, "label", kept_fields);
    patch.technology = unless_over_secret(change.technology, relationship->technology, "technology", kept_fields);
    patch.kind = kind;
    patch.properties = entries_unless_over_secret(change.properties, relationship->properties.map(), kept_fields);
    TRY(edit::apply_edit(model, Op{edit::ops::UpdateRelationship{.id = id, .patch = std::move(patch)}}));
    // The edited fields are not spelled out for a line; the preview adds detail only for fields
    // that kept their value.
    context.lines.push_back({"change", kept_fields.empty() ? fmt::format("Edit line {}", text)
                                                           : fmt::format("Edit line {}: {}", text,
                                                                         kept_fields_note(kept_fields))});
    return {};
}

CoreResult<void> delete_relationship(Model& model, ChangeContext& context, const Change& change) {
    const auto* relationship = TRY(named_relationship(model, context, change.id));
    const std::string id = relationship->id;
    // Taken while the relationship still exists, since the line is written after its removal.
    const std::string text = line_between(model, *relationship);
    TRY(edit::apply_edit(model, Op{edit::ops::DeleteRelationship{.id = id}}));
    context.lines.push_back({"remove", fmt::format("Delete line {}", text)});
    return {};
}

CoreResult<void> add_view(Model& model, ChangeContext& context, const Change& change) {
    const auto name = given(change.name);
    if (!name) return std::unexpected(CoreError::invalid("add_view needs a name"));
    // Created without automatic content, so the view holds just the elements this change lists.
    const auto id = TRY(created_id(edit::apply_edit(
        model, Op{edit::ops::AddView{.name = *name, .viewpoint = vocabulary::Viewpoint::custom, .populate = false}})));
    if (const auto description = given(change.description)) {
        TRY(model::view_or_error(model, id));
        // The add operation is given no description, so a description is set on the finished
        // record.
        TRY(model::edit_view(model, id, [&](model::View& v) { v.description = *description; }));
    }
    const auto elements = TRY(resolve_elements(context, model, change.elements));
    TRY(show_elements_on_view(model, id, elements));
    // The full layout replaces the positions show_elements_on_view gave, which is why these boxes
    // are not noted for placing later. A view without listed elements has nothing to lay out.
    if (!change.elements.empty())
        TRY(edit::apply_edit(model, Op{layout::AutoLayout{.view = id, .grid = std::nullopt}}));
    register_ref(context, change.ref, id);
    context.lines.push_back({"view", fmt::format("New view “{}” with {} box(es)", *name, change.elements.size())});
    add_view_once(context, id);
    return {};
}

// Confirms that the resolved id is a view, which lets show_on_view and hide_from_view read the
// view's name straight from the lookup without a null test.
CoreResult<std::string> named_view(const Model& model, const ChangeContext& context, std::string_view text) {
    const auto id = TRY(summary::resolve_element_ref_inner(context.refs, model, text));
    if (!model::find_view(model, id)) return std::unexpected(CoreError::not_found(fmt::format("view '{}'", id)));
    return id;
}

CoreResult<void> show_on_view(Model& model, ChangeContext& context, const Change& change) {
    const auto view = TRY(named_view(model, context, change.view));
    const auto elements = TRY(resolve_elements(context, model, change.elements));
    const std::string name = model::find_view(model, view)->name;
    // Noted before the next call puts the boxes on the view; in the other order none would count
    // as new.
    note_shown(model, context, view, elements);
    TRY(show_elements_on_view(model, view, elements));
    context.lines.push_back({"view", fmt::format("Show {} on “{}”", display_names(model, elements), name)});
    add_view_once(context, view);
    return {};
}

CoreResult<void> hide_from_view(Model& model, ChangeContext& context, const Change& change) {
    const auto view = TRY(named_view(model, context, change.view));
    const auto elements = TRY(resolve_elements(context, model, change.elements));
    const std::string name = model::find_view(model, view)->name;
    for (const auto& element : elements) {
        // Looked up again on each pass, since the removal changes the view. The membership test
        // skips elements that are not shown and makes a repeated id harmless.
        const auto* shown = model::find_view(model, view);
        if (shown && model::view_has_element(*shown, element))
            TRY(edit::apply_edit(model, Op{edit::ops::RemoveFromView{.view = view, .element = element}}));
    }
    context.lines.push_back({"view", fmt::format("Hide {} from “{}”", display_names(model, elements), name)});
    add_view_once(context, view);
    return {};
}

CoreResult<void> layout_view(Model& model, ChangeContext& context, const Change& change) {
    // The id is not checked to be a view at this point; a failure of the layout edit or of the
    // lookup after it ends the change.
    const auto view = TRY(summary::resolve_element_ref_inner(context.refs, model, change.view));
    TRY(edit::apply_edit(model, Op{layout::AutoLayout{.view = view, .grid = std::nullopt}}));
    const auto* laid = TRY(model::view_or_error(model, view));
    context.lines.push_back({"view", fmt::format("Lay out “{}” again", laid->name)});
    add_view_once(context, view);
    return {};
}

CoreResult<void> reference_architecture(Model& model, ChangeContext& context, const Change& change) {
    std::optional<std::string> view;
    if (given_text(change.view)) view = TRY(summary::resolve_element_ref_inner(context.refs, model, change.view));
    auto elements = TRY(resolve_elements(context, model, change.elements));
    // Starts from the options that an empty JSON object produces, or from PlanOptions::empty() if
    // that cannot be read, and then sets the three fields a proposal can influence.
    auto options = base::json::from_text<planner::PlanOptions>("{}").value_or(planner::PlanOptions::empty());
    options.ids = std::move(elements);
    options.name = given(change.name).value_or(std::string());
    options.from_view = std::move(view);
    const auto outcome =
        TRY(edit::apply_edit(model, Op{planner::ReferenceArchitecture{.options = std::move(options)}}));
    // The planner edit reports the view it made as the created id; the name shown in the preview
    // is read from that view.
    if (!outcome.created) return std::unexpected(CoreError::invalid("no view"));
    const auto* planned = TRY(model::view_or_error(model, *outcome.created));

    context.lines.push_back(
        {"view", fmt::format("Lay out “{}” on the lakehouse reference architecture", planned->name)});
    add_view_once(context, planned->id);
    return {};
}

using ActionBody = CoreResult<void> (*)(Model&, ChangeContext&, const Change&);

// Pairs an action name with its handler. The handlers share one signature, so a plain function
// pointer is enough.
struct Action {
    std::string_view name;
    ActionBody body;
};

// Supporting another action takes a handler defined above this table and a row in it; a name
// without a row ends in the "unknown action" error.
constexpr Action kActions[] = {
    {"add_element", add_element},
    {"update_element", update_element},
    {"delete_element", delete_element},
    {"add_relationship", add_relationship},
    {"update_relationship", update_relationship},
    {"delete_relationship", delete_relationship},
    {"add_view", add_view},
    {"show_on_view", show_on_view},
    {"hide_from_view", hide_from_view},
    {"layout_view", layout_view},
    {"reference_architecture", reference_architecture},
};

// Each line becomes an array of two strings, category first, such as ["remove", "Delete
// “Orders”"].
void write_lines(base::json::Writer& writer, const std::vector<PreviewLine>& lines) {
    writer.begin_array();
    for (const auto& line : lines) {
        writer.begin_array();
        writer.string(line.category);
        writer.string(line.text);
        writer.end_array();
    }
    writer.end_array();
}

void write_texts(base::json::Writer& writer, const std::vector<std::string>& texts) {
    writer.begin_array();
    for (const auto& text : texts) writer.string(text);
    writer.end_array();
}

} // namespace

CoreResult<void> apply_proposed_change(Model& model, ChangeContext& context, const Change& change) {
    // The name has to match exactly: it is neither trimmed nor changed in case, so "Add_view" is
    // unknown.
    for (const auto& action : kActions)
        if (action.name == change.action) return action.body(model, context, change);
    return std::unexpected(CoreError::invalid(fmt::format("unknown action “{}”", change.action)));
}

// Changes the model it is given. If a change fails, the ones before it stay applied, so a caller
// that needs the model untouched passes a copy, as make_proposal does.
CoreResult<ProposalPreview> check_proposal(Model& model, std::span<const Change> changes) {
    if (changes.empty()) return std::unexpected(CoreError::invalid("the proposal has no changes"));
    ChangeContext context;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const auto applied = apply_proposed_change(model, context, changes[i]);
        // The first failure ends the run. Changes are counted from one in the message, so index 1
        // is reported as "change 2", followed by its action and the cause.
        if (!applied)
            return std::unexpected(CoreError::invalid(
                fmt::format("change {} ({}): {}", i + 1, changes[i].action, model::fmt_core_error(applied.error()))));
    }
    // Waits until the changes are through, because neighbours and containers that guide the
    // placing may be added by a later change than the one that showed the box.
    TRY(place_shown_boxes(model, context));
    ProposalPreview preview;
    preview.lines = std::move(context.lines);
    preview.views = std::move(context.views);
    return preview;
}

// Reports failure inside the result instead of as an error: a non-empty error text means the
// proposal did not apply, and the other fields are then empty.
ProposalPreview make_proposal(const Model& model, std::span<const Change> changes) {
    Model copy = model::clone_model(model);
    auto checked = check_proposal(copy, changes);
    if (!checked) {
        ProposalPreview failed;
        failed.error = model::fmt_core_error(checked.error());
        return failed;
    }
    ProposalPreview preview = std::move(*checked);
    preview.diff = summary::describe_changes(model, copy);
    // Issues are told apart by their message text. One whose message the unchanged model already
    // produces is not reported as new, and the list stops at kMostNewIssues.
    std::set<std::string, std::less<>> known;
    for (const auto& issue : validate::validate_model(model)) known.insert(issue.message);
    for (const auto& issue : validate::validate_model(copy)) {
        if (preview.new_issues.size() == kMostNewIssues) break;
        if (!known.contains(issue.message)) preview.new_issues.push_back(issue.message);
    }
    return preview;
}

// Words the outcome for the language model that made the proposal: on failure the cause and a
// request to try again, otherwise the effects and the reminder that nothing has been applied yet.
std::string describe_proposal(std::string_view id, const ProposalPreview& preview) {
    if (!preview.error.empty())
        return fmt::format(
            "The proposal could not be applied and was NOT shown to the user: {}. Fix it and call propose_changes "
            "again.",
            preview.error);
    std::string out = fmt::format("Proposal {} is shown to the user for review (not applied yet). It would:\n", id);
    for (const auto& line : preview.lines) out += "- " + line.text + "\n";
    if (!preview.new_issues.empty())
        out += "New validation issues it would cause: " + joined(preview.new_issues, "; ") + "\n";
    out += "Tell the user briefly what you proposed; do not say it is done until they accept.";
    return out;
}

// Blanks around the text are ignored for the lookup, but the error quotes the text exactly as it
// was given.
CoreResult<vocabulary::ElementKind> parse_element_kind(std::string_view text) {
    if (const auto kind = vocabulary::find_element_kind(base::trim_white_space(text))) return *kind;
    return std::unexpected(CoreError::invalid(fmt::format("“{}” is not a valid element kind", text)));
}

CoreResult<vocabulary::RelKind> parse_rel_kind(std::string_view text) {
    if (const auto kind = vocabulary::find_rel_kind(base::trim_white_space(text))) return *kind;
    return std::unexpected(CoreError::invalid(fmt::format("“{}” is not a valid relationship kind", text)));
}

// Falls back to the id, so a line about an element that cannot be found still says which one was
// meant.
std::string element_display_name(const Model& model, std::string_view id) {
    const auto* element = model::find_element(model, id);
    return element ? element->name : std::string(id);
}

std::string element_row(const Model& model, const model::Element& element) {
    std::string parent;
    if (element.parent) {
        // The parent shows as "name (id)"; an element without one, or with one that cannot be
        // found, leaves the field blank.
        if (const auto* found = model::find_element(model, *element.parent))
            parent = fmt::format("{} ({})", found->name, found->id);
    }
    return fmt::format("{} | {} | {} | {} | {}", element.id, vocabulary::name(element.kind), element.name,
                       element.technology, parent);
}

// Gives a box to each listed element that has none on the view, in a block to the right of what is
// already there. Existing boxes are not moved, and if nothing is missing the model is not edited.
CoreResult<void> show_elements_on_view(Model& model, std::string_view view_id, std::span<const std::string> elements) {
    const auto* view = model::find_view(model, view_id);
    if (!view) return std::unexpected(CoreError::not_found(fmt::format("view '{}'", view_id)));
    std::vector<std::string> kept;
    for (const auto& element : elements)
        if (!model::view_has_element(*view, element)) kept.push_back(element);
    if (kept.empty()) return {};
    double start_x = 0;
    double start_y = 0;
    if (!view->nodes.empty()) {
        // The infinities make the first box set both values. The block starts right of the widest
        // reach and level with the topmost box, and a box without a width counts as 200. For boxes
        // at (0, 40) without a width and at (300, 10) with width 150, the start is 450 + 120 = 570
        // across and 10 down.
        start_x = -std::numeric_limits<double>::infinity();
        start_y = std::numeric_limits<double>::infinity();
        for (const auto& node : view->nodes) {
            start_x = std::max(start_x, node.x + node.w.value_or(200.0));
            start_y = std::min(start_y, node.y);
        }
        start_x += 120;
    }
    const std::string view_name(view_id);
    for (std::size_t k = 0; k < kept.size(); ++k) {
        // Fills columns of eight from top to bottom. From a start of (570, 10), the box with k = 9
        // goes to column 1, row 1, which is (830, 140).
        TRY(edit::apply_edit(model, Op{edit::ops::AddToView{.view = view_name,
                                                            .element = kept[k],
                                                            .x = start_x + static_cast<double>(k / 8) * 260,
                                                            .y = start_y + static_cast<double>(k % 8) * 130}}));
    }
    return {};
}

model::Column column_from_new_column(const NewColumn& column) {
    model::Column out;
    out.name = trimmed(column.name);
    out.data_type = trimmed(column.data_type);
    // Only the marks this system makes: any other text an answer brings leaves the column unkeyed.
    if (const auto key = model::ColumnKey::from_text(column.key); key.mark() != model::ColumnKey::other) out.key = key;
    // A primary key column is the one case that does not allow null; the new column's own fields
    // have no say in it.
    out.nullable = out.key != model::ColumnKey::primary;
    out.description = column.description;
    return out;
}

// Returns the present columns unchanged and in order, followed by those whose names are new. A
// given column that matches a present one is dropped, so its type or key does not alter the
// existing column.
std::vector<model::Column> columns_to_add(std::span<const model::Column> existing, std::span<const NewColumn> added) {
    std::vector<model::Column> out(existing.begin(), existing.end());
    for (const auto& column : added) {
        const std::string name = base::ascii_lower(trimmed(column.name));
        // Searches the growing result, not just the present columns, so repeats among the new ones
        // collapse too. With "ID" present and " id ", "Total", "total" given, the result is "ID",
        // "Total".
        const bool known = std::ranges::any_of(out, [&](const model::Column& c) { return base::ascii_lower(c.name) == name; });
        if (!known) out.push_back(column_from_new_column(column));
    }
    return out;
}

// The four main keys are written even when their lists are empty; "error" appears only for a
// failed proposal, so a reader can take its presence as the sign of failure.
void write_proposal_preview(base::json::Writer& writer, const ProposalPreview& preview) {
    writer.begin_object();
    writer.key("lines");
    write_lines(writer, preview.lines);
    writer.key("diff");
    base::json::Codec<summary::Diff>::write(writer, preview.diff);
    writer.key("new_issues");
    write_texts(writer, preview.new_issues);
    writer.key("views");
    write_texts(writer, preview.views);
    if (!preview.error.empty()) {
        writer.key("error");
        writer.string(preview.error);
    }
    writer.end_object();
}

std::string proposal_preview_text(const ProposalPreview& preview) {
    base::json::Writer writer;
    write_proposal_preview(writer, preview);
    return writer.take();
}

base::json::Value proposal_preview_value(const ProposalPreview& preview) {
    // Goes through the text form, so both forms come from the one writer and cannot drift apart.
    // Taking value() directly relies on that writer producing valid JSON.
    return base::json::parse(proposal_preview_text(preview)).value();
}

} // namespace quav::core::assist
