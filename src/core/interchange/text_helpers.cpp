/*
 * Turns labels from diagram files into plain text, reads C4 words and relationship kinds out of
 * them, and escapes text and formats numbers for writing. A C4 label passes through clean_label,
 * which cuts tags and then decodes entities, then through c4_label_lines, and c4_kind_words sorts
 * the lines into name, kind, technology and description. The lookup tables are constant and no
 * function keeps state between calls. first_chars and c4_label_lines return views into the
 * caller's text, which must outlive them.
 */
#include "core/interchange/text_helpers.hpp"

#include "base/replace_all.hpp"
#include "base/unicode_text.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

namespace quav::core::interchange {

namespace {

using base::replace_all;
using vocabulary::ElementKind;
using vocabulary::RelKind;

// Expects a "<" at `at`. One that ends the text has nothing after it, so it opens no tag and stays
// as text.
bool opens_tag(std::string_view text, std::size_t at) {
    if (at + 1 >= text.size()) return false;
    unsigned char next = text[at + 1];
    return (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || next == '/' || next == '!' || next == '?';
}

// What a tag puts between the texts on either side of it, as a browser draws them: a line
// break starts a new line, and so does every block element, opening or closing, unless a line
// has just begun ("A<div>B</div>" is two lines, as "A<br>B" is; "<div>A</div><div>B</div>" no
// more); a table cell gives a space; any other tag nothing.
enum class TagBreak : std::uint8_t { none, space, block, line };

// `tag` runs from "<" up to, not including, ">". For "<br style=..." the scan takes the letters
// "br" and stops at the blank, so attributes and a closing slash never reach the comparison.
TagBreak tag_break(std::string_view tag) {
    std::size_t at = 1;
    if (at < tag.size() && tag[at] == '/') ++at;
    std::size_t end = at;
    while (end < tag.size() && std::isalnum(static_cast<unsigned char>(tag[end])) != 0) ++end;
    const std::string name = base::ascii_lower(tag.substr(at, end - at));
    // The size must equal the number of entries: a spare slot would be an empty view, equal to the
    // empty name that "<!-- x -->" yields, and a comment would then break the line.
    static constexpr std::array<std::string_view, 26> kBlocks{
        "div", "p",  "li", "tr", "ul",      "ol",      "table",  "h1",     "h2",      "h3",     "h4",        "h5", "h6",
        "hr",  "pre", "dl", "dt", "dd",     "section", "article", "header", "footer", "address", "figure", "figcaption",
        "blockquote"};
    if (name == "br") return TagBreak::line;
    if (std::ranges::find(kBlocks, name) != kBlocks.end()) return TagBreak::block;
    // Only the opening cell tag gives a space. If "</td>" gave one too, the last cell of a row
    // would end in a blank before the line feed of "</tr>".
    if ((name == "td" || name == "th") && tag[1] != '/') return TagBreak::space;
    return TagBreak::none;
}

std::string strip_tags(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        char c = text[at];
        if (c == '<' && opens_tag(text, at)) {
            auto close = text.find('>', at);
            if (close == std::string_view::npos) break; // an unclosed tag drops the rest
            const TagBreak gap = tag_break(text.substr(at, close - at));
            // In "<div>A</div><div>B</div>" the first tag finds `out` empty and adds nothing,
            // "</div>" adds a line feed, and the next "<div>" sees it and adds none: "A\nB\n". A
            // <br> skips these checks, so two in a row leave an empty line.
            if (gap == TagBreak::line || (gap == TagBreak::block && !out.empty() && out.back() != '\n'))
                out.push_back('\n');
            else if (gap == TagBreak::space && !out.empty() && out.back() != ' ' && out.back() != '\n')
                out.push_back(' ');
            at = close + 1;
            continue;
        }
        out.push_back(c);
        ++at;
    }
    return out;
}

struct C4Word {
    std::string_view word;
    ElementKind kind;
};

// The words must be lower case, since c4_word_kind lowers its input before comparing. "External"
// is accepted but not recorded: "external person" gives the same kind as "person".
constexpr std::array kC4Words{
    C4Word{"person", ElementKind::person},
    C4Word{"system", ElementKind::software_system},
    C4Word{"database", ElementKind::database},
    C4Word{"container", ElementKind::container},
    C4Word{"component", ElementKind::component},
    C4Word{"external person", ElementKind::person},
    C4Word{"software system", ElementKind::software_system},
    C4Word{"external system", ElementKind::software_system},
    C4Word{"external container", ElementKind::container},
    C4Word{"external component", ElementKind::component},
    C4Word{"external software system", ElementKind::software_system},
};

// The aliases above are tried first and win over a vocabulary label that reads the same. Both
// passes compare the whole word, not a part of it.
std::optional<ElementKind> c4_word_kind(std::string_view word) {
    std::string lower = base::to_lower(word);
    for (const auto& row : kC4Words)
        if (row.word == lower) return row.kind;
    std::string ascii = base::ascii_lower(word);
    for (auto kind : vocabulary::all_element_kinds())
        if (base::ascii_lower(vocabulary::element_kind_label(kind)) == ascii) return kind;
    return std::nullopt;
}

// Strips every bracket at the ends, not one pair: "[[Queue]]" becomes "Queue" and "[]" becomes
// empty.
std::string_view trim_ascii_brackets(std::string_view text) {
    while (!text.empty() && text.front() == '[') text.remove_prefix(1);
    while (!text.empty() && text.back() == ']') text.remove_suffix(1);
    return text;
}

// `words` is sized for the longest row. Shorter rows end in empty views, which
// infer_relationship_kind must skip: an empty word is found in any string, so the first row would
// take every label.
struct KindWords {
    std::array<std::string_view, 11> words;
    RelKind kind;
};

// Row order decides: the first row with a word inside the label wins, so "reads via http" is
// reads, not calls. Words are lower case and may be stems: "replicat" covers "replicates" and
// "replication".
constexpr std::array kKindWords{
    KindWords{{"reads", "read from", "queries", "select"}, RelKind::reads},
    KindWords{{"writes", "write to", "stores", "saves", "inserts", "persists"}, RelKind::writes},
    KindWords{{"publishes", "publish", "emits", "sends event"}, RelKind::publishes},
    KindWords{{"subscribes", "consumes", "listens"}, RelKind::subscribes},
    KindWords{{"deployed", "runs on", "hosted"}, RelKind::deployed_on},
    KindWords{{"calls", "http", "https", "rest", "grpc", "request", "invokes", "api"}, RelKind::calls},
    KindWords{{"data", "load", "sync", "copy", "ingest", "extract", "replicat", "feed", "etl", "batch", "stream"},
              RelKind::data_flow},
};

} // namespace

std::string decode_entities(std::string_view text) {
    std::string out(text);
    if (out.find('&') == std::string::npos) return out;
    replace_all(out, "&nbsp;", " ");
    replace_all(out, "&lt;", "<");
    replace_all(out, "&gt;", ">");
    replace_all(out, "&quot;", "\"");
    replace_all(out, "&#39;", "'");
    replace_all(out, "&apos;", "'");
    replace_all(out, "&#xa;", "\n");
    replace_all(out, "&#10;", "\n");
    // Must stay last. "&amp;lt;" stands for the text "&lt;"; decoding "&amp;" first would produce
    // "&lt;" in time for its own replacement, which would turn it into "<".
    replace_all(out, "&amp;", "&");
    return out;
}

std::string clean_label(std::string_view label, Markup markup) {
    std::string text(label);
    replace_all(text, "\r\n", "\n");
    // Tags go before entities: "&lt;b&gt;" is text that shows as "<b>", and decoding it first
    // would let strip_tags cut it.
    if (markup == Markup::html && text.find('<') != std::string::npos) text = strip_tags(text);
    return decode_entities(text);
}

void append_xml_escaped(std::string& out, std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        unsigned char c = text[at];
        if (c < 0x80) {
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            // An XML parser turns a raw line feed in an attribute value into a space; the
            // reference survives, and decode_entities maps it back to a line feed.
            case '\n': out += "&#xa;"; break;
            case '\t':
            case '\r': out.push_back(static_cast<char>(c)); break;
            default:
                if (c >= 0x20) out.push_back(static_cast<char>(c));
                break; // other C0 controls have no place in XML 1.0, not even as references
            }
            ++at;
            continue;
        }
        // Bytes from 0x80 up are taken a whole character at a time, so a valid sequence is copied
        // unbroken. The loop relies on a length of at least 1, for an invalid byte too.
        auto decoded = base::decode_char(text, at);
        if (decoded.code == base::kInvalidByte) {
            out += "\xEF\xBF\xBD";
        } else if (decoded.code != 0xFFFE && decoded.code != 0xFFFF) {
            out.append(text.substr(at, decoded.length));
        }
        at += decoded.length;
    }
}

void append_html_escaped(std::string& out, std::string_view text) {
    // Going byte by byte cannot split a character, because the bytes of a multi-byte UTF-8
    // character are all 0x80 or above and never equal "&", "<" or ">".
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out.push_back(c);
    }
}

// Steps by decoded length, so the cut falls between characters: two characters of "Übersicht" are
// three bytes, "Üb". A count past the end gives the whole text.
std::string_view first_chars(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t taken = 0; at < text.size() && taken < count; ++taken) at += base::decode_char(text, at).length;
    return text.substr(0, at);
}

std::string xml_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    append_xml_escaped(out, text);
    return out;
}

std::vector<std::string_view> c4_label_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = base::trim_white_space(line);
        if (!line.empty()) lines.push_back(line);
        // Must come before the step below: npos + 1 wraps to 0, nothing would be removed and the
        // loop would not end.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

C4Words c4_kind_words(std::string_view label, Markup markup) {
    // Kept in a named variable because the lines in the loop are views into it.
    std::string cleaned = clean_label(label, markup);
    C4Words words;
    bool named = false;
    std::string description;
    for (std::string_view line : c4_label_lines(cleaned)) {
        // front() and back() need a line that is not empty, which c4_label_lines ensures. Once a
        // technology is set, later bracketed lines count as name or description.
        if (words.technology.empty() && line.front() == '[' && line.back() == ']') {
            std::string_view inner = base::trim_white_space(trim_ascii_brackets(line));
            // "[Queue: Kafka]" splits into the word "Queue" and the tail "Kafka". Without a colon,
            // substr(0, npos) takes all of the text as the word and the tail is empty.
            auto colon = inner.find(':');
            std::string_view word = base::trim_white_space(inner.substr(0, colon));
            std::string_view tail =
                colon == std::string_view::npos ? std::string_view{} : base::trim_white_space(inner.substr(colon + 1));
            words.kind = c4_word_kind(word);
            // When the word names no kind, the whole bracket text is kept as technology, so
            // "[Thing]" is not lost.
            words.technology = std::string(words.kind ? tail : inner);
            continue;
        }
        if (!named) {
            words.name = std::string(line);
            named = true;
            continue;
        }
        if (!description.empty()) description.push_back(' ');
        description.append(line);
    }
    words.description = std::move(description);
    // Fallback for "Orders (PostgreSQL)", used only when no bracketed line gave a technology.
    // rfind takes the last group, so "Orders (v2) (Kafka)" keeps "Orders (v2)" as its name.
    if (words.technology.empty() && !words.name.empty() && words.name.back() == ')') {
        std::string_view name = words.name;
        auto open = name.rfind(" (");
        if (open != std::string_view::npos) {
            // The 3 counts " (" and the closing ")". "Orders (PostgreSQL)" has 19 characters and
            // `open` is 6, so 10 are taken from index 8. The name ends in ")", so the subtraction
            // cannot go below 0.
            std::string_view inside = name.substr(open + 2, name.size() - open - 3);
            if (!inside.empty() && inside.size() < 40) {
                // `inside` and `name` are views into words.name, so the technology is copied out
                // before the name is replaced.
                words.technology = std::string(base::trim_white_space(inside));
                words.name = std::string(base::trim_white_space(name.substr(0, open)));
            }
        }
    }
    return words;
}

std::optional<ElementKind> element_kind_from_text(std::string_view text) {
    return vocabulary::find_element_kind(base::trim_white_space(text));
}

std::optional<RelKind> rel_kind_from_text(std::string_view text) {
    return vocabulary::find_rel_kind(base::trim_white_space(text));
}

// The match is exact, case included: "Visio" with a capital gives "another tool".
std::string_view source_tool_label(std::string_view format) {
    if (format == "visio") return "Visio";
    if (format == "drawio") return "draw.io";
    if (format == "plantuml") return "PlantUML";
    if (format == "structurizr") return "Structurizr DSL";
    if (format == "mermaid") return "Mermaid";
    return "another tool";
}

// Words win over the line style: a dashed "nightly batch" is data_flow. `dashed` counts only when
// no word is found, as with an empty label.
RelKind infer_relationship_kind(std::string_view label, Dashed dashed) {
    std::string lower = base::to_lower(label);
    for (const auto& group : kKindWords)
        for (std::string_view word : group.words)
            if (!word.empty() && lower.find(word) != std::string::npos) return group.kind;
    return dashed == Dashed::yes ? RelKind::depends_on : RelKind::uses;
}

std::string file_stem(std::string_view file_name) {
    auto slash = file_name.find_last_of("/\\");
    // The folders go first, so that a dot in one is not taken for the extension's: "v1.2/notes"
    // gives "notes", not "v1".
    std::string_view last = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
    auto dot = last.rfind('.');
    return std::string(dot == std::string_view::npos ? last : last.substr(0, dot));
}

void append_number(std::string& out, double value) {
    // to_chars would write "nan" or "inf" here, which are not decimal numbers.
    if (!std::isfinite(value)) value = 0;
    if (value == 0) value = 0; // -0 is written as 0
    // The fixed format with no precision is the shortest text that reads back exactly, and it
    // never has an exponent; 1e300 is written out in full, as the other tools expect.
    char buffer[400];
    // The buffer holds any double: the largest has 309 digits before the point, and the smallest,
    // 5e-324, is "0." with 324 decimals.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    out.append(buffer, end);
}

std::string utf8_lossy(std::string&& bytes) {
    std::string_view view = bytes;
    for (std::size_t at = 0; at < view.size();) {
        if (static_cast<unsigned char>(view[at]) < 0x80) {
            ++at;
            continue;
        }
        auto decoded = base::decode_char(view, at);
        // `view` selects the string_view overload, which builds the repaired copy, so only invalid
        // text is scanned again.
        if (decoded.code == base::kInvalidByte) return utf8_lossy(view);
        at += decoded.length;
    }
    return std::move(bytes);
}

std::string utf8_lossy(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) < 0x80) ++at;
    std::string out;
    bool replaced = false;
    while (at < bytes.size()) {
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            if (replaced) out.push_back(bytes[at]);
            ++at;
            continue;
        }
        auto decoded = base::decode_char(bytes, at);
        if (decoded.code == base::kInvalidByte && !replaced) {
            // Up to the first invalid byte nothing is copied; here the valid text before it is
            // taken over in one go. For "a\xFFb" `out` becomes "a", then gets U+FFFD, then "b".
            out.assign(bytes.substr(0, at));
            replaced = true;
        }
        if (replaced) {
            if (decoded.code == base::kInvalidByte) out += "\xEF\xBF\xBD";
            else out.append(bytes.substr(at, decoded.length));
        }
        at += decoded.length;
    }
    if (!replaced) return std::string(bytes);
    return out;
}

// Zero takes the plural.
std::string counted(std::size_t count, std::string_view singular, std::string_view plural) {
    return fmt::format("{} {}", count, count == 1 ? singular : plural);
}

std::string named_few(std::span<const std::string> names, std::size_t total) {
    std::string out = fmt::format("{}", fmt::join(names, ", "));
    // The comparison also guards the unsigned subtraction, which would wrap if `total` were the
    // smaller. Three names of ten end in " and 7 more".
    if (total > names.size()) out += fmt::format(" and {} more", total - names.size());
    return out;
}

std::optional<vocabulary::ElementKind> element_kind_from_label(std::string_view text) {
    std::string_view trimmed = base::trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    for (auto kind : vocabulary::all_element_kinds())
        if (base::ascii_equal_ignoring_case(vocabulary::element_kind_label(kind), trimmed)) return kind;
    return std::nullopt;
}

void append_tags(std::vector<std::string>& tags, std::string_view text, char separator) {
    // For "a,b" the rounds start at 0 and 2, and 4 ends the loop. `<=` lets an empty text or one
    // ending in a separator run a last round, whose empty tag is dropped.
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = std::min(text.find(separator, at), text.size());
        std::string tag(base::trim_white_space(text.substr(at, end - at)));
        // Tags already in the vector on entry count as present too; the comparison respects case.
        if (!tag.empty() && std::ranges::find(tags, tag) == tags.end()) tags.push_back(std::move(tag));
        at = end + 1;
    }
}

} // namespace quav::core::interchange
