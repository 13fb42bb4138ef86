#include "core/publish/sanitize_svg.hpp"

#include "base/unicode_text.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <bitset>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quav::core::publish {
namespace {

// Drawing and structure only: nothing that runs, loads, animates or embeds another document.
constexpr std::array<std::string_view, 36> kElements = {
    "svg",          "g",           "defs",          "title",        "desc",         "rect",
    "circle",       "ellipse",     "line",          "polyline",     "polygon",      "path",
    "text",         "tspan",       "textPath",      "marker",       "linearGradient", "radialGradient",
    "stop",         "clipPath",    "mask",          "pattern",      "symbol",       "use",
    "image",        "filter",      "feGaussianBlur", "feOffset",    "feFlood",      "feComposite",
    "feMerge",      "feMergeNode", "feBlend",       "feColorMatrix", "feDropShadow", "switch",
};

// Wrappers whose content is kept without them: a link would leave the page.
constexpr std::array<std::string_view, 1> kUnwrapped = {"a"};

constexpr std::array<std::string_view, 112> kAttributes = {
    "id", "class", "x", "y", "x1", "y1", "x2", "y2", "cx", "cy", "r", "rx", "ry", "width", "height", "d",
    "points", "transform", "viewBox", "preserveAspectRatio", "fill", "fill-opacity", "fill-rule", "stroke",
    "stroke-width", "stroke-dasharray", "stroke-dashoffset", "stroke-linecap", "stroke-linejoin",
    "stroke-opacity", "stroke-miterlimit", "opacity", "font-family", "font-size", "font-weight", "font-style",
    "font-variant", "letter-spacing", "word-spacing", "text-anchor", "dominant-baseline", "alignment-baseline",
    "baseline-shift", "text-decoration", "dx", "dy", "rotate", "textLength", "lengthAdjust", "clip-path",
    "clip-rule", "mask", "marker-start", "marker-mid", "marker-end", "markerWidth", "markerHeight",
    "markerUnits", "refX", "refY", "orient", "offset", "stop-color", "stop-opacity", "gradientUnits",
    "gradientTransform", "spreadMethod", "fx", "fy", "fr", "patternUnits", "patternContentUnits",
    "patternTransform", "clipPathUnits", "maskUnits", "maskContentUnits", "filter", "filterUnits",
    "primitiveUnits", "in", "in2", "result", "stdDeviation", "flood-color", "flood-opacity", "mode",
    "operator", "k1", "k2", "k3", "k4", "values", "type", "color", "display", "visibility", "overflow",
    "style", "href", "xlink:href", "xmlns", "xmlns:xlink", "version", "role", "aria-label", "aria-hidden",
    "vector-effect", "pointer-events", "shape-rendering", "text-rendering", "xml:space", "startOffset",
};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view name) {
    return std::ranges::find(list, name) != list.end();
}

// Looked up for each element and attribute of a picture, some hundred thousand in a large view: by
// halves, in order.
template <std::size_t N>
constexpr std::array<std::string_view, N> sorted(std::array<std::string_view, N> list) {
    std::ranges::sort(list);
    return list;
}

constexpr auto kSortedElements = sorted(kElements);
constexpr auto kSortedAttributes = sorted(kAttributes);

bool allowed_element(std::string_view name) { return std::ranges::binary_search(kSortedElements, name); }
// The attribute's place in the allowed list, or none.
std::optional<std::size_t> allowed_attribute(std::string_view name) {
    const auto* found = std::ranges::lower_bound(kSortedAttributes, name);
    if (found == kSortedAttributes.end() || *found != name) return std::nullopt;
    return static_cast<std::size_t>(found - kSortedAttributes.begin());
}

// The value in lower case, in storage the walk keeps from one attribute to the next.
std::string_view lower(std::string_view text, std::string& storage) {
    storage.assign(text);
    for (auto& c : storage)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return storage;
}

// Every "url(" must point inside the picture: "url(#id)", optionally quoted. A value that
// names anything else (a remote font, an image, a script) is refused whole. `text` is in lower case.
bool urls_are_local(std::string_view text) {
    for (std::size_t at = text.find("url("); at != std::string::npos; at = text.find("url(", at + 4)) {
        std::size_t next = at + 4;
        while (next < text.size() && (text[next] == ' ' || text[next] == '"' || text[next] == '\'')) ++next;
        if (next >= text.size() || text[next] != '#') return false;
    }
    return true;
}

bool safe_value(std::string_view value, std::string& storage) {
    const std::string_view text = lower(value, storage);
    // A backslash can hide any of the words below from this check in CSS escapes.
    for (const std::string_view word : {"javascript:", "expression(", "@import", "behavior", "\\", "vbscript:"})
        if (text.find(word) != std::string_view::npos) return false;
    return urls_are_local(text);
}

// Links may point inside the picture or hold an embedded raster image, written exactly as the
// pages write them; nothing else loads, and no variant spelling is left to a browser to read.
bool safe_link(std::string_view value) {
    if (value.starts_with("#")) return true;
    for (const std::string_view type : {"data:image/png;", "data:image/jpeg;", "data:image/gif;", "data:image/webp;"})
        if (value.starts_with(type)) return true;
    return false;
}

// A reference such as "&#14;" reads back as a C0 control, which the writer would put out as the
// same reference: well formed for this parser, refused by any XML 1.0 reader (and a browser's).
// Tab, line feed and carriage return are the only controls XML 1.0 allows; U+FFFE and U+FFFF are
// no characters at all, and a byte that starts no UTF-8 sequence makes the whole file unreadable,
// so it becomes U+FFFD. A carriage return (from "&#13;") would be written as it stands and read
// back as a line feed, so it is one already: the picture then cleans to itself.
bool allowed_in_xml(base::DecodedChar decoded) {
    if (decoded.code < 0x20) return decoded.code == '\t' || decoded.code == '\n';
    return decoded.code != 0xFFFE && decoded.code != 0xFFFF && decoded.code != base::kInvalidByte;
}

// Hands the setter the text without what XML 1.0 forbids; a clean text, nearly every one, is
// left alone.
template <class Setter>
void drop_forbidden(std::string_view text, Setter set) {
    std::size_t at = 0;
    while (at < text.size()) {
        // Printable ASCII, tab and line feed, nearly every byte of a picture, need no decoding.
        const auto byte = static_cast<unsigned char>(text[at]);
        if ((byte >= 0x20 && byte < 0x80) || byte == '\t' || byte == '\n') {
            ++at;
            continue;
        }
        const base::DecodedChar decoded = base::decode_char(text, at);
        if (!allowed_in_xml(decoded)) break;
        at += decoded.length;
    }
    if (at == text.size()) return;
    std::string kept(text.substr(0, at));
    while (at < text.size()) {
        const base::DecodedChar decoded = base::decode_char(text, at);
        if (allowed_in_xml(decoded)) kept.append(text.substr(at, decoded.length));
        else if (decoded.code == '\r') kept += '\n';
        else if (decoded.code == base::kInvalidByte) kept += "\xEF\xBF\xBD";
        at += decoded.length;
    }
    set(kept.c_str());
}

// The rules of the picture's style sheets that name one class, `.name{declarations}`, in the
// sheets' order: the site keeps none of the picture's own sheets. Either each element of such a
// class is given the rule's declarations in its style attribute, checked as any style is, or,
// where the caller names a prefix for the picture's classes and every rule passes that check, the
// rules stand in one sheet the cleaning writes, each class renamed with the prefix (see
// `clean_svg`). The pages write a picture's styles as such classes; every other rule and every
// at-rule (the fonts, an import) goes with the sheet, as the whole sheet went before.
class ClassRules {
public:
    void read(std::string_view css) {
        std::size_t at = 0;
        while (true) {
            at = skip_blanks_and_comments(css, at);
            if (at >= css.size()) return;
            const std::size_t open = block_start(css, at);
            if (open == std::string_view::npos) return;
            if (css[open] == ';') {
                at = open + 1;
                continue;
            }
            const std::size_t close = block_end(css, open);
            const std::string_view selector = trimmed(css.substr(at, open - at));
            const std::string_view body = css.substr(open + 1, std::min(close, css.size()) - open - 1);
            if (one_class(selector) && body.find("!important") == std::string_view::npos)
                rules_.push_back({.name = std::string(selector.substr(1)), .body = std::string(trimmed(body))});
            if (close >= css.size()) return;
            at = close + 1;
        }
    }

    [[nodiscard]] bool empty() const { return rules_.empty(); }

    // Whether every rule may stand in a sheet of the cleaning's own as it would in a style
    // attribute: its declarations pass the check a style passes, and hold nothing that could end
    // the rule or the sheet in a page (a brace, a tag's bracket, an entity, an at-rule, a comment)
    // or that XML forbids.
    [[nodiscard]] bool fit_one_sheet(std::string& storage) const {
        for (const auto& rule : rules_) {
            const std::string_view body = rule.body;
            if (body.find_first_of("{}<>&@") != std::string_view::npos || body.find("/*") != std::string_view::npos)
                return false;
            bool forbidden = false;
            drop_forbidden(body, [&](const char*) { forbidden = true; });
            if (forbidden || !safe_value(body, storage)) return false;
        }
        return true;
    }

    // The rules as one sheet, in their order, each class named with `prefix` before it.
    [[nodiscard]] std::string sheet(std::string_view prefix) const {
        std::string out;
        for (const auto& rule : rules_) {
            if (rule.body.empty()) continue;
            out += '.';
            out += prefix;
            out += rule.name;
            out += '{';
            out += rule.body;
            out += '}';
        }
        return out;
    }

    // `classes` with each class some rule names written with `prefix` before it, so that only
    // the sheet `sheet(prefix)` styles it; a class no rule names stays as it stands. Worked out
    // once for each list, as `declarations_for` is.
    [[nodiscard]] const std::string& renamed(std::string_view classes, std::string_view prefix) {
        const auto known = renamed_.find(classes);
        if (known != renamed_.end()) return known->second;
        std::string out;
        any_class(classes, [&](std::string_view name) {
            if (!out.empty()) out += ' ';
            if (std::ranges::any_of(rules_, [&](const Rule& rule) { return !rule.body.empty() && rule.name == name; }))
                out += prefix;
            out += name;
            return false;
        });
        return renamed_.emplace(std::string(classes), std::move(out)).first->second;
    }

    // The declarations of the rules naming any of `classes`, in the sheets' order (a later rule
    // of a class wins, as it does in the sheet); empty when none names them. A picture's hundred
    // thousand elements share a few dozen class lists, each worked out once.
    [[nodiscard]] const std::string& declarations_for(std::string_view classes) {
        const auto known = found_.find(classes);
        if (known != found_.end()) return known->second;
        std::string out;
        for (const auto& rule : rules_) {
            if (rule.body.empty() || !names_class(classes, rule.name)) continue;
            if (!out.empty() && out.back() != ';') out += ';';
            out += rule.body;
        }
        return found_.emplace(std::string(classes), std::move(out)).first->second;
    }

private:
    struct Rule {
        std::string name;
        std::string body;
    };
    std::vector<Rule> rules_;
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> found_;
    std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> renamed_;

    static std::string_view trimmed(std::string_view text) {
        const std::size_t first = text.find_first_not_of(" \t\n\r\f");
        if (first == std::string_view::npos) return {};
        return text.substr(first, text.find_last_not_of(" \t\n\r\f") - first + 1);
    }

    static std::size_t skip_blanks_and_comments(std::string_view css, std::size_t at) {
        while (at < css.size()) {
            if (css[at] == ' ' || css[at] == '\t' || css[at] == '\n' || css[at] == '\r' || css[at] == '\f') {
                ++at;
            } else if (css.substr(at, 2) == "/*") {
                const std::size_t end = css.find("*/", at + 2);
                at = end == std::string_view::npos ? css.size() : end + 2;
            } else {
                break;
            }
        }
        return at;
    }

    // Past a quoted string starting at `at`, its escapes included.
    static std::size_t past_string(std::string_view css, std::size_t at) {
        const char quote = css[at];
        for (++at; at < css.size(); ++at) {
            if (css[at] == '\\') ++at;
            else if (css[at] == quote) return at + 1;
        }
        return css.size();
    }

    // The "{" that opens the block of the rule or at-rule starting at `at`, or the ";" that ends
    // an at-rule without one (an import).
    static std::size_t block_start(std::string_view css, std::size_t at) {
        while (at < css.size()) {
            if (css[at] == '"' || css[at] == '\'') at = past_string(css, at);
            else if (css[at] == '{' || css[at] == ';') return at;
            else ++at;
        }
        return std::string_view::npos;
    }

    // The "}" that closes the block opened at `open`, blocks nested in it (a font's, an at-rule's
    // rules) and strings passed over; the text's end when it never closes.
    static std::size_t block_end(std::string_view css, std::size_t open) {
        int depth = 0;
        for (std::size_t at = open; at < css.size();) {
            if (css[at] == '"' || css[at] == '\'') {
                at = past_string(css, at);
                continue;
            }
            if (css.substr(at, 2) == "/*") {
                const std::size_t end = css.find("*/", at + 2);
                at = end == std::string_view::npos ? css.size() : end + 2;
                continue;
            }
            if (css[at] == '{') ++depth;
            if (css[at] == '}' && --depth == 0) return at;
            ++at;
        }
        return css.size();
    }

    static bool name_character(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    }

    static bool one_class(std::string_view selector) {
        return selector.size() > 1 && selector[0] == '.' && std::ranges::all_of(selector.substr(1), name_character);
    }

    // Whether `visit` says yes to one of the classes of the list, which it is given in order.
    template <class Visit>
    static bool any_class(std::string_view classes, Visit visit) {
        for (std::size_t at = 0; at < classes.size();) {
            const std::size_t first = classes.find_first_not_of(" \t\n\r\f", at);
            if (first == std::string_view::npos) return false;
            const std::size_t end = std::min(classes.find_first_of(" \t\n\r\f", first), classes.size());
            if (visit(classes.substr(first, end - first))) return true;
            at = end;
        }
        return false;
    }

    static bool names_class(std::string_view classes, std::string_view name) {
        return any_class(classes, [&](std::string_view each) { return each == name; });
    }
};

// The text of every style sheet in the picture, wherever it stands: a sheet applies to the whole
// picture. Read before the cleaning removes the sheets.
ClassRules class_rules(pugi::xml_node root) {
    struct Sheets : pugi::xml_tree_walker {
        ClassRules rules;
        bool for_each(pugi::xml_node& node) override {
            if (node.type() == pugi::node_element && std::string_view(node.name()) == "style")
                for (pugi::xml_node text = node.first_child(); text; text = text.next_sibling())
                    if (text.type() == pugi::node_pcdata || text.type() == pugi::node_cdata) rules.read(text.value());
            return true;
        }
    } sheets;
    root.traverse(sheets);
    return std::move(sheets.rules);
}

// How the picture's class rules reach its elements: written onto them, or kept in one sheet
// under the classes renamed with `prefix`.
struct Classing {
    ClassRules rules;
    std::string prefix;
    bool in_sheet = false;
};

// The declarations of the element's classes put before its own style, which wins over them as
// it does over the sheet.
void write_class_styles(pugi::xml_node node, ClassRules& rules) {
    const pugi::xml_attribute classes = node.attribute("class");
    if (!classes) return;
    const std::string& declarations = rules.declarations_for(classes.value());
    if (declarations.empty()) return;
    pugi::xml_attribute style = node.attribute("style");
    if (!style) {
        node.append_attribute("style").set_value(declarations.c_str());
        return;
    }
    const std::string_view own = style.value();
    if (own.empty()) {
        style.set_value(declarations.c_str());
        return;
    }
    std::string both = declarations;
    if (both.back() != ';') both += ';';
    both += own;
    style.set_value(both.c_str());
}

void apply_class_rules(pugi::xml_node node, Classing& classing) {
    if (classing.rules.empty()) return;
    if (!classing.in_sheet) return write_class_styles(node, classing.rules);
    pugi::xml_attribute classes = node.attribute("class");
    if (!classes) return;
    const std::string& renamed = classing.rules.renamed(classes.value(), classing.prefix);
    if (renamed != classes.value()) classes.set_value(renamed.c_str());
}

// `storage` is the walk's, lent to each attribute in turn.
void clean_attributes(pugi::xml_node node, std::string& storage) {
    // The parser takes an attribute given twice; an XML reader refuses the whole picture for it.
    // Only an allowed name is kept, so the names kept so far are marks by their place in the list.
    std::bitset<kSortedAttributes.size()> kept_names;
    for (pugi::xml_attribute attribute = node.first_attribute(); attribute;) {
        pugi::xml_attribute next = attribute.next_attribute();
        const std::string_view name = attribute.name();
        // Checked as it will be written: controls between the letters of "javascript:" would
        // hide the word from the check and then be dropped.
        std::string_view value = attribute.value();
        std::string kept_value;
        bool changed = false;
        drop_forbidden(value, [&](const char* kept) {
            kept_value = kept;
            value = kept_value;
            changed = true;
        });
        const auto place = allowed_attribute(name);
        bool keep = place && !kept_names.test(*place);
        if (keep && (name == "href" || name == "xlink:href")) keep = safe_link(value);
        else if (keep) keep = safe_value(value, storage);
        if (!keep) {
            node.remove_attribute(attribute);
        } else {
            kept_names.set(*place);
            if (changed) attribute.set_value(kept_value.c_str());
        }
        attribute = next;
    }
}

// Pictures the pages draw nest a few levels. A hostile file nesting thousands is refused whole
// before any node is cut: the parser frees a cut subtree recursively, and 200,000 nested groups
// exhaust the stack of that as surely as of the cleaning walk.
bool nests_deeper_than(pugi::xml_node root, int cap) {
    struct Probe : pugi::xml_tree_walker {
        int cap = 0;
        bool deeper = false;
        bool for_each(pugi::xml_node&) override {
            deeper = depth() >= cap;
            return !deeper;
        }
    } probe;
    probe.cap = cap;
    root.traverse(probe); // the walker keeps no stack of its own
    return probe.deeper;
}

// Texts the cleaning leaves side by side are written as one text, and a text of blanks alone
// is skipped when read: join the one and drop the other, so that what is written reads back as
// the tree it came from and the picture cleans to itself.
void settle_texts(pugi::xml_node parent) {
    for (pugi::xml_node child = parent.first_child(); child;) {
        pugi::xml_node next = child.next_sibling();
        if (child.type() != pugi::node_pcdata) {
            child = next;
            continue;
        }
        // A text alone, as nearly every one is, is read where it stands.
        if (!next || next.type() != pugi::node_pcdata) {
            if (std::string_view(child.value()).find_first_not_of(" \t\n\r") == std::string_view::npos)
                parent.remove_child(child);
            child = next;
            continue;
        }
        std::string text = child.value();
        while (next && next.type() == pugi::node_pcdata) {
            text += next.value();
            const pugi::xml_node after = next.next_sibling();
            parent.remove_child(next);
            next = after;
        }
        if (text.find_first_not_of(" \t\n\r") == std::string::npos) parent.remove_child(child);
        else child.set_value(text.c_str());
        child = next;
    }
}

void clean_children(pugi::xml_node parent, std::string& storage, Classing& classing) {
    for (pugi::xml_node child = parent.first_child(); child;) {
        pugi::xml_node next = child.next_sibling();
        switch (child.type()) {
        case pugi::node_pcdata:
            drop_forbidden(child.value(), [&](const char* kept) { child.set_value(kept); });
            // A text that held only controls would leave an empty node (see the CDATA case).
            if (*child.value() == '\0') parent.remove_child(child);
            break;
        case pugi::node_cdata: {
            // In an HTML page a CDATA section is read differently from XML; plain text is not.
            // An empty one leaves nothing: an empty text node would be written as an end tag
            // that reads back as no node, and the picture would not clean to itself.
            std::string text = child.value();
            drop_forbidden(text, [&](const char* kept) { text = kept; });
            if (!text.empty()) parent.insert_child_before(pugi::node_pcdata, child).set_value(text.c_str());
            parent.remove_child(child);
            break;
        }
        case pugi::node_element: {
            const std::string_view name = child.name();
            if (listed(kUnwrapped, name)) {
                // Keep what the link wrapped, in its place, and clean it like the rest.
                pugi::xml_node first_moved;
                while (pugi::xml_node inner = child.first_child()) {
                    pugi::xml_node moved = parent.insert_move_before(inner, child);
                    if (!first_moved) first_moved = moved;
                }
                parent.remove_child(child);
                if (first_moved) next = first_moved;
                break;
            }
            if (!allowed_element(name)) {
                parent.remove_child(child);
                break;
            }
            apply_class_rules(child, classing);
            clean_attributes(child, storage);
            clean_children(child, storage, classing);
            break;
        }
        default: parent.remove_child(child); // comments, processing instructions, doctype
        }
        child = next;
    }
    settle_texts(parent);
}

} // namespace

std::string sanitize_svg(std::string_view svg) { return clean_svg(svg).text; }

CleanedSvg clean_svg(std::string_view svg, std::string_view class_prefix) {
    pugi::xml_document document;
    // No doctype (so no entity declarations), no processing instructions or comments kept.
    const unsigned options = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_wconv_attribute | pugi::parse_eol;
    const auto result = document.load_buffer(svg.data(), svg.size(), options, pugi::encoding_utf8);
    if (!result) return {.text = {}, .outcome = SvgCleaning::not_svg};
    pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) != "svg") return {.text = {}, .outcome = SvgCleaning::not_svg};
    for (pugi::xml_node node = document.first_child(); node;) {
        pugi::xml_node next = node.next_sibling();
        if (node != root) document.remove_child(node);
        node = next;
    }
    if (nests_deeper_than(root, kSvgMostDepth)) return {.text = {}, .outcome = SvgCleaning::too_deep};
    Classing classing{.rules = class_rules(root), .prefix = std::string(class_prefix)};
    std::string storage;
    classing.in_sheet = !class_prefix.empty() && !classing.rules.empty() && classing.rules.fit_one_sheet(storage);
    apply_class_rules(root, classing);
    clean_attributes(root, storage);
    clean_children(root, storage, classing);
    if (classing.in_sheet) {
        const std::string sheet = classing.rules.sheet(classing.prefix);
        if (!sheet.empty()) root.prepend_child("style").append_child(pugi::node_pcdata).set_value(sheet.c_str());
    }
    // Written straight into the text the site takes, sized to the picture it came from.
    struct Into : pugi::xml_writer {
        std::string text;
        void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
    } out;
    out.text.reserve(svg.size());
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return {.text = std::move(out.text), .outcome = SvgCleaning::cleaned};
}

} // namespace quav::core::publish
