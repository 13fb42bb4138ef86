/*
 * Copies a template, a JSON record of nodes and connections, into the model as new elements,
 * relationships and one view, and returns the view's id. Containers are gathered first, then every
 * node becomes an element with a place in the view, and last each connection is resolved against
 * those elements. Results stay in local lists until the end, because the connection step keeps
 * pointers into the element list. Missing or mistyped members read as null, empty text or zero, so
 * a sparse record still yields a view.
 */
#include "core/templates/instantiate_template.hpp"

#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "base/unicode_text.hpp"
#include "core/model/ids.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/shared_record.hpp"
#include "core/model/templates_property_keys.hpp"
#include "core/templates/template_catalogue.hpp"
#include "core/vocabulary/technology_classifier.hpp"

#include <fmt/format.h>

#include <optional>
#include <unordered_map>
#include <vector>

namespace quav::core::templates {

namespace json = base::json;

namespace {

using model::Column;
using model::Element;
using model::Relationship;
using vocabulary::ElementKind;
using vocabulary::RelKind;
using vocabulary::Viewpoint;

// Returns a reference into `object`, or to a shared null when the key is absent or `object` is no
// object. Lookups can therefore be chained without checks, but the result must not outlive the
// JSON it came from.
const json::Value& member(const json::Value& object, std::string_view key) {
    static const json::Value kNull;
    if (!object.is_object()) return kNull;
    auto found = object.find(key);
    return found == object.end() ? kNull : *found;
}

std::string text_of(const json::Value& object, std::string_view key) {
    const auto& value = member(object, key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

// A missing coordinate counts as 0, so a node without x and y sits at the origin, where a
// container may then cover it.
double number_of(const json::Value& object, std::string_view key) {
    const auto& value = member(object, key);
    return value.is_number() ? value.get<double>() : 0.0;
}

// Folds related colour names into one palette name: "sky" gives "blue" and "rose" gives "coral".
// The match is exact, so "Blue", a hex code or an unknown name gives "gray".
std::string_view palette_name(std::string_view color) {
    if (color == "blue" || color == "sky" || color == "indigo") return "blue";
    if (color == "teal" || color == "cyan") return "teal";
    if (color == "purple" || color == "pink") return "purple";
    if (color == "amber" || color == "orange") return "amber";
    if (color == "coral" || color == "red" || color == "rose") return "coral";
    if (color == "green" || color == "lime") return "green";
    return "gray";
}

// Tied to the ids in the catalogue: a template renamed there drops to `custom` without any error.
Viewpoint viewpoint_of(std::string_view template_id) {
    if (template_id == "c4-context") return Viewpoint::system_context;
    if (template_id == "c4-containers") return Viewpoint::container;
    if (template_id == "data-vault" || template_id == "star-schema") return Viewpoint::data_model;
    return Viewpoint::custom;
}

// Filled by position in texts_of, and the last three members share a type, so reordering them
// would swap texts without a compile error.
struct Texts {
    ElementKind kind = ElementKind::application;
    std::string name;
    std::string description;
    std::string technology;
};

// Maps a node's type to an element kind and says which props supply the texts. A type not named
// here, "card" included, takes the last branch, where the kind is classified from the node's own
// words.
Texts texts_of(std::string_view type, const json::Value& props) {
    auto text = [&](std::string_view key) { return text_of(props, key); };
    if (type == "db") return {ElementKind::dataset, text("name"), {}, text("stages")};
    if (type == "badge") return {ElementKind::policy, text("text"), {}, {}};
    if (type == "container") {
        std::string label = text("label");
        std::string lowered = base::to_lower(label);
        auto has = [&](std::string_view word) { return lowered.find(word) != std::string::npos; };
        // The words match anywhere in the lowered label, and the first hit decides: "Network
        // system" becomes a software system, "Subnet A" a network, and "Team tools" a plain group.
        ElementKind kind = has("system")                                    ? ElementKind::software_system
                           : has("vnet") || has("network") || has("subnet") ? ElementKind::network
                                                                            : ElementKind::group;
        return {kind, std::move(label), {}, {}};
    }
    if (type == "c4-person") return {ElementKind::person, text("name"), text("description"), {}};
    // Both types give the same texts; the caller tells them apart afterwards by tagging the
    // external one.
    if (type == "c4-system" || type == "c4-system-ext")
        return {ElementKind::software_system, text("name"), text("description"), text("technology")};
    if (type == "c4-component") return {ElementKind::component, text("name"), text("description"), text("technology")};
    if (type == "c4-container-node") {
        std::string name = text("name");
        std::string technology = text("technology");
        // Only a database stands out among the containers of a C4 diagram.
        bool database = vocabulary::classify_technology(name + ' ' + technology) == ElementKind::database;
        return {database ? ElementKind::database : ElementKind::container, std::move(name), text("description"),
                std::move(technology)};
    }
    if (type == "data-table") return {ElementKind::table, text("tableName"), {}, {}};
    if (type == "brand-icon") {
        std::string brand = text("brandName");
        // The brand serves as both name and technology, so it is copied here, not moved.
        return {vocabulary::classify_technology(brand + ' ' + text("brandSlug")), brand, text("sub"), brand};
    }
    std::string title = text("title");
    // The classifier's input is composed before the title is moved into the result below.
    ElementKind kind = vocabulary::classify_technology(
        fmt::format("{} {} {} {}", title, text("body"), text("icon"), text("brandSlug")));
    return {kind, std::move(title), text("body"), {}};
}

// The prop holds JSON as a string inside the JSON, so it is parsed a second time. Text that does
// not parse, or is not an array, gives a table without columns, not an error.
std::vector<Column> columns_of(const json::Value& props) {
    const auto& text = member(props, "columns");
    if (!text.is_string()) return {};
    auto parsed = json::parse(text.get_ref<const std::string&>());
    if (!parsed || !parsed->is_array()) return {};
    std::vector<Column> columns;
    for (const auto& entry : *parsed) {
        Column column;
        column.name = text_of(entry, "name");
        column.data_type = text_of(entry, "type");
        const auto& nullable = member(entry, "nullable");
        // Columns count as nullable unless the entry says otherwise with a real boolean.
        column.nullable = nullable.is_boolean() ? nullable.get<bool>() : true;
        const auto& pk = member(entry, "pk");
        const auto& fk = member(entry, "fk");
        // A column marked both pk and fk becomes primary. join_pair relies on this mark, as it
        // never uses a primary column as the referencing side.
        if (pk.is_boolean() && pk.get<bool>()) column.key = model::ColumnKey::primary;
        else if (fk.is_boolean() && fk.get<bool>()) column.key = model::ColumnKey::foreign;
        columns.push_back(std::move(column));
    }
    return columns;
}

// `node` points into the template record, which must stay unchanged while containers are in use.
// `index` counts all nodes, not just containers, so that a node can be matched to its own entry.
struct Container {
    std::size_t index = 0; // in node order
    const json::Value* node = nullptr;
    double x = 0, y = 0, w = 0, h = 0;
    [[nodiscard]] double area() const { return w * h; }
    // All four edges count as inside: with x = 0 and w = 100, a corner at 100 is still covered.
    [[nodiscard]] bool covers(double px, double py) const { return x <= px && px <= x + w && y <= py && py <= y + h; }
};

// The smallest container around the node's top-left corner. A container may be put inside
// another only when that one ranks above it (larger, or as large and earlier in the list):
// without the rank two containers sharing a corner would each take the other as parent, and
// the model would hold a nesting cycle.
const Container* enclosing_container(const std::vector<Container>& containers, const json::Value& node,
                                     const Container* self) {
    // Only the top-left corner decides, so a box that sticks out of a container still belongs to
    // it. Take two 400 by 300 containers on the same corner, at indexes 0 and 1: the second gets
    // the first as parent, while the first rejects the second because the areas are equal and 1 is
    // not below 0.
    const auto& id = member(node, "id");
    double x = number_of(node, "x");
    double y = number_of(node, "y");
    const Container* chosen = nullptr;
    for (const auto& candidate : containers) {
        // A container covers its own corner, so it has to be ruled out by id.
        if (member(*candidate.node, "id") == id) continue;
        if (!candidate.covers(x, y)) continue;
        // `self` is null for a node that is no container. Such a node can never be a parent, so no
        // cycle can form and the rank does not matter.
        if (self != nullptr) {
            bool ranks_above =
                candidate.area() > self->area() || (candidate.area() == self->area() && candidate.index < self->index);
            if (!ranks_above) continue;
        }
        // Strictly smaller, so of equally large candidates the earlier one stays chosen.
        if (chosen == nullptr || candidate.area() < chosen->area()) chosen = &candidate;
    }
    return chosen;
}

// The first key column of `keyed` whose namesake in `referencing` is no key of its own.
std::optional<std::pair<std::string, std::string>> join_pair(const std::vector<Column>& referencing,
                                                             const std::vector<Column>& keyed) {
    // Returns the referencing column first, then the key. With orders (order_id key, customer_id)
    // as `referencing` and customers (customer_id key) as `keyed`, the pair is customer_id and
    // customer_id. Each name keeps its own spelling, since the match ignores case, and the column
    // need not be marked as foreign.
    for (const auto& key : keyed) {
        if (key.key != model::ColumnKey::primary) continue;
        for (const auto& column : referencing) {
            if (column.key != model::ColumnKey::primary && base::ascii_equal_ignoring_case(column.name, key.name))
                return std::pair{column.name, key.name};
        }
    }
    return std::nullopt;
}

// What a connection needs to know about each end. `columns` points into an element of the local
// list and is valid only until that element is moved.
struct Made {
    ElementKind kind;
    const std::vector<Column>* columns;
};

} // namespace

// A line between template boxes carries data when either end holds, keeps or moves data: the data
// assets, the catalogs and schemas that hold them, and the pipelines, queues and event streams
// that move them.
bool carries_data(ElementKind kind) {
    return vocabulary::is_data_asset(kind) || kind == ElementKind::catalog || kind == ElementKind::schema ||
           kind == ElementKind::pipeline || kind == ElementKind::queue || kind == ElementKind::event_stream;
}

std::string instantiate_template_record(model::Model& model, std::string_view template_id, const json::Value& record) {
    const std::string space = model::new_id(model, "tpl");
    // dump() keeps the JSON type in the id: the number 1 gives 1, the string "1" gives it with
    // quotes. A connection must therefore name a node with the same type as the node's own id.
    auto element_id = [&](const json::Value& node_id) { return fmt::format("{}:{}", space, node_id.dump()); };

    const auto& nodes = member(record, "nodes");
    std::vector<Container> containers;
    // A pass of its own, because a node may come before its container in the list.
    if (nodes.is_array()) {
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const auto& node = nodes[i];
            const auto& type = member(node, "type");
            if (!type.is_string() || type.get_ref<const std::string&>() != "container") continue;
            containers.push_back(
                {i, &node, number_of(node, "x"), number_of(node, "y"), number_of(node, "w"), number_of(node, "h")});
        }
    }

    std::vector<Element> elements;
    model::View view;
    if (nodes.is_array()) {
        elements.reserve(nodes.size());
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const auto& node = nodes[i];
            const auto& type_value = member(node, "type");
            std::string type = type_value.is_string() ? type_value.get<std::string>() : "card";
            const auto& props = member(node, "props");
            Texts texts = texts_of(type, props);
            Element element = model::new_element(
                element_id(member(node, "id")), texts.kind,
                texts.name.empty() ? std::string(vocabulary::element_kind_label(texts.kind)) : std::move(texts.name));
            element.description = std::move(texts.description);
            element.technology = std::move(texts.technology);
            std::string slug = text_of(props, "brandSlug");
            if (!slug.empty()) element.icon = "brand:" + slug;

            const Container* self = nullptr;
            for (const auto& container : containers) {
                if (container.index == i) self = &container;
            }
            // The parent's id is computed, not looked up, so the parent's element need not exist
            // yet.
            if (const auto* parent = enclosing_container(containers, node, self))
                element.parent = element_id(member(*parent->node, "id"));
            if (type == "c4-system-ext") element.tags.emplace_back("external");
            const auto& color = member(props, "color");
            // Without a colour the property is left out, which differs from an unknown colour,
            // stored as "gray".
            if (color.is_string())
                element.properties.emplace(std::string(model::kTemplateColor),
                                           palette_name(color.get_ref<const std::string&>()));
            if (type == "data-table") {
                std::string schema = text_of(props, "schema");
                if (!schema.empty()) element.properties.emplace(std::string(model::kSchema), std::move(schema));
                element.columns = columns_of(props);
            }
            // Has to come before the push below, which moves the element and its id away.
            view.nodes.push_back(model::place_node(element.id, number_of(node, "x"), number_of(node, "y")));
            elements.push_back(std::move(element));
        }
    }

    // Keys are views of the elements' ids and values point at their column lists, so `elements`
    // must not grow or be moved from until the connections are done.
    std::unordered_map<std::string_view, Made> made;
    for (const auto& element : elements) made.emplace(element.id, Made{element.kind, &element.columns.list()});

    std::vector<Relationship> relationships;
    const auto& connections = member(record, "connections");
    if (connections.is_array()) {
        for (const auto& connection : connections) {
            std::string source = element_id(member(connection, "from"));
            std::string target = element_id(member(connection, "to"));
            auto from = made.find(source);
            auto to = made.find(target);
            // A connection with an end that matches no node is dropped, and the others go on.
            if (from == made.end() || to == made.end()) continue;
            Relationship relationship;
            bool tables = from->second.kind == ElementKind::table && to->second.kind == ElementKind::table;
            // Two tables always give `references`, which is tested first because tables could also
            // count as carrying data. Otherwise one end is enough: a line from a queue to a person
            // is a data flow.
            relationship.kind = tables                                                             ? RelKind::references
                                : carries_data(from->second.kind) || carries_data(to->second.kind) ? RelKind::data_flow
                                                                                                   : RelKind::uses;
            if (text_of(connection, "style") == "dashed")
                relationship.properties.emplace(std::string(model::kStyleDash), "dashed");
            std::string color = text_of(connection, "color");
            // Only hex colours are kept for lines; a colour name is ignored here, unlike for
            // nodes.
            if (color.starts_with('#'))
                relationship.properties.emplace(std::string(model::kStyleColor), std::move(color));
            if (tables) {
                // The drawn direction is tried first, then the reverse. For a line from customers
                // (customer_id key) to orders (order_id key, customer_id), customers has no
                // order_id, so the second try matches.
                if (auto pair = join_pair(*from->second.columns, *to->second.columns)) {
                    relationship.properties.emplace(std::string(model::kColumnPairs), pair->first + '>' + pair->second);
                } else if (auto reverse = join_pair(*to->second.columns, *from->second.columns)) {
                    // The line always runs from the table holding the referencing column.
                    relationship.properties.emplace(std::string(model::kColumnPairs),
                                                    reverse->first + '>' + reverse->second);
                    // In that example the line now runs from orders to customers, which is what
                    // makes the "n:1" below true for it.
                    std::swap(source, target);
                }
                relationship.properties.emplace(std::string(model::kCardinality), "n:1");
            }
            relationship.source = std::move(source);
            relationship.target = std::move(target);
            relationship.id = model::new_id(model, "rel");
            relationship.label = text_of(connection, "label");
            relationships.push_back(std::move(relationship));
        }
    }

    view.id = model::new_id(model, "view");
    const auto& name = member(record, "name");
    // A record without a name falls back to the template's id.
    view.name = name.is_string() ? name.get<std::string>() : std::string(template_id);
    view.viewpoint = viewpoint_of(template_id);
    view.description = "From the template library. Edit freely: these are real elements in your model.";
    view.show_fields = true;

    // From here on the ids and pointers in `made` are stale. Elements go in before the
    // relationships that refer to them, and the view comes last.
    for (auto& element : elements) model.elements.push_back(model::share(std::move(element)));
    for (auto& relationship : relationships) model.relationships.push_back(model::share(std::move(relationship)));
    // Copied first, because the view is moved into the model on the next line.
    std::string view_id = view.id;
    model.views.push_back(model::share(std::move(view)));
    return view_id;
}

model::CoreResult<std::string> instantiate_template(model::Model& model, std::string_view template_id) {
    // Looks the template up before touching the model, so an unknown id changes nothing there. A
    // catalogue that is not an object is reported as not found too.
    const auto& catalogue = load_template_catalogue();
    auto found = catalogue.is_object() ? catalogue.find(template_id) : catalogue.end();
    if (!catalogue.is_object() || found == catalogue.end())
        return std::unexpected(model::CoreError::not_found(fmt::format("template '{}'", template_id)));
    return instantiate_template_record(model, template_id, *found);
}

} // namespace quav::core::templates
