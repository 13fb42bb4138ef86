// The shape step of the draw.io reader: which cells of a page are elements, what each one is
// called and what kind it is, absolute positions, tables, containers and frames drawn around
// other shapes, and connectors between the shapes that survive.
#include "base/id_table.hpp"
#include "base/unicode_text.hpp"
#include "core/interchange/box_index.hpp"
#include "core/interchange/drawio_cells.hpp"
#include "core/interchange/drawio_reader.hpp"
#include "core/interchange/text_helpers.hpp"
#include "core/model/interchange_property_keys.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <unordered_map>

namespace quav::core::interchange {

namespace {

using vocabulary::ElementKind;
using Index = std::size_t;
constexpr Index kNoCell = static_cast<Index>(-1);

constexpr std::string_view kGroupName = "Group";

// The page's cells by id (the last of a repeated id wins) and each id's children in the file's
// order, packed in one list by parent: a table of strings per fact cost a chain of 100,000 cells
// several look-ups in memory per cell.
struct PageCells {
    const std::vector<DrawioCell>& cells;
    base::IdTable<Index> by_id;
    std::vector<Index> first_child; // by parent place, into `children`; one more than the cells
    std::vector<Index> children;
    base::IdTextSet table_ids;

    explicit PageCells(const std::vector<DrawioCell>& list) : cells(list), by_id(list.size()) {
        for (Index i = 0; i < list.size(); ++i) by_id.insert_or_assign(list[i].id, i);
        std::vector<Index> parent_of(list.size(), kNoCell);
        first_child.assign(list.size() + 1, 0);
        for (Index i = 0; i < list.size(); ++i) {
            if (const Index* parent = by_id.find(list[i].parent)) {
                parent_of[i] = *parent;
                ++first_child[*parent + 1];
            }
        }
        for (Index i = 0; i < list.size(); ++i) first_child[i + 1] += first_child[i];
        children.resize(first_child.back());
        std::vector<Index> filled(first_child.begin(), first_child.end() - 1);
        for (Index i = 0; i < list.size(); ++i)
            if (parent_of[i] != kNoCell) children[filled[parent_of[i]]++] = i;
    }

    [[nodiscard]] const DrawioCell* find(std::string_view id) const {
        const Index* found = by_id.find(id);
        return found == nullptr ? nullptr : &cells[*found];
    }

    // Empty when no cell names `id` as its parent.
    [[nodiscard]] std::span<const Index> children_of(std::string_view id) const {
        const Index* found = by_id.find(id);
        if (found == nullptr) return {};
        return std::span<const Index>(children).subspan(first_child[*found], first_child[*found + 1] - first_child[*found]);
    }

    // The nearest table above each cell, worked out once for the page: every cell of a table
    // asks, and a walk per cell cost a hash set per cell. A page whose parent links loop still
    // ends: a cell met again on the walk in progress gives no table.
    std::vector<std::optional<std::string_view>> table_of;

    void find_tables() {
        enum class Walk : std::uint8_t { fresh, open, done };
        std::vector<Walk> walk(cells.size(), Walk::fresh);
        table_of.assign(cells.size(), std::nullopt);
        std::vector<Index> path;
        for (Index start = 0; start < cells.size(); ++start) {
            if (walk[start] == Walk::done) continue;
            path.assign(1, start);
            walk[start] = Walk::open;
            std::optional<std::string_view> answer;
            std::string_view id = cells[start].parent;
            while (true) {
                const Index* found = by_id.find(id);
                if (found == nullptr) break;
                if (table_ids.contains(id)) {
                    answer = id;
                    break;
                }
                Index above = *found;
                if (walk[above] == Walk::done) {
                    answer = table_of[above];
                    break;
                }
                if (walk[above] == Walk::open) break;
                walk[above] = Walk::open;
                path.push_back(above);
                id = cells[above].parent;
            }
            for (Index i : path) {
                table_of[i] = answer;
                walk[i] = Walk::done;
            }
        }
    }

    [[nodiscard]] std::optional<std::string_view> nearest_table(const DrawioCell& cell) const {
        return table_of[static_cast<Index>(&cell - cells.data())];
    }

    // Where each cell's parent frame starts on the page: the sum of the positions of the shapes
    // above it, up to the first that is no shape, worked out once for the page, parents first. A
    // walk up from every cell cost the square of a chain's depth. Parent
    // links that loop are summed as a walk would sum them, each shape of the loop once.
    std::vector<std::pair<double, double>> offset_of;

    void find_offsets() {
        enum class Walk : std::uint8_t { fresh, open, done };
        std::vector<Walk> walk(cells.size(), Walk::fresh);
        offset_of.assign(cells.size(), {0.0, 0.0});
        const auto position = [&](Index i) {
            const auto& bounds = cells[i].bounds;
            return bounds ? std::pair{bounds->x, bounds->y} : std::pair{0.0, 0.0};
        };
        std::vector<Index> path;
        for (Index start = 0; start < cells.size(); ++start) {
            if (walk[start] == Walk::done) continue;
            path.assign(1, start);
            walk[start] = Walk::open;
            std::pair<double, double> top{0.0, 0.0}; // the offset of the last cell on the path
            std::optional<std::size_t> loop_from;
            while (true) {
                const Index* found = by_id.find(cells[path.back()].parent);
                if (found == nullptr || !cells[*found].vertex) break;
                const Index above = *found;
                if (walk[above] == Walk::done) {
                    top = {position(above).first + offset_of[above].first,
                           position(above).second + offset_of[above].second};
                    break;
                }
                if (walk[above] == Walk::open) {
                    loop_from = static_cast<std::size_t>(std::ranges::find(path, above) - path.begin());
                    break;
                }
                walk[above] = Walk::open;
                path.push_back(above);
            }
            std::size_t below = path.size();
            if (loop_from) {
                // A shape on the loop is below every other shape of it.
                std::pair<double, double> loop{0.0, 0.0};
                for (std::size_t j = *loop_from; j < path.size(); ++j) {
                    loop.first += position(path[j]).first;
                    loop.second += position(path[j]).second;
                }
                for (std::size_t j = *loop_from; j < path.size(); ++j)
                    offset_of[path[j]] = {loop.first - position(path[j]).first, loop.second - position(path[j]).second};
                below = *loop_from;
            } else {
                offset_of[path.back()] = top;
                --below;
            }
            for (std::size_t j = below; j-- > 0;) {
                const Index parent = path[j + 1];
                offset_of[path[j]] = {position(parent).first + offset_of[parent].first,
                                      position(parent).second + offset_of[parent].second};
            }
            for (Index i : path) walk[i] = Walk::done;
        }
    }
};

base::IdTextSet drawio_table_ids(const PageCells& page) {
    base::IdTextSet tables;
    for (const auto& cell : page.cells) {
        if (!cell.vertex) continue;
        if (style_value(cell.style, "shape") == std::string_view("table")) {
            tables.insert(cell.id);
            continue;
        }
        if (!cell.style.starts_with("swimlane") ||
            style_value(cell.style, "childLayout") != std::string_view("stackLayout"))
            continue;
        const auto rows = page.children_of(cell.id);
        if (rows.empty()) continue;
        bool leaf_rows = std::ranges::all_of(
            rows, [&](Index row) { return page.cells[row].vertex && page.children_of(page.cells[row].id).empty(); });
        if (leaf_rows) tables.insert(cell.id);
    }
    return tables;
}

Markup markup_of(const DrawioCell& cell) {
    return style_value(cell.style, "html") == std::string_view("1") ? Markup::html : Markup::plain;
}

// draw.io fills "%name%" from the wrapper's attributes when it shows a label with
// placeholders="1" (the C4 shapes do); a name without an attribute stays as written.
std::string filled_label(const DrawioCell& cell) {
    if (!cell.placeholders || cell.label.find('%') == std::string_view::npos) return std::string(cell.label);
    Markup markup = markup_of(cell);
    std::string out;
    std::string_view rest = cell.label;
    while (true) {
        auto open = rest.find('%');
        if (open == std::string_view::npos) break;
        auto close = rest.find('%', open + 1);
        if (close == std::string_view::npos) break;
        std::string_view name = rest.substr(open + 1, close - open - 1);
        auto value = name.empty() ? std::nullopt : cell.property(name);
        out.append(rest.substr(0, open));
        if (!value) {
            out.append(rest.substr(open, close - open));
            rest.remove_prefix(close);
            continue;
        }
        if (markup == Markup::html) append_html_escaped(out, *value);
        else out.append(*value);
        rest.remove_prefix(close + 1);
    }
    out.append(rest);
    return out;
}

bool is_text_cell(const DrawioCell& cell) {
    return cell.style.starts_with("text;") || cell.style.find(";text;") != std::string_view::npos ||
           style_value(cell.style, "shape") == std::string_view("text");
}

void replace_line_feeds(std::string& text) { std::ranges::replace(text, '\n', ' '); }

std::vector<std::string_view> white_space_tokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t start = std::string_view::npos;
    std::size_t at = 0;
    while (at < text.size()) {
        auto decoded = base::decode_char(text, at);
        bool space = decoded.code != base::kInvalidByte && base::is_white_space(decoded.code);
        if (space && start != std::string_view::npos) {
            tokens.push_back(text.substr(start, at - start));
            start = std::string_view::npos;
        } else if (!space && start == std::string_view::npos) {
            start = at;
        }
        at += decoded.length;
    }
    if (start != std::string_view::npos) tokens.push_back(text.substr(start));
    return tokens;
}

// Without leading and trailing characters that are not letters or digits.
std::string_view strip_to_alphanumeric(std::string_view token) {
    auto alphanumeric_at = [&](std::size_t at) {
        auto decoded = base::decode_char(token, at);
        return std::pair{decoded.code != base::kInvalidByte && base::is_alphanumeric(decoded.code), decoded.length};
    };
    std::size_t start = 0;
    while (start < token.size()) {
        auto [keep, length] = alphanumeric_at(start);
        if (keep) break;
        start += length;
    }
    std::size_t end = token.size();
    while (end > start) {
        std::size_t lead = end - 1;
        while (lead > start && (static_cast<unsigned char>(token[lead]) & 0xC0) == 0x80) --lead;
        auto [keep, length] = alphanumeric_at(lead);
        if (keep && lead + length == end) break;
        end = lead;
    }
    return token.substr(start, end - start);
}

bool is_key_mark(std::string_view word) { return word == "PK" || word == "FK" || word == "UK" || word == "PK,FK"; }

std::optional<model::Column> read_table_row(const PageCells& page, const DrawioCell& row) {
    std::string text;
    if (const auto parts = page.children_of(row.id); !parts.empty()) {
        std::vector<Index> ordered(parts.begin(), parts.end());
        std::ranges::stable_sort(ordered, {}, [&](Index i) {
            const auto& bounds = page.cells[i].bounds;
            return bounds ? bounds->x : 0.0;
        });
        for (Index i : ordered) {
            std::string part = clean_label(page.cells[i].label, markup_of(page.cells[i]));
            if (base::trim_white_space(part).empty()) continue;
            if (!text.empty()) text.push_back(' ');
            text += part;
        }
    } else {
        text = std::string(row.label);
    }
    text = clean_label(text, markup_of(row));
    replace_line_feeds(text);

    auto tokens = white_space_tokens(text);
    model::ColumnKey key;
    std::size_t first = 0;
    for (; first < tokens.size(); ++first) {
        std::string_view token = tokens[first];
        std::string word = base::to_upper(strip_to_alphanumeric(token));
        // draw.io's entity shapes number their keys ("PK1", "FK2"); a numbered mark counts as a
        // mark only before a column name, so a lone column called pk1 keeps its name.
        std::string_view unnumbered = word;
        while (!unnumbered.empty() && unnumbered.back() >= '0' && unnumbered.back() <= '9') unnumbered.remove_suffix(1);
        bool numbered_mark = unnumbered.size() < word.size() && is_key_mark(unnumbered) && first + 1 < tokens.size();
        if (is_key_mark(word) || numbered_mark) {
            if (unnumbered.starts_with("PK")) key = model::ColumnKey::primary;
            else if (unnumbered == "FK" && key.empty()) key = model::ColumnKey::foreign;
            continue;
        }
        if (token == "#" || token == "\U0001F511") {
            key = model::ColumnKey::primary;
            continue;
        }
        if (token == "*" || token == "+" || token == "-") continue;
        break;
    }
    if (first == tokens.size()) return std::nullopt;
    std::string rest;
    for (std::size_t i = first; i < tokens.size(); ++i) {
        if (!rest.empty()) rest.push_back(' ');
        rest.append(tokens[i]);
    }
    auto split = rest.find(':');
    if (split == std::string::npos) split = rest.find(' ');
    std::string_view name = rest;
    std::string_view type;
    if (split != std::string::npos) {
        name = std::string_view(rest).substr(0, split);
        type = std::string_view(rest).substr(split + 1);
    }
    name = base::trim_white_space(name);
    type = base::trim_white_space(type);
    if (name.empty()) return std::nullopt;
    model::Column column;
    column.name = std::string(name);
    column.nullable = base::to_upper(type).find("NOT NULL") == std::string::npos && key != model::ColumnKey::primary;
    std::string data_type(type);
    for (auto at = data_type.find("NOT NULL"); at != std::string::npos; at = data_type.find("NOT NULL", at))
        data_type.erase(at, 8);
    column.data_type = std::string(base::trim_white_space(data_type));
    column.key = std::move(key);
    return column;
}

std::string decoded_property(const DrawioCell& cell, std::string_view name) {
    return decode_entities(*cell.property(name));
}

// The first of the attributes present (even when empty), entity-decoded; else the fallback.
std::string first_property(const DrawioCell& cell, std::initializer_list<std::string_view> names,
                           std::string fallback) {
    for (auto name : names)
        if (cell.property(name)) return decoded_property(cell, name);
    return fallback;
}

struct Frame {
    Index element;
    Bounds bounds;
};

// Every element with bounds, numbered by its position.
BoxIndex shapes_index(const std::vector<ImportedElement>& elements) {
    std::vector<BoxIndex::Box> boxes;
    for (Index i = 0; i < elements.size(); ++i)
        if (elements[i].bounds) boxes.push_back({.bounds = *elements[i].bounds, .id = i});
    return BoxIndex(std::move(boxes));
}

std::vector<Frame> find_frames(const std::vector<ImportedElement>& elements, const BoxIndex& shapes) {
    std::vector<Frame> frames;
    for (Index i = 0; i < elements.size(); ++i) {
        const auto& element = elements[i];
        if (!element.columns.empty() || element.kind == ElementKind::text_label || !element.bounds) continue;
        std::string hint = base::ascii_lower(element.hint);
        auto shape = style_value(hint, "shape");
        std::string_view name = base::trim_white_space(element.name);
        bool frame = element.container || shape == std::string_view("group") || shape == std::string_view("zone") ||
                     shape == std::string_view("region");
        if (!frame && (!shape || shape == std::string_view("rect") || shape == std::string_view("rectangle"))) {
            frame = name.empty() || element.name == kGroupName ||
                    style_value(hint, "fillcolor") == std::string_view("none") ||
                    style_value(hint, "dashed") == std::string_view("1") ||
                    style_value(hint, "verticalalign") == std::string_view("top");
        }
        if (!frame && name.empty())
            frame = shapes.encloses_at_least(*element.bounds, 2, area(*element.bounds), [i](Index j) { return j != i; });
        if (frame) frames.push_back(Frame{i, *element.bounds});
    }
    return frames;
}

// Where each element lies in the file's own nesting, numbered in one walk down from the top:
// an element is another's ancestor when its span holds the other's. Elements of a parent loop
// are reached from no top and have no span.
class FileNesting {
public:
    explicit FileNesting(const std::vector<ImportedElement>& elements)
        : enter_(elements.size(), kNone), exit_(elements.size(), kNone) {
        base::IdTable<Index> by_id(elements.size());
        for (Index i = 0; i < elements.size(); ++i) by_id.try_emplace(elements[i].source_id, i);
        std::vector<std::vector<Index>> children(elements.size());
        std::vector<Index> tops;
        for (Index i = 0; i < elements.size(); ++i) {
            const Index* parent = elements[i].parent ? by_id.find(*elements[i].parent) : nullptr;
            if (parent == nullptr) tops.push_back(i);
            else children[*parent].push_back(i);
        }
        std::size_t clock = 0;
        std::vector<std::pair<Index, std::size_t>> pending;
        for (Index top : tops) {
            pending.emplace_back(top, 0);
            enter_[top] = clock++;
            while (!pending.empty()) {
                auto& [at, next] = pending.back();
                if (next < children[at].size()) {
                    const Index child = children[at][next++];
                    enter_[child] = clock++;
                    pending.emplace_back(child, 0);
                    continue;
                }
                exit_[at] = clock++;
                pending.pop_back();
            }
        }
    }

    [[nodiscard]] bool is_ancestor(Index above, Index below) const {
        return enter_[above] != kNone && enter_[below] != kNone && enter_[above] < enter_[below] &&
               exit_[below] < exit_[above];
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> enter_;
    std::vector<std::size_t> exit_;
};

// Frames nobody is nested in that still enclose another shape: drawn across other groups
// (an availability zone across subnets), they cannot be anyone's parent. A frame drawn flush
// with the frames the file nests it in "encloses" them within the reader's unit of slack;
// those are where the file puts it, and do not count.
// Marked by the element's place; every element sharing a marked frame's id is left out with it.
std::vector<bool> drawio_unnested_frames(const std::vector<Frame>& frames, const std::vector<ImportedElement>& elements,
                                         const base::IdTextSet& used, const BoxIndex& shapes) {
    base::IdTextSet unnested;
    std::optional<FileNesting> nesting;
    for (const auto& frame : frames) {
        const auto& id = elements[frame.element].source_id;
        if (used.contains(id)) continue;
        if (!nesting) nesting.emplace(elements);
        if (shapes.encloses_at_least(frame.bounds, 1, std::nullopt, [&](Index j) {
                return j != frame.element && !nesting->is_ancestor(j, frame.element);
            }))
            unnested.insert(id);
    }
    std::vector<bool> marked(elements.size(), false);
    if (unnested.empty()) return marked;
    for (Index i = 0; i < elements.size(); ++i) marked[i] = unnested.contains(elements[i].source_id);
    return marked;
}

std::optional<Bounds> absolute_bounds(const PageCells& page, const DrawioCell& cell) {
    if (!cell.bounds) return std::nullopt;
    Bounds bounds = *cell.bounds;
    const auto& [x, y] = page.offset_of[static_cast<Index>(&cell - page.cells.data())];
    bounds.x += x;
    bounds.y += y;
    if (!std::isfinite(bounds.x) || !std::isfinite(bounds.y)) return std::nullopt;
    return bounds;
}

std::optional<ImportedElement> read_shape(const PageCells& page, const DrawioCell& cell) {
    bool text = is_text_cell(cell);
    C4Words words = c4_kind_words(filled_label(cell), markup_of(cell));
    if (text && words.name.empty()) return std::nullopt;

    ImportedElement element;
    element.source_id = std::string(cell.id);
    auto c4_type = cell.property("c4Type");
    element.hint = fmt::format("{} {}", cell.style, c4_type.value_or(""));
    if (const DrawioCell* above = page.find(cell.parent); above && above->vertex)
        element.parent = std::string(cell.parent);
    element.bounds = absolute_bounds(page, cell);
    if (auto id = cell.property("quav_id")) element.model_id = std::string(*id);
    element.name = first_property(cell, {"c4Name", "quav_name"}, words.name);
    element.technology = first_property(cell, {"c4Technology", "quav_technology"}, words.technology);
    element.description = first_property(cell, {"c4Description", "quav_description"}, words.description);

    auto stated = cell.property("quav_kind");
    if (auto kind = stated ? element_kind_from_text(*stated) : std::nullopt) {
        element.kind = kind;
    } else {
        element.kind = words.kind;
        if (!element.kind && c4_type) element.kind = c4_kind_words(fmt::format("[{}]", *c4_type), Markup::plain).kind;
        if (text) element.kind = ElementKind::text_label;
        else if (style_value(cell.style, "shape") == std::string_view("note")) element.kind = ElementKind::note;
    }

    if (c4_type) {
        element.external = base::ascii_lower(*c4_type).find("external") != std::string::npos;
    } else {
        element.external =
            style_value(cell.style, "dashed") == std::string_view("1") && element.kind == ElementKind::software_system;
    }

    const auto children = page.children_of(cell.id);
    if (page.table_ids.contains(cell.id)) {
        // A shape=table cell is a table before any row is drawn into it.
        std::vector<Index> rows(children.begin(), children.end());
        std::ranges::stable_sort(rows, {}, [&](Index i) {
            const auto& bounds = page.cells[i].bounds;
            return bounds ? bounds->y : 0.0;
        });
        for (Index row : rows)
            if (auto column = read_table_row(page, page.cells[row])) element.columns.push_back(std::move(*column));
        if (!element.kind) element.kind = ElementKind::table;
        return element;
    }
    element.container = std::ranges::any_of(children, [&](Index i) { return page.cells[i].vertex; }) ||
                        style_value(cell.style, "container") == std::string_view("1") ||
                        cell.style.starts_with("swimlane") || cell.style.starts_with("group");
    if (element.container && element.name.empty()) element.name = std::string(kGroupName);
    return element;
}

// Where a connector ends: the table a row belongs to; else the first cell on the way up from the
// end that became an element, the end itself first, so a line drawn to a label or an inner shape
// of a box attaches to the box; none when it ends nowhere. Where each cell's way up leads is kept
// once found: walked again for every line, lines from the innermost of a long chain of cells
// that draw nothing each walked the whole chain (50,000 over 50,000 levels took minutes).
class EdgeEnds {
public:
    EdgeEnds(const PageCells& page, const base::IdTextSet& element_ids)
        : page_(page), element_ids_(element_ids), above_(page.cells.size(), kUnknown), met_(page.cells.size(), 0) {}

    [[nodiscard]] std::optional<std::string> resolve(std::string_view end) {
        const DrawioCell* cell = page_.find(end);
        if (cell == nullptr) return std::nullopt;
        // A row's table, when the table became a shape (a table inside another table did not).
        if (auto table = page_.nearest_table(*cell)) {
            if (!element_ids_.contains(*table)) return std::nullopt;
            return std::string(*table);
        }
        const Index found = element_at_or_above(place(*cell));
        if (found == kNoCell) return std::nullopt;
        return std::string(page_.cells[found].id);
    }

private:
    static constexpr Index kUnknown = kNoCell - 1;

    [[nodiscard]] Index place(const DrawioCell& cell) const { return static_cast<Index>(&cell - page_.cells.data()); }

    // The place of the first element at or above the cell, or none; every cell walked through
    // keeps the answer. A parent chain that loops back is walked once around at most.
    Index element_at_or_above(Index at) {
        ++walk_;
        path_.clear();
        Index answer = kNoCell;
        while (met_[at] != walk_) {
            if (above_[at] != kUnknown) {
                answer = above_[at];
                break;
            }
            met_[at] = walk_;
            path_.push_back(at);
            if (element_ids_.contains(page_.cells[at].id)) {
                answer = at;
                break;
            }
            const DrawioCell* parent = page_.find(page_.cells[at].parent);
            if (parent == nullptr) break;
            at = place(*parent);
        }
        for (const Index walked : path_) above_[walked] = answer;
        return answer;
    }

    const PageCells& page_;
    const base::IdTextSet& element_ids_;
    std::vector<Index> above_;     // by place: the element's place, none, or not yet known
    std::vector<std::size_t> met_; // by place: the last walk that passed the cell
    std::size_t walk_ = 0;
    std::vector<Index> path_;
};

ImportedRelationship read_connector(const DrawioCell& cell, std::string source, std::string target,
                                    const std::unordered_map<std::string_view, std::vector<std::string>>& edge_labels) {
    ImportedRelationship relationship{.source = std::move(source), .target = std::move(target)};
    std::string label = clean_label(filled_label(cell), markup_of(cell));
    replace_line_feeds(label);
    label = std::string(base::trim_white_space(label));
    if (label.empty()) {
        if (auto found = edge_labels.find(cell.id); found != edge_labels.end()) {
            std::string joined;
            for (const auto& part : found->second) {
                if (!joined.empty()) joined.push_back(' ');
                joined += part;
            }
            label = std::string(base::trim_white_space(joined));
        }
    }
    if (label.find('[') != std::string::npos && label.ends_with(']')) {
        auto open = label.rfind('[');
        std::string_view inside = std::string_view(label).substr(open + 1);
        while (inside.ends_with(']')) inside.remove_suffix(1);
        relationship.technology = std::string(base::trim_white_space(inside));
        label = std::string(base::trim_white_space(std::string_view(label).substr(0, open)));
    }
    // A C4 connector says what it is in its own attributes; its label only shows them.
    if (auto description = cell.property("c4Description"); description && !base::trim_white_space(*description).empty())
        label = std::string(base::trim_white_space(decode_entities(*description)));
    if (auto technology = cell.property("c4Technology"); technology && !base::trim_white_space(*technology).empty())
        relationship.technology = std::string(base::trim_white_space(decode_entities(*technology)));

    auto stated = cell.property("quav_rel");
    if (!stated) stated = cell.property(model::kQuavRel);
    if (auto kind = stated ? rel_kind_from_text(*stated) : std::nullopt) {
        relationship.kind = kind;
        // The export writes the kind's verb where a relationship has no label of its own.
        if (label == vocabulary::rel_kind_verb(*kind)) label.clear();
    } else {
        relationship.kind = infer_relationship_kind(
            label, style_value(cell.style, "dashed") == std::string_view("1") ? Dashed::yes : Dashed::no);
    }
    relationship.label = std::move(label);
    return relationship;
}

// The attributes the reader takes from a wrapper; any other is data the user attached.
constexpr std::array<std::string_view, 11> kReadProperties{
    "quav_kind",     "quav_id", "quav_name", "quav_technology", "quav_description", "quav_rel",
    model::kQuavRel, "c4Name",  "c4Type",    "c4Technology",    "c4Description"};

// Colours are what a user picks; fonts, sizes and line widths mostly come with the shape from
// the palette, and "none" or "default" is no colour at all.
constexpr std::array<std::string_view, 4> kColourKeys{"fillColor", "strokeColor", "fontColor", "gradientColor"};

// A shape of this program's export or of draw.io's C4 library is coloured the way its kind is,
// as it is here, so its colours are no choice the import drops.
bool has_chosen_colours(const DrawioCell& cell) {
    if (cell.property("quav_kind") || cell.property("quav_rel") || cell.property("c4Type")) return false;
    return std::ranges::any_of(kColourKeys, [&](std::string_view key) {
        auto value = style_value(cell.style, key);
        return value && !value->empty() && *value != "none" && *value != "default";
    });
}

void tally_data(const DrawioCell& cell, DrawingPassedOver& passed_over) {
    for (const auto& [name, value] : cell.properties)
        if (!base::trim_white_space(value).empty() && std::ranges::find(kReadProperties, name) == kReadProperties.end())
            passed_over.add_data_field(name);
}

// Layers are the cells under the root cell (the one without a parent); draw.io draws every page
// on one layer unless the user adds more.
void tally_layers(const PageCells& page, DrawingPassedOver& passed_over) {
    std::vector<std::string> layers;
    for (const auto& cell : page.cells) {
        if (cell.vertex || cell.edge || cell.parent.empty()) continue;
        const DrawioCell* root = page.find(cell.parent);
        if (!root || !root->parent.empty()) continue;
        std::string name(base::trim_white_space(clean_label(cell.label, markup_of(cell))));
        layers.push_back(name.empty() ? std::string("(unnamed)") : std::move(name));
    }
    passed_over.add_layers(layers);
}

void tally_shape(const DrawioCell& cell, DrawingPassedOver& passed_over) {
    if (style_value(cell.style, "shape") == std::string_view("image") || style_has_key(cell.style, "image"))
        ++passed_over.pictures;
    if (has_chosen_colours(cell)) ++passed_over.styled_shapes;
    tally_data(cell, passed_over);
}

// Each element that lies in a frame, and the smallest such frame. A shape the file places in a
// parent nests only in a frame of that same parent, so it asks the frames of its parent alone;
// one without asks every frame. Asked of every frame on the page, a chain of boxes each drawn
// within its container walked all the boxes above it, each under another parent, for every box:
// its square.
std::vector<std::pair<Index, Index>> frame_nestings(const std::vector<ImportedElement>& elements,
                                                    const std::vector<Frame>& frames) {
    std::vector<BoxIndex::Box> frame_boxes;
    frame_boxes.reserve(frames.size());
    // Borrows the parents' texts: the caller rewrites them only once the nesting is known.
    base::IdTable<std::size_t> group_of_parent;
    std::vector<std::vector<BoxIndex::Box>> sibling_boxes;
    for (const auto& frame : frames) {
        const BoxIndex::Box box{.bounds = frame.bounds, .id = frame.element};
        frame_boxes.push_back(box);
        const auto& parent = elements[frame.element].parent;
        if (!parent) continue;
        const auto [group, fresh] = group_of_parent.try_emplace(*parent, sibling_boxes.size());
        if (fresh) sibling_boxes.emplace_back();
        sibling_boxes[*group].push_back(box);
    }
    const BoxIndex frame_index(std::move(frame_boxes));
    std::vector<BoxIndex> sibling_frames;
    sibling_frames.reserve(sibling_boxes.size());
    for (auto& boxes : sibling_boxes) sibling_frames.emplace_back(std::move(boxes));
    std::vector<std::pair<Index, Index>> nestings;
    for (Index i = 0; i < elements.size(); ++i) {
        const auto& element = elements[i];
        if (!element.bounds) continue;
        const BoxIndex* candidates = &frame_index;
        if (element.parent) {
            const std::size_t* group = group_of_parent.find(*element.parent);
            if (group == nullptr) continue;
            candidates = &sibling_frames[*group];
        }
        // Frames are numbered by their element's position, which is also their order, so the
        // first of equal areas wins.
        const auto best = candidates->smallest_enclosing(*element.bounds, [i](Index frame) { return frame != i; });
        if (best) nestings.emplace_back(i, *best);
    }
    return nestings;
}

void tally_connector(const DrawioCell& cell, DrawingPassedOver& passed_over) {
    if (cell.bend_points) ++passed_over.bent_connectors;
    if (has_chosen_colours(cell)) ++passed_over.styled_connectors;
    tally_data(cell, passed_over);
}

} // namespace

ImportedDiagram drawio_cells_to_model(std::string page_name, const std::vector<DrawioCell>& cells,
                                      std::vector<std::string>& warnings, DrawingPassedOver& passed_over) {
    PageCells page(cells);
    page.table_ids = drawio_table_ids(page);
    page.find_tables();
    page.find_offsets();
    tally_layers(page, passed_over);

    ImportedDiagram diagram;
    diagram.name = std::move(page_name);
    std::unordered_map<std::string_view, std::vector<std::string>> edge_labels;
    // Reserved: every element moved as the list grew cost a chain of 100,000 boxes a copy of
    // each into fresh pages.
    diagram.elements.reserve(static_cast<std::size_t>(std::ranges::count_if(cells, &DrawioCell::vertex)));
    for (const auto& cell : cells) {
        if (!cell.vertex) continue;
        if (const DrawioCell* above = page.find(cell.parent); above && above->edge) {
            edge_labels[cell.parent].push_back(clean_label(filled_label(cell), markup_of(cell)));
            continue;
        }
        if (page.nearest_table(cell)) continue;
        tally_shape(cell, passed_over);
        if (auto element = read_shape(page, cell)) diagram.elements.push_back(std::move(*element));
    }
    auto& elements = diagram.elements;

    {
        base::IdTextSet made(elements.size());
        for (const auto& element : elements) made.insert(element.source_id);
        for (auto& element : elements)
            if (element.parent && !made.contains(*element.parent)) element.parent.reset();
    }

    const BoxIndex shapes = shapes_index(elements);
    std::vector<Frame> frames = find_frames(elements, shapes);
    const std::vector<std::pair<Index, Index>> nestings = frame_nestings(elements, frames);

    // Borrows the parents' and frames' texts, which the nesting below rewrites: used before it.
    base::IdTextSet used(elements.size());
    for (const auto& element : elements)
        if (element.parent) used.insert(*element.parent);
    for (auto [element, frame] : nestings) used.insert(elements[frame].source_id);
    const std::vector<bool> left_out = drawio_unnested_frames(frames, elements, used, shapes);
    std::vector<std::string> left_out_names;
    for (Index i = 0; i < elements.size(); ++i) {
        if (!left_out[i]) continue;
        std::string_view name = base::trim_white_space(elements[i].name);
        if (!name.empty() && elements[i].name != kGroupName) left_out_names.push_back(elements[i].name);
    }
    for (auto [element, frame] : nestings) {
        elements[element].parent = elements[frame].source_id;
        elements[frame].container = true;
        if (elements[frame].name.empty()) elements[frame].name = std::string(kGroupName);
    }
    if (std::ranges::find(left_out, true) != left_out.end()) {
        Index kept = 0;
        for (Index i = 0; i < elements.size(); ++i)
            if (!left_out[i]) {
                if (kept != i) elements[kept] = std::move(elements[i]);
                ++kept;
            }
        elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(kept), elements.end());
    }
    // Taken once the list no longer moves: the set borrows the elements' ids.
    base::IdTextSet element_ids(elements.size());
    for (const auto& element : elements) element_ids.insert(element.source_id);
    if (!left_out_names.empty()) {
        std::size_t count = left_out_names.size();
        std::string names;
        for (const auto& name : left_out_names) {
            if (!names.empty()) names += ", ";
            names += name;
        }
        warnings.push_back(fmt::format("{}: {} frame{} overlapping other groups (such as availability zones drawn "
                                       "across subnets) could not be nested and {} left out: {}",
                                       diagram.name, count, count == 1 ? "" : "s", count == 1 ? "was" : "were", names));
    }

    std::size_t unattached = 0;
    EdgeEnds ends(page, element_ids);
    for (const auto& cell : cells) {
        if (!cell.edge) continue;
        tally_connector(cell, passed_over);
        auto source = ends.resolve(cell.source);
        auto target = ends.resolve(cell.target);
        if (!source || !target) {
            ++unattached;
            continue;
        }
        diagram.relationships.push_back(read_connector(cell, std::move(*source), std::move(*target), edge_labels));
    }
    if (unattached > 0)
        warnings.push_back(fmt::format("{}: {} connector(s) not attached to a shape at both ends were left out.",
                                       diagram.name, unattached));
    return diagram;
}

} // namespace quav::core::interchange
