#include "platform/svg_text_survey.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>

namespace quav::platform {

namespace {

constexpr std::string_view kBlank = " \t\r\n";

struct OpenElement {
    bool faint = false;   // drawn through an opacity below 1, its own or an enclosing one's
    bool in_text = false; // a text element or inside one
};

// The end of the tag that starts at `at` (one past its '>'), passing over quoted values, which
// may hold a '>'; the end of the drawing when it has none.
std::size_t tag_end(std::string_view svg, std::size_t at) {
    char quote = 0;
    for (std::size_t i = at + 1; i < svg.size(); ++i) {
        const char c = svg[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return svg.size();
}

std::size_t past(std::string_view svg, std::size_t at, std::string_view closing) {
    const auto end = svg.find(closing, at);
    return end == std::string_view::npos ? svg.size() : end + closing.size();
}

// The number `text` starts with, as CSS and SVG write opacities ("0.4", ".4", "40%").
std::optional<double> leading_number(std::string_view text) {
    text.remove_prefix(std::min(text.find_first_not_of(kBlank), text.size()));
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (error != std::errc{} || !std::isfinite(value)) return std::nullopt;
    return end != text.data() + text.size() && *end == '%' ? value / 100 : value;
}

bool name_starts(std::string_view text, std::size_t at) {
    if (at == 0) return true;
    const char before = text[at - 1];
    return kBlank.contains(before) || before == ';' || before == '"' || before == '\'';
}

// Whether the tag gives itself an opacity below 1, as an attribute or in its style; a fill's or
// an outline's own opacity ("fill-opacity") is no group of its own.
bool faint_tag(std::string_view tag) {
    constexpr std::string_view kOpacity = "opacity";
    for (std::size_t at = tag.find(kOpacity); at != std::string_view::npos; at = tag.find(kOpacity, at + 1)) {
        if (!name_starts(tag, at)) continue;
        std::string_view rest = tag.substr(at + kOpacity.size());
        rest.remove_prefix(std::min(rest.find_first_not_of(kBlank), rest.size()));
        if (rest.empty() || (rest.front() != ':' && rest.front() != '=')) continue;
        rest.remove_prefix(1);
        rest.remove_prefix(std::min(rest.find_first_not_of(" \t\r\n\"'"), rest.size()));
        if (const auto value = leading_number(rest); value && *value < 1) return true;
    }
    return false;
}

std::string_view tag_name(std::string_view tag) {
    tag.remove_prefix(1);
    return tag.substr(0, tag.find_first_of(" \t\r\n/>"));
}

// The code point of the character reference at `at` ("&#233;", "&#xE9;", "&amp;") and its
// length; nothing when it is none of these.
std::optional<std::pair<char32_t, std::size_t>> reference(std::string_view text, std::size_t at) {
    const auto semicolon = text.find(';', at);
    if (semicolon == std::string_view::npos || semicolon - at > 12) return std::nullopt;
    const std::string_view name = text.substr(at + 1, semicolon - at - 1);
    constexpr std::pair<std::string_view, char32_t> kNamed[] = {
        {"amp", U'&'}, {"lt", U'<'}, {"gt", U'>'}, {"quot", U'"'}, {"apos", U'\''}};
    for (const auto& [named, code] : kNamed)
        if (name == named) return std::pair{code, semicolon + 1 - at};
    if (!name.starts_with('#')) return std::nullopt;
    const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
    const std::string_view digits = name.substr(hex ? 2 : 1);
    std::uint32_t code = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
    if (error != std::errc{} || end != digits.data() + digits.size() || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF))
        return std::nullopt;
    return std::pair{static_cast<char32_t>(code), semicolon + 1 - at};
}

// The character of the UTF-8 sequence at `at` and its length; a broken sequence is one byte of
// nothing.
std::pair<std::optional<char32_t>, std::size_t> utf8_at(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return {lead, 1};
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead >= 0xF8 || at + length > text.size()) return {std::nullopt, 1};
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return {std::nullopt, 1};
        code = (code << 6) | (next & 0x3F);
    }
    // Past the last code point, a surrogate or a longer form than the character needs is no
    // character either.
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code < kLeast[length]) return {std::nullopt, 1};
    return {code, length};
}

} // namespace

SvgTextSurvey survey_svg_text(std::string_view svg) {
    SvgTextSurvey survey;
    // Most texts are ASCII: those are looked up in a table, the rest in a set.
    std::array<bool, 0x80> seen_ascii{};
    std::set<char32_t> seen;
    auto note_text = [&](std::string_view text, bool references) {
        for (std::size_t at = 0; at < text.size();) {
            // A '&' that starts no reference is drawn as it stands.
            const auto found = references && text[at] == '&' ? reference(text, at) : std::nullopt;
            const auto [code, length] =
                found ? std::pair<std::optional<char32_t>, std::size_t>(*found) : utf8_at(text, at);
            at += length;
            if (!code || (*code < 0x80 && kBlank.contains(static_cast<char>(*code)))) continue;
            const bool first = *code < 0x80 ? !std::exchange(seen_ascii[*code], true) : seen.insert(*code).second;
            if (first) survey.characters.push_back(*code);
        }
    };

    std::vector<OpenElement> open;
    std::size_t at = 0;
    while (at < svg.size()) {
        const OpenElement around = open.empty() ? OpenElement{} : open.back();
        if (svg[at] != '<') {
            const std::size_t end = std::min(svg.find('<', at), svg.size());
            if (around.in_text) note_text(svg.substr(at, end - at), true);
            at = end;
            continue;
        }
        const std::string_view rest = svg.substr(at);
        if (rest.starts_with("<!--")) {
            at = past(svg, at, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            constexpr std::size_t kOpening = 9; // "<![CDATA["
            const std::size_t close = std::min(svg.find("]]>", at), svg.size());
            if (around.in_text) note_text(svg.substr(at + kOpening, close - at - kOpening), false);
            at = past(svg, at, "]]>");
        } else if (rest.starts_with("<?") || rest.starts_with("<!")) {
            at = tag_end(svg, at);
        } else if (rest.starts_with("</")) {
            if (!open.empty()) open.pop_back();
            at = tag_end(svg, at);
        } else {
            const std::size_t end = tag_end(svg, at);
            const std::string_view tag = svg.substr(at, end - at);
            const std::string_view name = tag_name(tag);
            const OpenElement element{.faint = around.faint || faint_tag(tag),
                                      .in_text = around.in_text || name == "text"};
            if (name == "text" && element.faint) ++survey.faint_texts;
            if (!tag.ends_with("/>")) open.push_back(element);
            at = end;
        }
    }
    return survey;
}

} // namespace quav::platform
