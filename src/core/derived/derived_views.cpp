/*
 * Turns questions about an element (what is inside it, what it touches, its lineage, its impact,
 * its calls) into views of the model. Each op first gathers member ids from the relationships and
 * the parent links, then picks a viewpoint, and only then changes the model. Two helpers do the
 * changing: ensure_derived_view works on a view with a fixed id and adds the nodes it lacks, while
 * add_new_view makes another view each time. Both put nodes at 0,0 and leave their positions to
 * the layout that follows, so nodes must be in the view before it is laid out.
 */
#include "core/derived/derived_views.hpp"

#include "base/try.hpp"
#include "core/derived/derived_view_edits.hpp"
#include "core/layout/layout.hpp"
#include "core/layout/layout_settings.hpp"
#include "core/lineage/reach.hpp"
#include "core/lineage/trace.hpp"
#include "core/model/ids.hpp"
#include "core/model/lookup.hpp"
#include "core/model/node.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/shared_record.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <span>
#include <unordered_set>

namespace quav::core::derived {

namespace {

using model::CoreError;
using model::CoreResult;
using model::ElementKind;
using model::Viewpoint;

CoreError element_not_found(std::string_view id) { return CoreError::not_found(fmt::format("element '{}'", id)); }

// On success the pointer is never null, so a caller may dereference what TRY gives it.
CoreResult<const model::Element*> find_or_fail(const model::ElementIndex& elements, std::string_view id) {
    const model::Element* element = elements.find(id);
    if (element == nullptr) return std::unexpected(element_not_found(id));
    return element;
}

// custom is answered before the vocabulary is asked, as it takes elements of every kind; another
// viewpoint takes only the kinds in its list.
bool admits(Viewpoint viewpoint, ElementKind kind) {
    if (viewpoint == Viewpoint::custom) return true;
    const auto kinds = vocabulary::viewpoint_kinds(viewpoint);
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

CoreResult<void> lay_out(model::Model& model, const std::string& view_id) {
    return layout::lay_out_view(model, view_id, {.grid = std::nullopt, .settings = std::nullopt});
}

// The view's own layout settings, folded into the window's shape where that reads better.
CoreResult<void> lay_out_for_window(model::Model& model, const std::string& view_id) {
    const model::View* view = model::find_view(model, view_id);
    // Without a view there are no settings to read, so the plain layout call decides what the
    // caller gets back.
    if (view == nullptr) return lay_out(model, view_id);
    layout::LayoutSettings settings = layout::parse_layout_settings(*view);
    // Set on a local value handed to this one layout run; the view's stored properties aren't
    // written here.
    settings.fit_window = true;
    return layout::lay_out_view(model, view_id, {.grid = std::nullopt, .settings = settings});
}

// Table A: the viewpoint of what is inside an element.
Viewpoint inside_viewpoint(const model::Model& model, const model::Element& element) {
    switch (element.kind) {
    case ElementKind::capability:
    case ElementKind::process: return Viewpoint::capability_map;
    case ElementKind::team: return Viewpoint::governance;
    case ElementKind::software_system: return Viewpoint::container;
    case ElementKind::container:
    case ElementKind::application:
    case ElementKind::service: return Viewpoint::component;
    case ElementKind::schema:
    case ElementKind::database:
    case ElementKind::data_warehouse:
    case ElementKind::data_product: {
        // Only direct children count. A schema whose tables have columns opens as a data model,
        // while a database whose children are schemas without columns opens as lineage.
        const bool has_fields = std::any_of(model.elements.begin(), model.elements.end(), [&](const auto& child) {
            return child->parent == element.id && !child->columns.empty();
        });
        return has_fields ? Viewpoint::data_model : Viewpoint::data_lineage;
    }
    case ElementKind::catalog:
    case ElementKind::data_lake:
    case ElementKind::dataset:
    case ElementKind::ml_model: return Viewpoint::data_lineage;
    case ElementKind::cloud_region:
    case ElementKind::environment:
    case ElementKind::network:
    case ElementKind::cluster: return Viewpoint::infrastructure;
    case ElementKind::code_package:
    case ElementKind::code_module:
    case ElementKind::code_class:
    case ElementKind::code_function: return Viewpoint::code_structure;
    // custom admits every kind, so for the remaining kinds inside_view drops no neighbour because
    // of its kind.
    default: return Viewpoint::custom;
    }
}

// Table B: the viewpoint of an element's context.
Viewpoint context_viewpoint(ElementKind kind) {
    // Differs from the inside table on purpose of place: a container's inside is shown as
    // components, its surroundings as containers. A dataset's context is a data model although its
    // inside is lineage.
    switch (kind) {
    case ElementKind::person:
    case ElementKind::software_system: return Viewpoint::system_context;
    case ElementKind::container: return Viewpoint::container;
    case ElementKind::dataset:
    case ElementKind::table: return Viewpoint::data_model;
    default: return Viewpoint::custom;
    }
}

// What is inside the element; a source file or class takes the members of its classes too, to
// any depth. Each id once, so classes nested in one another end.
std::vector<std::string> contents_of(const model::Model& model, const model::ElementIndex& elements,
                                     const model::Element& element) {
    std::vector<std::string> contents;
    append_child_ids(model, element.id, contents);
    // For other kinds the direct children are the whole answer; going deeper is only for source
    // files and classes.
    if (element.kind != ElementKind::code_module && element.kind != ElementKind::code_class) return contents;
    std::unordered_set<std::string> listed(contents.begin(), contents.end());
    // Counted by index because the loop appends to the list it walks, which would invalidate
    // iterators. For a module with class A, where A holds f and class B, and B holds g, the list
    // grows from A to A, f, B and then to A, f, B, g.
    for (std::size_t i = 0; i < contents.size(); ++i) {
        const model::Element* entry = elements.find(contents[i]);
        if (entry == nullptr || entry->kind != ElementKind::code_class) continue;
        std::vector<std::string> members;
        append_child_ids(model, entry->id, members);
        for (auto& member : members) {
            // The set stores its own copy before the string is moved into the list, so the order
            // of the two steps matters.
            if (listed.insert(member).second) contents.push_back(std::move(member));
        }
    }
    return contents;
}

CoreResult<std::string> inside_view(model::Model& model, const model::ElementIndex& elements,
                                    const model::Element& element, std::vector<std::string> contents) {
    const Viewpoint viewpoint = inside_viewpoint(model, element);
    // These are views into the strings of contents, so contents must stay as it is until the loop
    // below is done. That is why the ids are copied into members and not moved.
    const std::unordered_set<std::string_view> inside(contents.begin(), contents.end());
    std::vector<std::string> members{element.id};
    members.insert(members.end(), contents.begin(), contents.end());
    std::unordered_set<std::string_view> taken;
    for (const auto& line : model.relationships) {
        const bool source_in = inside.contains(line->source);
        const bool target_in = inside.contains(line->target);
        // A line matters only if it crosses the border. With both ends inside, both are members
        // already; with both outside, it says nothing about this element.
        if (source_in == target_in) continue;
        const std::string& outside = source_in ? line->target : line->source;
        if (outside == element.id || taken.contains(outside)) continue;
        // Not being a direct child doesn't make an element a neighbour. If system S holds
        // containers C and D, and K sits in C, a line from D to K reaches an id that isn't in
        // contents, but S is among K's ancestors, so K is left out.
        const auto chain = elements.ancestors(outside);
        if (std::find(chain.begin(), chain.end(), element.id) != chain.end()) continue;
        const model::Element* other = elements.find(outside);
        // Skips an end that matches no element, and kinds the viewpoint has no place for.
        if (other == nullptr || !admits(viewpoint, other->kind)) continue;
        taken.insert(outside);
        members.push_back(outside);
    }
    // Only the two data viewpoints also get the elements that their members sit in.
    if (viewpoint == Viewpoint::data_model || viewpoint == Viewpoint::data_lineage) {
        members = lineage::expand_with_ancestors(model, std::move(members));
    }
    const DerivedView view{
        .id = fmt::format("view-open-{}", element.id),
        .name = element.name,
        .viewpoint = viewpoint,
        .description = fmt::format("Inside {} ({}).", element.name, vocabulary::element_kind_label(element.kind)),
        .fit_window = true,
    };
    // The id depends on the element alone, so opening it again leads to the same view and adds
    // only what is new.
    return ensure_derived_view(model, view, members);
}

CoreResult<std::string> context_view(model::Model& model, const model::Element& element) {
    std::vector<std::string> members{element.id};
    std::unordered_set<std::string_view> seen;
    for (const auto& line : model.relationships) {
        // Stays null for a line that touches the element at neither end.
        const std::string* other = nullptr;
        if (line->source == element.id) other = &line->target;
        else if (line->target == element.id) other = &line->source;
        // A neighbour joined by several lines is listed once, at the place of its first line.
        if (other != nullptr && seen.insert(*other).second) members.push_back(*other);
    }
    // Members starts with the element itself, so a size of one means no neighbour was found. An
    // error is more use than a view of a single box.
    if (members.size() == 1) {
        return std::unexpected(
            CoreError::invalid(fmt::format("'{}' has nothing inside it and no relationships yet", element.name)));
    }
    const DerivedView view{
        .id = fmt::format("view-open-{}", element.id),
        .name = fmt::format("{} · context", element.name),
        .viewpoint = context_viewpoint(element.kind),
        .description = fmt::format("{} and everything it connects to.", element.name),
    };
    return ensure_derived_view(model, view, members);
}

// A view that is always new, with a node per member, laid out.
CoreResult<std::string> add_new_view(model::Model& model, DerivedView view, std::span<const std::string> members) {
    model::View added;
    // The view's own id field is ignored; callers leave it empty, and the id is made from the
    // model so that each call yields another view.
    added.id = model::new_id(model, "view");
    added.name = std::move(view.name);
    added.viewpoint = view.viewpoint;
    added.description = std::move(view.description);
    added.show_fields = true;
    added.nodes.reserve(members.size());
    for (const auto& member : members) added.nodes.push_back(model::place_node(member, 0, 0));
    // Copied out before the view is moved into the shared record, as both the layout and the
    // caller still need it.
    std::string id = added.id;
    model.views.push_back(model::share(std::move(added)));
    TRY(lay_out(model, id));
    return id;
}

// No depth gives "all hops", 1 gives "1 hop", and 0 and 2 give "0 hops" and "2 hops".
std::string hops_text(std::optional<std::uint64_t> depth) {
    if (!depth) return "all hops";
    return fmt::format("{} hop{}", *depth, *depth == 1 ? "" : "s");
}

} // namespace

// Adds to the end of ids without clearing it, direct children only, in the model's order. Each
// call scans all elements, and contents_of makes one call per class it meets.
void append_child_ids(const model::Model& model, std::string_view parent_id, std::vector<std::string>& ids) {
    for (const auto& element : model.elements) {
        if (element->parent && *element->parent == parent_id) ids.push_back(element->id);
    }
}

// The name, viewpoint and description are used only when the view is made. A view that already
// exists keeps its own, as well as the nodes that are no longer among the members.
CoreResult<std::string> ensure_derived_view(model::Model& model, const DerivedView& view,
                                            std::span<const std::string> members) {
    auto index = model::view_index(model, view.id);
    if (!index) {
        model::View added;
        added.id = view.id;
        added.name = view.name;
        added.viewpoint = view.viewpoint;
        added.description = view.description;
        added.show_fields = true;
        model.views.push_back(model::share(std::move(added)));
        // A view just added is empty and goes on through the same steps as one that was there, so
        // nodes are added in one place.
        index = model.views.size() - 1;
    }
    // Holds views into the strings of the view's nodes and of members, so it is used only before
    // the edit below.
    std::unordered_set<std::string_view> shown;
    for (const auto& node : model.views[*index]->nodes) shown.insert(node.element);
    std::vector<model::Node> fresh;
    for (const auto& member : members) {
        // insert is false both for nodes the view has and for repeats within members: with a and b
        // shown, the members a, c, c add a single c.
        if (shown.insert(member).second) fresh.push_back(model::place_node(member, 0, 0));
    }
    // With nothing to add, the layout is skipped too, so opening a view again doesn't move its
    // nodes.
    if (fresh.empty()) return view.id;
    model::edit(model.views[*index], [&](model::View& changed) {
        std::move(fresh.begin(), fresh.end(), std::back_inserter(changed.nodes));
    });
    // Runs after the edit, so the layout sees the added nodes as well as the old ones.
    TRY(view.fit_window ? lay_out_for_window(model, view.id) : lay_out(model, view.id));
    return view.id;
}

CoreResult<std::vector<std::string>> call_graph_members(const model::Model& model, std::string_view element_id,
                                                        std::uint64_t callers, std::uint64_t callees) {
    auto followed = [](model::RelKind kind) {
        using model::RelKind;
        // Only these kinds count as a dependency between pieces of code; lines of other kinds are
        // passed over in both directions.
        return kind == RelKind::uses || kind == RelKind::calls || kind == RelKind::reads || kind == RelKind::writes ||
               kind == RelKind::extends;
    };
    std::vector<std::string> members{std::string(element_id)};
    // Shared by both passes, so an element that is both caller and callee is listed once. It
    // starts with the element itself, so a recursive call adds nothing.
    std::unordered_set<std::string> seen{std::string(element_id)};
    // Goes breadth first, so within a pass an element is reached by its fewest hops, and the depth
    // in the queue is right when it is compared with the limit.
    auto pass = [&](std::uint64_t limit, bool towards_callers) {
        std::deque<std::pair<std::string, std::uint64_t>> queue{{std::string(element_id), 0}};
        while (!queue.empty()) {
            auto [id, depth] = std::move(queue.front());
            queue.pop_front();
            // Elements at the limit are members but aren't followed further. If k calls h, h calls
            // g and g calls f, a limit of 2 from f takes g and h but not k. A limit of 0 stops at
            // the start.
            if (depth >= limit) continue;
            for (const auto& line : model.relationships) {
                if (!followed(line->kind)) continue;
                // When A calls B, A is the source. Looking for the callers of B, the near end is
                // the target B and the far end the source A; for the callees of A it is the other
                // way round.
                const std::string& near = towards_callers ? line->target : line->source;
                const std::string& far = towards_callers ? line->source : line->target;
                if (near != id || !seen.insert(far).second) continue;
                members.push_back(far);
                queue.emplace_back(far, depth + 1);
            }
        }
    };
    pass(callers, true);
    pass(callees, false);

    const model::ElementIndex elements(model);
    // Nothing was reached, either because the id is unknown or because no followed line touches
    // the element within the limits. The lookup tells the two apart, so each gets its own error.
    if (members.size() == 1) {
        const model::Element* element = elements.find(element_id);
        if (element == nullptr) return std::unexpected(element_not_found(element_id));
        return std::unexpected(CoreError::invalid(
            fmt::format("nothing calls, uses or is called by '{}' in the scanned code", element->name)));
    }
    // Fixed before the loop, which appends to members: only the elements found by the walk have
    // their ancestors looked up, not the containers added for them.
    const std::size_t found = members.size();
    for (std::size_t i = 0; i < found; ++i) {
        for (std::string_view ancestor : elements.ancestors(members[i])) {
            const model::Element* container = elements.find(ancestor);
            if (container == nullptr) continue;
            // Source files and classes give the calls their frame; packages and other ancestors
            // further out are left off the view.
            if (container->kind != ElementKind::code_module && container->kind != ElementKind::code_class) continue;
            // Functions of one class share their ancestors, and seen keeps such a container from
            // being added once per function.
            if (seen.emplace(ancestor).second) members.emplace_back(ancestor);
        }
    }
    return members;
}

// One member that data_lineage has no place for is enough to answer true, and a trace then takes
// the custom viewpoint. Ids that match no element don't count.
bool has_non_lineage_member(std::span<const std::string> members, const model::Model& model) {
    const model::ElementIndex elements(model);
    return std::any_of(members.begin(), members.end(), [&](const std::string& member) {
        const model::Element* element = elements.find(member);
        return element != nullptr && !admits(Viewpoint::data_lineage, element->kind);
    });
}

// Tries four answers in a fixed order: the contents, then the calls for functions and variables,
// then lineage, then plain neighbours. The order decides what users see: an element with children
// opens on them even if it has lineage too.
CoreResult<std::string> open_element_view(model::Model& model, std::string_view element_id) {
    const model::ElementIndex elements(model);
    const model::Element& element = *TRY(find_or_fail(elements, element_id));

    auto contents = contents_of(model, elements, element);
    if (!contents.empty()) return inside_view(model, elements, element, std::move(contents));

    if (element.kind == ElementKind::code_function || element.kind == ElementKind::code_variable) {
        // An error ends the whole call here: a function or variable without calls reports that and
        // doesn't go on to lineage or context.
        const auto members = TRY(call_graph_members(model, element.id, 2, 2));
        const DerivedView view{
            .id = fmt::format("view-calls-{}", element.id),
            .name = fmt::format("Calls · {}", element.name),
            .viewpoint = Viewpoint::code_structure,
            .description =
                fmt::format("Who calls, uses or changes {} and what it calls, two hops each way.", element.name),
        };
        return ensure_derived_view(model, view, members);
    }

    auto reach = lineage::lineage_reach(model, element.id, 3, 3);
    // The reach includes the element itself, so only a size above one means that there is lineage
    // to show.
    if (reach.size() > 1) {
        const auto members = lineage::expand_with_ancestors(model, std::move(reach));
        const DerivedView view{
            .id = fmt::format("view-lineage-{}", element.id),
            .name = fmt::format("Lineage · {}", element.name),
            .viewpoint = Viewpoint::data_lineage,
            .description = "Three hops upstream and downstream.",
        };
        return ensure_derived_view(model, view, members);
    }
    // The last resort, which fails when the element has no relationships either.
    return context_view(model, element);
}

using edit::EditOutcome;
using model::Model;

CoreResult<EditOutcome> apply_op(Model& model, const OpenElement& op) {
    return EditOutcome{TRY(open_element_view(model, op.element))};
}

CoreResult<EditOutcome> apply_op(Model& model, const LineageView& op) {
    const model::Element* element = model::find_element(model, op.element);
    if (element == nullptr) return std::unexpected(element_not_found(op.element));
    auto reach = lineage::lineage_reach(model, element->id, op.upstream, op.downstream);
    // Checked before the ancestors are added: those would raise the count and make an element
    // without lineage look as if it had some.
    if (reach.size() == 1) {
        return std::unexpected(CoreError::invalid(fmt::format(
            "'{}' has no data lineage yet: connect it with data flow, reads or writes relationships", element->name)));
    }
    const auto members = lineage::expand_with_ancestors(model, std::move(reach));
    // The id stays empty because add_new_view makes one.
    DerivedView view{
        .id = {},
        .name = fmt::format("Lineage · {}", element->name),
        .viewpoint = Viewpoint::data_lineage,
        .description = fmt::format("{} hops upstream and {} downstream.", op.upstream, op.downstream),
    };
    return EditOutcome{TRY(add_new_view(model, std::move(view), members))};
}

CoreResult<EditOutcome> apply_op(Model& model, const TraceView& op) {
    const model::Element* element = model::find_element(model, op.element);
    if (element == nullptr) return std::unexpected(element_not_found(op.element));
    // Copies: the edits below may replace the element's record.
    const std::string element_id = element->id;
    const std::string element_name = element->name;

    const auto trace = lineage::trace_lineage(model, element_id, {.column = op.column, .depth = op.depth});
    auto ids = lineage::trace_member_ids(trace);
    // As with lineage, the count is taken while the list still holds only the trace, before
    // ancestors join it.
    if (ids.size() == 1) {
        return std::unexpected(CoreError::invalid(fmt::format("nothing is connected to '{}' yet", element_name)));
    }
    const auto members = lineage::expand_with_ancestors(model, std::move(ids));
    const std::string label = op.column ? fmt::format("{}.{}", element_name, *op.column) : element_name;
    // Column and depth are part of the id, so tracing column id of orders over 2 hops gives
    // "trace:orders:id:2", a different view from the trace over 3 hops.
    const DerivedView view{
        .id = fmt::format("trace:{}:{}:{}", element_id, op.column.value_or(""), op.depth.value_or(0)),
        .name = fmt::format("Impact · {}", label),
        .viewpoint = has_non_lineage_member(members, model) ? Viewpoint::custom : Viewpoint::data_lineage,
        // Affected counts elements, not hits: a column's impact names a table once per column
        // that refers to the traced one.
        .description = fmt::format("Lineage and impact of {} ({}): {} upstream, {} downstream, {} affected.", label,
                                   hops_text(op.depth), trace.upstream.size(), trace.downstream.size(),
                                   lineage::distinct_elements(trace.impact)),
    };
    const std::string id = TRY(ensure_derived_view(model, view, members));

    // Looked up by id after the call above, which may have added the view; it returned this id, so
    // the view is there.
    const auto index = model::view_index(model, id);
    const auto& properties = model.views[*index]->properties;
    const auto mode = properties.find(model::kLayoutMode);
    // The record is edited only if the mode differs, so repeating a trace doesn't rewrite a view
    // that is compact already.
    if (mode == properties.end() || mode->second != "compact") {
        model::edit(model.views[*index], [](model::View& changed) {
            changed.properties.insert_or_assign(std::string(model::kLayoutMode), "compact");
        });
    }
    // Needed although ensure_derived_view lays out too: on a new view that run came before the
    // compact mode was set, and when no node was added it didn't run at all.
    TRY(lay_out(model, id));
    return EditOutcome{id};
}

CoreResult<EditOutcome> apply_op(Model& model, const CallGraph& op) {
    const model::Element* element = model::find_element(model, op.element);
    if (element == nullptr) return std::unexpected(element_not_found(op.element));
    // Copied, so the texts below don't depend on the element's record.
    const std::string name = element->name;
    // An unknown element or one without calls ends the op here, before a view is added.
    const auto members = TRY(call_graph_members(model, op.element, op.callers, op.callees));
    DerivedView view{
        .id = {},
        .name = fmt::format("Calls · {}", name),
        .viewpoint = Viewpoint::code_structure,
        .description = fmt::format("Who calls {} ({} hops) and what it calls ({} hops).", name, op.callers, op.callees),
    };
    return EditOutcome{TRY(add_new_view(model, std::move(view), members))};
}

} // namespace quav::core::derived
