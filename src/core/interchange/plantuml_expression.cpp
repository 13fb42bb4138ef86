/*
 * Evaluates the expressions in a diagram's preprocessor lines straight from their text, computing
 * each value as it parses instead of building a tree first. Control goes down one method per
 * precedence level, from "||" to single values, and comes back up with a value or with nothing,
 * which makes the enclosing expression fail too. The levels share one cursor that moves forward
 * through the text, and a counter of the bytes of work done. Variables are read from the scope;
 * functions, global assignments and the nesting depth belong to the host, so an expression
 * evaluated inside another still counts against the same depth. The free helpers cut names, lists
 * and quotes out of raw text for the parser.
 */
#include "core/interchange/plantuml_expression.hpp"

#include "base/json/parse.hpp"
#include "base/unicode_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

namespace quav::core::interchange::preprocessing {

// Every text counts as true, even "" and "0"; %boolval is the built-in that reads a text's
// content. Null and empty arrays or objects are false.
bool truthy(const PreValue& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0;
    if (value.is_string()) return true;
    if (value.is_array() || value.is_object()) return !value.empty();
    return false;
}

// Null becomes the empty text and booleans become "1" or "0", the same digits that comparisons
// yield. Fractions, arrays and objects are written as compact JSON on one line.
std::string as_text(const PreValue& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return std::to_string(value.get<long long>());
    if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
    if (value.is_null()) return {};
    // A text cut inside a character by %substr must not stop the import.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The cast matters: isalpha and isalnum are undefined for negative values, which a plain char can
// hold for bytes above 127.
bool name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }
// A name at the start of the text: "$" and letters, digits and "_", or a word without the "$".
std::string_view name_at(std::string_view text) {
    // The "$" stays part of the returned name, which is a view into the caller's text. "$ab-c"
    // gives "$ab"; "$1" and a lone "$" give an empty view, since a letter or "_" must follow.
    std::size_t end = !text.empty() && text[0] == '$' ? 1 : 0;
    if (end >= text.size() || !name_start(text[end])) return {};
    while (end < text.size() && name_char(text[end])) ++end;
    return text.substr(0, end);
}

// Where the parenthesis opened at `open` closes, quotes respected; npos when it never does.
std::size_t closing_parenthesis(std::string_view text, std::size_t open) {
    // `open` must be the index of a "(", so that the depth is 1 before the first ")" is met. In
    // "(a(b)c)" from 0 the depth runs 1, 2, 1, 0 and the result is 6.
    int depth = 0;
    char quote = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '"') quote = c;
        else if (c == '(') ++depth;
        else if (c == ')' && --depth == 0) return i;
    }
    return std::string_view::npos;
}

// The text split at the commas outside quotes and parentheses, each part trimmed.
std::vector<std::string> split_list(std::string_view text) {
    std::vector<std::string> parts;
    std::string current;
    bool quoted = false;
    int depth = 0;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        // Square and curly brackets count as well, so a JSON argument such as [1,2] stays one
        // part.
        if (!quoted && (c == '(' || c == '[' || c == '{')) ++depth;
        if (!quoted && (c == ')' || c == ']' || c == '}')) --depth;
        if (!quoted && depth == 0 && c == ',') {
            parts.emplace_back(base::trim_white_space(current));
            current.clear();
            continue;
        }
        current += c;
    }
    // Blank text gives no parts at all, but once a comma was seen the last part is kept even when
    // empty: "a," gives "a" and "".
    if (!base::trim_white_space(current).empty() || !parts.empty()) parts.emplace_back(base::trim_white_space(current));
    return parts;
}

std::string unquoted(std::string_view value) {
    value = base::trim_white_space(value);
    // The size check keeps a lone quote from being taken as both the opening and the closing one.
    // Just one pair is removed, and quotes inside stay.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return std::string(value);
}

namespace {

// In UTF-8 each byte after the first of a character has the form 10xxxxxx, so masking the top two
// bits tells it from a byte that starts one.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t code_points(std::string_view text) { return base::char_count(text); }

// The byte where the code point numbered `index` starts, or the text's end.
std::size_t byte_of(std::string_view text, std::size_t index) {
    // Counts starting bytes and steps over continuation bytes. In "añb", where "ñ" takes two
    // bytes, index 2 gives byte 3; index 3 is past the last character and gives the size, 4.
    std::size_t at = 0;
    for (std::size_t seen = 0; at < text.size(); ++at) {
        if (continuation(text[at])) continue;
        if (seen++ == index) return at;
    }
    return text.size();
}

// An expression of the preprocessor's conditions, loops, assignments and lines: numbers, quoted
// texts, variables with or without "$" and their JSON members (".name", "[0]", "[$key]"), JSON
// arrays and objects, parentheses, ! and unary -, * / %, + -, comparisons, && and ||, the
// diagram's functions and the built-ins below. Anything else leaves it unevaluated, and the
// directive's lines are left out under a warning.
class Expression {
public:
    // The text is viewed and the scope and host are held by reference, so all three must outlive
    // the object. The cursor is never reset: one object serves one evaluation.
    Expression(std::string_view text, const Scope& scope, Host& host) : text_(text), scope_(scope), host_(host) {}

    // The bytes of text the joins made, those too long to keep included.
    [[nodiscard]] std::size_t made() const { return made_; }

    std::optional<PreValue> evaluate() {
        auto value = either();
        skip_space();
        // Text left over means failure, not a partial result: "1 2" yields nothing although "1"
        // was read.
        if (!value || at_ != text_.size()) return std::nullopt;
        return value;
    }

    // The value a line's text starts with ("$x.name", "$f(1)", "%upper($x)") and how many bytes
    // it took; nothing when it is none.
    std::optional<std::pair<PreValue, std::size_t>> leading() {
        // Operators are not read here: "$x + 1" gives the value of $x and 2 bytes, and the rest
        // stays with the line.
        auto value = primary();
        if (!value) return std::nullopt;
        return std::pair{std::move(*value), at_};
    }

private:
    // Parentheses and calls nest this deep at most, and a text is this long at most.
    // The nesting counts over the expressions that functions evaluate inside one another, so
    // that calls nested to their cap cannot multiply it on the machine's stack.
    static constexpr std::size_t kMostNesting = 128;
    static constexpr std::size_t kMostText = 64 * 1024;
    static constexpr std::size_t kMostPieces = 10'000;

    // One level of parentheses, operators or calls, given back when it ends.
    class Nested {
    public:
        // The counter is the host's own, raised here and lowered by the destructor, so every early
        // return gives its level back. Copying is forbidden because a copy would lower the counter
        // a second time.
        explicit Nested(std::size_t& depth) : depth_(depth) { ++depth_; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;
        ~Nested() { --depth_; }
        [[nodiscard]] bool too_deep() const { return depth_ > kMostNesting; }

    private:
        std::size_t& depth_;
    };

    void skip_space() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
    }
    bool take(std::string_view token) {
        skip_space();
        // The cursor moves past blanks even when the token does not match, which does no harm as
        // the callers ignore blanks there anyway. A match is by prefix, so longer tokens have to
        // be tried before shorter ones.
        if (!text_.substr(at_).starts_with(token)) return false;
        at_ += token.size();
        return true;
    }
    // Truth values are the integers 1 and 0, not JSON booleans, so that a comparison's result can
    // be added or written into a line like any number.
    static PreValue boolean(bool value) { return PreValue(value ? 1 : 0); }

    std::optional<PreValue> either() {
        auto left = both();
        while (left && take("||")) {
            // The right side is evaluated even when the left one already decides the result,
            // because evaluating is also what moves the cursor past it. A right side without a
            // value therefore fails the whole expression, and functions called in it do run;
            // both() works the same way.
            auto right = both();
            if (!right) return std::nullopt;
            left = boolean(truthy(*left) || truthy(*right));
        }
        return left;
    }
    std::optional<PreValue> both() {
        auto left = equality();
        while (left && take("&&")) {
            auto right = equality();
            if (!right) return std::nullopt;
            left = boolean(truthy(*left) && truthy(*right));
        }
        return left;
    }
    int compare(const PreValue& a, const PreValue& b) {
        // Values are ordered as numbers only when both are numbers; otherwise both are compared as
        // text, byte by byte. So 10 is greater than 9, but 10 against "9" is less, since "1" sorts
        // before "9". A JSON true equals 1, as both become the text "1".
        if (a.is_number() && b.is_number()) {
            const double x = a.get<double>();
            const double y = b.get<double>();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const std::string left = as_text(a);
        const std::string right = as_text(b);
        // Turning values into text copies them, so their length counts as work even though no text
        // is kept.
        made_ += left.size() + right.size();
        return left.compare(right);
    }
    std::optional<PreValue> equality() {
        auto left = relation();
        while (left) {
            const bool equal = take("==");
            if (!equal && !take("!=")) break;
            auto right = relation();
            if (!right) return std::nullopt;
            // `equal` is false for "!=", which turns the outcome round: for 1 != 2 the comparison
            // gives false, and false == false yields 1.
            left = boolean((compare(*left, *right) == 0) == equal);
        }
        return left;
    }
    std::optional<PreValue> relation() {
        auto left = sum();
        while (left) {
            int sense = 0;
            // The two-character operators come first; were "<" tried before "<=", it would match
            // and leave the "=" to break the right side.
            if (take("<=")) sense = 1;
            else if (take(">=")) sense = 2;
            else if (take("<")) sense = 3;
            else if (take(">")) sense = 4;
            else break;
            auto right = sum();
            if (!right) return std::nullopt;
            const int order = compare(*left, *right);
            left = boolean(sense == 1 ? order <= 0 : sense == 2 ? order >= 0 : sense == 3 ? order < 0 : order > 0);
        }
        return left;
    }
    std::optional<PreValue> sum() {
        auto left = product();
        while (left) {
            skip_space();
            if (at_ >= text_.size() || (text_[at_] != '+' && text_[at_] != '-')) break;
            const char op = text_[at_++];
            auto right = product();
            if (!right) return std::nullopt;
            // Two integers are added, and any other pair is joined as text by "+". Evaluation runs
            // from left to right, so 1 + 2 + "a" gives "3a" while "a" + 1 + 2 gives "a12".
            // Subtraction has no meaning for texts and yields nothing.
            if (left->is_number_integer() && right->is_number_integer()) {
                const long long x = left->get<long long>();
                const long long y = right->get<long long>();
                long long result = 0;
                // Signed overflow is undefined in C++, so the built-ins detect it and the
                // expression is given up instead of wrapping round.
                if (op == '+' ? __builtin_add_overflow(x, y, &result) : __builtin_sub_overflow(x, y, &result))
                    return std::nullopt;
                left = PreValue(result);
            } else if (op == '+') {
                std::string joined = as_text(*left) + as_text(*right);
                made_ += joined.size();
                // A text that doubles itself in a loop would have filled the memory in a few dozen rounds.
                if (joined.size() > kMostText) return std::nullopt;
                left = PreValue(std::move(joined));
            } else {
                return std::nullopt;
            }
        }
        return left;
    }
    std::optional<PreValue> product() {
        auto left = unary();
        while (left) {
            skip_space();
            if (at_ >= text_.size() || (text_[at_] != '*' && text_[at_] != '/' && text_[at_] != '%')) break;
            // "%name(" calls a function: no operator.
            if (text_[at_] == '%' && at_ + 1 < text_.size() && name_start(text_[at_ + 1])) break;
            const char op = text_[at_++];
            auto right = unary();
            if (!right || !left->is_number_integer() || !right->is_number_integer()) return std::nullopt;
            const long long x = left->get<long long>();
            const long long y = right->get<long long>();
            long long result = 0;
            if (op == '*') {
                if (__builtin_mul_overflow(x, y, &result)) return std::nullopt;
            } else {
                // Division by zero and the smallest integer divided by -1, whose result does not
                // fit, are undefined in C++ and can stop the process. Other quotients are cut
                // toward zero: -7 / 2 is -3 and -7 % 2 is -1.
                if (y == 0 || (x == std::numeric_limits<long long>::min() && y == -1)) return std::nullopt;
                result = op == '/' ? x / y : x % y;
            }
            left = PreValue(result);
        }
        return left;
    }
    std::optional<PreValue> unary() {
        // unary() and primary() each take a level, so a pair of parentheses costs two. With the
        // counter at zero, a number inside 63 pairs reaches level 128 and is still read; with 64
        // pairs it would need 130 and gives nothing.
        const Nested nested(host_.nesting());
        if (nested.too_deep()) return std::nullopt;
        std::optional<PreValue> value;
        if (take("!")) {
            value = unary();
            if (value) value = boolean(!truthy(*value));
        } else if (take("-")) {
            value = unary();
            // The smallest integer has no positive counterpart, so negating it would overflow.
            // Minus before anything but an integer yields nothing.
            if (value && value->is_number_integer() && value->get<long long>() != std::numeric_limits<long long>::min())
                value = PreValue(-value->get<long long>());
            else value.reset();
        } else {
            value = primary();
        }
        return value;
    }
    // "(" already taken: the arguments up to the closing ")".
    std::optional<std::vector<PreValue>> arguments() {
        std::vector<PreValue> values;
        // "()" is an empty list, but a trailing comma is not allowed: after "1," another
        // expression must follow.
        if (take(")")) return values;
        do {
            auto argument = either();
            if (!argument) return std::nullopt;
            values.push_back(std::move(*argument));
        } while (take(","));
        if (!take(")")) return std::nullopt;
        return values;
    }
    // At the "(" of an unquoted function's call: each argument's value where it is an expression,
    // else its text ("Call(a 1, b 1)").
    std::optional<std::vector<PreValue>> texts() {
        // The extent of the call is found before its parts are read, since unquoted text may be no
        // expression at all and could not guide the cursor to the closing parenthesis.
        const auto close = closing_parenthesis(text_, at_);
        if (close == std::string_view::npos) return std::nullopt;
        std::vector<PreValue> values;
        for (const auto& part : split_list(text_.substr(at_ + 1, close - at_ - 1))) {
            // Each part gets a parser and cursor of its own, while the host's nesting counter
            // carries on and the work is added to this parser's count. A part that fails is kept
            // as text, so "a 1" arrives as the text "a 1".
            auto value = evaluate_expression(part, scope_, host_, made_);
            values.push_back(value ? std::move(*value) : PreValue(unquoted(part)));
        }
        at_ = close + 1;
        return values;
    }
    std::optional<PreValue> primary() {
        const Nested nested(host_.nesting());
        if (nested.too_deep()) return std::nullopt;
        return primary_value();
    }
    std::optional<PreValue> primary_value() {
        skip_space();
        if (at_ >= text_.size()) return std::nullopt;
        const char c = text_[at_];
        if (c == '(') {
            ++at_;
            // Starts again at the lowest precedence, which is what lets parentheses override the
            // order of the operators.
            auto value = either();
            if (!value || !take(")")) return std::nullopt;
            return value;
        }
        if (c == '"' || c == '\'') {
            // The text ends at the next quote of the same kind. Backslashes have no special
            // meaning, so the other kind of quote is the way to hold one.
            const auto close = text_.find(c, at_ + 1);
            if (close == std::string_view::npos) return std::nullopt;
            PreValue value(std::string(text_.substr(at_ + 1, close - at_ - 1)));
            at_ = close + 1;
            return value;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
            long long number = 0;
            // Reads digits only and stops at the first other character: "1.5" gives 1 and leaves
            // ".5" for the caller. A number too large for long long yields nothing.
            const auto [end, error] = std::from_chars(text_.data() + at_, text_.data() + text_.size(), number);
            if (error != std::errc()) return std::nullopt;
            at_ = static_cast<std::size_t>(end - text_.data());
            return PreValue(number);
        }
        if (c == '[' || c == '{') return json_literal();
        if (c == '%') {
            ++at_;
            const std::string name(name_at(text_.substr(at_)));
            at_ += name.size();
            // A built-in's name carries no "$", so "%$x(" is refused.
            if (name.empty() || name[0] == '$' || !take("(")) return std::nullopt;
            auto values = arguments();
            if (!values) return std::nullopt;
            return call(name, *values);
        }
        const std::string_view name = name_at(text_.substr(at_));
        if (name.empty()) return std::nullopt;
        at_ += name.size();
        // A function call needs its "(" directly after the name. Where the host knows no such
        // function, the name is looked up as a variable and the parenthesis is left to the caller.
        if (at_ < text_.size() && text_[at_] == '(' && host_.has_function(name)) {
            // texts() expects the cursor on the "(", while arguments() expects it already taken,
            // hence the extra step in the second branch.
            auto values = host_.takes_texts(name) ? texts() : (++at_, arguments());
            if (!values) return std::nullopt;
            auto value = host_.call_function(name, std::move(*values));
            if (!value) return std::nullopt;
            return members(std::move(*value));
        }
        const PreValue* value = scope_.find(name);
        if (value == nullptr) return std::nullopt;
        return members(*value);
    }
    // ".name", "[0]" and "[$key]" after a JSON value, as far as they lead to a member: a text
    // after a plain value ("$host.example.com") is left to the line.
    std::optional<PreValue> members(const PreValue& whole) {
        const PreValue* value = &whole;
        // Walks by pointer without copying the steps between. The pointer leads into `whole`,
        // which lives until the return, where the member found is copied out.
        while (at_ < text_.size() && value->is_structured()) {
            if (text_[at_] == '.' && value->is_object()) {
                const std::string_view key = name_at(text_.substr(at_ + 1));
                if (key.empty() || key[0] == '$') break;
                const auto found = value->find(std::string(key));
                if (found == value->end()) break;
                value = &*found;
                at_ += 1 + key.size();
            } else if (text_[at_] == '[') {
                const std::size_t from = at_;
                ++at_;
                auto index = either();
                const PreValue* member = index && take("]") ? member_at(*value, *index) : nullptr;
                if (member == nullptr) {
                    // An index that leads nowhere is given back to the text. For an array of
                    // three, "$a[9]" yields the whole array with "[9]" unread: leading() leaves
                    // that to the line, while evaluate() fails on it.
                    at_ = from;
                    break;
                }
                value = member;
            } else {
                break;
            }
        }
        // The member alone is copied, and what it holds counts as work: a loop that reads a large
        // JSON value in each round copied it whole every time.
        made_ += weight(*value);
        return *value;
    }
    static const PreValue* member_at(const PreValue& value, const PreValue& index) {
        // The range is checked here because the library's constant operator[] does not check it
        // for arrays. Arrays take integers and objects take texts; any other pairing finds no
        // member.
        if (value.is_array() && index.is_number_integer() && index.get<long long>() >= 0 &&
            static_cast<std::size_t>(index.get<long long>()) < value.size())
            return &value[static_cast<std::size_t>(index.get<long long>())];
        if (value.is_object() && index.is_string()) {
            const auto found = value.find(index.get<std::string>());
            if (found != value.end()) return &*found;
        }
        return nullptr;
    }
    // The memory a JSON value's arrays and objects hold, as many values as they have.
    static std::size_t weight(const PreValue& value) {
        if (!value.is_structured()) return 0;
        std::size_t values = 0;
        // An explicit list instead of recursion, so deeply nested JSON does not use up the
        // machine's stack. For [1,[2,3]] it counts five values: the two arrays and three numbers.
        std::vector<const PreValue*> open{&value};
        while (!open.empty()) {
            const PreValue* at = open.back();
            open.pop_back();
            ++values;
            if (at->is_structured())
                for (const auto& member : *at) open.push_back(&member);
        }
        return values * (sizeof(PreValue) + sizeof(std::string));
    }
    // "[...]" or "{...}" up to its closing bracket, read as JSON.
    std::optional<PreValue> json_literal() {
        // Only the literal's extent is found here. Kinds of bracket are not told apart, as the
        // JSON parser judges the content. Brackets inside quotes are skipped, and a backslash
        // skips the next character so that \" does not end the quoted part.
        std::size_t depth = 0;
        bool quoted = false;
        for (std::size_t i = at_; i < text_.size(); ++i) {
            const char c = text_[i];
            if (quoted) {
                if (c == '\\') ++i;
                else if (c == '"') quoted = false;
                continue;
            }
            if (c == '"') quoted = true;
            else if (c == '[' || c == '{') ++depth;
            else if ((c == ']' || c == '}') && --depth == 0) {
                auto value = base::json::parse(text_.substr(at_, i + 1 - at_));
                if (!value) return std::nullopt;
                at_ = i + 1;
                return members(std::move(*value));
            }
        }
        return std::nullopt;
    }
    // "true", "false", "1", "0" and numbers as a condition reads them.
    static std::optional<PreValue> boolval(const PreValue& value) {
        if (!value.is_string()) return boolean(truthy(value));
        // Case and surrounding blanks do not matter: " TRUE " gives 1. Blank text gives 0, and
        // other words such as "yes" yield nothing instead of a guess.
        const std::string text = base::to_lower(base::trim_white_space(value.get_ref<const std::string&>()));
        if (text == "true" || text == "1") return boolean(true);
        if (text == "false" || text == "0" || text.empty()) return boolean(false);
        return std::nullopt;
    }
    // What a list of texts holds beside its characters, each counted as work: ten thousand
    // empty pieces of a long text cost far more than its bytes.
    static std::size_t memory_of(const PreValue& list) {
        return list.size() * (sizeof(PreValue) + sizeof(std::string));
    }

    std::optional<PreValue> call(std::string_view name, const std::vector<PreValue>& arguments) {
        // A built-in reads its texts whole: a loop that hands it a long text in every round does
        // that work however little it writes.
        for (const auto& argument : arguments)
            if (argument.is_string()) made_ += argument.get_ref<const std::string&>().size();
        const auto text = [&](std::size_t i) { return as_text(arguments[i]); };
        const auto count = arguments.size();
        const auto integer = [&](std::size_t i) { return arguments[i].is_number_integer(); };
        // Each built-in is chosen by name, argument count and, for some, argument type. Lengths
        // and positions are in characters, not bytes: "añb" has length 3.
        if (name == "strlen" && count == 1) return PreValue(static_cast<long long>(code_points(text(0))));
        if (name == "upper" && count == 1) return PreValue(base::to_upper(text(0)));
        if (name == "lower" && count == 1) return PreValue(base::to_lower(text(0)));
        if (name == "string" && count == 1) return PreValue(text(0));
        if (name == "not" && count == 1) return boolean(!truthy(arguments[0]));
        if (name == "boolval" && count == 1) return boolval(arguments[0]);
        if (name == "true" && count == 0) return boolean(true);
        if (name == "false" && count == 0) return boolean(false);
        if (name == "newline" && count == 0) return PreValue("\n");
        if (name == "breakline" && count == 0) return PreValue("\\n");
        if (name == "size" && count == 1) {
            if (arguments[0].is_array() || arguments[0].is_object())
                return PreValue(static_cast<long long>(arguments[0].size()));
            return PreValue(static_cast<long long>(code_points(text(0))));
        }
        if (name == "intval" && count == 1) {
            if (integer(0)) return arguments[0];
            long long number = 0;
            const std::string digits(base::trim_white_space(text(0)));
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
            // The whole text must be a number: "12a" and the empty text yield nothing, while "-5"
            // is read.
            if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
            return PreValue(number);
        }
        if (name == "strpos" && count == 2) {
            const std::string whole = text(0);
            const auto found = whole.find(text(1));
            if (found == std::string::npos) return PreValue(-1LL);
            // The position found is in bytes and is turned into characters by counting those
            // before it: "b" in "añb" lies at byte 3 and gives 2, which fits %substr.
            return PreValue(static_cast<long long>(code_points(std::string_view(whole).substr(0, found))));
        }
        if (name == "substr" && (count == 2 || count == 3) && integer(1) && (count == 2 || integer(2))) {
            const std::string whole = text(0);
            const long long from = arguments[1].get<long long>();
            const long long length = count == 3 ? arguments[2].get<long long>() : std::numeric_limits<long long>::max();
            if (from < 0 || length <= 0) return PreValue(std::string());
            // Start and end are character positions turned into bytes. For "añb" from 1 with
            // length 1 they are bytes 1 and 3, which gives the whole "ñ" and not half of it.
            const std::size_t start = byte_of(whole, static_cast<std::size_t>(from));
            const std::size_t end = length > static_cast<long long>(whole.size())
                                        ? whole.size()
                                        : byte_of(whole, static_cast<std::size_t>(from + length));
            return PreValue(whole.substr(start, end - start));
        }
        if (name == "chr" && count == 1 && integer(0)) {
            const long long code = arguments[0].get<long long>();
            // Surrogates, 0xD800 to 0xDFFF, and values above 0x10FFFF are no Unicode characters
            // and have no valid UTF-8 form. Zero is refused as well.
            if (code <= 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
            std::string character;
            base::append_utf8(character, static_cast<char32_t>(code));
            return PreValue(std::move(character));
        }
        if (name == "ord" && count == 1) {
            const std::string whole = text(0);
            if (whole.empty()) return PreValue(0LL);
            const char32_t code = base::decode_char(whole, 0).code;
            // A byte that does not decode gives its own value from 0 to 255, so malformed text
            // still has an answer.
            return PreValue(code == base::kInvalidByte ? static_cast<long long>(static_cast<unsigned char>(whole[0]))
                                                       : static_cast<long long>(code));
        }
        if (name == "dec2hex" && count == 1 && integer(0)) {
            const long long number = arguments[0].get<long long>();
            if (number < 0) return std::nullopt;
            // Lower-case digits without a prefix: 255 gives "ff". %hex2dec takes that form back
            // and refuses "0xff", because reading stops at the "x".
            return PreValue(fmt::format("{:x}", number));
        }
        if (name == "hex2dec" && count == 1) {
            long long number = 0;
            const std::string digits(base::trim_white_space(text(0)));
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number, 16);
            if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
            return PreValue(number);
        }
        if (name == "str2json" && count == 1) {
            auto value = base::json::parse(text(0));
            if (!value) return std::nullopt;
            return std::move(*value);
        }
        if (name == "json_key_exists" && count == 2)
            return boolean(arguments[0].is_object() && arguments[0].contains(text(1)));
        if (name == "get_json_keys" && count == 1) {
            PreValue keys = PreValue::array();
            if (arguments[0].is_object())
                for (const auto& [key, member] : arguments[0].items()) keys.push_back(key);
            made_ += memory_of(keys);
            return keys;
        }
        if (name == "splitstr" && count == 2) {
            const std::string whole = text(0);
            const std::string separator = text(1);
            // An empty separator is found at every position without moving on, so the loop would
            // only add empty pieces.
            if (separator.empty()) return std::nullopt;
            PreValue parts = PreValue::array();
            for (std::size_t at = 0;;) {
                // More pieces than a loop may take rounds are no list to read; what was cut so far
                // was work done all the same.
                if (parts.size() == kMostPieces) {
                    made_ += memory_of(parts);
                    return std::nullopt;
                }
                // Empty pieces are kept: "a,,b" split at "," gives three. A text without the
                // separator gives one piece, the text itself. Exactly 10,000 pieces are still
                // returned; needing one more makes the call fail.
                const auto next = whole.find(separator, at);
                parts.push_back(whole.substr(at, next == std::string::npos ? std::string::npos : next - at));
                if (next == std::string::npos) break;
                at = next + separator.size();
            }
            made_ += memory_of(parts);
            return parts;
        }
        if ((name == "variable_exists" || name == "get_variable_value") && count == 1) {
            const PreValue* found = scope_.find(text(0));
            if (name == "variable_exists") return boolean(found != nullptr);
            // A missing variable reads as empty text instead of failing, so a caller that must
            // tell the two apart asks %variable_exists first.
            if (found == nullptr) return PreValue(std::string());
            made_ += weight(*found);
            return *found;
        }
        if (name == "set_variable_value" && count == 2) {
            host_.set_global(text(0), arguments[1]);
            // The assignment takes effect at once, while the rest of the expression is still being
            // read. The empty result lets the call stand in a line without adding text to it.
            return PreValue(std::string());
        }
        if (name == "function_exists" && count == 1) return boolean(host_.has_callable(text(0)));
        if (name == "call_user_func" && count >= 1) {
            // The first argument names the function and the others are passed on in order.
            if (!host_.has_function(text(0))) return std::nullopt;
            return host_.call_function(text(0), std::vector<PreValue>(arguments.begin() + 1, arguments.end()));
        }
        // The environment, files, the clock and the rest: an import that read them would carry
        // the importing machine into the model, or differ from one day to the next.
        host_.not_evaluated_builtin(name);
        return std::nullopt;
    }

    std::string_view text_;
    const Scope& scope_;
    Host& host_;
    std::size_t at_ = 0;
    std::size_t made_ = 0;
};

} // namespace

// The work is added to `made` even when no value results, so a caller that sums it over many
// evaluations also sees what failed ones cost. The count is added to, never reset.
std::optional<PreValue> evaluate_expression(std::string_view text, const Scope& scope, Host& host, std::size_t& made) {
    Expression expression(text, scope, host);
    auto value = expression.evaluate();
    made += expression.made();
    return value;
}

// The byte count in the result starts at the beginning of `text` and includes blanks skipped
// before the value.
std::optional<std::pair<PreValue, std::size_t>> leading_value(std::string_view text, const Scope& scope, Host& host,
                                                              std::size_t& made) {
    Expression expression(text, scope, host);
    auto value = expression.leading();
    made += expression.made();
    return value;
}

} // namespace quav::core::interchange::preprocessing
