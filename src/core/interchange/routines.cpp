/*
 * Turns names, bend points, kinds and relationships into the plain strings, keys and ranks that
 * other code compares or stores. The functions share no state and work only on their arguments, so
 * they can be called in any order. Bend points pass through read_number and append_whole, which
 * parse and print without regard to the locale. The test for a new relationship builds its key
 * with relationship_key, so a set of known keys must be filled through that same function.
 */
#include "core/interchange/routines.hpp"

#include "base/unicode_text.hpp"

#include <charconv>
#include <cmath>

namespace quav::core::interchange {

namespace {

// Succeeds only when the whole trimmed text is a number: "12px" gives none. std::from_chars
// rejects a leading plus sign, hence its removal first.
std::optional<double> read_number(std::string_view text) {
    text = base::trim_white_space(text);
    if (text.empty()) return std::nullopt;
    if (text.front() == '+') text.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

void append_whole(std::string& out, double value) {
    double rounded = std::round(value); // halves away from zero
    // Rounding -0.3 gives negative zero, which would print as "-0"; it compares equal to 0, so
    // this assignment drops the sign.
    if (rounded == 0) rounded = 0;
    // The largest double has 309 digits in fixed form, so the buffer holds any finite value with
    // its sign.
    char buffer[400];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed);
    out.append(buffer, end);
}

std::string camel_case_kind(vocabulary::RelKind kind) {
    std::string out;
    bool upper = true;
    for (char c : vocabulary::name(kind)) {
        if (c == '_') {
            upper = true;
            continue;
        }
        // The arithmetic holds only for a to z, so each word of a vocabulary name must open with a
        // lower-case letter; "data_flow" becomes "DataFlow".
        out.push_back(upper ? static_cast<char>(c - 'a' + 'A') : c);
        upper = false;
    }
    return out;
}

} // namespace

// Different names can share a slug: "A / B!" goes through "a-b-" to "a-b", and so does "A B". A
// caller that needs unique slugs has to tell them apart itself.
std::string diagram_slug(std::string_view name) {
    std::string lower = base::to_lower(base::trim_white_space(name));
    std::string out;
    std::string_view text = lower;
    for (std::size_t at = 0; at < text.size();) {
        auto decoded = base::decode_char(text, at);
        char32_t code = decoded.code;
        bool keep = (code < 0x80 &&
                     ((code >= '0' && code <= '9') || (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z'))) ||
                    (code != base::kInvalidByte && code >= 170 && base::is_alphanumeric(code));
        if (keep) {
            // Copies all bytes of the character, so letters beyond ASCII stay whole UTF-8.
            out.append(text.substr(at, decoded.length));
        } else if (!out.ends_with('-')) {
            out.push_back('-');
        }
        at += decoded.length;
    }
    std::string_view trimmed = out;
    while (trimmed.starts_with('-')) trimmed.remove_prefix(1);
    while (trimmed.ends_with('-')) trimmed.remove_suffix(1);
    if (trimmed.empty()) return "diagram";
    return std::string(trimmed);
}

std::string shift_points(std::string_view points, double dx, double dy) {
    std::string out;
    if (points.empty()) return out;
    while (true) {
        auto end = points.find(';');
        std::string_view piece = points.substr(0, end);
        auto comma = piece.find(',');
        if (comma != std::string_view::npos) {
            auto x = read_number(piece.substr(0, comma));
            auto y = read_number(piece.substr(comma + 1));
            if (x && y) {
                // The separator goes in only ahead of a point that is kept, so a dropped piece
                // leaves no empty slot: "1.5,2;bad;3,4" moved by (1, -2) gives "3,0;4,2".
                if (!out.empty()) out.push_back(';');
                append_whole(out, *x + dx);
                out.push_back(',');
                append_whole(out, *y + dy);
            }
        }
        if (end == std::string_view::npos) break;
        points.remove_prefix(end + 1);
    }
    return out;
}

std::optional<std::string> trimmed_or_none(std::string text) {
    std::string_view trimmed = base::trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    // The view points into the local parameter, so the result must be a copy.
    return std::string(trimmed);
}

std::optional<std::string> element_kind_word(vocabulary::ElementKind kind) {
    return std::string(vocabulary::name(kind));
}

std::optional<std::string> rel_kind_word(vocabulary::RelKind kind) { return std::string(vocabulary::name(kind)); }

// Only the two ends, in their direction, and the kind count; relationships that agree on these
// share a key whatever else differs.
RelationshipKey relationship_key(const model::Relationship& relationship) {
    return {relationship.source, relationship.target, camel_case_kind(relationship.kind)};
}

bool relationship_is_new(const std::set<RelationshipKey>& known, const model::Relationship& relationship) {
    return !known.contains(relationship_key(relationship));
}

std::optional<int> search_rank(const std::vector<std::string>& words, const model::Element& element) {
    std::string name = base::to_lower(element.name);
    // The spaces keep a word without spaces from matching across the border of two fields.
    std::string haystack = name + " " + base::to_lower(element.id) + " " + base::to_lower(element.technology) + " " +
                           base::to_lower(element.description);
    for (const auto& word : words)
        if (haystack.find(word) == std::string::npos) return std::nullopt;
    std::string joined;
    for (const auto& word : words) {
        if (!joined.empty()) joined.push_back(' ');
        joined += word;
    }
    // Order matters here: "order", "service" equals the name "order service" and ranks 0, while
    // the same words reversed rank 1.
    if (joined == name) return 0;
    for (const auto& word : words)
        if (name.find(word) == std::string::npos) return 2;
    return 1;
}

bool relationship_within(const std::set<std::string, std::less<>>& ids, const model::Relationship& relationship) {
    return ids.contains(relationship.source) && ids.contains(relationship.target);
}

std::string context_message(std::string_view context, std::string message) {
    std::string out(context);
    out += ": ";
    out += message;
    return out;
}

} // namespace quav::core::interchange
