// The fast path of the text reader: simdjson's stage one indexes the whole text with SIMD
// instructions (every structural character and the start of every scalar) and validates its
// UTF-8, its strings closed and no control character in them bare; the record readers then walk
// that index here, under the same Source interface they pull from everywhere. On-Demand walked
// it before, with an iterator per container and a copy of every string through the parser's
// buffer: a document of 20 MB spent more there than in making all its records.
//
// It answers only one question, "is this text valid and does it read?": every refusal here is
// the same bare error, and the caller reads the text again with TextSource to word it with its
// place. So the one thing this file must never do is accept what TextSource refuses, or read a
// different value from the same text:
//   - the grammar stage one leaves alone is checked token by token as the values are taken:
//     a colon after every key, a comma or the matching bracket after every member, atoms and
//     numbers spelled whole; nothing moves on past a value not taken, and skip() takes every
//     scalar it passes through the same checks;
//   - numbers are sorted into unsigned, signed and float as the other reader's tokenizer sorts
//     them (by their spelling: "-0" is a signed integer, "1.0" a float), floats take their value
//     from the C++ library's correctly rounded reading, and where the readers could part ways
//     (an integer outside 64 bits, a float that underflows) this path steps aside;
//   - escapes are unescaped by simdjson's own string parser, which refuses a bad one;
//   - a text whose value is a scalar, or that opens with a byte-order mark, is left to the other
//     reader altogether.
#include "base/json/source.hpp"

#include "base/json/padded_text.hpp"
#include "base/json/parse.hpp"
#include "base/json/record.hpp"
#include "base/short_text.hpp"

#include <simdjson.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace quav::base::json {

namespace {

// The text is not read here; TextSource will say why.
Error refused() { return Error{"refused by the fast reader"}; }

// The index stage one makes of a text, in buffers kept from text to text: a fresh parser's
// buffers fault in page by page as the read first touches them, which for a 20 MB document cost
// more than a tenth of its read.
class Index {
public:
    // Indexes `text`, which has simdjson's padding after it; false when stage one refuses it.
    bool build(std::string_view text) {
        if (text.empty()) return false;
        if (!parser_ || capacity_ < text.size()) {
            const simdjson::error_code made =
                parser_ ? parser_->set_capacity(text.size())
                        : simdjson::get_active_implementation()->create_dom_parser_implementation(
                              text.size(), simdjson::DEFAULT_MAX_DEPTH, parser_);
            if (made != simdjson::SUCCESS) {
                parser_.reset();
                capacity_ = 0;
                return false;
            }
            capacity_ = text.size();
        }
        return parser_->stage1(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                               simdjson::stage1_mode::regular) == simdjson::SUCCESS &&
               parser_->n_structural_indexes > 0;
    }

    [[nodiscard]] const std::uint32_t* tokens() const { return parser_->structural_indexes.get(); }
    [[nodiscard]] std::uint32_t count() const { return parser_->n_structural_indexes; }
    // Unescapes the string whose text starts at `text` (after its opening quote) into `out`,
    // which has room for it and simdjson's padding; the end of what it wrote, or null on a bad escape.
    char* unescape(const char* text, char* out) const {
        return reinterpret_cast<char*>(
            parser_->parse_string(reinterpret_cast<const std::uint8_t*>(text), reinterpret_cast<std::uint8_t*>(out)));
    }

private:
    std::unique_ptr<simdjson::internal::dom_parser_implementation> parser_;
    std::size_t capacity_ = 0;
};

// One open array or object: whether its first member is still to come.
struct Frame {
    bool object = false;
    bool first = true;
};

bool is_white_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The offset of the first quote or backslash from `from`, which is inside a string that stage
// one found closed: the quote that closes it, or a backslash before, comes ahead of the text's
// end, and a block read past the end stays inside the padding. Looking from the string's start
// sixteen bytes at a time finds a key's end in one step, where finding it back from the next
// token over the white space of a pretty document and then looking through it again for an
// escape cost a sixth of the read.
std::size_t quote_or_backslash(const char* from) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    for (std::size_t at = 0;; at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
        const auto found = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash))));
        if (found != 0) return at + static_cast<std::size_t>(__builtin_ctz(found));
    }
#else
    std::size_t at = 0;
    while (from[at] != '"' && from[at] != '\\') ++at;
    return at;
#endif
}

// JSON's number: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, and whether it has neither
// fraction nor exponent.
bool spells_number(std::string_view s, bool& integral) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < s.size() && is_digit(s[i])) ++i;
        return i > start;
    };
    if (i < s.size() && s[i] == '-') ++i;
    if (i < s.size() && s[i] == '0') ++i;
    else if (!digits()) return false;
    integral = true;
    if (i < s.size() && s[i] == '.') {
        integral = false;
        ++i;
        if (!digits()) return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        integral = false;
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == s.size();
}

class FastTextSource final : public Source {
public:
    FastTextSource(std::string_view text, const Index& index)
        : text_(text.data()), size_(static_cast<std::uint32_t>(text.size())), index_(index), tokens_(index.tokens()),
          count_(index.count()) {
        frames_.reserve(16);
    }

    [[nodiscard]] Path path() const override { return Path::text; }
    [[nodiscard]] Result<Kind> peek() override;
    [[nodiscard]] Result<Scalar> scalar() override;
    [[nodiscard]] Result<void> enter_array() override { return enter(false); }
    [[nodiscard]] Result<bool> next_element() override;
    [[nodiscard]] Result<void> enter_object() override { return enter(true); }
    [[nodiscard]] Result<std::optional<std::string>> next_key() override;
    [[nodiscard]] Result<std::optional<std::string_view>> next_key_view() override;
    [[nodiscard]] Result<void> take_string(std::string& out) override;
    [[nodiscard]] Result<std::string_view> take_string_view() override;
    [[nodiscard]] Result<bool> take_texts_or_nulls(std::vector<std::optional<std::string>>& out) override;
    [[nodiscard]] Result<void> skip() override;
    [[nodiscard]] Result<std::size_t> variant(std::span<const std::string_view> names) override;
    [[nodiscard]] Result<void> read_map_form(const RecordDesc& desc, void* record) override;
    [[nodiscard]] Error too_many_elements(std::size_t) override { return refused(); }
    [[nodiscard]] Error error(std::string) const override { return refused(); }
    [[nodiscard]] Error error_at_next(std::string) const override { return refused(); }

    // True when the root value was read whole and nothing follows it.
    [[nodiscard]] bool finished() const { return frames_.empty() && next_kind_ == Next::none && at_ == count_; }

private:
    enum class Next : std::uint8_t {
        root,   // the document's own value, not taken yet
        value,  // the token at at_ is the value to read
        number, // the next value was a number, already taken into number_ by peek()
        none,   // nothing to read until the container moves on
    };

    // The first character of token i; none past the last.
    [[nodiscard]] char lead(std::uint32_t i) const { return i < count_ ? text_[tokens_[i]] : '\0'; }
    // Token i as it is spelled: up to the next token, less the white space before it.
    [[nodiscard]] std::string_view spelling(std::uint32_t i) const {
        const std::uint32_t start = tokens_[i];
        std::uint32_t end = i + 1 < count_ ? tokens_[i + 1] : size_;
        while (end > start && is_white_space(text_[end - 1])) --end;
        return {text_ + start, end - start};
    }
    // The string at token i; one with escapes is unescaped into `buffer`. A refused one has no
    // data: a view handed back in registers, where one stored through a reference and loaded
    // whole again stalled every key.
    [[nodiscard]] std::string_view text_at(std::uint32_t i, std::string& buffer) const;
    // The same for a string that holds an escape: out of the way of the common case, whose
    // look is a few instructions that a call and its saved registers cost as much as.
    [[nodiscard]] std::string_view escaped_text_at(std::uint32_t i, std::string& buffer) const;
    // The scalar at at_, spelled as `word`, taken.
    bool take_word(std::string_view word);
    // The field of `desc` whose key is the string at token i, looked for from `expected` round
    // once; fields.size() when none is, and refused() for a key that does not read.
    [[nodiscard]] Result<std::size_t> field_at(std::uint32_t i, const RecordDesc& desc, std::size_t expected);

    Result<Kind> take_number();
    Result<void> enter(bool object);
    Result<void> open(bool object);
    bool close(char bracket);

    const char* text_;
    std::uint32_t size_;
    const Index& index_;
    const std::uint32_t* tokens_;
    std::uint32_t count_;
    std::uint32_t at_ = 0;
    Next next_kind_ = Next::root;
    Scalar number_;
    std::vector<Frame> frames_;
    std::string key_buffer_;    // an escaped key, unescaped: held until the next key
    std::string string_buffer_; // an escaped string value, unescaped: taken at once
};

// A string without escapes is its own text, seen where it stands: stage one found it closed,
// its UTF-8 valid and no control character in it bare, so escapes are all that is left to
// check. Only white space can stand between its closing quote and the next token: stage one
// makes a token of anything else that follows a quote.
inline std::string_view FastTextSource::text_at(std::uint32_t i, std::string& buffer) const {
    const char* start = text_ + tokens_[i] + 1;
    const std::size_t length = quote_or_backslash(start);
    if (start[length] == '"') return {start, length};
    return escaped_text_at(i, buffer);
}

[[gnu::noinline]] std::string_view FastTextSource::escaped_text_at(std::uint32_t i, std::string& buffer) const {
    const std::string_view token = spelling(i);
    if (token.size() < 2 || token.front() != '"' || token.back() != '"') return {};
    const std::string_view inner = token.substr(1, token.size() - 2);
    buffer.resize(inner.size() + simdjson::SIMDJSON_PADDING);
    const char* end = index_.unescape(inner.data(), buffer.data());
    if (end == nullptr) return {};
    return {buffer.data(), static_cast<std::size_t>(end - buffer.data())};
}

bool FastTextSource::take_word(std::string_view word) {
    if (spelling(at_) != word) return false;
    ++at_;
    next_kind_ = Next::none;
    return true;
}

Result<Kind> FastTextSource::peek() {
    switch (next_kind_) {
    case Next::root: {
        const char c = lead(0);
        if (c == '{') return Kind::object;
        if (c == '[') return Kind::array;
        return std::unexpected(refused());
    }
    case Next::number: return number_.kind;
    case Next::none: return std::unexpected(refused());
    case Next::value: break;
    }
    switch (lead(at_)) {
    case '{': return Kind::object;
    case '[': return Kind::array;
    case '"': return Kind::string;
    case 't':
    case 'f': return Kind::boolean;
    case 'n': return Kind::null;
    default: return take_number();
    }
}

// The tokenizer of the other reader calls a number without fraction or exponent an integer:
// unsigned without a sign, signed with one; past 64 bits it becomes a float, rounded apart from
// any reading here, so such a text is left to it. A float's value comes from the C++ library,
// correctly rounded as the other reader's strtod is.
Result<Kind> FastTextSource::take_number() {
    const std::string_view token = spelling(at_);
    bool integral = false;
    if (!spells_number(token, integral)) return std::unexpected(refused());
    number_ = Scalar{};
    const bool negative = token.front() == '-';
    if (integral) {
        std::uint64_t magnitude = 0;
        for (const char c : token.substr(negative ? 1 : 0)) {
            const auto digit = static_cast<std::uint64_t>(c - '0');
            if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::unexpected(refused());
            magnitude = magnitude * 10 + digit;
        }
        if (negative) {
            constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
            if (magnitude > most) return std::unexpected(refused());
            number_.kind = Kind::signed_integer;
            number_.signed_integer = static_cast<std::int64_t>(0 - magnitude);
        } else {
            number_.kind = Kind::unsigned_integer;
            number_.unsigned_integer = magnitude;
        }
    } else {
        double value = 0;
        const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
        // Out of range either way (1e400, 1e-400) the other reader has its own words or value.
        if (error != std::errc{} || end != token.data() + token.size() || !std::isfinite(value)) {
            return std::unexpected(refused());
        }
        number_.kind = Kind::floating;
        number_.floating = value;
    }
    ++at_;
    next_kind_ = Next::number;
    return number_.kind;
}

Result<Scalar> FastTextSource::scalar() {
    const Kind kind = TRY(peek());
    if (next_kind_ == Next::number) {
        next_kind_ = Next::none;
        return number_;
    }
    Scalar out;
    out.kind = kind;
    switch (kind) {
    case Kind::string: {
        const std::string_view text = text_at(at_, string_buffer_);
        if (text.data() == nullptr) return std::unexpected(refused());
        out.string.assign(text);
        ++at_;
        next_kind_ = Next::none;
        return out;
    }
    case Kind::boolean:
        out.boolean = lead(at_) == 't';
        if (!take_word(out.boolean ? "true" : "false")) return std::unexpected(refused());
        return out;
    case Kind::null:
        if (!take_word("null")) return std::unexpected(refused());
        return out;
    default: return std::unexpected(refused());
    }
}

Result<void> FastTextSource::open(bool object) {
    if (next_kind_ != Next::root && next_kind_ != Next::value) return std::unexpected(refused());
    if (lead(at_) != (object ? '{' : '[')) return std::unexpected(refused());
    ++at_;
    next_kind_ = Next::none;
    frames_.push_back(Frame{object, true});
    return {};
}

// Takes the closing bracket of the open container, if it is next: false when it is not.
bool FastTextSource::close(char bracket) {
    if (lead(at_) != bracket) return false;
    ++at_;
    frames_.pop_back();
    return true;
}

// The record readers count depth only through these two; skip() opens containers past the
// limit, as the other reader does.
Result<void> FastTextSource::enter(bool object) {
    if (frames_.size() + 1 >= kMaxDepth) return std::unexpected(refused());
    return open(object);
}

// Moving on while the current value is still untaken would pass over it unchecked.
Result<bool> FastTextSource::next_element() {
    if (frames_.empty() || frames_.back().object || next_kind_ != Next::none) return std::unexpected(refused());
    Frame& frame = frames_.back();
    if (frame.first) {
        frame.first = false;
        if (close(']')) return false;
    } else {
        if (close(']')) return false;
        if (lead(at_) != ',') return std::unexpected(refused());
        ++at_;
    }
    next_kind_ = Next::value;
    return true;
}

// A key without escapes is its own text, which holds while the document lives; an escaped one
// is unescaped into a buffer of its own, which holds until the next key.
Result<std::optional<std::string_view>> FastTextSource::next_key_view() {
    if (frames_.empty() || !frames_.back().object || next_kind_ != Next::none) return std::unexpected(refused());
    Frame& frame = frames_.back();
    char c = lead(at_);
    if (c == '}') {
        ++at_;
        frames_.pop_back();
        return std::optional<std::string_view>{};
    }
    if (frame.first) {
        frame.first = false;
    } else {
        if (c != ',') return std::unexpected(refused());
        c = lead(++at_);
    }
    if (c != '"' || lead(at_ + 1) != ':') return std::unexpected(refused());
    const std::string_view key = text_at(at_, key_buffer_);
    if (key.data() == nullptr) return std::unexpected(refused());
    at_ += 2;
    next_kind_ = Next::value;
    return Result<std::optional<std::string_view>>{std::in_place, std::in_place, key};
}

Result<std::optional<std::string>> FastTextSource::next_key() {
    const auto key = TRY(next_key_view());
    if (!key) return std::optional<std::string>{};
    return std::optional<std::string>{std::in_place, *key};
}

Result<void> FastTextSource::take_string(std::string& out) {
    out.assign(TRY(take_string_view()));
    return {};
}

// Any refusal here is the bare one, so the peek the other sources need first is left out.
Result<std::string_view> FastTextSource::take_string_view() {
    if (next_kind_ != Next::value || lead(at_) != '"') return std::unexpected(refused());
    const std::string_view text = text_at(at_, string_buffer_);
    if (text.data() == nullptr) return std::unexpected(refused());
    ++at_;
    next_kind_ = Next::none;
    return text;
}

// A word given as a string, looked up where it stands; the object form is rare enough to take
// the common way.
Result<std::size_t> FastTextSource::variant(std::span<const std::string_view> names) {
    if (next_kind_ != Next::value || lead(at_) != '"') return Source::variant(names);
    const std::string_view word = TRY(take_string_view());
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == word) return i;
    }
    return std::unexpected(refused());
}

// A key is compared where it stands with its field's key as the writer quotes it, both quotes
// included: a field's quoted key holds no quote or backslash, so its closing quote is the
// string's. Only a key that matches none of them, or holds an escape, is read as a string and
// compared again. The quoted key is at most 32 bytes, and the padding covers a compare that
// starts in the last string of the text.
Result<std::size_t> FastTextSource::field_at(std::uint32_t i, const RecordDesc& desc, std::size_t expected) {
    const char* quoted = text_ + tokens_[i];
    const std::size_t count = desc.fields.size();
    for (std::size_t step = 0, at = expected; step < count; ++step, at = at + 1 < count ? at + 1 : 0) {
        const KeyLiteral& literal = desc.fields[at].key_literal;
        const std::size_t size = desc.fields[at].key.size() + 2;
        if (literal.size != 0 && same_short_text({quoted, size}, {literal.text.data(), size})) return at;
    }
    const std::string_view key = text_at(i, key_buffer_);
    if (key.data() == nullptr) return std::unexpected(refused());
    for (std::size_t at = 0; at < count; ++at) {
        if (same_short_text(desc.fields[at].key, key)) return at;
    }
    return count;
}

// The record reader's map form (record.cpp) over the index: the same keys found, skipped and
// refused, every refusal the bare one.
Result<void> FastTextSource::read_map_form(const RecordDesc& desc, void* record) {
    TRY(enter(true));
    const std::size_t count = desc.fields.size();
    std::uint64_t seen = 0;
    std::size_t expected = 0;
    for (bool first = true;; first = false) {
        if (next_kind_ != Next::none) return std::unexpected(refused());
        char c = lead(at_);
        if (c == '}') {
            ++at_;
            frames_.pop_back();
            break;
        }
        if (!first) {
            if (c != ',') return std::unexpected(refused());
            c = lead(++at_);
        }
        if (c != '"' || lead(at_ + 1) != ':') return std::unexpected(refused());
        const std::size_t index = TRY(field_at(at_, desc, expected));
        at_ += 2;
        next_kind_ = Next::value;
        if (index == count) {
            TRY(skip());
            continue;
        }
        const std::uint64_t bit = std::uint64_t{1} << index;
        if ((seen & bit) != 0) return std::unexpected(refused());
        seen |= bit;
        expected = index + 1 < count ? index + 1 : 0;
        const FieldEntry& field = desc.fields[index];
        if (field.from_string != nullptr && lead(at_) == '"') {
            const std::string_view text = text_at(at_, string_buffer_);
            if (text.data() == nullptr || !field.from_string(record, text)) return std::unexpected(refused());
            ++at_;
            next_kind_ = Next::none;
            continue;
        }
        TRY(field.read(*this, record));
    }
    if ((desc.required & ~seen) != 0) return std::unexpected(refused());
    return {};
}

// The checks of peek() and scalar() for these two kinds, without a Scalar between them.
Result<bool> FastTextSource::take_texts_or_nulls(std::vector<std::optional<std::string>>& out) {
    while (TRY(next_element())) {
        const char c = lead(at_);
        if (c == '"') {
            const std::string_view text = text_at(at_, string_buffer_);
            if (text.data() == nullptr) return std::unexpected(refused());
            out.emplace_back(std::in_place, text);
            ++at_;
            next_kind_ = Next::none;
        } else if (c == 'n') {
            if (!take_word("null")) return std::unexpected(refused());
            out.emplace_back();
        } else {
            return true;
        }
    }
    return false;
}

// Walks the whole value with the frame stack rather than recursion (an unknown key's value may
// nest deeper than the limit), taking every scalar through its checking call.
Result<void> FastTextSource::skip() {
    const std::size_t base = frames_.size();
    do {
        if (frames_.size() > base) {
            const bool more = frames_.back().object ? TRY(next_key_view()).has_value() : TRY(next_element());
            if (!more) continue;
        }
        const Kind kind = TRY(peek());
        if (kind == Kind::array || kind == Kind::object) {
            TRY(open(kind == Kind::object));
        } else {
            TRY(scalar());
        }
    } while (frames_.size() > base);
    return {};
}

static_assert(kTextPadding >= simdjson::SIMDJSON_PADDING,
              "a padded text must hold the room simdjson reads past its end");

bool read_with(Index& index, std::string_view text, TextReader read, void* context) {
    if (!index.build(text)) return false;
    FastTextSource source(text, index);
    if (!read(source, context)) return false;
    return source.finished();
}

// An index keeps buffers a few times the size of the largest text it read. Small texts (an
// operation, the settings) reuse one per thread; large ones (documents) share one for the
// process, held by one read at a time, so its room is kept once however many threads read; a
// read that finds it held makes its own, which goes with it.
constexpr std::size_t kReusedIndexLimit = std::size_t{1} << 20;

// simdjson passes over a byte-order mark; JSON text has none, and the other reader says so.
bool opens_with_byte_order_mark(std::string_view text) { return text.starts_with("\xEF\xBB\xBF"); }

// `text` has simdjson's padding after it.
bool read_padded(std::string_view text, TextReader read, void* context) {
    if (text.size() > std::numeric_limits<std::uint32_t>::max() - simdjson::SIMDJSON_PADDING) return false;
    if (text.size() <= kReusedIndexLimit) {
        thread_local Index index;
        return read_with(index, text, read, context);
    }
    // A flag rather than a lock: a reader inside a read may read a large text of its own.
    static std::atomic_flag shared_held;
    static Index shared;
    if (!shared_held.test_and_set(std::memory_order_acquire)) {
        const struct Release {
            ~Release() { shared_held.clear(std::memory_order_release); }
        } release;
        return read_with(shared, text, read, context);
    }
    Index own;
    return read_with(own, text, read, context);
}

} // namespace

bool read_valid_text(std::string_view text, TextReader read, void* context) {
    if (opens_with_byte_order_mark(text)) return false;
    // simdjson reads up to SIMDJSON_PADDING bytes past the end, which a view does not promise.
    const simdjson::padded_string padded(text);
    return read_padded(std::string_view(padded.data(), padded.size()), read, context);
}

bool read_valid_text(const PaddedText& text, TextReader read, void* context) {
    const std::string_view view = text.view();
    if (opens_with_byte_order_mark(view)) return false;
    return read_padded(view, read, context);
}

} // namespace quav::base::json
