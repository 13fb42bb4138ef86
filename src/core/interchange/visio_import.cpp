#include "core/interchange/visio.hpp"

#include "base/text_encoding.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/interchange/drawing_passed_over.hpp"
#include "core/interchange/text_helpers.hpp"
#include "core/interchange/visio_package.hpp"
#include "core/interchange/visio_shapes.hpp"
#include "core/interchange/xml_walk.hpp"
#include "core/model/interchange_property_keys.hpp"
#include "core/vocabulary/rel_kind.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace quav::core::interchange {
namespace {

constexpr double kPixelsPerInch = 96;
constexpr double kDefaultPageHeight = 8.5;
constexpr std::string_view kMastersPath = "visio/masters/masters.xml";

bool is_blank(std::string_view text) { return base::trim_white_space(text).empty(); }

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

const std::string* property_of(const VsdxShape& shape, const std::string& name) {
    const auto found = shape.properties.find(name);
    return found == shape.properties.end() ? nullptr : &found->second;
}

// The "id" attribute of a "Rel" element, whatever its prefix ("r:id").
const char* rel_id(const pugi::xml_node& rel) {
    for (const pugi::xml_attribute& attribute : rel.attributes()) {
        if (local_name(attribute.name()) == "id") return attribute.value();
    }
    return nullptr;
}

// The part a "Page" or "Master" element points to through its first "Rel" child.
std::optional<std::string> rel_target(const pugi::xml_node& owner, const PartRelationships& relationships) {
    const pugi::xml_node rel = first_child_element(owner, "Rel");
    if (!rel) return std::nullopt;
    const char* id = rel_id(rel);
    if (id == nullptr) return std::nullopt;
    const auto found = relationships.by_id.find(id);
    if (found == relationships.by_id.end()) return std::nullopt;
    return found->second;
}

// Masters are optional: a missing or damaged part leaves the shapes that use it without the
// master's cells and text, and no message. A byte that is no UTF-8 is refused with the part and
// its place, as in a page: a master's text is its shapes' text, and it came in as U+FFFD.
model::CoreResult<VsdxMasters> read_masters(const ZipArchive& package) {
    VsdxMasters masters;
    const auto text = package.read(kMastersPath);
    if (!text) return masters;
    const auto document = parse_xml(std::string(TRY(base::utf8_text(*text, kMastersPath))));
    if (!document) return masters;
    const PartRelationships relationships = read_part_relationships(package, kMastersPath);
    std::optional<model::CoreError> failure;
    for_each_element(**document, "Master", [&](const pugi::xml_node& node) {
        if (failure) return;
        VsdxMaster master;
        const char* name_u = plain_attribute(node, "NameU");
        const char* name = name_u != nullptr ? name_u : plain_attribute(node, "Name");
        master.name = name != nullptr ? name : "";
        if (const auto path = rel_target(node, relationships)) {
            if (const auto part = package.read(*path)) {
                const auto readable = base::utf8_text(*part, *path);
                if (!readable) {
                    failure = readable.error();
                    return;
                }
                if (const auto parsed = parse_xml(std::string(*readable))) {
                    if (const pugi::xml_node shape = first_element(**parsed, "Shape")) {
                        master.shape = read_vsdx_shape_cells(shape);
                    }
                }
            }
        }
        const char* id = plain_attribute(node, "ID");
        masters.insert_or_assign(id != nullptr ? id : "", std::move(master));
    });
    if (failure) return std::unexpected(std::move(*failure));
    return masters;
}

double page_height_of(const pugi::xml_node& page) {
    std::optional<double> height;
    bool found = false;
    for_each_element(page, "Cell", [&](const pugi::xml_node& cell) {
        if (found) return;
        const char* name = plain_attribute(cell, "N");
        if (name == nullptr || std::string_view(name) != "PageHeight") return;
        found = true;
        if (const char* value = plain_attribute(cell, "V")) height = parse_cell_number(value);
    });
    return height.value_or(kDefaultPageHeight);
}

std::string page_name_of(const pugi::xml_node& page) {
    if (const char* name = plain_attribute(page, "Name")) return name;
    if (const char* name = plain_attribute(page, "NameU")) return name;
    return "Page";
}

// The lines of a table shape as this program writes them: "name: type", with "PK " or "FK "
// before a key's name and " NOT NULL" after the type of a column that is never null (a key's
// column never is).
std::optional<model::Column> column_of_line(std::string_view line) {
    model::Column column;
    if (line.starts_with("PK ")) {
        column.key = model::ColumnKey::primary;
        line.remove_prefix(3);
    } else if (line.starts_with("FK ")) {
        column.key = model::ColumnKey::foreign;
        line.remove_prefix(3);
    }
    const auto separator = line.find(": ");
    if (separator != std::string_view::npos) {
        column.name = std::string(line.substr(0, separator));
        column.data_type = std::string(base::trim_white_space(line.substr(separator + 2)));
    } else if (line.ends_with(':')) {
        column.name = std::string(line.substr(0, line.size() - 1)); // a column without a type
    } else {
        return std::nullopt;
    }
    if (is_blank(column.name)) return std::nullopt;
    const std::string spaced = " " + column.data_type;
    if (constexpr std::string_view kNotNull = " NOT NULL"; spaced.ends_with(kNotNull)) {
        column.data_type = std::string(base::trim_white_space(spaced.substr(0, spaced.size() - kNotNull.size())));
        column.nullable = false;
    }
    if (column.key == model::ColumnKey::primary) column.nullable = false;
    return column;
}

// A top-aligned shape (tables are written so) whose lines after its kind line all read as
// columns gets them back as columns instead of a description, so that an exported table
// re-imports with its columns.
std::vector<model::Column> table_columns(std::string_view text) {
    std::vector<model::Column> columns;
    bool after_kind_line = false;
    for (const std::string_view line : c4_label_lines(text)) {
        if (!after_kind_line) {
            after_kind_line = line.starts_with('[') && line.ends_with(']');
            continue;
        }
        auto column = column_of_line(line);
        if (!column) return {};
        columns.push_back(std::move(*column));
    }
    return columns;
}

struct PageShapes {
    std::vector<VsdxShape> shapes;
    std::vector<VsdxConnect> connects;
};

// The containers of a page in order of area (the page's order among equals), each branch of a
// tree over that order knowing how far its boxes reach, so that the first box from a given place
// on that holds a point is found by passing over every branch whose boxes cannot hold it. Tried
// one by one from the smallest larger than the shape upward, a page of growing containers side by
// side, none holding another's centre, cost the square of its containers.
class ContainersByArea {
public:
    struct Box {
        std::string_view source_id;
        Bounds bounds;
        double area;
    };

    explicit ContainersByArea(std::vector<Box> boxes) : boxes_(std::move(boxes)) {
        std::ranges::stable_sort(boxes_, {}, &Box::area);
        for (leaves_ = 1; leaves_ < boxes_.size();) leaves_ *= 2;
        constexpr double kHuge = std::numeric_limits<double>::infinity();
        reach_.assign(2 * leaves_, Reach{kHuge, -kHuge, kHuge, -kHuge});
        for (std::size_t i = 0; i < boxes_.size(); ++i) {
            const Bounds& b = boxes_[i].bounds;
            reach_[leaves_ + i] = Reach{std::fmin(b.x, b.x + b.w), std::fmax(b.x, b.x + b.w), std::fmin(b.y, b.y + b.h),
                                        std::fmax(b.y, b.y + b.h)};
        }
        for (std::size_t node = leaves_ - 1; node >= 1; --node) {
            const Reach& one = reach_[2 * node];
            const Reach& two = reach_[2 * node + 1];
            reach_[node] = Reach{std::fmin(one.left, two.left), std::fmax(one.right, two.right),
                                 std::fmin(one.top, two.top), std::fmax(one.bottom, two.bottom)};
        }
    }

    // The smallest container larger than `area` that holds (cx, cy) strictly inside and is not
    // `own`; the first in the page's order among equal areas.
    [[nodiscard]] const Box* holding(double cx, double cy, double area, std::string_view own) const {
        const auto from = std::ranges::upper_bound(boxes_, area, {}, &Box::area) - boxes_.begin();
        return first_from(1, 0, leaves_, static_cast<std::size_t>(from), cx, cy, own);
    }

private:
    struct Reach {
        double left, right, top, bottom;
    };

    // The first box at or after `from` under `node` (which spans [lo, hi)) holding the point. The
    // depth of the walk is that of the tree, a few dozen levels at most.
    const Box* first_from(std::size_t node, std::size_t lo, std::size_t hi, std::size_t from, double cx, double cy,
                          std::string_view own) const {
        if (hi <= from || lo >= boxes_.size()) return nullptr;
        const Reach& reach = reach_[node];
        if (!(reach.left < cx && cx < reach.right && reach.top < cy && cy < reach.bottom)) return nullptr;
        if (hi - lo == 1) {
            const Box& box = boxes_[lo];
            const Bounds& b = box.bounds;
            const bool holds = b.x < cx && cx < b.x + b.w && b.y < cy && cy < b.y + b.h;
            return holds && box.source_id != own ? &box : nullptr;
        }
        const std::size_t middle = lo + (hi - lo) / 2;
        if (const Box* found = first_from(2 * node, lo, middle, from, cx, cy, own)) return found;
        return first_from(2 * node + 1, middle, hi, from, cx, cy, own);
    }

    std::vector<Box> boxes_;
    std::size_t leaves_ = 1;
    std::vector<Reach> reach_; // a heap's order: the root at 1, the children of n at 2n and 2n + 1
};

// A shape without a parent of its own goes into the smallest container larger than itself that
// holds its centre (the first in the page's order among equals).
void place_in_containers(std::vector<ImportedElement>& elements) {
    std::unordered_set<std::string_view> ids;
    std::vector<ContainersByArea::Box> boxes;
    for (const ImportedElement& element : elements) {
        ids.insert(element.source_id);
        if (element.container && element.bounds)
            boxes.push_back({element.source_id, *element.bounds, element.bounds->w * element.bounds->h});
    }
    const ContainersByArea containers(std::move(boxes));
    for (ImportedElement& element : elements) {
        if (element.parent && ids.contains(*element.parent)) continue;
        element.parent.reset();
        if (!element.bounds) continue;
        const Bounds& own = *element.bounds;
        if (const auto* box = containers.holding(own.x + own.w * 0.5, own.y + own.h * 0.5, own.w * own.h,
                                                 element.source_id))
            element.parent = std::string(box->source_id);
    }
}

std::optional<Bounds> bounds_of(const FlatShape& flat, double page_height) {
    const Bounds bounds{.x = kPixelsPerInch * flat.left,
                        .y = kPixelsPerInch * (page_height - (flat.bottom + flat.height)),
                        .w = kPixelsPerInch * flat.width,
                        .h = kPixelsPerInch * flat.height};
    // A shape placed at a number too large to draw has no place at all.
    if (!std::isfinite(bounds.x) || !std::isfinite(bounds.y) || !std::isfinite(bounds.w) || !std::isfinite(bounds.h))
        return std::nullopt;
    return bounds;
}

const VsdxMaster* master_of(const FlatShape& placed, const VsdxMasters& masters) {
    const auto master = masters.find(placed.master_id);
    return master == masters.end() ? nullptr : &master->second;
}

bool is_connector(const FlatShape& placed, const VsdxMasters& masters,
                  const std::unordered_set<std::string_view>& connector_ids) {
    const VsdxMaster* master = master_of(placed, masters);
    return placed.shape->is_one_dimensional || connector_ids.contains(placed.shape->id) ||
           (master != nullptr && contains(base::to_lower(master->name), "connector"));
}

// This program's own shapes and connectors carry their kind; they are coloured the way it is here.
bool has_chosen_colours(const VsdxShape& shape) {
    return shape.coloured && !shape.properties.contains(std::string(model::kQuavKind)) &&
           !shape.properties.contains(std::string(model::kQuavRel));
}

void tally_data(const VsdxShape& shape, DrawingPassedOver& passed_over) {
    for (const std::string& name : shape.data_fields)
        if (!name.starts_with("quav")) passed_over.add_data_field(name);
}

std::vector<ImportedElement> page_elements(const std::vector<FlatShape>& flat, const VsdxMasters& masters,
                                           const std::unordered_set<std::string_view>& connector_ids,
                                           double page_height, DrawingPassedOver& passed_over) {
    std::vector<ImportedElement> elements;
    const std::string kStructureType = "msvStructureType";
    for (const FlatShape& placed : flat) {
        const VsdxShape& shape = *placed.shape;
        const VsdxMaster* own_master = master_of(placed, masters);
        const std::string master_name = own_master != nullptr ? own_master->name : "";
        const std::string master_lower = base::to_lower(master_name);
        if (is_connector(placed, masters, connector_ids)) continue;
        const bool picture = shape.type == "Foreign";
        if (picture) ++passed_over.pictures;

        const std::string& text = !is_blank(shape.text)   ? shape.text
                                  : own_master != nullptr ? own_master->shape.text
                                                          : shape.text;
        const bool blank = is_blank(text);
        const bool is_group = !shape.shapes.empty();
        const std::string* structure = property_of(shape, kStructureType);
        const bool container = (is_group && !blank) ||
                               (structure != nullptr && base::to_lower(*structure) == "container") ||
                               contains(master_lower, "container") || contains(master_lower, "swimlane");
        if (blank && !container && (placed.parent || is_group)) continue;
        if (blank && master_name.empty() && !is_group) {
            if (!picture) ++passed_over.blank_shapes;
            continue;
        }
        if (has_chosen_colours(shape)) ++passed_over.styled_shapes;
        tally_data(shape, passed_over);

        C4Words words = c4_kind_words(text, Markup::plain);
        ImportedElement element;
        element.bounds = bounds_of(placed, page_height);
        element.source_id = shape.id;
        element.name = words.name.empty() ? master_name : std::move(words.name);
        element.technology = std::move(words.technology);
        element.description = std::move(words.description);
        element.hint = master_name + " " + shape.name;
        element.parent = placed.parent;
        element.container = container;
        element.kind = words.kind;
        if (const std::string* kind = property_of(shape, std::string(model::kQuavKind))) {
            if (const auto recognised = element_kind_from_text(*kind)) element.kind = recognised;
        }
        if (const std::string* id = property_of(shape, "quavId")) element.model_id = *id;
        if (vsdx_cell_value(masters, shape, placed.master_id, "VerticalAlign") == 0.0) {
            element.columns = table_columns(text);
            if (!element.columns.empty()) element.description.clear();
        }
        elements.push_back(std::move(element));
    }
    place_in_containers(elements);
    return elements;
}

struct PageLines {
    std::vector<ImportedRelationship> relationships;
    std::unordered_set<std::string_view> glued; // the connectors that gave them
};

// Connectors in the order of their first Connect, so that the relationships of a page come out
// the same on every run.
PageLines page_relationships(const std::vector<FlatShape>& flat, const std::vector<VsdxConnect>& connects,
                             const std::vector<ImportedElement>& elements) {
    struct Ends {
        std::string_view connector;
        std::optional<std::string_view> begin{};
        std::optional<std::string_view> end{};
    };
    std::vector<Ends> ends;
    std::unordered_map<std::string_view, std::size_t> index;
    for (const VsdxConnect& connect : connects) {
        auto [at, added] = index.try_emplace(connect.from_sheet, ends.size());
        if (added) ends.push_back({.connector = connect.from_sheet});
        Ends& entry = ends[at->second];
        if (connect.from_cell.starts_with("Begin")) {
            entry.begin = connect.to_sheet;
        } else if (connect.from_cell.starts_with("End")) {
            entry.end = connect.to_sheet;
        }
    }
    std::unordered_map<std::string_view, const VsdxShape*> shapes;
    for (const FlatShape& placed : flat) shapes.insert_or_assign(placed.shape->id, placed.shape);
    std::unordered_set<std::string_view> element_ids;
    for (const ImportedElement& element : elements) element_ids.insert(element.source_id);

    PageLines lines;
    for (const Ends& entry : ends) {
        if (!entry.begin || !entry.end || !element_ids.contains(*entry.begin) || !element_ids.contains(*entry.end))
            continue;
        std::string label;
        std::optional<vocabulary::RelKind> kind;
        if (const auto found = shapes.find(entry.connector); found != shapes.end()) {
            label = std::string(base::trim_white_space(found->second->text));
            std::ranges::replace(label, '\n', ' ');
            if (const std::string* written = property_of(*found->second, std::string(model::kQuavRel)))
                kind = rel_kind_from_text(*written);
        }
        // Our own connectors carry their kind; the kind's verb stands in for a missing label
        // and is no label of its own.
        if (kind && label == vocabulary::rel_kind_verb(*kind)) label.clear();
        if (!kind) kind = infer_relationship_kind(label, Dashed::no);
        lines.relationships.push_back({.source = std::string(*entry.begin),
                                       .target = std::string(*entry.end),
                                       .label = std::move(label),
                                       .technology = {},
                                       .kind = kind});
        lines.glued.insert(entry.connector);
    }
    return lines;
}

void tally_connectors(const std::vector<FlatShape>& flat, const VsdxMasters& masters,
                      const std::unordered_set<std::string_view>& connector_ids,
                      const std::unordered_set<std::string_view>& glued, DrawingPassedOver& passed_over) {
    for (const FlatShape& placed : flat) {
        if (!is_connector(placed, masters, connector_ids)) continue;
        if (!glued.contains(placed.shape->id)) ++passed_over.loose_connectors;
        if (has_chosen_colours(*placed.shape)) ++passed_over.styled_connectors;
        tally_data(*placed.shape, passed_over);
    }
}

// The names of a page's layers, from the layer section of its page sheet.
std::vector<std::string> layer_names_of(const pugi::xml_node& page) {
    std::vector<std::string> names;
    const pugi::xml_node sheet = first_child_element(page, "PageSheet");
    if (!sheet) return names;
    for (pugi::xml_node section = sheet.first_child(); section; section = section.next_sibling()) {
        const char* kind = plain_attribute(section, "N");
        if (local_name(section.name()) != "Section" || kind == nullptr || std::string_view(kind) != "Layer") continue;
        for (pugi::xml_node row = section.first_child(); row; row = row.next_sibling()) {
            if (local_name(row.name()) != "Row") continue;
            std::string name;
            for (pugi::xml_node cell = row.first_child(); cell; cell = cell.next_sibling()) {
                const char* cell_name = plain_attribute(cell, "N");
                const char* value = plain_attribute(cell, "V");
                if (local_name(cell.name()) == "Cell" && cell_name != nullptr && value != nullptr &&
                    std::string_view(cell_name) == "Name")
                    name = value;
            }
            names.push_back(is_blank(name) ? std::string("(unnamed)") : std::move(name));
        }
    }
    return names;
}

// What a page part gives every page that lists it.
struct PagePart {
    std::vector<VsdxShape> shapes;
    std::vector<VsdxConnect> connects;
    std::size_t shape_count = 0; // sub-shapes included
    std::size_t bytes = 0;       // unpacked
};

struct PageListing {
    pugi::xml_node page;
    std::string name;
    const PagePart* part = nullptr;
};

std::size_t count_shapes(const std::vector<VsdxShape>& shapes) {
    std::size_t count = shapes.size();
    for (const VsdxShape& shape : shapes) count += count_shapes(shape.shapes);
    return count;
}

model::CoreResult<PagePart> read_page_part(const ZipArchive& package, const std::string& path,
                                           std::string_view page_name) {
    const std::string text = TRY(package.read(path));
    // A page's text is the diagram's: a byte that is no UTF-8 is refused with its place, where it
    // came in as U+FFFD.
    const auto document = parse_xml(std::string(TRY(base::utf8_text(text, path))));
    if (!document)
        return std::unexpected(model::CoreError::invalid(vsdx_page_error(page_name, document.error().text())));
    PagePart part;
    part.bytes = text.size();
    const pugi::xml_node root = (*document)->document_element();
    if (const pugi::xml_node list = first_child_element(root, "Shapes")) part.shapes = read_vsdx_child_shapes(list);
    for_each_element(**document, "Connect", [&](const pugi::xml_node& node) {
        if (auto connect = read_vsdx_connect(node)) part.connects.push_back(std::move(*connect));
    });
    part.shape_count = count_shapes(part.shapes);
    return part;
}

} // namespace

model::CoreResult<DiagramImport> import_visio(std::string name, std::string_view bytes) {
    const ZipArchive package = TRY(read_zip(bytes));
    const std::string document_path =
        read_part_relationships(package, "").first_ending_in("document.xml", "visio/document.xml");
    if (package.empty() || !package.contains(document_path)) {
        return std::unexpected(model::CoreError::invalid("not a Visio .vsdx file (no visio/document.xml)"));
    }
    const std::string pages_path =
        read_part_relationships(package, document_path).first_ending_in("pages.xml", "visio/pages/pages.xml");
    if (!package.contains(pages_path)) return std::unexpected(model::CoreError::invalid("the Visio file has no pages"));
    const std::string pages_text = TRY(package.read(pages_path));
    const auto pages = parse_xml(std::string(TRY(base::utf8_text(pages_text, pages_path))));
    if (!pages)
        return std::unexpected(
            model::CoreError::invalid(fmt::format("damaged Visio pages list ({})", pages.error().text())));
    const PartRelationships page_parts = read_part_relationships(package, pages_path);
    const VsdxMasters masters = TRY(read_masters(package));

    DiagramImport result{.name = name, .source = "visio", .diagrams = {}, .warnings = {}};
    DrawingPassedOver passed_over;
    std::optional<model::CoreError> failure;
    // Each part is unpacked and parsed once, however often the list names it; every listing
    // still counts it against the budget, since each becomes a page of its own.
    std::unordered_map<std::string, PagePart> parts;
    std::vector<PageListing> listings;
    std::size_t shapes_listed = 0;
    std::size_t bytes_listed = 0;
    for_each_element(**pages, "Page", [&](const pugi::xml_node& page) {
        if (failure) return;
        std::string page_name = page_name_of(page);
        const char* background = plain_attribute(page, "Background");
        if (background != nullptr && std::string_view(background) == "1") {
            passed_over.background_pages.push_back(std::move(page_name));
            return;
        }
        const auto path = rel_target(page, page_parts);
        if (!path || !package.contains(*path)) {
            passed_over.missing_pages.push_back(std::move(page_name));
            return;
        }
        auto known = parts.find(*path);
        if (known == parts.end()) {
            auto part = read_page_part(package, *path, page_name);
            if (!part) {
                failure = std::move(part).error();
                return;
            }
            known = parts.emplace(*path, std::move(*part)).first;
        }
        shapes_listed += known->second.shape_count;
        bytes_listed += known->second.bytes;
        if (shapes_listed > kVisioShapeBudget || bytes_listed > kVisioPageBytesBudget) {
            failure = model::CoreError::invalid(
                fmt::format("the Visio file {} is too large to read: its pages hold over {} shapes or {} MB together "
                            "(a page counts each time the page list names it)",
                            name, kVisioShapeBudget, kVisioPageBytesBudget >> 20));
            return;
        }
        listings.push_back({.page = page, .name = std::move(page_name), .part = &known->second});
    });
    if (failure) return std::unexpected(std::move(*failure));

    for (PageListing& listing : listings) {
        const PagePart& part = *listing.part;
        std::vector<FlatShape> flat;
        for (const VsdxShape& shape : part.shapes) flatten_vsdx_shape(shape, 0, 0, std::nullopt, flat, masters, "");
        std::unordered_set<std::string_view> connector_ids;
        for (const VsdxConnect& connect : part.connects) connector_ids.insert(connect.from_sheet);

        ImportedDiagram diagram;
        diagram.name = std::move(listing.name);
        diagram.elements = page_elements(flat, masters, connector_ids, page_height_of(listing.page), passed_over);
        PageLines lines = page_relationships(flat, part.connects, diagram.elements);
        diagram.relationships = std::move(lines.relationships);
        tally_connectors(flat, masters, connector_ids, lines.glued, passed_over);
        passed_over.add_layers(layer_names_of(listing.page));
        result.diagrams.push_back(std::move(diagram));
    }
    const bool any_element =
        std::ranges::any_of(result.diagrams, [](const ImportedDiagram& diagram) { return !diagram.elements.empty(); });
    if (!any_element) return std::unexpected(model::CoreError::invalid("the Visio file has no shapes"));
    passed_over.warn(result.warnings);
    return result;
}

} // namespace quav::core::interchange
