// The text reader runs on the JSON library's own tokenizer (strict RFC 8259, UTF-8 checked,
// escapes decoded, numbers sorted into unsigned, signed and float) and adds what a record
// reader needs on top: one token of look-ahead, the nesting limit, positions in errors and
// the reader's own wording of every syntax error.
#include "base/json/source.hpp"

#include "base/json/parse.hpp"
#include "base/unicode_text.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace quav::base::json {

namespace {

using Adapter = nlohmann::detail::iterator_input_adapter<const char*>;
using Lexer = nlohmann::detail::lexer<nlohmann::json, Adapter>;
using Token = Lexer::token_type;

struct Position {
    std::size_t line = 1;
    std::size_t column = 0;
};

// The tokenizer reports its own wording; the reader's wording is the one users see.
// `first` is the character the failing token started with.
std::string syntax_message(const Lexer& lexer, char first) {
    const std::string_view message = lexer.get_error_message();
    const std::string token = lexer.get_token_string();
    auto has = [&](std::string_view part) { return message.find(part) != std::string_view::npos; };
    if (has("invalid number")) return "invalid number";
    if (has("missing closing quote")) return "EOF while parsing a string";
    if (has("forbidden character after backslash")) return "invalid escape";
    if (has("must be followed by 4 hex digits")) {
        return token.find("\\u") != std::string::npos && token.size() < token.find("\\u") + 6
                   ? "unexpected end of hex escape"
                   : "invalid escape";
    }
    if (has("U+D800..U+DBFF must be followed")) return "lone leading surrogate in hex escape";
    if (has("must follow U+D800")) return "invalid unicode code point";
    if (has("control character")) return "control character (\\u0000-\\u001F) found while parsing a string";
    if (has("ill-formed UTF-8")) return "invalid unicode code point";
    if (has("invalid literal")) {
        return (first == 't' || first == 'f' || first == 'n') ? "expected ident" : "expected value";
    }
    return "expected value";
}

// Skipping a value the reader does not want through the tokenizer costs as much as reading it:
// every string is unescaped into a buffer, every byte copied for a message that is never
// shown. A manifest of a hundred megabytes is mostly such values (SQL, configuration), so they
// are first passed over here, checked but not decoded. Whatever is not plainly valid (an error,
// an exponent, a surrogate escape, a number that might overflow) ends this scan, and the
// tokenizer walks the value again from its start to accept or word the refusal as before.
class PlainScan {
public:
    static constexpr std::size_t kNotPlain = std::string_view::npos;

    explicit PlainScan(std::string_view text) : text_(text) {}

    // Where the value starting at `at` (white space first) ends; `open` holds the containers
    // already entered (true: object), the innermost last, none of them holding a member yet.
    // A loop with a stack of its own, as nesting may be deep.
    std::size_t end_of_value(std::size_t at, std::vector<bool>& open) {
        enum class Due : std::uint8_t { value, first, more };
        at_ = at;
        Due due = open.empty() ? Due::value : Due::first;
        for (;;) {
            if (due == Due::more && open.empty()) return at_;
            white_space();
            if (at_ >= text_.size()) return kNotPlain;
            const char c = text_[at_];
            if (due == Due::value) {
                if (c == '{' || c == '[') {
                    open.push_back(c == '{');
                    ++at_;
                    due = Due::first;
                    continue;
                }
                if (!scalar()) return kNotPlain;
                due = Due::more;
                continue;
            }
            if (c == (open.back() ? '}' : ']')) {
                ++at_;
                open.pop_back();
                due = Due::more;
                continue;
            }
            if (due == Due::more) {
                if (c != ',') return kNotPlain;
                ++at_;
            }
            if (open.back() && !key()) return kNotPlain;
            due = Due::value;
        }
    }

    // The next member's key when it stands in plain text (no escape to decode), from `at` (white
    // space first; a comma first unless `first`), or the object's closing brace.
    struct PlainMember {
        bool closed = false;        // the brace: no member
        std::size_t key_begin = 0;  // the key's first byte, inside its quotes
        std::size_t key_end = 0;    // past its closing quote (past the brace when closed)
        std::size_t value_begin = 0; // past the colon
    };
    std::optional<PlainMember> member_at(std::size_t at, bool first) {
        at_ = at;
        white_space();
        if (at_ < text_.size() && text_[at_] == '}') {
            ++at_;
            return PlainMember{.closed = true, .key_end = at_, .value_begin = at_};
        }
        if (!first) {
            if (at_ >= text_.size() || text_[at_] != ',') return std::nullopt;
            ++at_;
            white_space();
        }
        if (at_ >= text_.size() || text_[at_] != '"') return std::nullopt;
        PlainMember found{.key_begin = at_ + 1};
        if (!string()) return std::nullopt;
        found.key_end = at_;
        if (text_.substr(found.key_begin, found.key_end - 1 - found.key_begin).find('\\') != std::string_view::npos)
            return std::nullopt;
        white_space();
        if (at_ >= text_.size() || text_[at_] != ':') return std::nullopt;
        found.value_begin = ++at_;
        return found;
    }

    // A string from `at` (white space first) with no escape in it, so its text is its bytes: where
    // they begin (past the opening quote) and where the string ends (past the closing one).
    std::optional<std::pair<std::size_t, std::size_t>> plain_string_at(std::size_t at) {
        at_ = at;
        white_space();
        if (at_ >= text_.size() || text_[at_] != '"') return std::nullopt;
        const std::size_t begin = at_ + 1;
        if (!string() || text_.substr(begin, at_ - 1 - begin).find('\\') != std::string_view::npos)
            return std::nullopt;
        return std::pair{begin, at_};
    }

private:
    void white_space() {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return;
            ++at_;
        }
    }

    bool key() {
        white_space();
        if (at_ >= text_.size() || text_[at_] != '"' || !string()) return false;
        white_space();
        if (at_ >= text_.size() || text_[at_] != ':') return false;
        ++at_;
        return true;
    }

    bool scalar() {
        switch (text_[at_]) {
        case '"': return string();
        case 't': return word("true");
        case 'f': return word("false");
        case 'n': return word("null");
        default: return number();
        }
    }

    bool word(std::string_view spelled) {
        if (text_.substr(at_, spelled.size()) != spelled) return false;
        at_ += spelled.size();
        return true;
    }

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    // Without exponent and short enough that no reading of it overflows to infinity.
    bool number() {
        constexpr std::size_t kLongest = 300;
        const std::size_t start = at_;
        if (at_ < text_.size() && text_[at_] == '-') ++at_;
        if (at_ >= text_.size() || !digit(text_[at_])) return false;
        if (text_[at_] == '0') ++at_;
        else
            while (at_ < text_.size() && digit(text_[at_])) ++at_;
        if (at_ < text_.size() && text_[at_] == '.') {
            ++at_;
            if (at_ >= text_.size() || !digit(text_[at_])) return false;
            while (at_ < text_.size() && digit(text_[at_])) ++at_;
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) return false;
        return at_ - start <= kLongest;
    }

    // Eight bytes at a time past the ones that need no look: printable ASCII but quote and backslash.
    static bool all_plain(std::uint64_t word) {
        constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
        constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
        const auto has_zero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
        const std::uint64_t below_space = (word - kOnes * 0x20) & ~word & kHighs;
        return ((word & kHighs) | below_space | has_zero(word ^ (kOnes * '"')) | has_zero(word ^ (kOnes * '\\'))) ==
               0;
    }

    bool string() {
        ++at_;
        for (;;) {
            while (at_ + 8 <= text_.size()) {
                std::uint64_t word = 0;
                std::memcpy(&word, text_.data() + at_, sizeof word);
                if (!all_plain(word)) break;
                at_ += 8;
            }
            if (at_ >= text_.size()) return false;
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                ++at_;
                return true;
            }
            if (c < 0x20) return false;
            if (c == '\\') {
                if (!escape()) return false;
            } else if (c >= 0x80) {
                const DecodedChar decoded = decode_char(text_, at_);
                if (decoded.code == kInvalidByte) return false;
                at_ += decoded.length;
            } else {
                ++at_;
            }
        }
    }

    bool escape() {
        if (at_ + 1 >= text_.size()) return false;
        switch (text_[at_ + 1]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't': at_ += 2; return true;
        case 'u': break;
        default: return false;
        }
        if (at_ + 6 > text_.size()) return false;
        unsigned code = 0;
        for (std::size_t i = at_ + 2; i < at_ + 6; ++i) {
            const char c = text_[i];
            unsigned digit_value = 0;
            if (c >= '0' && c <= '9') digit_value = static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') digit_value = static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') digit_value = static_cast<unsigned>(c - 'A' + 10);
            else return false;
            code = code * 16 + digit_value;
        }
        // Halves of a pair are left to the tokenizer, which checks that they pair up.
        if (code >= 0xD800 && code <= 0xDFFF) return false;
        at_ += 6;
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

} // namespace

struct TextSource::Impl {
    explicit Impl(std::string_view text) : text(text), lexer(Adapter(text.data(), text.data() + text.size()), false) {}

    std::string_view text;
    Lexer lexer;
    std::size_t token_search_from = 0;      // where the tokenizer stood before the last scan
    bool not_json = false;                  // the last scan met a byte that the tokenizer misreads
    Token lookahead = Token::uninitialized; // uninitialized: nothing scanned ahead
    Position lookahead_end;                 // where the look-ahead token ends
    Position last;                          // where the last taken token ends
    std::size_t depth = 0;
    std::vector<bool> first; // per open container: no element or member taken yet
    // The tokenizer cannot be moved forward, so after a value passed over without it a new one
    // starts where the value ended; its positions count from there.
    std::size_t start_offset = 0;
    Position start;
    std::vector<bool> skipped_open; // the plain scan's stack, kept for its capacity

    // After a stretch passed over without it the tokenizer is out of date: it is made anew at
    // `start_offset` only when a token is next wanted, so a run of members read in plain text
    // (keys, values passed over) costs no tokenizer between them.
    bool stale = false;

    std::size_t offset() const { return stale ? start_offset : start_offset + lexer.get_position().chars_read_total; }

    Position lexer_position() const {
        if (stale) return start;
        const auto p = lexer.get_position();
        if (p.lines_read == 0) {
            // Taking back a line break leaves the tokenizer at column 0 of the line before, as
            // it reported it when it had read the text from its start.
            if (p.chars_read_current_line == 0 && p.chars_read_total > 0) return Position{start.line, 0};
            return Position{start.line, start.column + p.chars_read_current_line};
        }
        return Position{start.line + p.lines_read, p.chars_read_current_line};
    }

    static Position advanced(Position from, std::string_view passed) {
        const auto last_newline = passed.rfind('\n');
        if (last_newline == std::string_view::npos) return Position{from.line, from.column + passed.size()};
        return Position{from.line + static_cast<std::size_t>(std::ranges::count(passed, '\n')),
                        passed.size() - last_newline - 1};
    }

    // A new tokenizer passes over a byte-order mark at its start; only the first may, so no
    // stretch passed over may end where one begins.
    bool may_resume_at(std::size_t end) const { return end >= text.size() || text[end] != '\xEF'; }

    // Goes on at `end`, `where` in lines and columns, as if the tokenizer had read up to there.
    void resume_at(std::size_t end, Position where) {
        start = where;
        start_offset = end;
        stale = true;
        lookahead = Token::uninitialized;
        lookahead_end = start;
        last = start;
    }

    void refresh() {
        if (!stale) return;
        stale = false;
        // Replaced in place: the tokenizer has const members, so it cannot be assigned.
        std::destroy_at(&lexer);
        std::construct_at(&lexer, Adapter(text.data() + start_offset, text.data() + text.size()), false);
    }

    // Passes over the rest of a value as the plain scan sees it: `open` holds what is entered.
    // False, with nothing taken, when the scan leaves the value to the tokenizer.
    bool skip_plain(std::vector<bool>& open) {
        const std::size_t from = offset();
        const std::size_t end = PlainScan(text).end_of_value(from, open);
        if (end == PlainScan::kNotPlain || !may_resume_at(end)) return false;
        resume_at(end, advanced(lexer_position(), text.substr(from, end - from)));
        return true;
    }

    // A string value that peek() found ahead in plain text: scalar() takes it, and anything else
    // drops it and looks again with the tokenizer (nothing was taken, so nothing is undone).
    struct PlainString {
        std::size_t begin = 0; // its text, past the opening quote
        std::size_t end = 0;   // past the closing quote
    };
    std::optional<PlainString> plain_string;

    bool peek_plain_string() {
        if (lookahead != Token::uninitialized) return false;
        const std::size_t from = offset();
        const auto found = PlainScan(text).plain_string_at(from);
        if (!found || !may_resume_at(found->second)) return false;
        plain_string = PlainString{found->first, found->second};
        lookahead_end = advanced(lexer_position(), text.substr(from, found->second - from));
        return true;
    }

    Impl& drop_plain_string() {
        plain_string.reset();
        return *this;
    }

    // The next key, or the end of the object, read as the tokenizer would when it stands in plain
    // text; none, with nothing taken, when the tokenizer is to read it (and word any refusal).
    std::optional<std::optional<std::string_view>> plain_key() {
        if (lookahead != Token::uninitialized) return std::nullopt;
        const std::size_t from = offset();
        const auto found = PlainScan(text).member_at(from, first.back());
        if (!found || !may_resume_at(found->value_begin)) return std::nullopt;
        const Position before = lexer_position();
        const Position key_end = advanced(before, text.substr(from, found->key_end - from));
        resume_at(found->value_begin,
                  advanced(key_end, text.substr(found->key_end, found->value_begin - found->key_end)));
        if (found->closed) {
            --depth;
            first.pop_back();
            return std::optional<std::string_view>{};
        }
        first.back() = false;
        // Errors about the key itself (a duplicate) point at the key, not at its colon.
        last = key_end;
        return std::optional<std::string_view>{text.substr(found->key_begin, found->key_end - 1 - found->key_begin)};
    }

    Error error_at(std::string message, Position where) const {
        return Error{std::move(message), where.line, where.column};
    }

    Token peek_token() {
        if (lookahead == Token::uninitialized) {
            refresh();
            token_search_from = offset();
            lookahead = lexer.scan();
            lookahead_end = lexer_position();
            // The tokenizer takes a NUL byte for the end of input, and skips a byte-order mark
            // at the start; neither is JSON, so both are refused here as what they are.
            if (lookahead == Token::end_of_input && offset() <= text.size()) {
                lookahead = Token::parse_error;
                not_json = true;
            } else if (token_search_from == 0 && text.starts_with("\xEF\xBB\xBF")) {
                lookahead = Token::parse_error;
                not_json = true;
                lookahead_end = Position{1, 1};
            } else if (lookahead == Token::end_of_input && lookahead_end.column > 0) {
                // The end of input counts as a character read; reading stopped at the last real one.
                --lookahead_end.column;
            }
        }
        return lookahead;
    }

    // The reader's message for the tokenizer's refusal, at the place where it stopped.
    Error syntax_error() const {
        if (not_json) return error_at("expected value", lookahead_end);
        std::size_t start = token_search_from;
        while (start < text.size() &&
               (text[start] == ' ' || text[start] == '\t' || text[start] == '\n' || text[start] == '\r')) {
            ++start;
        }
        const char first = start < text.size() ? text[start] : '\0';
        Position where = lexer_position();
        if (offset() > text.size() && where.column > 0) --where.column;
        return error_at(syntax_message(lexer, first), where);
    }

    void take() {
        last = lookahead_end;
        lookahead = Token::uninitialized;
    }

    // A token that cannot start a value where one is due.
    Error value_error(Token token) const {
        if (token == Token::end_of_input) return error_at("EOF while parsing a value", lookahead_end);
        if (token == Token::parse_error) return syntax_error();
        return error_at("expected value", lookahead_end);
    }

    Result<void> enter(Token opening) {
        if (depth + 1 >= kMaxDepth) return std::unexpected(error_at("recursion limit exceeded", lookahead_end));
        if (peek_token() != opening) return std::unexpected(error_at("expected value", lookahead_end));
        take();
        ++depth;
        first.push_back(true);
        return {};
    }

    void leave() {
        take();
        --depth;
        first.pop_back();
    }
};

TextSource::TextSource(std::string_view text) : impl_(std::make_unique<Impl>(text)) {}
TextSource::~TextSource() = default;

Error TextSource::error(std::string message) const { return impl_->error_at(std::move(message), impl_->last); }

Error TextSource::error_at_next(std::string message) const {
    return impl_->error_at(std::move(message), impl_->lookahead_end);
}

Result<Kind> TextSource::peek() {
    if (impl_->plain_string || impl_->peek_plain_string()) return Kind::string;
    const Token token = impl_->peek_token();
    switch (token) {
    case Token::literal_null: return Kind::null;
    case Token::literal_true:
    case Token::literal_false: return Kind::boolean;
    case Token::value_string: return Kind::string;
    case Token::value_unsigned: return Kind::unsigned_integer;
    case Token::value_integer: return Kind::signed_integer;
    case Token::value_float:
        if (!std::isfinite(impl_->lexer.get_number_float())) {
            return std::unexpected(impl_->error_at("number out of range", impl_->lookahead_end));
        }
        return Kind::floating;
    case Token::begin_array: return Kind::array;
    case Token::begin_object: return Kind::object;
    default: return std::unexpected(impl_->value_error(token));
    }
}

Result<Scalar> TextSource::scalar() {
    const Kind kind = TRY(peek());
    Scalar out;
    out.kind = kind;
    if (const auto plain = impl_->plain_string) {
        out.string.assign(impl_->text.substr(plain->begin, plain->end - 1 - plain->begin));
        impl_->plain_string.reset();
        impl_->resume_at(plain->end, impl_->lookahead_end);
        return out;
    }
    auto& lexer = impl_->lexer;
    switch (kind) {
    case Kind::null: break;
    case Kind::boolean: out.boolean = impl_->lookahead == Token::literal_true; break;
    case Kind::unsigned_integer: out.unsigned_integer = lexer.get_number_unsigned(); break;
    case Kind::signed_integer: out.signed_integer = lexer.get_number_integer(); break;
    case Kind::floating: out.floating = lexer.get_number_float(); break;
    case Kind::string: out.string = std::move(lexer.get_string()); break;
    case Kind::array:
    case Kind::object: return std::unexpected(error("expected a scalar value"));
    }
    impl_->take();
    return out;
}

Result<void> TextSource::enter_array() { return impl_->drop_plain_string().enter(Token::begin_array); }
Result<void> TextSource::enter_object() { return impl_->drop_plain_string().enter(Token::begin_object); }

Result<bool> TextSource::next_element() {
    auto& in = impl_->drop_plain_string();
    Token token = in.peek_token();
    if (token == Token::end_array) {
        in.leave();
        return false;
    }
    if (in.first.back()) {
        if (token == Token::end_of_input)
            return std::unexpected(in.error_at("EOF while parsing a list", in.lookahead_end));
        in.first.back() = false;
        return true;
    }
    if (token == Token::value_separator) {
        in.take();
        if (in.peek_token() == Token::end_array)
            return std::unexpected(in.error_at("trailing comma", in.lookahead_end));
        return true;
    }
    if (token == Token::end_of_input) return std::unexpected(in.error_at("EOF while parsing a list", in.lookahead_end));
    if (token == Token::parse_error) return std::unexpected(in.syntax_error());
    return std::unexpected(in.error_at("expected `,` or `]`", in.lookahead_end));
}

Result<std::optional<std::string_view>> TextSource::next_key_view() {
    if (const auto plain = impl_->drop_plain_string().plain_key()) return *plain;
    return Source::next_key_view();
}

Result<std::optional<std::string>> TextSource::next_key() {
    auto& in = impl_->drop_plain_string();
    if (const auto plain = in.plain_key()) {
        if (!*plain) return std::optional<std::string>{};
        return std::optional<std::string>{std::string(**plain)};
    }
    Token token = in.peek_token();
    if (token == Token::end_object) {
        in.leave();
        return std::optional<std::string>{};
    }
    if (!in.first.back()) {
        if (token == Token::value_separator) {
            in.take();
            token = in.peek_token();
            if (token == Token::end_object) return std::unexpected(in.error_at("trailing comma", in.lookahead_end));
        } else if (token == Token::end_of_input) {
            return std::unexpected(in.error_at("EOF while parsing an object", in.lookahead_end));
        } else if (token == Token::parse_error) {
            return std::unexpected(in.syntax_error());
        } else {
            return std::unexpected(in.error_at("expected `,` or `}`", in.lookahead_end));
        }
    }
    in.first.back() = false;
    if (token == Token::end_of_input)
        return std::unexpected(in.error_at("EOF while parsing an object", in.lookahead_end));
    if (token == Token::parse_error) return std::unexpected(in.syntax_error());
    if (token != Token::value_string) return std::unexpected(in.error_at("key must be a string", in.lookahead_end));
    std::string key = std::move(in.lexer.get_string());
    in.take();
    const Position key_end = in.last;
    token = in.peek_token();
    if (token == Token::end_of_input)
        return std::unexpected(in.error_at("EOF while parsing an object", in.lookahead_end));
    if (token == Token::parse_error) return std::unexpected(in.syntax_error());
    if (token != Token::name_separator) return std::unexpected(in.error_at("expected `:`", in.lookahead_end));
    in.take();
    // Errors about the key itself (a duplicate) point at the key, not at its colon.
    in.last = key_end;
    return std::optional<std::string>{std::move(key)};
}

// Skipping walks the value with a stack of its own instead of recursion, so an unknown key's
// value may nest deeper than the limit without costing stack; it is still checked in full.
Result<void> TextSource::skip() {
    auto& in = impl_->drop_plain_string();
    in.skipped_open.clear();
    if (in.lookahead == Token::uninitialized && in.skip_plain(in.skipped_open)) return {};
    const Kind kind = TRY(peek());
    if (kind != Kind::array && kind != Kind::object) {
        impl_->take();
        return {};
    }
    in.skipped_open.assign(1, kind == Kind::object);
    if (in.skip_plain(in.skipped_open)) return {};
    std::vector<bool> open; // true: object
    std::vector<bool> first;
    in.take();
    open.push_back(kind == Kind::object);
    first.push_back(true);
    while (!open.empty()) {
        Token token = in.peek_token();
        const bool is_object = open.back();
        const Token closing = is_object ? Token::end_object : Token::end_array;
        if (token == closing) {
            in.take();
            open.pop_back();
            first.pop_back();
            continue;
        }
        if (!first.back()) {
            if (token != Token::value_separator) {
                if (token == Token::end_of_input) {
                    return std::unexpected(in.error_at(
                        is_object ? "EOF while parsing an object" : "EOF while parsing a list", in.lookahead_end));
                }
                if (token == Token::parse_error) return std::unexpected(in.syntax_error());
                return std::unexpected(
                    in.error_at(is_object ? "expected `,` or `}`" : "expected `,` or `]`", in.lookahead_end));
            }
            in.take();
            token = in.peek_token();
            if (token == closing) return std::unexpected(in.error_at("trailing comma", in.lookahead_end));
        }
        first.back() = false;
        if (is_object) {
            if (token == Token::end_of_input)
                return std::unexpected(in.error_at("EOF while parsing an object", in.lookahead_end));
            if (token == Token::parse_error) return std::unexpected(in.syntax_error());
            if (token != Token::value_string)
                return std::unexpected(in.error_at("key must be a string", in.lookahead_end));
            in.take();
            token = in.peek_token();
            if (token == Token::end_of_input)
                return std::unexpected(in.error_at("EOF while parsing an object", in.lookahead_end));
            if (token != Token::name_separator) return std::unexpected(in.error_at("expected `:`", in.lookahead_end));
            in.take();
            token = in.peek_token();
        }
        switch (token) {
        case Token::begin_array:
        case Token::begin_object:
            in.take();
            open.push_back(token == Token::begin_object);
            first.push_back(true);
            break;
        case Token::literal_null:
        case Token::literal_true:
        case Token::literal_false:
        case Token::value_string:
        case Token::value_unsigned:
        case Token::value_integer: in.take(); break;
        case Token::value_float:
            if (!std::isfinite(in.lexer.get_number_float())) {
                return std::unexpected(in.error_at("number out of range", in.lookahead_end));
            }
            in.take();
            break;
        default: return std::unexpected(in.value_error(token));
        }
    }
    return {};
}

Error TextSource::too_many_elements(std::size_t) {
    impl_->drop_plain_string().peek_token();
    return impl_->error_at("trailing characters", impl_->lookahead_end);
}

Result<void> TextSource::finish() {
    const Token token = impl_->drop_plain_string().peek_token();
    if (token == Token::end_of_input) return {};
    if (token == Token::parse_error && impl_->offset() == 0) {
        return std::unexpected(impl_->syntax_error());
    }
    return std::unexpected(impl_->error_at("trailing characters", impl_->lexer_position()));
}

} // namespace quav::base::json
