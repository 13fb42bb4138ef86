#include "platform/svg_text_layer.hpp"

#include "platform/svg_numbers.hpp"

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
#include <memory>
#include <unordered_map>
#include <utility>

namespace quav::platform {

// Named apart: the platform's sources are compiled together, and their helpers' names meet.
namespace text_layer {
namespace {

using svg_numbers::kBlank;
using svg_numbers::number;
using svg_numbers::Numbers;
using svg_numbers::pixels;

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
// clang-format off
constexpr std::string_view kInherited[]{
    "font-family",    "font-size",        "font-weight",       "font-style",       "fill",
    "fill-opacity",   "stroke",           "stroke-width",      "letter-spacing",   "word-spacing",
    "text-anchor",    "font-variant",     "font-stretch",      "direction",        "writing-mode",
    "visibility",     "unicode-bidi",     "font-size-adjust",  "paint-order",      "xml:space",
    "stroke-opacity", "stroke-dasharray", "stroke-dashoffset", "stroke-linecap",   "stroke-linejoin",
    "stroke-miterlimit", "fill-rule",     "clip-rule",         "color",            "shape-rendering",
    "marker",         "marker-start",     "marker-mid",        "marker-end"};
// clang-format on
constexpr std::string_view kOwn[]{"opacity",           "filter",
                                  "clip-path",         "mask",
                                  "display",           "transform",
                                  "text-decoration",   "baseline-shift",
                                  "dominant-baseline", "alignment-baseline",
                                  "overflow",          "vector-effect",
                                  "mix-blend-mode",    "isolation"};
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
    if (name.empty() || name.size() > kLongest) return std::nullopt;
    // Most names of one length differ in their last letter: compared first, before the rest.
    for (const auto& [known, index] : by_length[name.size()])
        if (known.back() == name.back() && known == name) return index;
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
    // A declaration of a style sheet or a style attribute: one of a property not read here is
    // remembered, as a picture holding it cannot be drawn whole.
    void declare(std::string_view name, std::string_view value) {
        if (!property_index(name)) foreign = true;
        set(name, value);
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

    bool unread = false;  // a style attribute this could not read
    bool foreign = false; // a property declared that is not read here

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
                for (const auto& [name, value] : rule.declarations) merged.declare(name, value);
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

// Every point of an outline lies inside the box of its ends and control points.
Box outline_box(const Outline& outline) {
    Box box;
    for (std::size_t i = 0; i + 1 < outline.points.size(); i += 2) box.take(outline.points[i], outline.points[i + 1]);
    return box;
}

// The box of a path's or a polyline's outline; nothing for one this cannot read.
std::optional<Box> outline_box(const std::optional<Outline>& outline) {
    if (!outline) return std::nullopt;
    return outline_box(*outline);
}

// A picture's view box: its corner and its size in the units of what it holds.
struct ViewBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// "min-x min-y width height"; nothing for anything else, or a box of no size.
std::optional<ViewBox> view_box_of(std::string_view text) {
    Numbers numbers(text);
    const auto x = numbers.next();
    const auto y = numbers.next();
    const auto width = numbers.next();
    const auto height = numbers.next();
    if (!x || !y || !width || !height || !numbers.done() || *width <= 0 || *height <= 0) return std::nullopt;
    return ViewBox{*x, *y, *width, *height};
}

// Whether a picture fits its view box into its box as the reader does unless told otherwise:
// the middle, the whole view box shown.
bool centred_fit(const pugi::xml_node& node) {
    const std::string fit = base::ascii_lower(base::trim_white_space(node.attribute("preserveAspectRatio").value()));
    return fit.empty() || fit == "xmidymid" || fit == "xmidymid meet";
}

// Where `view` stands when fitted so into the box at (x, y) of `width` by `height`: a point
// (px, py) of it is at (fit[0] + fit[2] * px, fit[1] + fit[2] * py).
std::array<double, 3> fit_into(const ViewBox& view, double x, double y, double width, double height) {
    const double scale = std::min(width / view.width, height / view.height);
    return {x + (width - view.width * scale) / 2 - view.x * scale,
            y + (height - view.height * scale) / 2 - view.y * scale, scale};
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

// A paint as the SVG reader reads one: nothing for what this does not read (a gradient, the
// current colour, a name not below), and an empty paint for "none".
std::optional<std::optional<Rgba>> paint_colour(std::string_view text) {
    const std::string name = base::ascii_lower(base::trim_white_space(text));
    if (name == "none" || name == "transparent") return std::optional<Rgba>();
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    if (name.starts_with('#')) {
        const std::size_t digits = name.size() - 1;
        const bool short_form = digits == 3 || digits == 4;
        if (!short_form && digits != 6 && digits != 8) return std::nullopt;
        Rgba out{0, 0, 0, 1};
        for (std::size_t i = 0; i < (digits == 4 || digits == 8 ? 4U : 3U); ++i) {
            const int high = hex(name[1 + (short_form ? i : 2 * i)]);
            const int low = hex(name[short_form ? 1 + i : 2 + 2 * i]);
            if (high < 0 || low < 0) return std::nullopt;
            out[i] = (high * 16 + low) / 255.0;
        }
        return out;
    }
    static const std::map<std::string_view, Rgba> kNamed{{"black", {0, 0, 0, 1}},
                                                         {"white", {1, 1, 1, 1}},
                                                         {"red", {1, 0, 0, 1}},
                                                         {"lime", {0, 1, 0, 1}},
                                                         {"blue", {0, 0, 1, 1}},
                                                         {"green", {0, 128 / 255.0, 0, 1}},
                                                         {"gray", {128 / 255.0, 128 / 255.0, 128 / 255.0, 1}},
                                                         {"grey", {128 / 255.0, 128 / 255.0, 128 / 255.0, 1}}};
    if (const auto known = kNamed.find(name); known != kNamed.end()) return known->second;
    const bool with_alpha = name.starts_with("rgba(");
    if ((with_alpha || name.starts_with("rgb(")) && name.ends_with(")")) {
        const std::size_t open = name.find('(') + 1;
        Numbers numbers(std::string_view(name).substr(open, name.size() - open - 1));
        Rgba out{0, 0, 0, 1};
        for (std::size_t i = 0; i < (with_alpha ? 4U : 3U); ++i) {
            const auto value = numbers.next();
            if (!value || *value < 0 || *value > (i == 3 ? 1 : 255)) return std::nullopt;
            out[i] = i == 3 ? *value : *value / 255.0;
        }
        if (!numbers.done()) return std::nullopt;
        return out;
    }
    return std::nullopt;
}

// A text's colour: one without an alpha of its own.
std::optional<std::array<double, 3>> colour(std::string_view text) {
    const auto paint = paint_colour(text);
    if (!paint || !*paint || (**paint)[3] != 1) return std::nullopt;
    return std::array<double, 3>{(**paint)[0], (**paint)[1], (**paint)[2]};
}

// A "stroke-dasharray": no dashes for "none" or a list of zeros; nothing for what this does not
// read. A list of an odd count is repeated, as the SVG reader repeats it.
std::optional<std::vector<double>> dash_list(std::string_view text) {
    if (text == "none") return std::vector<double>();
    std::vector<double> out;
    double total = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto start = text.find_first_not_of(" \t\r\n\f,", at);
        if (start == std::string_view::npos) break;
        const auto end = std::min(text.find_first_of(" \t\r\n\f,", start), text.size());
        const auto length = pixels(text.substr(start, end - start));
        if (!length || *length < 0) return std::nullopt;
        out.push_back(*length);
        total += *length;
        at = end;
    }
    if (out.empty()) return std::nullopt;
    if (total == 0) return std::vector<double>();
    if (out.size() % 2 == 1) out.insert(out.end(), out.begin(), out.end());
    return out;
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

// Whether `name` is one of `names`, asked of every element: names of another length or first
// letter are passed over without comparing the rest.
template <std::size_t N>
bool among(std::string_view name, const std::string_view (&names)[N]) {
    return !name.empty() && std::ranges::any_of(names, [&](std::string_view known) {
        return known.size() == name.size() && known.front() == name.front() && known == name;
    });
}

bool never_drawn(std::string_view name) {
    static constexpr std::string_view kNames[]{"defs",    "symbol",         "marker",         "clipPath", "mask",
                                               "pattern", "linearGradient", "radialGradient", "filter",   "style",
                                               "title",   "desc",           "metadata",       "script"};
    return among(name, kNames);
}

bool is_container(std::string_view name) { return name == "g" || name == "a"; }

bool shape_name(std::string_view name) {
    static constexpr std::string_view kNames[]{"rect", "circle", "ellipse", "line", "polyline", "polygon", "path"};
    return among(name, kNames);
}

class Walk {
public:
    // `fit` is where the picture's view box stands in its own box: a point (px, py) of it is at
    // (fit[0] + fit[2] * px, fit[1] + fit[2] * py).
    Walk(std::string_view svg, Sheet& sheet, const TextLayout& layout, std::array<double, 3> fit)
        : svg_(svg), sheet_(sheet), layout_(layout), fit_(fit) {}

    std::vector<Item> items(const pugi::xml_node& root) {
        walk(root);
        return std::move(items_);
    }

    // Every shape and text of the picture into `whole`, in order; false when one of them, or
    // anything around them, is not drawn as `PaintedShape` and `TextRun` draw.
    bool paint(const pugi::xml_node& root, WholePicture& whole) {
        whole_ = &whole;
        walk(root);
        return !failed_;
    }

private:
    void walk(const pugi::xml_node& root) {
        Frame top;
        top.x = fit_[0];
        top.y = fit_[1];
        top.scale = fit_[2];
        std::vector<std::pair<pugi::xml_node, Frame>> open;
        // The root's own styles pass to its children.
        const Props own = declarations_of(root);
        if (whole_ != nullptr && !paintable(root, "svg", own)) return fail();
        pass_on(own, top);
        for (auto child = root.last_child(); child; child = child.previous_sibling()) open.emplace_back(child, top);
        while (!open.empty() && !failed_) {
            auto [node, frame] = std::move(open.back());
            open.pop_back();
            visit(node, frame, open);
        }
    }

    void fail() { failed_ = true; }

    static std::string lowered(std::optional<std::string_view> value, std::string_view fallback) {
        return base::ascii_lower(base::trim_white_space(value.value_or(fallback)));
    }

    static bool one_of(const std::string& value, std::initializer_list<std::string_view> allowed) {
        return std::ranges::find(allowed, std::string_view(value)) != allowed.end();
    }

    // Whether an element, its attributes and its own properties are what a whole picture may
    // hold: its paints and geometry are read where it is drawn.
    static bool paintable(const pugi::xml_node& node, std::string_view name, const Props& own) {
        const bool shape = shape_name(name);
        if (!shape && name != "g" && name != "a" && name != "svg" && name != "text") return false;
        if (own.unread || own.foreign) return false;
        const auto geometry = [&](std::string_view attribute) {
            static const std::map<std::string_view, std::vector<std::string_view>> kGeometry{
                {"rect", {"x", "y", "width", "height", "rx", "ry"}},
                {"circle", {"cx", "cy", "r"}},
                {"ellipse", {"cx", "cy", "rx", "ry"}},
                {"line", {"x1", "y1", "x2", "y2"}},
                {"polyline", {"points"}},
                {"polygon", {"points"}},
                {"path", {"d"}},
                {"svg", {"x", "y", "width", "height", "viewBox", "preserveAspectRatio", "version", "baseProfile"}},
                {"a", {"href", "xlink:href", "target"}},
            };
            const auto found = kGeometry.find(name);
            return found != kGeometry.end() && std::ranges::find(found->second, attribute) != found->second.end();
        };
        // A text's attributes are the text layer's to judge (`run_of`).
        if (name != "text") {
            for (const auto& attribute : node.attributes()) {
                const std::string_view attribute_name = attribute.name();
                const bool known =
                    attribute_name == "class" || attribute_name == "style" || attribute_name == "id" ||
                    attribute_name == "xmlns" || attribute_name.starts_with("xmlns:") ||
                    attribute_name.starts_with("data-") || attribute_name.starts_with("aria-") ||
                    attribute_name == "role" || geometry(attribute_name) ||
                    (property_index(attribute_name) && !(name == "svg" && attribute_name == "transform"));
                if (!known) return false;
            }
        }
        const auto neutral = [&](std::string_view property, std::initializer_list<std::string_view> allowed) {
            const auto value = own.get(property);
            return !value || one_of(lowered(value, ""), allowed);
        };
        if (!neutral("filter", {"none"}) || !neutral("clip-path", {"none"}) || !neutral("mask", {"none"}) ||
            !neutral("mix-blend-mode", {"normal"}) || !neutral("isolation", {"auto"}) ||
            !neutral("vector-effect", {"none"}))
            return false;
        // A nested picture cuts what it holds to its box unless told otherwise.
        if (name == "svg" && !neutral("overflow", {"hidden", "scroll"})) return false;
        // A group's opacity blends its shapes together first, which is not drawn here.
        if (!shape && name != "text" && !neutral("opacity", {"1", "1.0"})) return false;
        return true;
    }

private:
    Props declarations_of(const pugi::xml_node& node) {
        Props out;
        for (const auto& attribute : node.attributes()) {
            const std::string_view name = attribute.name();
            if (name != "style" && name != "class") out.set(name, attribute.value());
        }
        const Props& classes = sheet_.of(node.attribute("class").value());
        out.take(classes);
        out.foreign = classes.foreign;
        if (const auto style = node.attribute("style")) {
            Declarations& declared = styles_.emplace_back();
            if (!read_declarations(style.value(), declared)) out.unread = true;
            for (const auto& [name, value] : declared) out.declare(name, value);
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
        if (whole_ != nullptr && !paintable(node, name, own)) return fail();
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
        if (whole_ != nullptr && frame.unknown_place) return fail();
        if (name == "text") {
            if (whole_ != nullptr) {
                if (!paint_text(node, own, frame)) fail();
            } else {
                text(node, own, frame);
            }
            return;
        }
        if (name == "svg") {
            nest(node, frame);
            if (whole_ != nullptr && frame.unknown_place) return fail();
        } else if (whole_ != nullptr && !is_container(name)) {
            if (!paint_shape(node, name, own, frame)) return fail();
        } else if (!is_container(name)) {
            covered(node, name, frame);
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
        const auto given = node.attribute("viewBox");
        const auto view =
            given ? view_box_of(given.value()) : std::optional<ViewBox>(ViewBox{0, 0, w.value_or(0), h.value_or(0)});
        if (!x || !y || !w || !h || *w <= 0 || *h <= 0 || !centred_fit(node) || !view) {
            frame.plain = false;
            frame.unknown_place = true;
            return;
        }
        const auto [offset_x, offset_y, fitted] = fit_into(*view, *x, *y, *w, *h);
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
    // it may end in a square cap or a mitred corner, and far more with a marker, its own or one
    // its group gives it.
    static double stroke_reach(std::string_view name, const Frame& frame) {
        double reach = 0;
        const auto stroke = frame.inherited.get("stroke");
        if (stroke && base::ascii_lower(base::trim_white_space(*stroke)) != "none") {
            const auto width = frame.inherited.get("stroke-width");
            const double stroke_width = width ? pixels(*width).value_or(std::numeric_limits<double>::infinity()) : 1;
            const bool corners = name != "rect" && name != "circle" && name != "ellipse";
            reach = std::abs(stroke_width) * (corners ? 2 : 0.5);
        }
        for (const std::string_view marker : {"marker", "marker-start", "marker-mid", "marker-end"})
            if (const auto found = frame.inherited.get(marker);
                found && base::ascii_lower(base::trim_white_space(*found)) != "none")
                reach = reach * 8 + 32;
        return reach;
    }

    void covered(const pugi::xml_node& node, std::string_view name, const Frame& frame) {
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
            box = outline_box(points_outline(node.attribute("points").value(), false));
        } else if (name == "path") {
            box = outline_box(path_outline(node.attribute("d").value()));
            if (box && box->empty()) return; // a path of no points draws nothing
        }
        if (!box || !std::isfinite(box->left) || !std::isfinite(box->right) || !std::isfinite(box->top) ||
            !std::isfinite(box->bottom)) {
            add(Box{}, frame, true);
            return;
        }
        const double reach = stroke_reach(name, frame);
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
            if (!name.starts_with("data-") && !among(name, kAttributes)) return std::nullopt;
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
        if (!is("stroke", {"none"}) || !is("word-spacing", {"normal", "0", "0px"}) || !is("font-variant", {"normal"}) ||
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
        const std::string spacing = value("letter-spacing").value_or("normal");
        const auto letter_spacing = spacing == "normal" ? std::optional<double>(0) : pixels(spacing);
        if (!letter_spacing) return std::nullopt;
        run.letter_spacing = *letter_spacing;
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
        return run;
    }

    static bool draws_nothing(const TextRun& run) { return run.text.empty() || run.fill[3] == 0; }

    // The box a laid out run covers in the picture; nothing for an extent that is not a number.
    static std::optional<Box> run_box(const TextRun& run, const TextExtent& extent) {
        const std::array values{extent.advance, extent.left, extent.top, extent.right, extent.bottom};
        if (!std::ranges::all_of(values, [](double value) { return std::isfinite(value); })) return std::nullopt;
        const double scale = run.scale;
        const double start = run.anchor == TextAnchor::start    ? run.x
                             : run.anchor == TextAnchor::middle ? run.x - scale * extent.advance / 2
                                                                : run.x - scale * extent.advance;
        return Box{start + scale * extent.left, run.y + scale * extent.top, start + scale * extent.right,
                   run.y + scale * extent.bottom};
    }

    // One drawn thing of a whole picture, cut to the nested picture it stands in when that cuts
    // it; nothing for a thing cut away altogether, which is not drawn.
    static std::optional<PaintStep> step_of(bool text, Box box, const Frame& frame) {
        PaintStep step{.text = text};
        if (frame.clip && !(box.within(*frame.clip) == box)) {
            box = box.within(*frame.clip);
            if (box.empty()) return std::nullopt;
            step.clip = PictureBox{frame.clip->left, frame.clip->top, frame.clip->right, frame.clip->bottom};
        }
        step.box = PictureBox{box.left, box.top, box.right, box.bottom};
        return step;
    }

    bool paint_text(const pugi::xml_node& node, const Props& own, const Frame& frame) {
        // One text and nothing else: parts (a tspan, a second text, a character section) are
        // the reader's to place.
        const pugi::xml_node content = node.first_child();
        if (!content) return true;
        if (content.type() != pugi::node_pcdata || content.next_sibling()) return false;
        std::optional<TextRun> run = run_of(node, own, frame);
        if (!run) return false;
        if (draws_nothing(*run)) return true;
        const auto extent = layout_(*run);
        const auto box = extent ? run_box(*run, *extent) : std::nullopt;
        if (!box) return false;
        auto step = step_of(true, *box, frame);
        if (!step) return true;
        step->index = static_cast<std::uint32_t>(whole_->texts.size());
        whole_->texts.push_back(std::move(*run));
        whole_->steps.push_back(*step);
        return true;
    }

    // A shape of a whole picture as cairo is to draw it; false for one this does not draw.
    bool paint_shape(const pugi::xml_node& node, std::string_view name, const Props& own, const Frame& frame) {
        const Props& style = frame.inherited;
        const auto value = [&](std::string_view property, std::string_view fallback) {
            return lowered(style.get(property), fallback);
        };
        if (!one_of(value("shape-rendering", "auto"), {"auto", "geometricprecision"}) ||
            !one_of(value("paint-order", "normal"), {"normal"}))
            return false;
        for (const std::string_view marker : {"marker", "marker-start", "marker-mid", "marker-end"})
            if (value(marker, "none") != "none") return false;
        const std::string visibility = value("visibility", "visible");
        if (visibility == "hidden" || visibility == "collapse") return true;
        if (visibility != "visible") return false;

        const auto length = [&](const char* attribute, const char* fallback = "0") {
            return pixels(node.attribute(attribute).as_string(fallback));
        };
        PaintedShape shape;
        bool has_inside = true;
        if (name == "rect") {
            const auto x = length("x");
            const auto y = length("y");
            const auto w = length("width");
            const auto h = length("height");
            if (!x || !y || !w || !h || *w < 0 || *h < 0) return false;
            if (*w == 0 || *h == 0) return true;
            // A corner radius not given is the other one; each is at most half its side.
            double radii[2]{-1, -1};
            for (int i = 0; i < 2; ++i) {
                const char* attribute = i == 0 ? "rx" : "ry";
                if (!node.attribute(attribute)) continue;
                const auto radius = length(attribute);
                if (!radius || *radius < 0) return false;
                radii[i] = *radius;
            }
            const double across = radii[0] >= 0 ? radii[0] : std::max(radii[1], 0.0);
            const double down = radii[1] >= 0 ? radii[1] : across;
            shape.outline = rect_outline(*x, *y, *w, *h, std::min(across, *w / 2), std::min(down, *h / 2));
        } else if (name == "circle" || name == "ellipse") {
            const auto cx = length("cx");
            const auto cy = length("cy");
            const auto rx = name == "circle" ? length("r") : length("rx", "");
            const auto ry = name == "circle" ? length("r") : length("ry", "");
            if (!cx || !cy || !rx || !ry || *rx < 0 || *ry < 0) return false;
            if (*rx == 0 || *ry == 0) return true;
            shape.outline = ellipse_outline(*cx, *cy, *rx, *ry);
        } else if (name == "line") {
            const auto x1 = length("x1");
            const auto y1 = length("y1");
            const auto x2 = length("x2");
            const auto y2 = length("y2");
            if (!x1 || !y1 || !x2 || !y2) return false;
            shape.outline.move(*x1, *y1);
            shape.outline.line(*x2, *y2);
            has_inside = false;
        } else {
            auto outline = name == "path" ? path_outline(node.attribute("d").value())
                                          : points_outline(node.attribute("points").value(), name == "polygon");
            if (!outline) return false;
            shape.outline = std::move(*outline);
        }
        if (shape.outline.empty()) return true;

        const auto opacity = number(lowered(own.get("opacity"), "1"));
        const auto fill_opacity = number(value("fill-opacity", "1"));
        const auto stroke_opacity = number(value("stroke-opacity", "1"));
        const auto fill = paint_colour(value("fill", "black"));
        const auto stroke = paint_colour(value("stroke", "none"));
        if (!opacity || !fill_opacity || !stroke_opacity || !fill || !stroke) return false;
        const auto with_alpha = [](std::optional<Rgba> paint, double alpha) -> std::optional<Rgba> {
            if (!paint) return std::nullopt;
            (*paint)[3] *= std::clamp(alpha, 0.0, 1.0);
            if ((*paint)[3] <= 0) return std::nullopt;
            return paint;
        };
        const std::string rule = value("fill-rule", "nonzero");
        if (rule != "nonzero" && rule != "evenodd") return false;
        shape.even_odd = rule == "evenodd";
        if (has_inside) shape.fill = with_alpha(*fill, *fill_opacity);

        const auto width = pixels(value("stroke-width", "1"));
        const auto dash_offset = pixels(value("stroke-dashoffset", "0"));
        const auto miter_limit = number(value("stroke-miterlimit", "4"));
        const auto dashes = dash_list(value("stroke-dasharray", "none"));
        const std::string cap = value("stroke-linecap", "butt");
        const std::string join = value("stroke-linejoin", "miter");
        if (!width || *width < 0 || !dash_offset || !miter_limit || *miter_limit < 1 || !dashes ||
            !one_of(cap, {"butt", "round", "square"}) || !one_of(join, {"miter", "round", "bevel"}))
            return false;
        if (*width > 0) shape.stroke = with_alpha(*stroke, *stroke_opacity);
        shape.stroke_width = *width;
        shape.dashes = std::move(*dashes);
        shape.dash_offset = *dash_offset;
        shape.cap = cap == "round" ? LineCap::round : cap == "square" ? LineCap::square : LineCap::butt;
        shape.join = join == "round" ? LineJoin::round : join == "bevel" ? LineJoin::bevel : LineJoin::miter;
        shape.miter_limit = *miter_limit;

        // A shape's own opacity over one paint is that paint's; over two, they would be blended
        // together first.
        if (*opacity < 1) {
            if (shape.fill && shape.stroke) return false;
            shape.fill = with_alpha(shape.fill, *opacity);
            shape.stroke = with_alpha(shape.stroke, *opacity);
        }
        if (!shape.fill && !shape.stroke) return true;

        Box box = outline_box(shape.outline);
        if (shape.stroke) {
            const double corner = shape.join == LineJoin::miter ? std::max(shape.miter_limit, 1.5) : 1.5;
            box = box.grown(shape.stroke_width / 2 * corner);
        }
        shape.x = frame.x;
        shape.y = frame.y;
        shape.scale = frame.scale;
        const Box placed{frame.x + frame.scale * box.left, frame.y + frame.scale * box.top,
                         frame.x + frame.scale * box.right, frame.y + frame.scale * box.bottom};
        const std::array corners{placed.left, placed.top, placed.right, placed.bottom};
        if (!std::ranges::all_of(corners, [](double at) { return std::isfinite(at); })) return false;
        auto step = step_of(false, placed, frame);
        if (!step) return true;
        step->index = static_cast<std::uint32_t>(whole_->shapes.size());
        whole_->shapes.push_back(std::move(shape));
        whole_->steps.push_back(*step);
        return true;
    }

    void text(const pugi::xml_node& node, const Props& own, const Frame& frame) {
        std::optional<TextRun> run = run_of(node, own, frame);
        if (run && draws_nothing(*run)) run.reset();
        const auto bytes = run ? bytes_of(node) : std::nullopt;
        const auto extent = run && bytes ? layout_(*run) : std::nullopt;
        if (extent) {
            if (const auto box = run_box(*run, *extent)) {
                Item item;
                item.box = *box;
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
    std::array<double, 3> fit_;
    std::vector<Item> items_;
    WholePicture* whole_ = nullptr; // when the picture is read whole
    bool failed_ = false;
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

namespace text_layer {
namespace {

// A picture the text layer can walk: its elements, its style sheet, its size in user units and
// where its view box stands in that box (`Walk`'s fit).
struct ReadPicture {
    std::unique_ptr<pugi::xml_document> document = std::make_unique<pugi::xml_document>();
    pugi::xml_node root;
    std::array<double, 3> fit{0, 0, 1};
    double width = 0;
    double height = 0;
    std::optional<Sheet> sheet;
};

std::optional<ReadPicture> read_picture(std::string_view svg) {
    // Entities a document type defines are the reader's to expand, not this one's.
    if (svg.find("<!DOCTYPE") != std::string_view::npos || svg.find("<!ENTITY") != std::string_view::npos)
        return std::nullopt;
    ReadPicture read;
    if (!read.document->load_buffer(svg.data(), svg.size(), pugi::parse_default, pugi::encoding_utf8))
        return std::nullopt;
    read.root = read.document->document_element();
    const pugi::xml_node& root = read.root;
    if (std::string_view(root.name()) != "svg" || root.attribute("transform") || !centred_fit(root))
        return std::nullopt;
    // The view box is fitted into the picture's size as the reader fits it (a slide's picture is
    // some fraction of a unit wider than its view box).
    const auto view = view_box_of(root.attribute("viewBox").value());
    if (!view) return std::nullopt;
    const auto size = [&](const char* attribute, double view) -> std::optional<double> {
        if (!root.attribute(attribute)) return view;
        const auto given = pixels(root.attribute(attribute).value());
        if (!given || *given <= 0) return std::nullopt;
        return *given;
    };
    const auto width = size("width", view->width);
    const auto height = size("height", view->height);
    if (!width || !height) return std::nullopt;
    std::vector<ClassRule> rules;
    for (const auto& found : read.document->select_nodes("//*[local-name()='style']"))
        if (!read_sheet(found.node().text().get(), rules)) return std::nullopt;
    read.sheet.emplace(std::move(rules));
    read.fit = fit_into(*view, 0, 0, *width, *height);
    read.width = *width;
    read.height = *height;
    return read;
}

} // namespace
} // namespace text_layer

std::optional<WholePicture> read_whole_picture(std::string_view svg, const TextLayout& layout) {
    auto read = text_layer::read_picture(svg);
    if (!read) return std::nullopt;
    WholePicture whole;
    whole.width = read->width;
    whole.height = read->height;
    if (!text_layer::Walk(svg, *read->sheet, layout, read->fit).paint(read->root, whole)) return std::nullopt;
    return whole;
}

std::optional<SplitPicture> split_texts(std::string_view svg, const TextLayout& layout,
                                        std::optional<BitmapSize> bitmap) {
    auto read = text_layer::read_picture(svg);
    if (!read) return std::nullopt;
    const double view_width = read->width;
    const double view_height = read->height;
    std::vector<text_layer::Item> items = text_layer::Walk(svg, *read->sheet, layout, read->fit).items(read->root);

    // From the last item back: what the reader draws is added to the cover, and a text that
    // meets none of it is taken out.
    text_layer::Cover cover(bitmap ? bitmap->width / view_width : 1, bitmap ? bitmap->height / view_height : 1);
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
