/*
 * Decodes and encodes UTF-8, and classifies, changes case and trims on top of that. Text functions
 * walk with `decode_char`, which gives a code point and its length, or `kInvalidByte` with length
 * 1, so a walk moves on past bad input. Code points from U+0080 up are looked up by binary search
 * in constant tables, which must therefore stay sorted; ASCII is answered by plain comparisons.
 * Case mapping tries the table of special cases first, then the runs, and otherwise keeps the code
 * point.
 */
#include "base/unicode_text.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace quav::base {
namespace {

// Single bits, since one range can carry several of them together.
enum : std::uint8_t {
    kAlphabetic = 1,
    kNumeric = 2,
    kUppercase = 4,
    kLowercase = 8,
    kWhiteSpace = 16,
};

// Both ends are inclusive. The lookup needs the ranges sorted by `first` and free of overlaps.
struct CharRange {
    char32_t first;
    char32_t last;
    std::uint8_t flags;
};

// Code points first, first + stride, ... (count of them) map to themselves plus delta. Runs are
// sorted by `first` and their spans never overlap, so the last run starting at or before a code
// point is the only one that can hold it.
struct CaseRun {
    char32_t first;
    std::uint16_t count;
    std::uint8_t stride;
    std::int32_t delta;
};

struct SpecialCase {
    char32_t code;
    char32_t out[3]; // 0 ends a mapping shorter than three
};

#include "base/unicode_tables.inc"

// The search finds the first range that starts after `code`, so the one before it is the only
// candidate. A code point in a gap between ranges, or ahead of the first, has no flags.
std::uint8_t flags_of(char32_t code) {
    const auto* it = std::upper_bound(std::begin(kCharRanges), std::end(kCharRanges), code,
                                      [](char32_t c, const CharRange& r) { return c < r.first; });
    if (it == std::begin(kCharRanges)) return 0;
    --it;
    return code <= it->last ? it->flags : 0;
}

template <std::size_t N>
char32_t simple_map(const CaseRun (&runs)[N], char32_t code) {
    const auto* it = std::upper_bound(std::begin(runs), std::end(runs), code,
                                      [](char32_t c, const CaseRun& r) { return c < r.first; });
    if (it == std::begin(runs)) return code;
    --it;
    const char32_t offset = code - it->first;
    // A run from 0x100 with stride 2 and delta 1 would map 0x102 to 0x103 but leave 0x103 alone,
    // its offset 3 being no multiple of 2. The count then cuts off code points past the run's end.
    if (offset % it->stride != 0 || offset / it->stride >= it->count) return code;
    // Added as signed 64-bit, since `delta` may be negative while char32_t is unsigned.
    return static_cast<char32_t>(static_cast<std::int64_t>(code) + it->delta);
}

// Needs the table sorted by `code`; null means the code point has no special mapping.
template <std::size_t N>
const SpecialCase* find_special(const SpecialCase (&table)[N], char32_t code) {
    const auto* it = std::lower_bound(std::begin(table), std::end(table), code,
                                      [](const SpecialCase& s, char32_t c) { return s.code < c; });
    if (it == std::end(table) || it->code != code) return nullptr;
    return it;
}

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// A byte that is not valid UTF-8 is copied as it stands, so changing case neither drops nor
// replaces it.
template <class Append>
void map_text_into(std::string& out, std::string_view text, Append append) {
    for (std::size_t at = 0; at < text.size();) {
        const DecodedChar c = decode_char(text, at);
        if (c.code == kInvalidByte) out.push_back(text[at]);
        else append(out, c.code);
        at += c.length;
    }
}

template <class Append>
std::string map_text(std::string_view text, Append append) {
    std::string out;
    out.reserve(text.size());
    map_text_into(out, text, append);
    return out;
}

} // namespace

// `at` must be inside the text. The lead byte gives the length and the top bits, and each
// following byte adds six more: E2 82 AC starts as 2, becomes 0x82, then 0x20AC. A failure reports
// length 1 however long the character claimed to be, so the next byte gets its own chance to start
// one.
DecodedChar decode_char(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t code = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        // `smallest` is the least value that needs this length: C1 81 works out as 0x41, below
        // 0x80, and is refused.
        length = 2, code = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, smallest = 0x10000;
    } else {
        // A continuation byte with no lead before it, or a byte from 0xF8 up.
        return {kInvalidByte, 1};
    }
    // A character cut off by the end of the text is refused before its missing bytes are read.
    if (at + length > text.size()) return {kInvalidByte, 1};
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (!is_continuation(byte)) return {kInvalidByte, 1};
        code = (code << 6) | (byte & 0x3F);
    }
    // Overlong forms, surrogates and values past the last code point are no characters.
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {kInvalidByte, 1};
    return {code, length};
}

// The inverse of `decode_char`: 0xE9 becomes C3 A9. It checks nothing, so a surrogate or a value
// past 0x10FFFF would be written as bytes that `decode_char` refuses.
void append_utf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

bool is_alphanumeric(char32_t code) {
    // Setting the 0x20 bit folds upper case onto lower without letting neighbours in: '@' becomes
    // 0x60, just below 'a', and '[' becomes '{', just above 'z'.
    if (code < 0x80) return (code >= '0' && code <= '9') || ((code | 0x20) >= 'a' && (code | 0x20) <= 'z');
    return (flags_of(code) & (kAlphabetic | kNumeric)) != 0;
}

bool is_uppercase(char32_t code) {
    if (code < 0x80) return code >= 'A' && code <= 'Z';
    return (flags_of(code) & kUppercase) != 0;
}

bool is_lowercase(char32_t code) {
    if (code < 0x80) return code >= 'a' && code <= 'z';
    return (flags_of(code) & kLowercase) != 0;
}

bool is_white_space(char32_t code) {
    if (code < 0x80) return code == ' ' || (code >= 0x09 && code <= 0x0D);
    return (flags_of(code) & kWhiteSpace) != 0;
}

void append_lower(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code >= 'A' && code <= 'Z' ? code + 0x20 : code));
        return;
    }
    // Comes before the runs because a run gives exactly one code point, while a special case can
    // give up to three; the zeros that fill a shorter one are skipped.
    if (const SpecialCase* special = find_special(kSpecialLower, code)) {
        for (char32_t c : special->out) {
            if (c != 0) append_utf8(out, c);
        }
        return;
    }
    append_utf8(out, simple_map(kLowerRuns, code));
}

void append_upper(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code >= 'a' && code <= 'z' ? code - 0x20 : code));
        return;
    }
    if (const SpecialCase* special = find_special(kSpecialUpper, code)) {
        for (char32_t c : special->out) {
            if (c != 0) append_utf8(out, c);
        }
        return;
    }
    append_utf8(out, simple_map(kUpperRuns, code));
}

std::string to_lower(std::string_view text) {
    // Names and ids are nearly always ASCII, whose lower case is ASCII's own, and a large
    // workspace lowers a few hundred thousand of them on every sync.
    if (std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return ascii_lower(text);
    return map_text(text, [](std::string& out, char32_t c) { append_lower(out, c); });
}

// Adds to what `out` already holds. `text` must not view `out` itself, since growing the string
// can move its bytes.
void append_lower_text(std::string& out, std::string_view text) {
    // ASCII lowers to ASCII, byte by byte, as `to_lower` takes it.
    if (std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        for (const char c : text) out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c);
        return;
    }
    map_text_into(out, text, [](std::string& o, char32_t c) { append_lower(o, c); });
}

std::string to_upper(std::string_view text) {
    return map_text(text, [](std::string& out, char32_t c) { append_upper(out, c); });
}

// Bytes from 0x80 up stay as they are, so longer UTF-8 characters come through whole.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
    }
    return out;
}

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i];
        const char y = b[i];
        if (x == y) continue;
        // Equal only as the two cases of one ASCII letter, which differ in the 0x20 bit alone.
        if ((x | 0x20) != (y | 0x20)) return false;
        // The 0x20 test alone would also pair '@' with 0x60 or '[' with '{', so the folded byte
        // must be a letter.
        const char lower = static_cast<char>(x | 0x20);
        if (lower < 'a' || lower > 'z') return false;
    }
    return true;
}

// Returns a view into `text`, cut from the front and then from the back. An invalid byte counts as
// content and stops the trimming on its side; a text of white space alone gives an empty view.
std::string_view trim_white_space(std::string_view text) {
    // Most texts begin and end with a visible ASCII character, which is no white space and no
    // part of a longer character: nothing to trim, seen without decoding. Row readers trim
    // every cell of millions of rows.
    const auto visible_ascii = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x80 && !is_white_space(byte);
    };
    if (!text.empty() && visible_ascii(text.front()) && visible_ascii(text.back())) return text;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const DecodedChar c = decode_char(text, begin);
        if (c.code == kInvalidByte || !is_white_space(c.code)) break;
        begin += c.length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the last character.
        std::size_t start = end - 1;
        while (start > begin && is_continuation(static_cast<unsigned char>(text[start])) && end - start < 4) --start;
        const DecodedChar c = decode_char(text, start);
        // The decoded character must end exactly at `end`. In C2 A0 80 the step back lands on C2,
        // but the no-break space there is two bytes long, so the stray 80 is kept and trimming
        // stops.
        if (c.code == kInvalidByte || start + c.length != end || !is_white_space(c.code)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

// An invalid byte counts as one character, so the count is defined for text that is not UTF-8 too.
std::size_t char_count(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); at += decode_char(text, at).length) ++count;
    return count;
}

bool is_valid_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto decoded = decode_char(text, at);
        if (decoded.code == kInvalidByte) return false;
        at += decoded.length;
    }
    return true;
}

} // namespace quav::base
