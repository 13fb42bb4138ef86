#include "core/interchange/diagram_import_step.hpp"

#include "base/id_table.hpp"
#include "base/unicode_text.hpp"
#include "core/edit/history.hpp"
#include "core/interchange/diagram_slug.hpp"
#include "core/interchange/text_helpers.hpp"
#include "core/interchange/visio.hpp"
#include "core/layout/layout.hpp"
#include "core/merge/kind_guess.hpp"
#include "core/merge/parallel_lines.hpp"
#include "core/model/interchange_property_keys.hpp"
#include "core/model/key_lines.hpp"
#include "core/model/lookup.hpp"
#include "core/model/planner_property_keys.hpp"
#include "core/model/property_keys.hpp"
#include "core/summary/describe_changes.hpp"
#include "core/validate/expected_target.hpp"
#include "core/vocabulary/rel_kind.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <span>
#include <tuple>

namespace quav::core::interchange {

namespace {

using vocabulary::ElementKind;
using vocabulary::Viewpoint;

constexpr std::size_t kShapeStyleChars = 120;
constexpr std::string_view kSourceShape = "source.shape";
constexpr double kCanvasWidth = 160;
constexpr double kDefaultBase = 160;
constexpr double kMinimumWidth = 140;
constexpr double kMinimumHeight = 60;

ElementKind kind_of(const ImportedElement& shape) {
    if (shape.kind) return *shape.kind;
    if (!shape.columns.empty()) return ElementKind::table;
    ElementKind guess = merge::guess_element_kind(shape.hint, shape.name);
    if (guess == ElementKind::software_system && shape.container) return ElementKind::group;
    return guess;
}

bool in_range(ElementKind kind, ElementKind first, ElementKind last) {
    return static_cast<int>(kind) >= static_cast<int>(first) && static_cast<int>(kind) <= static_cast<int>(last);
}

Viewpoint inferred_viewpoint(const std::vector<ElementKind>& kinds) {
    double n = kinds.empty() ? 1.0 : static_cast<double>(kinds.size());
    auto share = [&](auto test) { return static_cast<double>(std::ranges::count_if(kinds, test)) / n; };
    if (share([](ElementKind k) { return k == ElementKind::table; }) > 0.6) return Viewpoint::data_model;
    if (share([](ElementKind k) { return k == ElementKind::person || k == ElementKind::software_system; }) > 0.8)
        return Viewpoint::system_context;
    if (share([](ElementKind k) { return in_range(k, ElementKind::cloud_region, ElementKind::secret); }) > 0.5)
        return Viewpoint::deployment;
    if (share([](ElementKind k) { return in_range(k, ElementKind::catalog, ElementKind::model_version); }) > 0.5)
        return Viewpoint::data_flow;
    return Viewpoint::custom;
}

double scale_of(const std::vector<std::pair<std::string, Bounds>>& rectangles) {
    std::vector<double> widths;
    for (const auto& [id, bounds] : rectangles)
        if (bounds.w > 0) widths.push_back(bounds.w);
    double base = kDefaultBase;
    if (!widths.empty()) {
        std::ranges::sort(widths);
        base = std::max(widths[widths.size() / 2], 1.0);
    }
    return std::clamp(kCanvasWidth / base, 1.0, 3.0);
}

void place_geometry(model::Model& model, const PageGeometry& geometry) {
    if (geometry.rectangles.empty()) return;
    auto index = model::view_index(model, geometry.view_id);
    if (!index) return;
    double scale = scale_of(geometry.rectangles);
    base::IdTextSet column_holders;
    for (const auto& element : model.elements)
        if (!element->columns.empty()) column_holders.insert(element->id);
    // The plan lists each id once, with the box given last on the page.
    base::IdTable<const Bounds*> rectangles(geometry.rectangles.size());
    for (const auto& [id, bounds] : geometry.rectangles) rectangles.insert_or_assign(id, &bounds);
    model::edit(model.views[*index], [&](model::View& view) {
        for (auto& node : view.nodes) {
            const auto* found = rectangles.find(node.element);
            if (found == nullptr) continue;
            const Bounds& box = **found;
            double x = std::round(box.x * scale);
            double y = std::round(box.y * scale);
            if (column_holders.contains(node.element)) {
                node = model::place_node(std::move(node.element), x, y);
                continue;
            }
            node = model::place_node(std::move(node.element), x, y, std::round(std::max(box.w * scale, kMinimumWidth)),
                                     std::round(std::max(box.h * scale, kMinimumHeight)));
        }
    });
}

// A file that places no box leaves the whole drawing to the program's layout, which places boxes
// only: its lines took their automatic paths straight through the boxes between their ends (a
// container view's mobile app to its API through the single-page application). Such a view,
// new to the model, has its lines routed around the boxes, as the file's own tool draws them;
// a view the model already held keeps the user's choice.
void route_lines_of_laid_out_view(model::Model& model, const model::Model& before, const PageGeometry& geometry) {
    if (!geometry.rectangles.empty() || model::view_index(before, geometry.view_id)) return;
    auto index = model::view_index(model, geometry.view_id);
    if (!index) return;
    model::edit(model.views[*index], [](model::View& view) {
        view.properties.insert_or_assign(std::string(model::kLinesRoute), "around");
    });
}

void keep_view_settings(model::Model& model, const PageSettings& settings) {
    auto index = model::view_index(model, settings.view_id);
    if (!index) return;
    model::edit(model.views[*index], [&](model::View& view) {
        // A left-to-right container diagram drawn top-down is a tall column at a fraction of its size.
        if (!settings.direction.empty())
            view.properties.insert_or_assign(std::string(model::kLayoutDirection), settings.direction);
        // A dynamic diagram's order is its meaning: the view plays its messages in it.
        if (!settings.steps.empty()) model::set_flow_steps(view, settings.steps);
        if (settings.type.empty()) return;
        view.properties.insert_or_assign(std::string(model::kViewType), settings.type);
        if (settings.scope.empty()) {
            view.properties.erase(std::string(model::kViewScope));
        } else {
            view.properties.insert_or_assign(std::string(model::kViewScope), settings.scope);
        }
    });
}

// A line's kind read from its words ("Reads posts from") where its target takes that kind; a
// kind whose target the model would then warn about ("'Reads' should point at a data store")
// was the import's guess, not the file's word, and the line uses its target instead.
vocabulary::RelKind kind_its_target_takes(vocabulary::RelKind kind, std::optional<ElementKind> target) {
    if (!target || !validate::expected_target(kind, *target)) return kind;
    return vocabulary::RelKind::uses;
}

// The columns a shape shows, with what it cannot show taken from the element's own columns of
// the same name: descriptions and details. A Visio table shape lists only the first columns of
// a wide table; when it shows exactly those, the rest stay.
std::vector<model::Column> columns_read_back(const std::vector<model::Column>& held, std::vector<model::Column> shown,
                                             std::string_view source) {
    if (shown.empty()) return shown;
    for (auto& column : shown) {
        const auto same = std::ranges::find(held, column.name, &model::Column::name);
        if (same == held.end()) continue;
        column.description = same->description;
        column.details = same->details;
    }
    const bool first_of_held =
        shown.size() < held.size() &&
        std::ranges::equal(shown, std::span(held).first(shown.size()), {}, &model::Column::name, &model::Column::name);
    if (source == "visio" && shown.size() == kVisioShapeColumns && first_of_held)
        shown.insert(shown.end(), held.begin() + static_cast<std::ptrdiff_t>(shown.size()), held.end());
    return shown;
}

bool brings_nothing_new(const model::Element& held, const model::Element& imported) {
    const bool properties_held = std::ranges::all_of(imported.properties, [&](const auto& entry) {
        const auto found = held.properties.find(entry.first);
        return found != held.properties.end() && found->second == entry.second;
    });
    const bool tags_held = std::ranges::all_of(
        imported.tags, [&](const std::string& tag) { return std::ranges::find(held.tags, tag) != held.tags.end(); });
    return imported.kind == held.kind && imported.name == held.name &&
           (imported.description.empty() || imported.description == held.description) &&
           (imported.technology.empty() || imported.technology == held.technology) &&
           (!imported.parent || imported.parent == held.parent) &&
           (imported.columns.empty() || imported.columns == held.columns) && properties_held && tags_held;
}

// A shape of an element the model holds shows only part of it: the nesting of one view (an
// element sits inside its nearest ancestor placed there, which may be a grandparent), columns
// without descriptions and details, the start of a long description, a line's verb in place of
// an empty label, the shape's own style. What a shape cannot say is taken from the model, and a
// matched element or line that then brings nothing new stays out of the merge, so importing an
// unchanged export of the model changes nothing.
void keep_what_shapes_leave_out(const model::Model& model, std::string_view source, merge::ImportResult& import) {
    base::IdTable<const model::Element*> held_elements(model.elements.size());
    for (const auto& element : model.elements) held_elements.try_emplace(element->id, element.get());
    const auto held_element = [&](const model::Element& element) -> const model::Element* {
        const auto* found = held_elements.find(element.id);
        return found == nullptr ? nullptr : *found;
    };
    for (model::Element& element : import.elements) {
        const model::Element* held = held_element(element);
        if (held == nullptr) continue;
        if (held->parent) element.parent = held->parent;
        element.columns = columns_read_back(held->columns, std::move(element.columns), source);
        if (!element.description.empty() && held->description.starts_with(element.description))
            element.description = held->description;
        if (!held->properties.contains(kSourceShape)) element.properties.erase(std::string(kSourceShape));
    }
    std::erase_if(import.elements, [&](const model::Element& element) {
        const model::Element* held = held_element(element);
        return held != nullptr && brings_nothing_new(*held, element);
    });

    std::map<std::tuple<std::string_view, std::string_view, vocabulary::RelKind>, const model::Relationship*>
        held_lines;
    for (const auto& line : model.relationships)
        held_lines.insert_or_assign(
            std::tuple{std::string_view(line->source), std::string_view(line->target), line->kind}, line.get());
    const auto held_line = [&](const merge::ImportRelationship& line) -> const model::Relationship* {
        const auto found =
            held_lines.find(std::tuple{std::string_view(line.source), std::string_view(line.target), line.kind});
        return found == held_lines.end() ? nullptr : found->second;
    };
    for (merge::ImportRelationship& line : import.relationships) {
        const model::Relationship* held = held_line(line);
        if (held != nullptr && held->label.empty() && line.label == vocabulary::rel_kind_verb(line.kind))
            line.label.clear();
    }
    std::erase_if(import.relationships, [&](const merge::ImportRelationship& line) {
        const model::Relationship* held = held_line(line);
        return held != nullptr && (line.label.empty() || line.label == held->label) &&
               (line.technology.empty() || line.technology == held->technology) && line.properties.empty();
    });
}

// The model id given to each shape of a page, by the shape's id in the file: a shape id given
// twice names the model id given last.
class ShapeIds {
public:
    explicit ShapeIds(const ImportedDiagram& page) : ids_(page.elements.size()), place_(page.elements.size()) {}

    // The model id of the page's `at`th shape, `source_id` being that shape's own (borrowed).
    void set(std::size_t at, std::string_view source_id, std::string id) {
        ids_[at] = std::move(id);
        place_.insert_or_assign(source_id, static_cast<std::uint32_t>(at));
    }
    [[nodiscard]] const std::string& at(std::size_t shape) const { return ids_[shape]; }
    [[nodiscard]] const std::string* find(std::string_view source_id) const {
        const auto* at = place_.find(source_id);
        return at == nullptr ? nullptr : &ids_[*at];
    }

private:
    std::vector<std::string> ids_;
    base::IdTable<std::uint32_t> place_;
};

// Lines of one pair apart by their labels, and lines from a shape to itself named, by the page's
// shapes in the notes.
void keep_messages_apart(const ImportedDiagram& page, const ShapeIds& shape_ids,
                         std::span<merge::ImportRelationship> lines, std::vector<std::string>& notes) {
    base::IdTable<std::string_view> names(page.elements.size());
    for (const auto& shape : page.elements)
        if (const auto* id = shape_ids.find(shape.source_id)) names.try_emplace(*id, shape.name);
    const auto name_of = [&](std::string_view id) {
        const auto* found = names.find(id);
        return found == nullptr ? id : *found;
    };
    merge::keep_parallel_lines_apart(lines, name_of, notes);
    merge::name_lines_to_themselves(lines, name_of, notes);
}

// A file imported again may have dropped a line or a shape it brought before. The merge keeps
// what the model holds; the reply names each such item, as a connector's re-sync names what it
// no longer found, so that the user can delete it or keep it knowingly. Only items this import's
// format delivered between elements this file still draws are considered.
void note_what_the_file_dropped(const model::Model& before, const merge::ImportResult& import, std::string_view prefix,
                                std::vector<std::string>& notes) {
    base::IdTextSet drawn(import.elements.size());
    for (const auto& element : import.elements) drawn.insert(element.id);
    using Key = std::tuple<std::string_view, std::string_view, vocabulary::RelKind, model::LineDistinction>;
    std::set<Key> delivered;
    for (const auto& line : import.relationships)
        delivered.emplace(line.source, line.target, line.kind, model::line_distinction_of(line.properties));
    base::IdTable<std::string_view> names(before.elements.size());
    for (const auto& element : before.elements) names.try_emplace(element->id, element->name);
    const auto name_of = [&](std::string_view id) {
        const auto* found = names.find(id);
        return found == nullptr ? std::string_view() : *found;
    };
    for (const auto& element : before.elements)
        if (element->id.starts_with(prefix) && !drawn.contains(element->id))
            notes.push_back(fmt::format("The file no longer has {}; it stays in the model.", element->name));
    for (const auto& line : before.relationships) {
        if (!drawn.contains(line->source) || !drawn.contains(line->target)) continue;
        const auto source = line->properties.find(model::kSource);
        if (source == line->properties.end() || source->second != import.source) continue;
        if (delivered.contains(
                Key{line->source, line->target, line->kind, model::line_distinction_of(line->properties)}))
            continue;
        notes.push_back(fmt::format("The file no longer has the relationship {} → {} “{}”; it stays in the model.",
                                    name_of(line->source), name_of(line->target),
                                    line->label.empty() ? vocabulary::rel_kind_label(line->kind) : line->label));
    }
}

} // namespace

DiagramImportPlan diagram_to_import(const DiagramImport& diagram) {
    DiagramImportPlan plan;
    plan.import.source = diagram.source;
    const std::string slug = diagram_slug(diagram.name);
    std::map<std::pair<std::string, ElementKind>, std::string> by_name_and_kind;
    // Every page's ids stay until the end: the tables below borrow their texts.
    std::deque<ShapeIds> pages_ids;
    // The kind each element of this import was made with, by its id; an id is made once.
    base::IdTable<ElementKind> made_kinds_by_id;
    // Where each element made is among the import's elements, by the same ids.
    base::IdTable<std::size_t> made_at_by_id;
    const bool several_pages = diagram.diagrams.size() >= 2;
    std::size_t shapes = 0;
    for (const auto& page : diagram.diagrams) shapes += page.elements.size();
    plan.import.elements.reserve(shapes);
    made_kinds_by_id.reserve(shapes);
    made_at_by_id.reserve(shapes);

    for (std::size_t page_index = 0; page_index < diagram.diagrams.size(); ++page_index) {
        const ImportedDiagram& page = diagram.diagrams[page_index];
        const bool single = !several_pages || page.node_ids.has_value();
        ShapeIds& shape_ids = pages_ids.emplace_back(page);
        base::IdTextSet used_on_page(page.elements.size());
        std::vector<ElementKind> made_kinds;

        for (std::size_t shape_index = 0; shape_index < page.elements.size(); ++shape_index) {
            const ImportedElement& shape = page.elements[shape_index];
            std::string id;
            if (shape.model_id && !base::trim_white_space(*shape.model_id).empty()) {
                id = std::string(base::trim_white_space(*shape.model_id));
            } else if (single) {
                id = fmt::format("{}:{}/{}", diagram.source, slug, shape.source_id);
            } else {
                std::string name = base::to_lower(base::trim_white_space(shape.name));
                auto key = std::pair{name, kind_of(shape)};
                auto known = name.empty() ? by_name_and_kind.end() : by_name_and_kind.find(key);
                if (known != by_name_and_kind.end() && !used_on_page.contains(known->second)) {
                    id = known->second;
                } else {
                    id = fmt::format("{}:{}/{}/{}", diagram.source, slug, page_index, shape.source_id);
                    if (!name.empty()) by_name_and_kind.try_emplace(std::move(key), id);
                }
            }
            shape_ids.set(shape_index, shape.source_id, std::move(id));
            used_on_page.insert(shape_ids.at(shape_index));
        }

        // The kind each element of this import was made with, for the lines' targets.
        const auto made_kind_of = [&](std::string_view id) -> std::optional<ElementKind> {
            const auto* found = made_kinds_by_id.find(id);
            if (found == nullptr) return std::nullopt;
            return *found;
        };

        PageGeometry geometry;
        geometry.view_id = fmt::format("{}-view:{}/{}", diagram.source, slug, page_index);
        merge::ImportViewSpec view;
        view.id = geometry.view_id;
        std::string_view page_name = page.name;
        bool page_named =
            !base::trim_white_space(page_name).empty() && (several_pages || !page_name.starts_with("Page-"));
        view.name = page_named ? page.name : diagram.name;
        view.description = page.description.empty() ? fmt::format("Imported from {}", source_tool_label(diagram.source))
                                                    : page.description;

        base::IdTextSet shown;
        if (page.node_ids) {
            shown.reserve(page.node_ids->size());
            for (const auto& id : *page.node_ids) shown.insert(id);
        }
        // Where each id's box is in `geometry.rectangles`: a second box for one id replaces the first.
        base::IdTable<std::uint32_t> boxes;
        for (const auto& shape : page.elements) {
            const std::string& id = *shape_ids.find(shape.source_id);
            if (!page.node_ids || shown.contains(shape.source_id)) {
                view.element_ids.push_back(id);
                if (shape.bounds) {
                    const auto [box, fresh] =
                        boxes.try_emplace(id, static_cast<std::uint32_t>(geometry.rectangles.size()));
                    if (fresh) {
                        geometry.rectangles.emplace_back(id, *shape.bounds);
                    } else {
                        geometry.rectangles[*box].second = *shape.bounds;
                    }
                }
            }
            const auto [made_kind, fresh] = made_kinds_by_id.try_emplace(id, ElementKind{});
            if (!fresh) {
                // One element drawn on several pages: a later drawing says what the first left
                // out, as a C4 container view's boundary has no description and the context
                // view's box of the same system does.
                if (const std::size_t* at = made_at_by_id.find(id)) {
                    model::Element& made = plan.import.elements[*at];
                    if (made.description.empty()) made.description = shape.description;
                    if (made.technology.empty()) made.technology = shape.technology;
                    for (const auto& tag : shape.tags)
                        if (std::ranges::find(made.tags, tag) == made.tags.end()) made.tags.push_back(tag);
                }
                continue;
            }
            made_at_by_id.try_emplace(id, plan.import.elements.size());
            ElementKind kind = kind_of(shape);
            *made_kind = kind;
            model::Element element = model::new_element(id, kind, shape.name.empty() ? "(unnamed)" : shape.name);
            element.description = shape.description;
            element.technology = shape.technology;
            if (shape.external) element.tags.emplace_back("external");
            for (const auto& tag : shape.tags)
                if (std::ranges::find(element.tags, tag) == element.tags.end()) element.tags.push_back(tag);
            element.columns = shape.columns;
            if (shape.parent)
                if (const auto* parent = shape_ids.find(*shape.parent)) element.parent = *parent;
            // The hint is the style a shape was drawn with (draw.io adds its C4 type after a blank).
            element.properties.emplace(kSourceShape,
                                       std::string(first_chars(base::trim_white_space(shape.hint), kShapeStyleChars)));
            made_kinds.push_back(kind);
            plan.import.elements.push_back(std::move(element));
        }

        if (!page.elements.empty()) {
            const std::size_t first_line = plan.import.relationships.size();
            for (const auto& connection : page.relationships) {
                const auto* source = shape_ids.find(connection.source);
                const auto* target = shape_ids.find(connection.target);
                // A line from a shape to itself goes on to be named among the notes; the merge
                // leaves it out.
                if (source == nullptr || target == nullptr) continue;
                merge::ImportRelationship line;
                line.source = *source;
                line.target = *target;
                line.label = connection.label;
                line.technology = connection.technology;
                line.kind = connection.kind ? *connection.kind : infer_relationship_kind(connection.label, Dashed::no);
                line.kind = kind_its_target_takes(line.kind, made_kind_of(line.target));
                if (connection.two_way) line.properties.insert_or_assign(std::string(model::kStyleArrow), "both");
                if (!connection.tags.empty())
                    line.properties.insert_or_assign(std::string(model::kRelationshipTags),
                                                     fmt::format("{}", fmt::join(connection.tags, ",")));
                if (connection.implied) {
                    // Derived: a view that draws the boundary with what it holds shows the
                    // declared line and not this one.
                    line.properties.insert_or_assign(std::string(model::kDerived), "true");
                    line.properties.insert_or_assign(std::string(model::kInferred), std::string(kImpliedLine));
                }
                plan.import.relationships.push_back(std::move(line));
            }
            keep_messages_apart(page, shape_ids, std::span(plan.import.relationships).subspan(first_line), plan.notes);
        }
        view.viewpoint = page.viewpoint ? *page.viewpoint : inferred_viewpoint(made_kinds);
        if (!page.view_type.empty() || !page.direction.empty() || !page.steps.empty()) {
            const auto* scope = shape_ids.find(page.scope);
            std::vector<model::FlowStep> steps;
            for (const auto& step : page.steps) {
                const auto* from = shape_ids.find(step.from);
                const auto* to = shape_ids.find(step.to);
                if (from != nullptr && to != nullptr) steps.push_back({*from, *to, step.label, false});
            }
            plan.settings.push_back(
                {view.id, page.view_type, scope == nullptr ? "" : *scope, page.direction, std::move(steps)});
        }
        plan.import.views.push_back(std::move(view));
        plan.geometries.push_back(std::move(geometry));
    }
    return plan;
}

model::CoreResult<PreparedDiagramImport> prepare_diagram_import(const model::Model& model, const DiagramImport& diagram,
                                                                const merge::MergeSteps& steps) {
    DiagramImportPlan plan = diagram_to_import(diagram);
    PreparedDiagramImport prepared;
    prepared.label = fmt::format("Import {} ({})", diagram.name, source_tool_label(diagram.source));

    std::size_t matched = 0;
    {
        base::IdTextSet existing(model.elements.size());
        for (const auto& element : model.elements) existing.insert(element->id);
        for (const auto& page : diagram.diagrams)
            for (const auto& shape : page.elements)
                if (shape.model_id && existing.contains(base::trim_white_space(*shape.model_id))) ++matched;
    }

    // Before the plan leaves out what the model already holds as it is.
    std::vector<std::string> dropped;
    note_what_the_file_dropped(model, plan.import, fmt::format("{}:{}/", diagram.source, diagram_slug(diagram.name)),
                               dropped);
    keep_what_shapes_leave_out(model, diagram.source, plan.import);
    prepared.before = model::clone_model(model);
    prepared.after = model::clone_model(model);
    auto summary = TRY(merge::merge_model(prepared.after, std::move(plan.import), steps));
    for (const auto& geometry : plan.geometries) {
        place_geometry(prepared.after, geometry);
        route_lines_of_laid_out_view(prepared.after, model, geometry);
    }
    for (const auto& settings : plan.settings) {
        keep_view_settings(prepared.after, settings);
        // The merge laid the view out before it knew the file's direction.
        if (!settings.direction.empty())
            TRY(steps.layout ? steps.layout(prepared.after, settings.view_id)
                             : layout::lay_out_view(prepared.after, settings.view_id));
    }

    prepared.outcome.summary = std::move(summary);
    prepared.outcome.summary.changes = summary::describe_changes(prepared.before, prepared.after);
    auto& notes = prepared.outcome.notes;
    notes = diagram.warnings;
    notes.insert(notes.end(), std::make_move_iterator(plan.notes.begin()), std::make_move_iterator(plan.notes.end()));
    notes.insert(notes.end(), std::make_move_iterator(dropped.begin()), std::make_move_iterator(dropped.end()));
    if (matched > 0) notes.push_back(fmt::format("{} shape(s) matched existing elements.", matched));
    return prepared;
}

std::optional<DiagramImportOutcome> commit_diagram_import(draft::DocumentState& state, PreparedDiagramImport prepared) {
    if (!(state.model == prepared.before)) return std::nullopt;
    model::Model before = std::move(state.model);
    state.model = std::move(prepared.after);
    edit::record_change(state, std::move(before), std::move(prepared.label));
    return std::move(prepared.outcome);
}

model::CoreResult<DiagramImportOutcome> apply_diagram_import(draft::DocumentState& state, DiagramImport diagram,
                                                             const merge::MergeSteps& steps) {
    auto prepared = TRY(prepare_diagram_import(state.model, diagram, steps));
    return std::move(*commit_diagram_import(state, std::move(prepared)));
}

} // namespace quav::core::interchange
