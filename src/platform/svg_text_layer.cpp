#include "platform/svg_text_layer.hpp"

#include "base/unicode_text.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <deque>
#include <iterator>
#include <limits>
#include <map>
#include <unordered_map>
#include <utility>

namespace quav::platform {

// Named apart: the platform's sources are compiled together, and their helpers' names meet.
namespace text_layer {
namespace {

constexpr std::string_view kBlank = " \t\r\n\f";

std::optional<double> number(std::string_view text) {
    text = base::trim_white_space(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// A length in user units: a bare number or pixels; other units and percentages are not read.
std::optional<double> pixels(std::string_view text) {
    text = base::trim_white_space(text);
    if (text.ends_with("px")) text.remove_suffix(2);
    return number(text);
}

using Declarations = std::map<std::string, std::string, std::less<>>;

// "name: value; ..." into `into`, later ones winning; false for what this does not read
// (an "!important", a declaration without a colon).
bool read_declarations(std::string_view text, Declarations& into) {
    while (!text.empty()) {
        const auto end = text.find(';');
        const std::string_view one = base::trim_white_space(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (one.empty()) continue;
        const auto colon = one.find(':');
        if (colon == std::string_view::npos || one.find('!') != std::string_view::npos) return false;
        const std::string_view name = base::trim_white_space(one.substr(0, colon));
        if (name.empty()) return false;
        into.insert_or_assign(base::ascii_lower(name), std::string(base::trim_white_space(one.substr(colon + 1))));
    }
    return true;
}

struct ClassRule {
    std::string name;
    Declarations declarations;
};

bool identifier_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// The rules of one style sheet, in order, into `rules`; false for a sheet with anything but
// class rules and font faces (another selector, another at-rule, a block that never closes).
bool read_sheet(std::string_view sheet, std::vector<ClassRule>& rules) {
    std::string text;
    text.reserve(sheet.size());
    for (std::size_t at = 0; at < sheet.size();) {
        if (sheet.substr(at, 2) == "/*") {
            const auto end = sheet.find("*/", at + 2);
            if (end == std::string_view::npos) return false;
            at = end + 2;
            text += ' ';
            continue;
        }
        text += sheet[at++];
    }
    std::string_view rest = text;
    while (!(rest = base::trim_white_space(rest)).empty()) {
        const auto open = rest.find('{');
        const auto close = rest.find('}');
        if (open == std::string_view::npos || close == std::string_view::npos || close < open) return false;
        const std::string_view selectors = base::trim_white_space(rest.substr(0, open));
        const std::string_view body = rest.substr(open + 1, close - open - 1);
        rest.remove_prefix(close + 1);
        if (body.find('{') != std::string_view::npos) return false;
        if (base::ascii_lower(selectors) == "@font-face") continue;
        Declarations declarations;
        if (!read_declarations(body, declarations)) return false;
        for (std::string_view list = selectors; !list.empty();) {
            const auto comma = list.find(',');
            const std::string_view selector = base::trim_white_space(list.substr(0, comma));
            list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
            if (selector.size() < 2 || selector.front() != '.' ||
                !std::ranges::all_of(selector.substr(1), identifier_character))
                return false;
            rules.push_back({std::string(selector.substr(1)), declarations});
        }
    }
    return true;
}

// The properties read here. Presentation attributes give way to class rules, and both to the
// element's own style; the inherited ones (the first list) pass from parent to child.
constexpr std::string_view kInherited[]{
    "font-family",  "font-size",      "font-weight",  "font-style",       "fill",         "fill-opacity", "stroke",
    "stroke-width", "letter-spacing", "word-spacing", "text-anchor",      "font-variant", "font-stretch", "direction",
    "writing-mode", "visibility",     "unicode-bidi", "font-size-adjust", "paint-order",  "xml:space"};
constexpr std::string_view kOwn[]{"opacity",           "filter",     "clip-path",       "mask",
                                  "display",           "transform",  "text-decoration", "marker-start",
                                  "marker-mid",        "marker-end", "baseline-shift",  "dominant-baseline",
                                  "alignment-baseline"};
constexpr std::size_t kInheritedCount = std::size(kInherited);
constexpr std::size_t kPropertyCount = kInheritedCount + std::size(kOwn);

// The property's place in `Props`, by its name: asked for every attribute of every element, so
// looked up among the names of its length only.
std::optional<std::size_t> property_index(std::string_view name) {
    constexpr std::size_t kLongest = 24;
    static const auto by_length = [] {
        std::array<std::vector<std::pair<std::string_view, std::size_t>>, kLongest + 1> out;
        for (std::size_t i = 0; i < kInheritedCount; ++i) out[kInherited[i].size()].emplace_back(kInherited[i], i);
        for (std::size_t i = 0; i < std::size(kOwn); ++i)
            out[kOwn[i].size()].emplace_back(kOwn[i], kInheritedCount + i);
        return out;
    }();
    if (name.size() > kLongest) return std::nullopt;
    for (const auto& [known, index] : by_length[name.size()])
        if (known == name) return index;
    return std::nullopt;
}

// The values of the properties read here, viewing texts that outlive them (the document's,
// the style sheet's): a view without data is a property not given.
class Props {
public:
    [[nodiscard]] std::optional<std::string_view> get(std::string_view name) const {
        const auto index = property_index(name);
        if (!index || values_[*index].data() == nullptr) return std::nullopt;
        return values_[*index];
    }
    [[nodiscard]] bool has(std::string_view name) const { return get(name).has_value(); }
    void set(std::string_view name, std::string_view value) {
        if (const auto index = property_index(name)) values_[*index] = value.data() ? value : std::string_view("", 0);
    }
    // Every property `other` gives, over what this gives.
    void take(const Props& other) {
        for (std::size_t i = 0; i < kPropertyCount; ++i)
            if (other.values_[i].data() != nullptr && other.values_[i] != "inherit") values_[i] = other.values_[i];
    }
    // Inherited by an element whose parent has `parent`: what it does not give itself.
    void inherit(const Props& parent) {
        for (std::size_t i = 0; i < kInheritedCount; ++i)
            if (values_[i].data() == nullptr || values_[i] == "inherit") values_[i] = parent.values_[i];
    }

    bool unread = false; // a style attribute this could not read

private:
    std::array<std::string_view, kPropertyCount> values_{};
};

class Sheet {
public:
    explicit Sheet(std::vector<ClassRule> rules) : rules_(std::move(rules)) {}

    // The class rules' properties for an element of these classes, in the sheet's order.
    const Props& of(std::string_view classes) {
        const auto known = merged_.find(classes);
        if (known != merged_.end()) return known->second;
        std::vector<std::string_view> names;
        for (std::size_t at = 0; at < classes.size();) {
            const auto start = classes.find_first_not_of(kBlank, at);
            if (start == std::string_view::npos) break;
            const auto end = std::min(classes.find_first_of(kBlank, start), classes.size());
            names.push_back(classes.substr(start, end - start));
            at = end;
        }
        Props merged;
        for (const ClassRule& rule : rules_)
            if (std::ranges::find(names, std::string_view(rule.name)) != names.end())
                for (const auto& [name, value] : rule.declarations) merged.set(name, value);
        return merged_.emplace(std::string(classes), merged).first->second;
    }

private:
    std::vector<ClassRule> rules_;
    std::map<std::string, Props, std::less<>> merged_;
};

struct Box {
    double left = std::numeric_limits<double>::infinity();
    double top = std::numeric_limits<double>::infinity();
    double right = -std::numeric_limits<double>::infinity();
    double bottom = -std::numeric_limits<double>::infinity();

    void take(double x, double y) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    [[nodiscard]] bool empty() const { return !(left <= right && top <= bottom); }
    bool operator==(const Box&) const = default;
    [[nodiscard]] Box grown(double by) const { return {left - by, top - by, right + by, bottom + by}; }
    [[nodiscard]] Box within(const Box& clip) const {
        return {std::max(left, clip.left), std::max(top, clip.top), std::min(right, clip.right),
                std::min(bottom, clip.bottom)};
    }
    // Whether the two share more than an edge.
    [[nodiscard]] bool meets_inside(const Box& other) const {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
};

// The numbers of a list ("10,20 30 40", "M10-5.5e2"), each as written.
class Numbers {
public:
    explicit Numbers(std::string_view text) : text_(text) {}

    std::optional<double> next() {
        skip_separators();
        if (at_ >= text_.size()) return std::nullopt;
        std::size_t end = at_;
        if (text_[end] == '+' || text_[end] == '-') ++end;
        bool digits = false;
        bool point = false;
        while (end < text_.size()) {
            const char c = text_[end];
            if (c >= '0' && c <= '9') {
                digits = true;
            } else if (c == '.' && !point) {
                point = true;
            } else {
                break;
            }
            ++end;
        }
        if (!digits) return std::nullopt;
        if (end < text_.size() && (text_[end] == 'e' || text_[end] == 'E')) {
            std::size_t exponent = end + 1;
            if (exponent < text_.size() && (text_[exponent] == '+' || text_[exponent] == '-')) ++exponent;
            if (exponent < text_.size() && text_[exponent] >= '0' && text_[exponent] <= '9') {
                end = exponent;
                while (end < text_.size() && text_[end] >= '0' && text_[end] <= '9') ++end;
            }
        }
        auto value = number(text_.substr(at_, end - at_));
        at_ = end;
        return value;
    }

    // An arc's flag: one digit, 0 or 1, which may stand without a separator before the next.
    std::optional<double> flag() {
        skip_separators();
        if (at_ >= text_.size() || (text_[at_] != '0' && text_[at_] != '1')) return std::nullopt;
        return text_[at_++] - '0';
    }

    // The next command letter, when one stands next.
    std::optional<char> command() {
        skip_separators();
        if (at_ >= text_.size()) return std::nullopt;
        const char c = text_[at_];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            ++at_;
            return c;
        }
        return std::nullopt;
    }

    [[nodiscard]] bool done() {
        skip_separators();
        return at_ >= text_.size();
    }

private:
    void skip_separators() {
        while (at_ < text_.size() && (kBlank.contains(text_[at_]) || text_[at_] == ',')) ++at_;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// Every point a path's outline can reach lies inside the box of its ends and control points
// (an arc's within its radii of its ends); nothing for a path this cannot read.
std::optional<Box> path_box(std::string_view d) {
    Numbers numbers(d);
    Box box;
    double x = 0;
    double y = 0;
    double start_x = 0;
    double start_y = 0;
    char command = 0;
    while (!numbers.done()) {
        if (const auto letter = numbers.command()) {
            command = *letter;
        } else if (command == 0) {
            return std::nullopt;
        }
        const bool relative = command >= 'a' && command <= 'z';
        const char kind = static_cast<char>(relative ? command - 'a' + 'A' : command);
        const auto point = [&](double& px, double& py) {
            const auto a = numbers.next();
            const auto b = numbers.next();
            if (!a || !b) return false;
            px = relative ? x + *a : *a;
            py = relative ? y + *b : *b;
            return true;
        };
        double px = 0;
        double py = 0;
        switch (kind) {
        case 'Z':
            x = start_x;
            y = start_y;
            // A "Z" takes no numbers: the next must be a command.
            if (!numbers.done() && !numbers.command().has_value()) return std::nullopt;
            command = 0;
            continue;
        case 'M':
        case 'L':
        case 'T':
            if (!point(px, py)) return std::nullopt;
            if (kind == 'M') {
                start_x = px;
                start_y = py;
                command = relative ? 'l' : 'L';
            }
            break;
        case 'H': {
            const auto a = numbers.next();
            if (!a) return std::nullopt;
            px = relative ? x + *a : *a;
            py = y;
            break;
        }
        case 'V': {
            const auto a = numbers.next();
            if (!a) return std::nullopt;
            px = x;
            py = relative ? y + *a : *a;
            break;
        }
        case 'C':
        case 'S':
        case 'Q': {
            const int controls = kind == 'C' ? 2 : 1;
            for (int i = 0; i < controls; ++i) {
                double cx = 0;
                double cy = 0;
                if (!point(cx, cy)) return std::nullopt;
                box.take(cx, cy);
            }
            if (!point(px, py)) return std::nullopt;
            break;
        }
        case 'A': {
            const auto rx = numbers.next();
            const auto ry = numbers.next();
            const auto rotation = numbers.next();
            const auto large = numbers.flag();
            const auto sweep = numbers.flag();
            if (!rx || !ry || !rotation || !large || !sweep || !point(px, py)) return std::nullopt;
            const double radius = std::max(std::abs(*rx), std::abs(*ry));
            box.take(x - radius, y - radius);
            box.take(x + radius, y + radius);
            box.take(px - radius, py - radius);
            box.take(px + radius, py + radius);
            break;
        }
        default: return std::nullopt;
        }
        box.take(x, y);
        box.take(px, py);
        x = px;
        y = py;
    }
    return box;
}

// The points of a polyline or polygon.
std::optional<Box> points_box(std::string_view points) {
    Numbers numbers(points);
    Box box;
    while (!numbers.done()) {
        const auto x = numbers.next();
        const auto y = numbers.next();
        if (!x || !y) return std::nullopt;
        box.take(*x, *y);
    }
    return box;
}

// A "translate(x y)" or "translate(x)", the one move a text may be given and still be taken.
std::optional<std::pair<double, double>> translation(std::string_view transform) {
    transform = base::trim_white_space(transform);
    if (!transform.starts_with("translate") || !transform.ends_with(")")) return std::nullopt;
    transform.remove_prefix(std::string_view("translate").size());
    transform = base::trim_white_space(transform);
    if (!transform.starts_with("(")) return std::nullopt;
    Numbers numbers(transform.substr(1, transform.size() - 2));
    const auto x = numbers.next();
    const auto y = numbers.next();
    if (!x || !numbers.done()) return std::nullopt;
    return std::pair{*x, y.value_or(0)};
}

std::optional<std::array<double, 3>> colour(std::string_view text) {
    text = base::trim_white_space(text);
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (text.starts_with('#') && (text.size() == 4 || text.size() == 7)) {
        std::array<double, 3> out{};
        const bool short_form = text.size() == 4;
        for (std::size_t i = 0; i < 3; ++i) {
            const int high = hex(text[1 + (short_form ? i : 2 * i)]);
            const int low = hex(text[short_form ? 1 + i : 2 + 2 * i]);
            if (high < 0 || low < 0) return std::nullopt;
            out[i] = (high * 16 + low) / 255.0;
        }
        return out;
    }
    const std::string name = base::ascii_lower(text);
    if (name == "black") return std::array<double, 3>{0, 0, 0};
    if (name == "white") return std::array<double, 3>{1, 1, 1};
    if (name.starts_with("rgb(") && name.ends_with(")")) {
        Numbers numbers(std::string_view(name).substr(4, name.size() - 5));
        std::array<double, 3> out{};
        for (double& part : out) {
            const auto value = numbers.next();
            if (!value || *value < 0 || *value > 255) return std::nullopt;
            part = *value / 255.0;
        }
        if (!numbers.done()) return std::nullopt;
        return out;
    }
    return std::nullopt;
}

std::optional<int> weight(std::string_view text) {
    const std::string name = base::ascii_lower(base::trim_white_space(text));
    if (name == "normal") return 400;
    if (name == "bold") return 700;
    const auto value = number(name);
    if (!value || *value < 1 || *value > 1000 || *value != std::floor(*value)) return std::nullopt;
    return static_cast<int>(*value);
}

// "\"DM Sans\", system-ui, sans-serif" as the text layout takes a family list.
std::optional<std::string> families(std::string_view text) {
    std::string out;
    for (std::string_view list = text; !list.empty();) {
        const auto comma = list.find(',');
        std::string_view one = base::trim_white_space(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        if (one.size() >= 2 && (one.front() == '"' || one.front() == '\'') && one.back() == one.front())
            one = one.substr(1, one.size() - 2);
        if (one.empty() || one.find_first_of("\"'\\;") != std::string_view::npos) return std::nullopt;
        if (!out.empty()) out += ',';
        out += one;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

// The text as the SVG reader draws it without xml:space: line breaks dropped, tabs made spaces,
// the spaces at either end dropped and runs of them made one.
std::string drawn_text(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n' || c == '\r') continue;
        const char shown = c == '\t' ? ' ' : c;
        if (shown == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += shown;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The styles an element passes to its children, and where it stands.
struct Frame {
    // Where its own units stand in the picture's: a point (px, py) is at
    // (x + scale * px, y + scale * py).
    double x = 0;
    double y = 0;
    double scale = 1;
    bool plain = true;          // nothing above it (an opacity, a clip, a skew...) a text would need
    std::optional<Box> clip;    // inside a nested picture: nothing is drawn outside this box
    bool unknown_place = false; // moved by what this does not read: what it draws may be anywhere
    double reach = 0;           // how far a filter above it may draw past its shapes, in the picture's units
    Props inherited;
};

// What one drawn element covers, in the picture's order; a text that may be taken carries its
// run and its place in the picture's bytes.
struct Item {
    Box box;
    bool anywhere = false;
    std::optional<TextRun> run;
    std::size_t from = 0; // its bytes, when it is a text taken out
    std::size_t to = 0;
};

bool never_drawn(std::string_view name) {
    static constexpr std::string_view kNames[]{"defs",    "symbol",         "marker",         "clipPath", "mask",
                                               "pattern", "linearGradient", "radialGradient", "filter",   "style",
                                               "title",   "desc",           "metadata",       "script"};
    return std::ranges::find(kNames, name) != std::end(kNames);
}

bool is_container(std::string_view name) { return name == "g" || name == "a"; }

bool shape_name(std::string_view name) {
    static constexpr std::string_view kNames[]{"rect", "circle", "ellipse", "line", "polyline", "polygon", "path"};
    return std::ranges::find(kNames, name) != std::end(kNames);
}

class Walk {
public:
    Walk(std::string_view svg, Sheet& sheet, const TextLayout& layout, double origin_x, double origin_y)
        : svg_(svg), sheet_(sheet), layout_(layout), origin_x_(origin_x), origin_y_(origin_y) {}

    std::vector<Item> items(const pugi::xml_node& root) {
        Frame top;
        top.x = -origin_x_;
        top.y = -origin_y_;
        std::vector<std::pair<pugi::xml_node, Frame>> open;
        // The root's own styles pass to its children.
        pass_on(declarations_of(root), top);
        for (auto child = root.last_child(); child; child = child.previous_sibling()) open.emplace_back(child, top);
        while (!open.empty()) {
            auto [node, frame] = std::move(open.back());
            open.pop_back();
            visit(node, frame, open);
        }
        return std::move(items_);
    }

private:
    Props declarations_of(const pugi::xml_node& node) {
        Props out;
        for (const auto& attribute : node.attributes()) {
            const std::string_view name = attribute.name();
            if (name != "style" && name != "class") out.set(name, attribute.value());
        }
        out.take(sheet_.of(node.attribute("class").value()));
        if (const auto style = node.attribute("style")) {
            Declarations& declared = styles_.emplace_back();
            if (!read_declarations(style.value(), declared)) out.unread = true;
            for (const auto& [name, value] : declared) out.set(name, value);
        }
        return out;
    }

    static void pass_on(const Props& own, Frame& frame) {
        Props next = own;
        next.inherit(frame.inherited);
        frame.inherited = next;
        if (own.has("xml:space")) frame.plain = false;
    }

    // What may stand on an element above a text for the text still to be taken.
    static bool plain_own(const Props& own) {
        if (own.unread) return false;
        const auto neutral = [&](std::string_view name, std::initializer_list<std::string_view> values) {
            const auto found = own.get(name);
            if (!found) return true;
            const std::string value = base::ascii_lower(base::trim_white_space(*found));
            return std::ranges::find(values, std::string_view(value)) != values.end();
        };
        return neutral("opacity", {"1", "1.0"}) && neutral("filter", {"none"}) && neutral("clip-path", {"none"}) &&
               neutral("mask", {"none"}) && neutral("display", {"inline", "block"}) &&
               neutral("visibility", {"visible"}) && neutral("text-decoration", {"none"}) &&
               neutral("baseline-shift", {"baseline", "0"}) && neutral("dominant-baseline", {"auto"}) &&
               neutral("alignment-baseline", {"auto", "baseline"});
    }

    void visit(const pugi::xml_node& node, Frame frame, std::vector<std::pair<pugi::xml_node, Frame>>& open) {
        if (node.type() != pugi::node_element) return;
        const std::string_view name = node.name();
        if (never_drawn(name)) return;
        const Props own = declarations_of(node);
        if (const auto display = own.get("display");
            display && base::ascii_lower(base::trim_white_space(*display)) == "none")
            return;
        if (!plain_own(own)) frame.plain = false;
        if (const auto filter = own.get("filter");
            filter && base::ascii_lower(base::trim_white_space(*filter)) != "none")
            frame.reach += 64;
        if (const auto transform = own.get("transform")) {
            if (const auto moved = translation(*transform)) {
                frame.x += frame.scale * moved->first;
                frame.y += frame.scale * moved->second;
            } else {
                frame.plain = false;
                frame.unknown_place = true;
            }
        }
        pass_on(own, frame);
        if (name == "text") {
            text(node, own, frame);
            return;
        }
        if (name == "svg") {
            nest(node, frame);
        } else if (!is_container(name)) {
            covered(node, name, own, frame);
            if (!shape_name(name)) return; // an image, a use, an unknown element: nothing of theirs is walked
        }
        for (auto child = node.last_child(); child; child = child.previous_sibling()) open.emplace_back(child, frame);
    }

    // A nested picture: its view box fitted into its box as the reader fits it (the middle, the
    // whole view box shown), and what it holds clipped to that box.
    static void nest(const pugi::xml_node& node, Frame& frame) {
        const auto x = pixels(node.attribute("x").as_string("0"));
        const auto y = pixels(node.attribute("y").as_string("0"));
        const auto w = pixels(node.attribute("width").value());
        const auto h = pixels(node.attribute("height").value());
        const std::string fit =
            base::ascii_lower(base::trim_white_space(node.attribute("preserveAspectRatio").value()));
        if (!x || !y || !w || !h || *w <= 0 || *h <= 0 ||
            (!fit.empty() && fit != "xmidymid" && fit != "xmidymid meet")) {
            frame.plain = false;
            frame.unknown_place = true;
            return;
        }
        double view_x = 0;
        double view_y = 0;
        double view_width = *w;
        double view_height = *h;
        if (const auto view_box = node.attribute("viewBox")) {
            Numbers numbers(view_box.value());
            const auto a = numbers.next();
            const auto b = numbers.next();
            const auto c = numbers.next();
            const auto d = numbers.next();
            if (!a || !b || !c || !d || !numbers.done() || *c <= 0 || *d <= 0) {
                frame.plain = false;
                frame.unknown_place = true;
                return;
            }
            view_x = *a;
            view_y = *b;
            view_width = *c;
            view_height = *d;
        }
        const double fitted = std::min(*w / view_width, *h / view_height);
        const double offset_x = *x + (*w - view_width * fitted) / 2 - view_x * fitted;
        const double offset_y = *y + (*h - view_height * fitted) / 2 - view_y * fitted;
        Box box{frame.x + frame.scale * *x, frame.y + frame.scale * *y, frame.x + frame.scale * (*x + *w),
                frame.y + frame.scale * (*y + *h)};
        if (frame.clip) box = box.within(*frame.clip);
        frame.clip = box;
        frame.x += frame.scale * offset_x;
        frame.y += frame.scale * offset_y;
        frame.scale *= fitted;
    }

    // A drawn element's box in its own units, `reach` more on every side, as the picture has it.
    void add(Box box, const Frame& frame, bool anywhere = false, double reach = 0) {
        Item item;
        item.anywhere = anywhere || frame.unknown_place || box.empty();
        item.box = Box{frame.x + frame.scale * box.left, frame.y + frame.scale * box.top,
                       frame.x + frame.scale * box.right, frame.y + frame.scale * box.bottom}
                       .grown(frame.scale * reach + frame.reach);
        if (frame.clip && !item.anywhere) {
            item.box = item.box.within(*frame.clip);
            if (item.box.empty()) return; // all of it clipped away
        }
        items_.push_back(std::move(item));
    }

    // How far past its geometry a shape's outline may draw: half its width, or twice that where
    // it may end in a square cap or a mitred corner.
    static double stroke_reach(std::string_view name, const Props& own, const Frame& frame) {
        double reach = 0;
        const auto stroke = frame.inherited.get("stroke");
        if (stroke && base::ascii_lower(base::trim_white_space(*stroke)) != "none") {
            const auto width = frame.inherited.get("stroke-width");
            const double stroke_width = width ? pixels(*width).value_or(std::numeric_limits<double>::infinity()) : 1;
            const bool corners = name != "rect" && name != "circle" && name != "ellipse";
            reach = std::abs(stroke_width) * (corners ? 2 : 0.5);
        }
        for (const std::string_view marker : {"marker-start", "marker-mid", "marker-end"})
            if (const auto found = own.get(marker);
                found && base::ascii_lower(base::trim_white_space(*found)) != "none")
                reach = reach * 8 + 32;
        return reach;
    }

    void covered(const pugi::xml_node& node, std::string_view name, const Props& own, const Frame& frame) {
        const auto length = [&](const char* attribute, const char* fallback = "0") {
            return pixels(node.attribute(attribute).as_string(fallback));
        };
        std::optional<Box> box;
        if (name == "rect") {
            const auto x = length("x");
            const auto y = length("y");
            const auto w = length("width");
            const auto h = length("height");
            if (x && y && w && h) box = Box{*x, *y, *x + *w, *y + *h};
        } else if (name == "circle" || name == "ellipse") {
            const auto cx = length("cx");
            const auto cy = length("cy");
            const auto rx = name == "circle" ? length("r") : length("rx");
            const auto ry = name == "circle" ? length("r") : length("ry");
            if (cx && cy && rx && ry) box = Box{*cx - *rx, *cy - *ry, *cx + *rx, *cy + *ry};
        } else if (name == "line") {
            const auto x1 = length("x1");
            const auto y1 = length("y1");
            const auto x2 = length("x2");
            const auto y2 = length("y2");
            if (x1 && y1 && x2 && y2) {
                box = Box{};
                box->take(*x1, *y1);
                box->take(*x2, *y2);
            }
        } else if (name == "polyline" || name == "polygon") {
            box = points_box(node.attribute("points").value());
        } else if (name == "path") {
            box = path_box(node.attribute("d").value());
            if (box && box->empty()) return; // a path of no points draws nothing
        }
        if (!box || !std::isfinite(box->left) || !std::isfinite(box->right) || !std::isfinite(box->top) ||
            !std::isfinite(box->bottom)) {
            add(Box{}, frame, true);
            return;
        }
        const double reach = stroke_reach(name, own, frame);
        add(*box, frame, !std::isfinite(reach), std::isfinite(reach) ? reach : 0);
    }

    // The bytes of a text element that holds one text and nothing else, from its "<" to past its
    // end tag; nothing when they are not that.
    std::optional<std::pair<std::size_t, std::size_t>> bytes_of(const pugi::xml_node& node) const {
        const pugi::xml_node content = node.first_child();
        if (!content || content.type() != pugi::node_pcdata || content.next_sibling()) return std::nullopt;
        const std::ptrdiff_t name_at = node.offset_debug();
        const std::ptrdiff_t content_at = content.offset_debug();
        if (name_at < 1 || content_at <= name_at || static_cast<std::size_t>(content_at) > svg_.size())
            return std::nullopt;
        const std::size_t from = static_cast<std::size_t>(name_at) - 1;
        if (svg_.substr(from, 5) != "<text") return std::nullopt;
        std::size_t end = svg_.find('<', static_cast<std::size_t>(content_at));
        if (end == std::string_view::npos || svg_.substr(end, 6) != "</text") return std::nullopt;
        end += 6;
        while (end < svg_.size() && kBlank.contains(svg_[end])) ++end;
        if (end >= svg_.size() || svg_[end] != '>') return std::nullopt;
        return std::pair{from, end + 1};
    }

    // The run of a text the program can draw as the reader would, with all it needs said.
    std::optional<TextRun> run_of(const pugi::xml_node& node, const Props& own, const Frame& frame) const {
        if (!frame.plain || frame.unknown_place || frame.reach > 0) return std::nullopt;
        static constexpr std::string_view kAttributes[]{"x",
                                                        "y",
                                                        "class",
                                                        "style",
                                                        "text-anchor",
                                                        "textLength",
                                                        "lengthAdjust",
                                                        "font-family",
                                                        "font-size",
                                                        "font-weight",
                                                        "font-style",
                                                        "fill",
                                                        "fill-opacity",
                                                        "stroke",
                                                        "stroke-width",
                                                        "stroke-opacity",
                                                        "stroke-dasharray",
                                                        "letter-spacing",
                                                        "opacity",
                                                        "id"};
        for (const auto& attribute : node.attributes()) {
            const std::string_view name = attribute.name();
            if (!name.starts_with("data-") && std::ranges::find(kAttributes, name) == std::end(kAttributes))
                return std::nullopt;
        }
        const auto& inherited = frame.inherited;
        const auto value = [&](std::string_view name) -> std::optional<std::string> {
            const auto found = inherited.get(name);
            if (!found) return std::nullopt;
            return base::ascii_lower(base::trim_white_space(*found));
        };
        const auto is = [&](std::string_view name, std::initializer_list<std::string_view> allowed) {
            const auto found = value(name);
            return !found || std::ranges::find(allowed, std::string_view(*found)) != allowed.end();
        };
        if (!is("stroke", {"none"}) || !is("letter-spacing", {"normal", "0", "0px"}) ||
            !is("word-spacing", {"normal", "0", "0px"}) || !is("font-variant", {"normal"}) ||
            !is("font-stretch", {"normal", "100%"}) || !is("direction", {"ltr"}) ||
            !is("writing-mode", {"horizontal-tb", "lr-tb", "lr"}) || !is("visibility", {"visible"}) ||
            !is("unicode-bidi", {"normal"}) || !is("font-size-adjust", {"none"}) || !is("paint-order", {"normal"}))
            return std::nullopt;
        TextRun run;
        const auto x = pixels(node.attribute("x").as_string("0"));
        const auto y = pixels(node.attribute("y").as_string("0"));
        const auto family_list = inherited.get("font-family");
        const auto size = value("font-size");
        const auto fill = value("fill");
        if (!x || !y || !family_list || !size || !fill) return std::nullopt;
        const auto family = families(*family_list);
        const auto font_size = pixels(*size);
        const auto fill_colour = colour(*fill);
        if (!family || !font_size || *font_size <= 0 || !fill_colour) return std::nullopt;
        const auto font_weight = weight(value("font-weight").value_or("normal"));
        const std::string style = value("font-style").value_or("normal");
        const std::string anchor = value("text-anchor").value_or("start");
        const auto alpha = number(value("fill-opacity").value_or("1"));
        if (!font_weight || (style != "normal" && style != "italic") || !alpha) return std::nullopt;
        if (anchor == "middle") {
            run.anchor = TextAnchor::middle;
        } else if (anchor == "end") {
            run.anchor = TextAnchor::end;
        } else if (anchor != "start") {
            return std::nullopt;
        }
        if (const auto opacity = own.get("opacity"); opacity && number(*opacity) != 1.0) return std::nullopt;
        run.x = frame.x + frame.scale * *x;
        run.y = frame.y + frame.scale * *y;
        run.scale = frame.scale;
        run.families = *family;
        run.size = *font_size;
        run.weight = *font_weight;
        run.italic = style != "normal";
        run.fill = {(*fill_colour)[0], (*fill_colour)[1], (*fill_colour)[2], std::clamp(*alpha, 0.0, 1.0)};
        run.text = drawn_text(node.first_child().value());
        if (run.text.empty() || run.fill[3] == 0) return std::nullopt;
        return run;
    }

    void text(const pugi::xml_node& node, const Props& own, const Frame& frame) {
        std::optional<TextRun> run = run_of(node, own, frame);
        const auto bytes = run ? bytes_of(node) : std::nullopt;
        const auto extent = run && bytes ? layout_(*run) : std::nullopt;
        if (extent) {
            const std::array values{extent->advance, extent->left, extent->top, extent->right, extent->bottom};
            if (std::ranges::all_of(values, [](double value) { return std::isfinite(value); })) {
                const double scale = run->scale;
                const double start = run->anchor == TextAnchor::start    ? run->x
                                     : run->anchor == TextAnchor::middle ? run->x - scale * extent->advance / 2
                                                                         : run->x - scale * extent->advance;
                Item item;
                item.box = Box{start + scale * extent->left, run->y + scale * extent->top,
                               start + scale * extent->right, run->y + scale * extent->bottom};
                // A text the nested picture's box would cut is the reader's to cut.
                if (frame.clip && !(item.box.within(*frame.clip) == item.box)) return keep_text(node, frame);
                item.run = std::move(run);
                item.from = bytes->first;
                item.to = bytes->second;
                items_.push_back(std::move(item));
                return;
            }
        }
        keep_text(node, frame);
    }

    // A text the reader draws: it covers at most its characters at a width of two of its font's
    // sizes each, either side of its point (a font of unknown size: anywhere).
    void keep_text(const pugi::xml_node& node, const Frame& frame) {
        const auto x = pixels(node.attribute("x").as_string("0"));
        const auto y = pixels(node.attribute("y").as_string("0"));
        const auto given_size = frame.inherited.get("font-size");
        const auto size = given_size ? pixels(*given_size) : std::nullopt;
        const std::size_t characters = std::string_view(node.text().get()).size() + 1;
        if (!x || !y || !size ||
            node.find_child([](const pugi::xml_node& child) { return child.type() == pugi::node_element; })) {
            add(Box{}, frame, true);
            return;
        }
        const double reach = 2 * std::abs(*size) * static_cast<double>(characters);
        add(Box{*x - reach, *y - reach, *x + reach, *y + reach}, frame);
    }

    std::string_view svg_;
    Sheet& sheet_;
    const TextLayout& layout_;
    double origin_x_;
    double origin_y_;
    std::vector<Item> items_;
    std::deque<Declarations> styles_; // the style attributes read, which the properties view
};

// The items drawn over each text after it, found cell by cell: a text is taken only when
// nothing the reader draws later overlaps it. Boxes are kept in the bitmap's pixels; where a
// text and a later shape only share an antialiased edge pixel, the two blend in the other order,
// a difference of a few levels.
class Cover {
public:
    Cover(double pixels_across, double pixels_down) : across_(pixels_across), down_(pixels_down) {}

    [[nodiscard]] bool meets(const Box& box) const {
        if (everywhere_) return true;
        const auto touched = pixels_of(box);
        if (!touched) return true;
        bool met = false;
        each_cell(*touched, [&](std::int64_t key) {
            const auto cell = cells_.find(key);
            if (cell == cells_.end()) return;
            for (const Pixels& other : cell->second) met = met || other.drawn.meets_inside(touched->drawn);
        });
        return met;
    }

    void add(const Item& item) {
        const auto touched = item.anywhere ? std::nullopt : pixels_of(item.box);
        // A box past some million cells is all but everywhere.
        if (!touched || static_cast<double>(touched->right - touched->left) / kCell *
                                static_cast<double>(touched->bottom - touched->top) / kCell >
                            1e6) {
            everywhere_ = true;
            return;
        }
        each_cell(*touched, [&](std::int64_t key) { cells_[key].push_back(*touched); });
    }

private:
    static constexpr std::int64_t kCell = 128;

    // The pixels a box touches, from its first to one past its last, across and down.
    struct Pixels {
        std::int64_t left, top, right, bottom;
        Box drawn; // the box itself, in pixels
    };

    [[nodiscard]] std::optional<Pixels> pixels_of(const Box& box) const {
        constexpr double kFarthest = 1e9;
        const std::array corners{box.left * across_, box.top * down_, box.right * across_, box.bottom * down_};
        if (box.empty() || !std::ranges::all_of(corners, [](double at) { return std::abs(at) < kFarthest; }))
            return std::nullopt;
        const auto left = static_cast<std::int64_t>(std::floor(corners[0]));
        const auto top = static_cast<std::int64_t>(std::floor(corners[1]));
        return Pixels{left, top, std::max(left + 1, static_cast<std::int64_t>(std::ceil(corners[2]))),
                      std::max(top + 1, static_cast<std::int64_t>(std::ceil(corners[3]))),
                      Box{corners[0], corners[1], corners[2], corners[3]}};
    }

    template <class Visit>
    static void each_cell(const Pixels& box, Visit visit) {
        const auto cell = [](std::int64_t at) { return at >= 0 ? at / kCell : (at - kCell + 1) / kCell; };
        for (std::int64_t row = cell(box.top); row <= cell(box.bottom - 1); ++row)
            for (std::int64_t column = cell(box.left); column <= cell(box.right - 1); ++column)
                visit(row * (std::int64_t{1} << 32) + column);
    }

    double across_;
    double down_;
    bool everywhere_ = false;
    std::unordered_map<std::int64_t, std::vector<Pixels>> cells_;
};

} // namespace
} // namespace text_layer

std::optional<SplitPicture> split_texts(std::string_view svg, const TextLayout& layout,
                                        std::optional<BitmapSize> bitmap) {
    // Entities a document type defines are the reader's to expand, not this one's.
    if (svg.find("<!DOCTYPE") != std::string_view::npos || svg.find("<!ENTITY") != std::string_view::npos)
        return std::nullopt;
    pugi::xml_document document;
    if (!document.load_buffer(svg.data(), svg.size(), pugi::parse_default, pugi::encoding_utf8)) return std::nullopt;
    const pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) != "svg" || root.attribute("transform") || root.attribute("preserveAspectRatio"))
        return std::nullopt;
    // The view box must map onto the picture's size one to one: only its corner moves things.
    text_layer::Numbers view_box(root.attribute("viewBox").value());
    const auto min_x = view_box.next();
    const auto min_y = view_box.next();
    const auto view_width = view_box.next();
    const auto view_height = view_box.next();
    if (!min_x || !min_y || !view_width || !view_height || !view_box.done() || *view_width <= 0 || *view_height <= 0)
        return std::nullopt;
    for (const auto& [attribute, extent] : {std::pair{"width", *view_width}, std::pair{"height", *view_height}}) {
        if (!root.attribute(attribute)) continue;
        const auto given = text_layer::pixels(root.attribute(attribute).value());
        if (!given || std::abs(*given - extent) > 1e-9 * std::max(1.0, extent)) return std::nullopt;
    }

    std::vector<text_layer::ClassRule> rules;
    for (const auto& found : document.select_nodes("//*[local-name()='style']"))
        if (!text_layer::read_sheet(found.node().text().get(), rules)) return std::nullopt;
    text_layer::Sheet sheet(std::move(rules));

    std::vector<text_layer::Item> items = text_layer::Walk(svg, sheet, layout, *min_x, *min_y).items(root);

    // From the last item back: what the reader draws is added to the cover, and a text that
    // meets none of it is taken out.
    text_layer::Cover cover(bitmap ? bitmap->width / *view_width : 1, bitmap ? bitmap->height / *view_height : 1);
    std::vector<bool> taken(items.size(), false);
    // What comes before the first text that may be taken covers none of them.
    const auto first = std::ranges::find_if(items, [](const text_layer::Item& item) { return item.run.has_value(); });
    const auto candidates_from = static_cast<std::size_t>(first - items.begin());
    for (std::size_t i = items.size(); i-- > candidates_from;) {
        if (items[i].run && !cover.meets(items[i].box)) {
            taken[i] = true;
            continue;
        }
        cover.add(items[i]);
    }

    SplitPicture split;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!taken[i]) continue;
        split.shapes.append(svg.substr(copied, items[i].from - copied));
        copied = items[i].to;
        split.texts.push_back(std::move(*items[i].run));
    }
    if (split.texts.empty()) return std::nullopt;
    split.shapes.append(svg.substr(copied));
    return split;
}

} // namespace quav::platform
