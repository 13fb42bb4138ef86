#include "base/json/writer.hpp"

#include "base/large_pages.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quav::base::json {

namespace {

// Length of the valid UTF-8 sequence starting at `p`, or 0 when the bytes there are not one
// (overlong forms, surrogates and code points above U+10FFFF are not valid).
std::size_t utf8_sequence(const unsigned char* p, const unsigned char* end) {
    const unsigned char c = p[0];
    const auto left = static_cast<std::size_t>(end - p);
    auto cont = [&](std::size_t i) { return i < left && (p[i] & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        if (c == 0xE0 && p[1] < 0xA0) return 0; // overlong
        if (c == 0xED && p[1] >= 0xA0) return 0; // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        if (c == 0xF0 && p[1] < 0x90) return 0;
        if (c == 0xF4 && p[1] >= 0x90) return 0;
        return 4;
    }
    return 0;
}

constexpr char kHex[] = "0123456789abcdef";

// Printable ASCII other than the quote and the backslash: the bytes a string literal carries as
// they are without looking further.
constexpr std::array<bool, 256> kPlain = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
    return plain;
}();

// True when a byte of `word` is not plain: below 0x20, a quote, a backslash, or 0x80 and above.
// The borrow tricks can only misflag a byte above one that really matches, so the answer for
// the word as a whole is exact.
template <class Word>
bool any_not_plain(Word word) {
    constexpr Word ones = static_cast<Word>(0x0101010101010101);
    constexpr Word high = ones * 0x80;
    const Word quote = word ^ (ones * '"');
    const Word backslash = word ^ (ones * '\\');
    const Word control = word - ones * 0x20;
    const Word quote_zero = (quote - ones) & ~quote;
    const Word backslash_zero = (backslash - ones) & ~backslash;
    return ((control | quote_zero | backslash_zero | word) & high) != 0;
}

// How many bytes from `p` a string literal carries unchanged: plain bytes and whole valid UTF-8
// sequences. Scans eight bytes at a time: long texts (a version's whole model) are mostly plain.
std::size_t unchanged_prefix(const unsigned char* p, const unsigned char* end) {
    const unsigned char* start = p;
    for (;;) {
        while (end - p >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, p, sizeof word);
            if (any_not_plain(word)) break;
            p += 8;
        }
        while (p < end && kPlain[*p]) ++p;
        if (p == end || *p < 0x80) return static_cast<std::size_t>(p - start); // the end, or a byte to escape
        const std::size_t sequence = utf8_sequence(p, end);
        if (sequence == 0) return static_cast<std::size_t>(p - start);
        p += sequence;
    }
}

std::size_t copy_plain_bytes(char* at, const char* text, std::size_t from, std::size_t size) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    while (from < size && kPlain[bytes[from]]) {
        at[from] = text[from];
        ++from;
    }
    return from;
}

#if !defined(__SSE2__)
// Copies words while they are plain; the last word overlaps the ones before it rather than
// going byte by byte.
template <class Word>
std::size_t copy_plain_words(char* at, const char* text, std::size_t size) {
    constexpr std::size_t width = sizeof(Word);
    std::size_t i = 0;
    for (; i + width <= size; i += width) {
        Word word;
        std::memcpy(&word, text + i, width);
        if (any_not_plain(word)) return copy_plain_bytes(at, text, i, size);
        std::memcpy(at + i, &word, width);
    }
    if (i < size) {
        Word word;
        std::memcpy(&word, text + size - width, width);
        if (any_not_plain(word)) return copy_plain_bytes(at, text, i, size);
        std::memcpy(at + size - width, &word, width);
    }
    return size;
}
#endif

#if defined(__SSE2__)
// Sixteen bytes at a time: a byte is not plain when it equals the quote or the backslash, or is
// below 0x20 as a signed byte, which takes in 0x80 and above too.
std::uint32_t not_plain_mask(__m128i bytes) {
    const __m128i quote = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'));
    const __m128i backslash = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'));
    const __m128i low = _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(quote, backslash), low)));
}

std::size_t copy_plain_vectors(char* at, const char* text, std::size_t size) {
    std::size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        if (not_plain_mask(bytes) != 0) return copy_plain_bytes(at, text, i, size);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + i), bytes);
    }
    if (i < size) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + size - 16));
        if (not_plain_mask(bytes) != 0) return copy_plain_bytes(at, text, i, size);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + size - 16), bytes);
    }
    return size;
}

// Eight to sixteen bytes: the first eight and the last eight (overlapping) in one register.
std::size_t copy_plain_halves(char* at, const char* text, std::size_t size) {
    const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text));
    const __m128i last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + size - 8));
    if (not_plain_mask(_mm_unpacklo_epi64(first, last)) != 0) return copy_plain_bytes(at, text, 0, size);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at), first);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at + size - 8), last);
    return size;
}

// Four to seven bytes, likewise: the first four and the last four.
std::size_t copy_plain_quarters(char* at, const char* text, std::size_t size) {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::memcpy(&first, text, 4);
    std::memcpy(&last, text + size - 4, 4);
    const __m128i bytes =
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(first)), _mm_cvtsi32_si128(static_cast<int>(last)));
    if (not_plain_mask(bytes) != 0) return copy_plain_bytes(at, text, 0, size);
    std::memcpy(at, &first, 4);
    std::memcpy(at + size - 4, &last, 4);
    return size;
}
#endif

// Copies the plain bytes at the start of `text` to `at` (which has room for all of it) and says
// how many: all of them for nearly every id, name and key, in one pass that checks each block
// as it copies it, without a call to the C library's copy for these short texts.
[[gnu::always_inline]] inline std::size_t copy_plain(char* at, std::string_view text) {
#if defined(__SSE2__)
    if (text.size() >= 16) return copy_plain_vectors(at, text.data(), text.size());
    if (text.size() >= 8) return copy_plain_halves(at, text.data(), text.size());
    if (text.size() >= 4) return copy_plain_quarters(at, text.data(), text.size());
#else
    if (text.size() >= 8) return copy_plain_words<std::uint64_t>(at, text.data(), text.size());
    if (text.size() >= 4) return copy_plain_words<std::uint32_t>(at, text.data(), text.size());
#endif
    return copy_plain_bytes(at, text.data(), 0, text.size());
}

// Continues a string literal whose opening quote and first `done` bytes are written: the rest,
// with the escapes JSON requires and U+FFFD for each byte that starts no valid UTF-8 sequence,
// then the closing quote.
void finish_string(std::string& out, std::string_view text, std::size_t done) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + done;
    const auto* end = reinterpret_cast<const unsigned char*>(text.data()) + text.size();
    out.reserve(out.size() + static_cast<std::size_t>(end - p) + 16);
    while (p < end) {
        const std::size_t unchanged = unchanged_prefix(p, end);
        out.append(reinterpret_cast<const char*>(p), unchanged);
        p += unchanged;
        if (p == end) break;
        const unsigned char c = *p++;
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\b': out.append("\\b"); break;
        case '\t': out.append("\\t"); break;
        case '\n': out.append("\\n"); break;
        case '\f': out.append("\\f"); break;
        case '\r': out.append("\\r"); break;
        default:
            if (c >= 0x80) {
                out.append("\xEF\xBF\xBD"); // a byte that starts no valid sequence
                break;
            }
            out.append("\\u00");
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    out.push_back('"');
}

char* copy(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

// Indents are written sixteen spaces at a time (one vector store each); the room reserved for
// a separator is rounded up to match, so the last store may run past the indent but never
// past the room.
constexpr std::size_t kSpaceBlock = 16;
constexpr char kSpaces[kSpaceBlock + 1] = "                ";

std::size_t indent_room(std::size_t depth) { return (2 * depth + kSpaceBlock - 1) / kSpaceBlock * kSpaceBlock; }

char* indent(char* at, std::size_t depth) {
    const std::size_t width = 2 * depth;
    for (std::size_t i = 0; i < width; i += kSpaceBlock) std::memcpy(at + i, kSpaces, kSpaceBlock);
    return at + width;
}

// Room for the longest float form ("-2.2250738585072014e-308") and any integer.
constexpr std::size_t kNumberRoom = 32;

char* write_float(char* at, double value) {
    if (!std::isfinite(value)) return copy(at, "null");
    const double magnitude = std::fabs(value);
    // Whole numbers (positions and sizes on a grid, mostly) as integers: to_chars in fixed form
    // costs some two hundred instructions. Below 2^53 a whole double is exactly its integer, and
    // that is its shortest form too.
    if (magnitude < 1e15 && static_cast<double>(static_cast<std::uint64_t>(magnitude)) == magnitude) {
        if (std::signbit(value)) *at++ = '-';
        at = std::to_chars(at, at + kNumberRoom, static_cast<std::uint64_t>(magnitude)).ptr;
        return copy(at, ".0");
    }
    if (magnitude == 0.0 || (magnitude >= 1e-5 && magnitude < 1e16)) {
        char* end = std::to_chars(at, at + kNumberRoom, value, std::chars_format::fixed).ptr;
        if (std::memchr(at, '.', static_cast<std::size_t>(end - at)) == nullptr) end = copy(end, ".0");
        return end;
    }
    char* end = std::to_chars(at, at + kNumberRoom, value, std::chars_format::scientific).ptr;
    // to_chars pads the exponent to two digits (2.5e-06); the document form has none (2.5e-6).
    char* e = static_cast<char*>(std::memchr(at, 'e', static_cast<std::size_t>(end - at)));
    char* digits = e + 2; // after 'e' and the sign
    if (end - digits > 1 && *digits == '0') {
        std::memmove(digits, digits + 1, static_cast<std::size_t>(end - digits - 1));
        --end;
    }
    return end;
}

} // namespace

void append_string(std::string& out, std::string_view text) {
    out.push_back('"');
    finish_string(out, text, 0);
}

void append_float(std::string& out, double value) {
    std::array<char, kNumberRoom> buffer{};
    out.append(buffer.data(), write_float(buffer.data(), value));
}

Writer::Writer(Layout layout, std::size_t reserve) : layout_(layout) {
    empty_.resize(16);
    grow(reserve);
}

namespace {

// Past this size a text holds a whole model: a reply with the document's snapshot, a saved
// document. Such texts come back at about the same size each time the document is written.
constexpr std::size_t kLargeText = std::size_t{4} << 20;

// The largest such text written so far. Storage that doubles copies the text at every step and
// touches twice its final size in fresh pages; for the largest replies that was most of the
// time spent writing them. Reserving more than is written costs address space alone, as a
// page is only backed once it is written.
std::atomic<std::size_t> largest_text{0};

void remember_size(std::size_t written) {
    if (written <= kLargeText) return;
    std::size_t largest = largest_text.load(std::memory_order_relaxed);
    while (written > largest && !largest_text.compare_exchange_weak(largest, written, std::memory_order_relaxed)) {}
}

// How far ahead of the writes large storage is backed: few calls to the system, and little
// backed that a text may end before using.
constexpr std::size_t kBackedAhead = std::size_t{4} << 20;

std::size_t next_capacity(std::size_t capacity, std::size_t needed) {
    const std::size_t doubled = std::max({2 * capacity, needed, std::size_t{64}});
    if (doubled <= kLargeText) return doubled;
    // A quarter more than the largest text, for a document that grew since; and steps of four
    // rather than two for a text larger than any before it.
    const std::size_t largest = largest_text.load(std::memory_order_relaxed);
    return std::max({4 * capacity, needed, largest + largest / 4});
}

} // namespace

void Writer::grow(std::size_t most) {
    settle();
    if (drain_ && !out_.empty()) {
        drain_(out_);
        out_.clear();
    }
    // After `text()` the storage may still have the room.
    if (out_.capacity() - out_.size() < most) {
        // Small pages, backed a stretch ahead (adopt_text): asking for 2 MB pages here made the
        // system compact memory at each first touch wherever little of it lay free in such
        // pages, as on a machine whose memory is mostly file cache, and the time a large reply
        // took swung with the state the machine was in, where small pages keep it steady.
        const std::size_t capacity = next_capacity(out_.capacity(), out_.size() + most);
        if (out_.size() > kLargeText) move_to_larger(capacity);
        else out_.reserve(capacity);
    }
    adopt_text(most);
}

// A stretch at a time, each stretch of the old storage given back once it is copied: the one
// copy of `reserve` held both whole until the old was freed, and the first sync of a large
// workspace peaked the whole old storage above the text it ended as, as the text moved out of it.
void Writer::move_to_larger(std::size_t capacity) {
    std::string larger;
    larger.reserve(capacity);
    const std::size_t written = out_.size();
    larger.resize_and_overwrite(written, [this, written](char* to, std::size_t) {
        for (std::size_t at = 0; at < written; at += kBackedAhead) {
            const std::size_t stretch = std::min(kBackedAhead, written - at);
            std::memcpy(to + at, out_.data() + at, stretch);
            base::release_pages(out_.data() + at, stretch);
        }
        return written;
    });
    out_ = std::move(larger);
}

void Writer::adopt_text(std::size_t most) {
    const std::size_t written = out_.size();
    // The whole storage becomes the string's own, unset; only `written` bytes of it count.
    out_.resize_and_overwrite(out_.capacity(), [](char*, std::size_t size) { return size; });
    base_ = out_.data();
    cursor_ = base_ + written;
    limit_ = base_ + out_.size();
    if (out_.size() <= kLargeText) return;
    // New storage holds the text copied into it, which backed its pages up to there.
    if (backed_base_ != base_) {
        backed_base_ = base_;
        backed_ = written;
    }
    if (backed_ < written + most) {
        const std::size_t end = std::min(out_.size(), std::max(written + most, backed_ + kBackedAhead));
        base::back_pages(base_ + backed_, end - backed_);
        backed_ = end;
    }
    limit_ = base_ + backed_;
}

char* Writer::room(std::size_t most) {
    if (static_cast<std::size_t>(limit_ - cursor_) < most) grow(most);
    return cursor_;
}

void Writer::settle() {
    const auto written = static_cast<std::size_t>(cursor_ - base_);
    out_.resize_and_overwrite(written, [](char*, std::size_t size) { return size; });
    limit_ = cursor_;
}

void Writer::drain_into(std::function<void(std::string_view)> drain, std::size_t piece) {
    settle();
    drain_ = std::move(drain);
    if (out_.capacity() < piece) out_.reserve(piece);
    adopt_text();
}

void Writer::flush() {
    settle();
    if (drain_ && !out_.empty()) {
        drain_(out_);
        out_.clear();
    }
    adopt_text();
}

const std::string& Writer::text() {
    settle();
    remember_size(out_.size());
    return out_;
}

std::string Writer::take() {
    settle();
    remember_size(out_.size());
    base_ = cursor_ = limit_ = nullptr;
    backed_base_ = nullptr;
    return std::move(out_);
}

std::size_t Writer::separator_room() const { return 2 + (layout_ == Layout::pretty ? indent_room(depth_) : 0); }

char* Writer::separate(char* at) {
    if (after_key_) {
        after_key_ = false;
        return at;
    }
    if (depth_ == 0) return at;
    std::uint8_t& empty = empty_[depth_ - 1];
    if (empty == 0) *at++ = ',';
    empty = 0;
    if (layout_ == Layout::pretty) {
        *at++ = '\n';
        at = indent(at, depth_);
    }
    return at;
}

void Writer::before_value() { cursor_ = separate(room(separator_room())); }

KeyLiteral make_key_literal(std::string_view name) {
    KeyLiteral literal;
    if (name.size() + 4 > literal.text.size()) return literal;
    const std::size_t copied = copy_plain(literal.text.data() + 1, name);
    if (copied != name.size()) return KeyLiteral{};
    literal.text[0] = '"';
    std::memcpy(literal.text.data() + 1 + name.size(), "\": ", 3);
    literal.size = static_cast<std::uint8_t>(name.size() + 4);
    return literal;
}

void Writer::key(const KeyLiteral& literal) {
    char* at = separate(room(separator_room() + literal.text.size()));
    std::memcpy(at, literal.text.data(), literal.text.size());
    cursor_ = at + literal.size - (layout_ == Layout::pretty ? 0 : 1);
    after_key_ = true;
}

void Writer::key(std::string_view name) {
    char* at = separate(room(separator_room() + name.size() + 4));
    *at++ = '"';
    const std::size_t copied = copy_plain(at, name);
    at += copied;
    const bool pretty = layout_ == Layout::pretty;
    after_key_ = true;
    if (copied == name.size()) {
        *at++ = '"';
        *at++ = ':';
        if (pretty) *at++ = ' ';
        cursor_ = at;
        return;
    }
    cursor_ = at;
    finish_text(name, copied, pretty ? ": " : ":");
}

void Writer::finish_text(std::string_view text, std::size_t copied, std::string_view after) {
    settle();
    finish_string(out_, text, copied);
    out_.append(after);
    adopt_text();
}

void Writer::begin_object() {
    char* at = separate(room(separator_room() + 1));
    *at++ = '{';
    cursor_ = at;
    open_level();
}

void Writer::open_level() {
    if (depth_ == empty_.size()) deepen();
    empty_[depth_++] = 1;
}

void Writer::deepen() { empty_.resize(2 * empty_.size() + 16); }

void Writer::begin_array() {
    char* at = separate(room(separator_room() + 1));
    *at++ = '[';
    cursor_ = at;
    open_level();
}

char* Writer::close(char* at, bool had_items) {
    if (had_items && layout_ == Layout::pretty) {
        *at++ = '\n';
        at = indent(at, depth_);
    }
    return at;
}

void Writer::end_object() {
    const bool had_items = empty_[--depth_] == 0;
    char* at = close(room(2 + indent_room(depth_)), had_items);
    *at++ = '}';
    cursor_ = at;
}

void Writer::end_array() {
    const bool had_items = empty_[--depth_] == 0;
    char* at = close(room(2 + indent_room(depth_)), had_items);
    *at++ = ']';
    cursor_ = at;
}

void Writer::null() { cursor_ = copy(separate(room(separator_room() + 4)), "null"); }

void Writer::boolean(bool value) { cursor_ = copy(separate(room(separator_room() + 5)), value ? "true" : "false"); }

void Writer::number(std::uint64_t value) {
    char* at = separate(room(separator_room() + kNumberRoom));
    cursor_ = std::to_chars(at, at + kNumberRoom, value).ptr;
}

void Writer::number(std::int64_t value) {
    char* at = separate(room(separator_room() + kNumberRoom));
    cursor_ = std::to_chars(at, at + kNumberRoom, value).ptr;
}

void Writer::number(double value) { cursor_ = write_float(separate(room(separator_room() + kNumberRoom)), value); }

void Writer::string(std::string_view text) {
    char* at = separate(room(separator_room() + text.size() + 2));
    *at++ = '"';
    const std::size_t copied = copy_plain(at, text);
    at += copied;
    if (copied == text.size()) {
        *at++ = '"';
        cursor_ = at;
        return;
    }
    cursor_ = at;
    finish_text(text, copied, {});
}

void Writer::written_value(std::string_view json) {
    char* at = separate(room(separator_room() + json.size()));
    std::memcpy(at, json.data(), json.size());
    cursor_ = at + json.size();
}

void Writer::written_value(std::string&& json) {
    if (json.size() <= kBackedAhead) {
        written_value(std::string_view(json));
    } else {
        char* at = separate(room(separator_room() + kBackedAhead));
        for (std::size_t from = 0; from < json.size();) {
            const std::size_t stretch = std::min(kBackedAhead, json.size() - from);
            // Only as much room as one stretch, so that no more than that is backed ahead.
            if (from != 0) at = room(stretch);
            std::memcpy(at, json.data() + from, stretch);
            cursor_ = at + stretch;
            base::release_pages(json.data() + from, stretch);
            from += stretch;
        }
    }
    json = std::string();
}

void Writer::written_items(std::string_view items) {
    if (items.empty()) return;
    written_value(items);
}

void Writer::value(const Value& v) {
    switch (v.type()) {
    case Value::value_t::null:
    case Value::value_t::discarded: null(); return;
    case Value::value_t::boolean: boolean(v.get<bool>()); return;
    case Value::value_t::number_unsigned: number(v.get<std::uint64_t>()); return;
    case Value::value_t::number_integer: number(v.get<std::int64_t>()); return;
    case Value::value_t::number_float: number(v.get<double>()); return;
    case Value::value_t::string: string(v.get_ref<const std::string&>()); return;
    case Value::value_t::binary: null(); return; // never produced by our readers
    case Value::value_t::array:
        begin_array();
        for (const auto& item : v.get_ref<const Value::array_t&>()) value(item);
        end_array();
        return;
    case Value::value_t::object:
        begin_object();
        for (const auto& [k, item] : v.get_ref<const Value::object_t&>()) {
            key(k);
            value(item);
        }
        end_object();
        return;
    }
}

std::string to_text(const Value& value, Layout layout) {
    Writer writer(layout);
    writer.value(value);
    return writer.take();
}

} // namespace quav::base::json
