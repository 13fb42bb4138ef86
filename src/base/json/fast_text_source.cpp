// The fast path of the text reader: simdjson's On-Demand parser under the same Source interface
// the record readers already pull from. Its stage one indexes the whole text with SIMD
// instructions and validates its UTF-8; the record readers then walk the index.
//
// It answers only one question, "is this text valid and does it read?": every refusal here is
// the same bare error, and the caller reads the text again with TextSource to word it with its
// place. So the one thing this file must never do is accept what TextSource refuses, or read a
// different value from the same text:
//   - On-Demand leaves alone what nobody asks for, so every value is taken through a call that
//     checks it, skipped ones included (skip() walks them to the last scalar);
//   - numbers are sorted into unsigned, signed and float as the other reader's tokenizer sorts
//     them (by their spelling: "-0" is a signed integer, "1.0" a float), floats take their value
//     from the C++ library's correctly rounded reading, and where the readers could part ways
//     (an integer outside 64 bits, a float that underflows) this path steps aside;
//   - a text whose value is a scalar, or that opens with a byte-order mark, is left to the other
//     reader altogether.
#include "base/json/source.hpp"

#include "base/json/padded_text.hpp"
#include "base/json/parse.hpp"

#include <simdjson.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace quav::base::json {

namespace {

namespace ondemand = simdjson::ondemand;

// The text is not read here; TextSource will say why.
Error refused() { return Error{"refused by the fast reader"}; }

// One open array or object. An array keeps itself beside its iterator, to be counted: counting
// walks the array's structure only (nothing in it is taken, so nothing goes unchecked) and
// rewinds it, leaving the cursor where it was; so it may happen in a look that changes nothing.
struct Frame {
    bool object = false;
    bool first = true;
    ondemand::object_iterator fields;
    ondemand::array_iterator items;
    mutable ondemand::array array;
};

class FastTextSource final : public Source {
public:
    explicit FastTextSource(ondemand::document& document) : document_(document) { frames_.reserve(16); }

    [[nodiscard]] Path path() const override { return Path::text; }
    [[nodiscard]] Result<Kind> peek() override;
    [[nodiscard]] Result<Scalar> scalar() override;
    [[nodiscard]] Result<void> enter_array() override { return enter(false); }
    [[nodiscard]] Result<bool> next_element() override;
    [[nodiscard]] std::size_t elements_ahead() const override;
    [[nodiscard]] Result<void> enter_object() override { return enter(true); }
    [[nodiscard]] Result<std::optional<std::string>> next_key() override;
    [[nodiscard]] Result<std::optional<std::string_view>> next_key_view() override;
    [[nodiscard]] Result<void> take_string(std::string& out) override;
    [[nodiscard]] Result<bool> take_texts_or_nulls(std::vector<std::optional<std::string>>& out) override;
    [[nodiscard]] Result<void> skip() override;
    [[nodiscard]] Error too_many_elements(std::size_t) override { return refused(); }
    [[nodiscard]] Error error(std::string) const override { return refused(); }
    [[nodiscard]] Error error_at_next(std::string) const override { return refused(); }

    // True when the root value was read whole and only white space follows it.
    [[nodiscard]] bool finished();

private:
    enum class Next : std::uint8_t {
        root,   // the document's own value, not taken yet
        value,  // next_ holds the value to read
        number, // the next value was a number, already taken into number_ by peek()
        none,   // nothing to read until the container moves on
    };

    Result<Kind> take_number();
    Result<void> enter(bool object);
    Result<void> open(bool object);
    void close();

    ondemand::document& document_;
    Next next_kind_ = Next::root;
    ondemand::value next_;
    Scalar number_;
    std::vector<Frame> frames_;
};

// A key or a string without escapes is its own text, seen where it stands in the padded text:
// stage one found every string closed, its UTF-8 valid and no control character in it bare, so
// escapes are all that is left to check. Any other text is unescaped into the document's string
// buffer. Either holds while the document lives. Looking for the closing quote from the start
// went byte by byte through every key; from the next structural character it is a step or two
// back over white space, and glibc's memchr looks for a backslash many bytes at a time.
std::string_view unescaped_as_is(const char* start, const char* end) {
    const auto size = static_cast<std::size_t>(end - start);
    if (std::memchr(start, '\\', size) != nullptr) return {};
    return {start, size};
}

bool is_white_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// A key's closing quote is the last before the colon that ends it, which is the last structural
// character before its value: only white space stands between them.
std::string_view plain_key(const char* start, const char* value) {
    const char* end = value;
    do --end;
    while (*end != ':');
    do --end;
    while (*end != '"');
    return unescaped_as_is(start, end);
}

// A string value runs from its quote to the last quote before the structural character after it.
std::string_view plain_string(std::string_view token) {
    while (!token.empty() && is_white_space(token.back())) token.remove_suffix(1);
    if (token.size() < 2 || token.front() != '"' || token.back() != '"') return {};
    return unescaped_as_is(token.data() + 1, token.data() + token.size() - 1);
}

// The text of the value next, which peek() found to be a string. A string left as it stands is
// not taken, and On-Demand steps over it when its container moves on.
bool text_of(ondemand::value& value, std::string_view& out) {
    out = plain_string(value.raw_json_token());
    return out.data() != nullptr || value.get_string().get(out) == simdjson::SUCCESS;
}

Result<Kind> kind_of(simdjson::simdjson_result<ondemand::json_type> type) {
    ondemand::json_type found{};
    if (std::move(type).get(found) != simdjson::SUCCESS) return std::unexpected(refused());
    switch (found) {
    case ondemand::json_type::array: return Kind::array;
    case ondemand::json_type::object: return Kind::object;
    case ondemand::json_type::string: return Kind::string;
    case ondemand::json_type::boolean: return Kind::boolean;
    case ondemand::json_type::null: return Kind::null;
    case ondemand::json_type::number: return Kind::floating; // sorted further by take_number()
    }
    return std::unexpected(refused());
}

Result<Kind> FastTextSource::peek() {
    switch (next_kind_) {
    case Next::root: {
        const Kind kind = TRY(kind_of(document_.type()));
        if (kind != Kind::array && kind != Kind::object) return std::unexpected(refused());
        return kind;
    }
    case Next::number: return number_.kind;
    case Next::none: return std::unexpected(refused());
    case Next::value: break;
    }
    const Kind kind = TRY(kind_of(next_.type()));
    if (kind == Kind::floating) return take_number();
    return kind;
}

// The tokenizer of the other reader calls a number without fraction or exponent an integer:
// unsigned without a sign, signed with one; past 64 bits it becomes a float. simdjson keeps
// non-negative integers below 2^63 as signed and may call "-0" a float, so the kind comes from
// the spelling. simdjson checks the spelling and gives the integers; a float's value comes from
// the C++ library, correctly rounded as the other reader's strtod is: simdjson 3.0 returns 0 for
// some floats of more than nineteen digits (-8.0000000000000000000001e-35).
Result<Kind> FastTextSource::take_number() {
    const std::string_view token = next_.raw_json_token();
    const std::string_view spelling = token.substr(0, token.find_first_of(" \t\n\r"));
    ondemand::number number;
    if (next_.get_number().get(number) != simdjson::SUCCESS) return std::unexpected(refused());
    const bool negative = spelling.starts_with('-');
    const bool integral = spelling.find_first_of(".eE") == std::string_view::npos;
    number_ = Scalar{};
    switch (number.get_number_type()) {
    case ondemand::number_type::signed_integer: {
        if (!integral) return std::unexpected(refused());
        const std::int64_t value = number.get_int64();
        if (negative) {
            number_.kind = Kind::signed_integer;
            number_.signed_integer = value;
        } else {
            number_.kind = Kind::unsigned_integer;
            number_.unsigned_integer = static_cast<std::uint64_t>(value);
        }
        break;
    }
    case ondemand::number_type::unsigned_integer:
        if (!integral || negative) return std::unexpected(refused());
        number_.kind = Kind::unsigned_integer;
        number_.unsigned_integer = number.get_uint64();
        break;
    case ondemand::number_type::floating_point_number: {
        if (integral) {
            // Past 64 bits the two readers round apart; only "-0" is simply the integer 0.
            if (spelling != "-0") return std::unexpected(refused());
            number_.kind = Kind::signed_integer;
            break;
        }
        double value = 0;
        const auto [end, error] = std::from_chars(spelling.data(), spelling.data() + spelling.size(), value);
        // Out of range either way (1e400, 1e-400) the other reader has its own words or value.
        if (error != std::errc{} || end != spelling.data() + spelling.size() || !std::isfinite(value)) {
            return std::unexpected(refused());
        }
        number_.kind = Kind::floating;
        number_.floating = value;
        break;
    }
    default: return std::unexpected(refused());
    }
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
        std::string_view text;
        if (!text_of(next_, text)) return std::unexpected(refused());
        out.string.assign(text);
        break;
    }
    case Kind::boolean:
        if (next_.get_bool().get(out.boolean) != simdjson::SUCCESS) return std::unexpected(refused());
        break;
    case Kind::null: {
        bool null = false;
        if (next_.is_null().get(null) != simdjson::SUCCESS || !null) return std::unexpected(refused());
        break;
    }
    default: return std::unexpected(refused());
    }
    next_kind_ = Next::none;
    return out;
}

// Starts on the array or object that `holder` (the document, or a value in it) holds.
template <class Holder>
bool start(Holder& holder, Frame& frame) {
    if (frame.object) {
        ondemand::object found;
        return holder.get_object().get(found) == simdjson::SUCCESS &&
               found.begin().get(frame.fields) == simdjson::SUCCESS;
    }
    return holder.get_array().get(frame.array) == simdjson::SUCCESS &&
           frame.array.begin().get(frame.items) == simdjson::SUCCESS;
}

Result<void> FastTextSource::open(bool object) {
    Frame frame;
    frame.object = object;
    const bool started = next_kind_ == Next::root    ? start(document_, frame)
                         : next_kind_ == Next::value ? start(next_, frame)
                                                     : false;
    if (!started) return std::unexpected(refused());
    next_kind_ = Next::none;
    frames_.push_back(frame);
    return {};
}

void FastTextSource::close() { frames_.pop_back(); }

// The record readers count depth only through these two; skip() opens containers past the
// limit, as the other reader does.
Result<void> FastTextSource::enter(bool object) {
    if (frames_.size() + 1 >= kMaxDepth) return std::unexpected(refused());
    return open(object);
}

// Counted only when a list asks, before its first element: a count per level of a deeply
// nested value, whose every level is counted whole, would cost the depth times over. A count
// that fails gives 0, and the read that follows meets the fault itself.
std::size_t FastTextSource::elements_ahead() const {
    if (frames_.empty() || frames_.back().object || !frames_.back().first) return 0;
    std::size_t count = 0;
    if (frames_.back().array.count_elements().get(count) != simdjson::SUCCESS) return 0;
    return count;
}

// simdjson's iterators tell their end by whether their container is still open, whatever they
// are compared with.
template <class Iterator>
bool ended(Iterator& iterator) {
    return !(iterator != iterator);
}

// Moving on while the current value is still untaken would let On-Demand skip it unchecked.
Result<bool> FastTextSource::next_element() {
    if (frames_.empty() || frames_.back().object || next_kind_ != Next::none) return std::unexpected(refused());
    Frame& frame = frames_.back();
    if (frame.first) frame.first = false;
    else ++frame.items;
    if (ended(frame.items)) {
        close();
        return false;
    }
    if ((*frame.items).get(next_) != simdjson::SUCCESS) return std::unexpected(refused());
    next_kind_ = Next::value;
    return true;
}


Result<std::optional<std::string_view>> FastTextSource::next_key_view() {
    if (frames_.empty() || !frames_.back().object || next_kind_ != Next::none) return std::unexpected(refused());
    Frame& frame = frames_.back();
    if (frame.first) frame.first = false;
    else ++frame.fields;
    if (ended(frame.fields)) {
        close();
        return std::optional<std::string_view>{};
    }
    ondemand::field field;
    if ((*frame.fields).get(field) != simdjson::SUCCESS) return std::unexpected(refused());
    next_ = field.value();
    std::string_view key = plain_key(field.key().raw(), next_.raw_json_token().data());
    if (key.data() == nullptr && field.unescaped_key().get(key) != simdjson::SUCCESS) {
        return std::unexpected(refused());
    }
    next_kind_ = Next::value;
    return std::optional<std::string_view>{key};
}

Result<std::optional<std::string>> FastTextSource::next_key() {
    const auto key = TRY(next_key_view());
    if (!key) return std::optional<std::string>{};
    return std::optional<std::string>{std::in_place, *key};
}

Result<void> FastTextSource::take_string(std::string& out) {
    if (next_kind_ != Next::value) return std::unexpected(refused());
    std::string_view text;
    if (!text_of(next_, text)) return std::unexpected(refused());
    out.assign(text);
    next_kind_ = Next::none;
    return {};
}

// The checks of peek() and scalar() for these two kinds, without a Scalar between them.
Result<bool> FastTextSource::take_texts_or_nulls(std::vector<std::optional<std::string>>& out) {
    while (TRY(next_element())) {
        ondemand::json_type type{};
        if (next_.type().get(type) != simdjson::SUCCESS) return std::unexpected(refused());
        if (type == ondemand::json_type::string) {
            std::string_view text;
            if (!text_of(next_, text)) return std::unexpected(refused());
            out.emplace_back(std::in_place, text);
        } else if (type == ondemand::json_type::null) {
            bool null = false;
            if (next_.is_null().get(null) != simdjson::SUCCESS || !null) return std::unexpected(refused());
            out.emplace_back();
        } else {
            return true;
        }
        next_kind_ = Next::none;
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

bool FastTextSource::finished() {
    if (!frames_.empty() || next_kind_ != Next::none) return false;
    const char* location = nullptr;
    return document_.current_location().get(location) == simdjson::OUT_OF_BOUNDS;
}

static_assert(kTextPadding >= simdjson::SIMDJSON_PADDING,
              "a padded text must hold the room simdjson reads past its end");

bool read_with(ondemand::parser& parser, simdjson::padded_string_view text, TextReader read, void* context) {
    ondemand::document document;
    if (parser.iterate(text).get(document) != simdjson::SUCCESS) return false;
    FastTextSource source(document);
    if (!read(source, context)) return false;
    return source.finished();
}

// A parser keeps buffers a few times the size of the largest text it read, and a fresh one's
// buffers fault in page by page as the read first touches them: for a 20 MB document that cost
// more than a tenth of its read. Small texts (an operation, the settings) reuse one per thread;
// large ones (documents) share one for the process, held by one read at a time, so its room is
// kept once however many threads read; a read that finds it held makes its own, which goes with it.
constexpr std::size_t kReusedParserLimit = std::size_t{1} << 20;

// simdjson passes over a byte-order mark; JSON text has none, and the other reader says so.
bool opens_with_byte_order_mark(std::string_view text) { return text.starts_with("\xEF\xBB\xBF"); }

bool read_padded(simdjson::padded_string_view text, TextReader read, void* context) {
    if (text.size() <= kReusedParserLimit) {
        thread_local ondemand::parser parser;
        return read_with(parser, text, read, context);
    }
    // A flag rather than a lock: a reader inside a read may read a large text of its own.
    static std::atomic_flag shared_held;
    static ondemand::parser shared;
    if (!shared_held.test_and_set(std::memory_order_acquire)) {
        const struct Release {
            ~Release() { shared_held.clear(std::memory_order_release); }
        } release;
        return read_with(shared, text, read, context);
    }
    ondemand::parser parser;
    return read_with(parser, text, read, context);
}

} // namespace

bool read_valid_text(std::string_view text, TextReader read, void* context) {
    if (opens_with_byte_order_mark(text)) return false;
    // simdjson reads up to SIMDJSON_PADDING bytes past the end, which a view does not promise.
    const simdjson::padded_string padded(text);
    return read_padded(padded, read, context);
}

bool read_valid_text(const PaddedText& text, TextReader read, void* context) {
    const std::string_view view = text.view();
    if (opens_with_byte_order_mark(view)) return false;
    return read_padded(simdjson::padded_string_view(view.data(), view.size(), view.size() + kTextPadding), read,
                       context);
}

} // namespace quav::base::json
