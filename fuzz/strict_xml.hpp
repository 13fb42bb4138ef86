// Whether a text is well-formed XML 1.0 as a browser's XML parser demands, where pugixml alone is
// lenient: pugixml reads a document of two roots, an attribute given twice, a bare "&", a "<"
// inside an attribute value, a name that is no XML name and a comment holding "--", and keeps
// what it cannot resolve as text. Each of those makes a browser refuse the whole picture.
#pragma once

#include <pugixml.hpp>

#include <set>
#include <string>
#include <string_view>

namespace quav::fuzz {

namespace strict_xml_detail {

inline bool letter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

inline bool digit(unsigned char c) { return c >= '0' && c <= '9'; }

inline bool name_start(unsigned char c) { return c >= 0x80 || c == ':' || c == '_' || letter(c); }

inline bool name_part(unsigned char c) { return name_start(c) || c == '-' || c == '.' || digit(c); }

inline bool xml_name(std::string_view name) {
    if (name.empty() || !name_start(static_cast<unsigned char>(name[0]))) return false;
    for (const char c : name)
        if (!name_part(static_cast<unsigned char>(c))) return false;
    return true;
}

// The reference that starts at `text[at]` ("&"): a predefined entity or a character reference.
inline bool reference_at(std::string_view text, std::size_t at) {
    const std::size_t end = text.find(';', at);
    if (end == std::string_view::npos) return false;
    const std::string_view body = text.substr(at + 1, end - at - 1);
    if (body == "lt" || body == "gt" || body == "amp" || body == "quot" || body == "apos") return true;
    if (body.size() < 2 || body[0] != '#') return false;
    const bool hex = body[1] == 'x';
    const std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty()) return false;
    for (const char c : digits) {
        const auto u = static_cast<unsigned char>(c);
        if (!(digit(u) || (hex && (u | 0x20) >= 'a' && (u | 0x20) <= 'f'))) return false;
    }
    return true;
}

// The markup of the written text: every "&" a reference, no "<" in an attribute value, comments
// and processing instructions closed.
inline bool markup_well_formed(std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '&') {
            if (!reference_at(text, at)) return false;
            continue;
        }
        if (text[at] != '<') continue;
        const std::string_view rest = text.substr(at);
        std::string_view close;
        if (rest.starts_with("<!--")) close = "-->";
        else if (rest.starts_with("<![CDATA[")) close = "]]>";
        else if (rest.starts_with("<?")) close = "?>";
        if (!close.empty()) {
            const std::size_t end = text.find(close, at + 2);
            if (end == std::string_view::npos) return false;
            at = end + close.size() - 1;
            continue;
        }
        // A tag: quoted values may hold ">" but never "<".
        char quote = 0;
        for (++at; at < text.size(); ++at) {
            const char c = text[at];
            if (quote != 0) {
                if (c == quote) quote = 0;
                else if (c == '<') return false;
                else if (c == '&' && !reference_at(text, at)) return false;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            } else if (c == '<') {
                return false;
            }
        }
        if (at >= text.size()) return false;
    }
    return true;
}

inline bool nodes_well_formed(pugi::xml_node node) {
    for (pugi::xml_node child : node.children()) {
        switch (child.type()) {
        case pugi::node_element: {
            if (!xml_name(child.name())) return false;
            std::set<std::string_view> keys;
            for (pugi::xml_attribute attribute : child.attributes())
                if (!xml_name(attribute.name()) || !keys.insert(attribute.name()).second) return false;
            if (!nodes_well_formed(child)) return false;
            break;
        }
        case pugi::node_comment: {
            const std::string_view comment = child.value();
            if (comment.find("--") != std::string_view::npos || comment.ends_with('-')) return false;
            break;
        }
        case pugi::node_pi: {
            std::string target = child.name();
            for (char& c : target) c = static_cast<char>(c | 0x20);
            if (!xml_name(child.name()) || target == "xml") return false;
            break;
        }
        case pugi::node_doctype:
        case pugi::node_declaration: return false; // the cleaner keeps neither
        default: break;
        }
    }
    return true;
}

} // namespace strict_xml_detail

// True when `text` parses as one XML 1.0 document: one root element, nothing but comments and
// processing instructions beside it, and every rule above.
inline bool strict_xml_document(std::string_view text) {
    pugi::xml_document document;
    const unsigned options =
        pugi::parse_default | pugi::parse_comments | pugi::parse_pi | pugi::parse_declaration | pugi::parse_doctype;
    if (!document.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8)) return false;
    std::size_t roots = 0;
    for (pugi::xml_node child : document.children()) {
        if (child.type() == pugi::node_element) ++roots;
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) return false;
    }
    return roots == 1 && strict_xml_detail::nodes_well_formed(document) && strict_xml_detail::markup_well_formed(text);
}

} // namespace quav::fuzz
