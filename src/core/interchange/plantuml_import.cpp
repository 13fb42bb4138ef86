#include "core/interchange/plantuml_import.hpp"

#include "base/id_table.hpp"
#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "base/regex.hpp"
#include "base/replace_all.hpp"
#include "base/unicode_text.hpp"
#include "core/interchange/deployment_nodes.hpp"
#include "core/interchange/text_helpers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

namespace quav::core::interchange {

namespace {

using base::Regex;
using base::replace_all;
using vocabulary::ElementKind;
using Groups = std::vector<std::optional<std::string_view>>;

// The patterns are the program's own: one that does not compile is a programming error.
Regex statement_pattern(std::string_view pattern) { return Regex::must_compile(pattern, {.dollar_end_only = true}); }

// The groups of a match at the start of the statement; none also when a limit was reached.
std::optional<Groups> groups_of(const Regex& pattern, std::string_view statement) {
    auto match = pattern.first_match(statement);
    if (!match) return std::nullopt;
    return std::move(match->groups);
}

struct Patterns {
    Regex aliased = statement_pattern(R"(^(\w+)\s+(\w+)\s+as\s+("[^"]*"|\[[^\]]*\])\s*(\{)?\s*$)");
    Regex plain =
        statement_pattern(R"(^(\w+)\s+("[^"]*"|\[[^\]]*\]|[\w.]+)(?:\s+as\s+(\w+))?(?:\s*<<[^>]*>>)?\s*(\{)?\s*$)");
    Regex bracket = statement_pattern(R"(^\[([^\]]+)\](?:\s+as\s+(\w+))?\s*$)");
    Regex arrow = statement_pattern(R"(^(\S.*?)\s+([<*o]?[-.]+(?:\w+[-.]+)?[>*o]?)\s+(\S.*?)\s*(?::\s*(.*))?$)");
};

const Patterns& patterns() {
    static const Patterns compiled;
    return compiled;
}

std::string_view trim(std::string_view text) { return base::trim_white_space(text); }

// Double quotes and square brackets cut from both ends.
std::string_view strip_label(std::string_view text) {
    while (!text.empty() && (text.front() == '"' || text.front() == '[' || text.front() == ']')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == '"' || text.back() == '[' || text.back() == ']')) text.remove_suffix(1);
    return text;
}

// What the author wrote on purpose and the reader passes over, counted over every block of the
// file so that the import can say what it left behind.
struct Skipped {
    std::size_t styles = 0;
    std::size_t properties = 0;
    std::size_t notes = 0;
    std::size_t layout_hints = 0;
    // Preprocessor functions, which return values inside other lines, are not evaluated; the
    // procedures that called themselves past the depth cap; whether expansion hit its size cap.
    std::set<std::string, std::less<>> functions;
    std::set<std::string, std::less<>> too_deep;
    bool expansion_capped = false;
    // Conditions, lists and assignments that could not be evaluated (the first few named), loops
    // stopped at the cap on rounds, blocks nested past the cap.
    std::size_t not_evaluated = 0;
    std::vector<std::string> unevaluated;
    bool rounds_capped = false;
    bool generated_capped = false;
    // The text the loops' rounds and the calls read and the expressions and variables make, over
    // every block: a round of little text that copies a long one does its work whatever it writes.
    std::size_t preprocessed = 0;
    bool work_capped = false;
    std::size_t blocks_too_deep = 0;

    void tally(std::string_view statement) {
        auto paren = statement.find('(');
        std::string_view name = statement.substr(0, paren);
        if (paren != std::string_view::npos) {
            if ((name.starts_with("Add") && name.ends_with("Tag")) ||
                (name.starts_with("Update") && name.ends_with("Style")))
                ++styles;
            if (name == "AddProperty") ++properties;
            if (name.starts_with("Lay_")) ++layout_hints;
        }
        if (statement == "note" || statement.starts_with("note ")) ++notes;
    }

    void warn(std::vector<std::string>& warnings) const {
        if (styles > 0)
            warnings.push_back(fmt::format(
                "Skipped {} (tags, style updates, skin parameters): elements and relationships take the app's own "
                "look.",
                counted(styles, "style definition", "style definitions")));
        if (properties > 0)
            warnings.push_back(
                fmt::format("Skipped {} (AddProperty): only names, technologies and descriptions are read.",
                            counted(properties, "property", "properties")));
        if (notes > 0)
            warnings.push_back(
                fmt::format("Skipped {}: only elements and relationships are read.", counted(notes, "note", "notes")));
        if (layout_hints > 0)
            warnings.push_back(fmt::format("Skipped {} (Lay_ macros): the app lays out each view itself.",
                                           counted(layout_hints, "layout hint", "layout hints")));
        const auto names = [](const std::set<std::string, std::less<>>& set) {
            std::string joined;
            for (const auto& name : set) joined += (joined.empty() ? "" : ", ") + name;
            return joined;
        };
        if (!functions.empty())
            warnings.push_back(fmt::format("Skipped the !function definition(s) {}: they are not evaluated, and the "
                                           "lines that call them were read as written.",
                                           names(functions)));
        if (!too_deep.empty())
            warnings.push_back(fmt::format("Stopped expanding !procedure {} after {} nested calls: the calls deeper "
                                           "than that were not read.",
                                           names(too_deep), kProcedureDepth));
        if (expansion_capped)
            warnings.push_back("Stopped expanding !procedure calls after 10,000 calls or 1 MB of text: the calls "
                               "after that were not read.");
        if (not_evaluated > 0) {
            std::string named;
            for (const auto& line : unevaluated) named += (named.empty() ? "" : "; ") + line;
            warnings.push_back(fmt::format("Left out the lines under {} preprocessor directive(s) that could not be "
                                           "evaluated ({}{}): what they hold was not read.",
                                           not_evaluated, named, not_evaluated > unevaluated.size() ? "; …" : ""));
        }
        if (generated_capped)
            warnings.push_back("Stopped writing the lines that !foreach, !while and variables make after 1 MB of "
                               "text: the lines after that were not read.");
        if (rounds_capped)
            warnings.push_back("Stopped repeating !foreach and !while after 10,000 rounds: the rounds after that were "
                               "not read.");
        if (work_capped)
            warnings.push_back("Stopped repeating !foreach and !while and calling !procedure after they had read or "
                               "made 32 MB of text: the rounds and calls after that were not read.");
        if (blocks_too_deep > 0)
            warnings.push_back(fmt::format("Left out {} !if, !foreach or !while block(s) nested more than 64 deep: what "
                                           "they hold was not read.",
                                           blocks_too_deep));
    }

    static constexpr std::size_t kProcedureDepth = 16;
};

// A value of the preprocessor: a number, a text, or a JSON array or object to loop over.
using PreValue = base::json::Value;

bool truthy(const PreValue& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0;
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        return !text.empty() && text != "false" && text != "0";
    }
    if (value.is_array() || value.is_object()) return !value.empty();
    return false;
}

std::string as_text(const PreValue& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return std::to_string(value.get<long long>());
    if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
    if (value.is_null()) return {};
    return value.dump();
}

std::size_t code_points(std::string_view text) {
    return static_cast<std::size_t>(std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The variables a line of the preprocessor sees: its procedure's own, then the diagram's.
struct Scope {
    std::unordered_map<std::string, PreValue> own;
    Scope* outer = nullptr;

    const PreValue* find(std::string_view name) const {
        for (const Scope* at = this; at != nullptr; at = at->outer)
            if (auto found = at->own.find(std::string(name)); found != at->own.end()) return &found->second;
        return nullptr;
    }
    Scope& global() { return outer == nullptr ? *this : outer->global(); }
};

// An expression of the preprocessor's conditions, loops and assignments: numbers, quoted texts,
// variables, JSON arrays and objects, parentheses, ! and unary -, * / %, + -, comparisons, &&
// and ||, and the built-in functions below. Anything else (a function of the diagram's own, a
// bare word) leaves it unevaluated, and the directive's lines are left out under a warning.
class Expression {
public:
    Expression(std::string_view text, const Scope& scope) : text_(text), scope_(scope) {}

    // The bytes of text the joins made, those too long to keep included.
    [[nodiscard]] std::size_t made() const { return made_; }

    std::optional<PreValue> evaluate() {
        auto value = either();
        skip_space();
        if (!value || at_ != text_.size()) return std::nullopt;
        return value;
    }

private:
    // Parentheses and calls nest this deep at most, and a text is this long at most.
    static constexpr std::size_t kMostNesting = 64;
    static constexpr std::size_t kMostText = 64 * 1024;

    void skip_space() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
    }
    bool take(std::string_view token) {
        skip_space();
        if (!text_.substr(at_).starts_with(token)) return false;
        at_ += token.size();
        return true;
    }
    static PreValue boolean(bool value) { return PreValue(value ? 1 : 0); }

    std::optional<PreValue> either() {
        auto left = both();
        while (left && take("||")) {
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
    static int compare(const PreValue& a, const PreValue& b) {
        if (a.is_number() && b.is_number()) {
            const double x = a.get<double>();
            const double y = b.get<double>();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        return as_text(a).compare(as_text(b));
    }
    std::optional<PreValue> equality() {
        auto left = relation();
        while (left) {
            const bool equal = take("==");
            if (!equal && !take("!=")) break;
            auto right = relation();
            if (!right) return std::nullopt;
            left = boolean((compare(*left, *right) == 0) == equal);
        }
        return left;
    }
    std::optional<PreValue> relation() {
        auto left = sum();
        while (left) {
            int sense = 0;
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
            if (left->is_number_integer() && right->is_number_integer()) {
                const long long x = left->get<long long>();
                const long long y = right->get<long long>();
                long long result = 0;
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
            if (text_[at_] == '%' && at_ + 1 < text_.size() && std::isalpha(static_cast<unsigned char>(text_[at_ + 1])))
                break;
            const char op = text_[at_++];
            auto right = unary();
            if (!right || !left->is_number_integer() || !right->is_number_integer()) return std::nullopt;
            const long long x = left->get<long long>();
            const long long y = right->get<long long>();
            long long result = 0;
            if (op == '*') {
                if (__builtin_mul_overflow(x, y, &result)) return std::nullopt;
            } else {
                if (y == 0 || (x == std::numeric_limits<long long>::min() && y == -1)) return std::nullopt;
                result = op == '/' ? x / y : x % y;
            }
            left = PreValue(result);
        }
        return left;
    }
    std::optional<PreValue> unary() {
        if (++nesting_ > kMostNesting) return std::nullopt;
        std::optional<PreValue> value;
        if (take("!")) {
            value = unary();
            if (value) value = boolean(!truthy(*value));
        } else if (take("-")) {
            value = unary();
            if (value && value->is_number_integer() && value->get<long long>() != std::numeric_limits<long long>::min())
                value = PreValue(-value->get<long long>());
            else
                value.reset();
        } else {
            value = primary();
        }
        --nesting_;
        return value;
    }
    std::string_view name_at() {
        const std::size_t from = at_;
        while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) != 0 || text_[at_] == '_')) ++at_;
        return text_.substr(from, at_ - from);
    }
    std::optional<PreValue> primary() {
        skip_space();
        if (at_ >= text_.size()) return std::nullopt;
        const char c = text_[at_];
        if (c == '(') {
            ++at_;
            auto value = either();
            if (!value || !take(")")) return std::nullopt;
            return value;
        }
        if (c == '"' || c == '\'') {
            const auto close = text_.find(c, at_ + 1);
            if (close == std::string_view::npos) return std::nullopt;
            PreValue value(std::string(text_.substr(at_ + 1, close - at_ - 1)));
            at_ = close + 1;
            return value;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
            long long number = 0;
            const auto [end, error] = std::from_chars(text_.data() + at_, text_.data() + text_.size(), number);
            if (error != std::errc()) return std::nullopt;
            at_ = static_cast<std::size_t>(end - text_.data());
            return PreValue(number);
        }
        if (c == '$') {
            ++at_;
            const std::string name = "$" + std::string(name_at());
            const PreValue* value = scope_.find(name);
            if (value == nullptr) return std::nullopt;
            return *value;
        }
        if (c == '[' || c == '{') return json_literal();
        if (c == '%') {
            ++at_;
            const std::string name(name_at());
            if (!take("(")) return std::nullopt;
            std::vector<PreValue> arguments;
            if (!take(")")) {
                do {
                    auto argument = either();
                    if (!argument) return std::nullopt;
                    arguments.push_back(std::move(*argument));
                } while (take(","));
                if (!take(")")) return std::nullopt;
            }
            return call(name, arguments);
        }
        return std::nullopt;
    }
    // "[...]" or "{...}" up to its closing bracket, read as JSON.
    std::optional<PreValue> json_literal() {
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
                return std::move(*value);
            }
        }
        return std::nullopt;
    }
    std::optional<PreValue> call(std::string_view name, const std::vector<PreValue>& arguments) const {
        const auto text = [&](std::size_t i) { return as_text(arguments[i]); };
        const auto count = arguments.size();
        if (name == "strlen" && count == 1) return PreValue(static_cast<long long>(code_points(text(0))));
        if (name == "upper" && count == 1) return PreValue(base::to_upper(text(0)));
        if (name == "lower" && count == 1) return PreValue(base::to_lower(text(0)));
        if (name == "string" && count == 1) return PreValue(text(0));
        if (name == "not" && count == 1) return boolean(!truthy(arguments[0]));
        if (name == "boolval" && count == 1) return boolean(truthy(arguments[0]));
        if (name == "true" && count == 0) return boolean(true);
        if (name == "false" && count == 0) return boolean(false);
        if (name == "size" && count == 1) {
            if (arguments[0].is_array() || arguments[0].is_object()) return PreValue(static_cast<long long>(arguments[0].size()));
            return PreValue(static_cast<long long>(code_points(text(0))));
        }
        if (name == "intval" && count == 1) {
            if (arguments[0].is_number_integer()) return arguments[0];
            long long number = 0;
            const std::string digits = text(0);
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
            if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
            return PreValue(number);
        }
        if (name == "strpos" && count == 2) {
            const auto found = text(0).find(text(1));
            return PreValue(found == std::string::npos ? -1LL : static_cast<long long>(found));
        }
        if (name == "substr" && (count == 2 || count == 3) && arguments[1].is_number_integer() &&
            (count == 2 || arguments[2].is_number_integer())) {
            const std::string whole = text(0);
            const long long from = arguments[1].get<long long>();
            if (from < 0 || static_cast<std::size_t>(from) > whole.size()) return PreValue(std::string());
            const long long length = count == 3 ? arguments[2].get<long long>() : static_cast<long long>(whole.size());
            return PreValue(whole.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(std::max(0LL, length))));
        }
        if (name == "variable_exists" && count == 1) {
            std::string variable = text(0);
            if (!variable.starts_with('$')) variable.insert(0, "$");
            return boolean(scope_.find(variable) != nullptr);
        }
        return std::nullopt;
    }

    std::string_view text_;
    const Scope& scope_;
    std::size_t at_ = 0;
    std::size_t made_ = 0;
    std::size_t nesting_ = 0;
};

// The preprocessor directives that shape which lines the diagram has.
enum class Directive : std::uint8_t { none, if_, ifdef, ifndef, elseif, else_, endif, foreach, endfor, while_, endwhile, assign, other };

Directive directive_of(std::string_view line) {
    if (!line.starts_with('!')) return Directive::none;
    line = trim(line.substr(1));
    if (line.starts_with('$') || line.starts_with("global ") || line.starts_with("local ")) return Directive::assign;
    std::size_t end = 0;
    while (end < line.size() && std::isalpha(static_cast<unsigned char>(line[end])) != 0) ++end;
    const std::string_view word = line.substr(0, end);
    static constexpr std::array<std::pair<std::string_view, Directive>, 11> kWords{{{"if", Directive::if_},
                                                                                  {"ifdef", Directive::ifdef},
                                                                                  {"ifndef", Directive::ifndef},
                                                                                  {"elseif", Directive::elseif},
                                                                                  {"else", Directive::else_},
                                                                                  {"endif", Directive::endif},
                                                                                  {"foreach", Directive::foreach},
                                                                                  {"endfor", Directive::endfor},
                                                                                  {"while", Directive::while_},
                                                                                  {"endwhile", Directive::endwhile},
                                                                                  {"endforeach", Directive::endfor}}};
    for (const auto& [text, directive] : kWords)
        if (word == text) return directive;
    return Directive::other;
}

// What follows a directive's word: "!if ($a == 1)" gives "($a == 1)".
std::string_view directive_rest(std::string_view line) {
    line = trim(line.substr(1));
    std::size_t end = 0;
    while (end < line.size() && std::isalpha(static_cast<unsigned char>(line[end])) != 0) ++end;
    return trim(line.substr(end));
}

bool opens_block(Directive directive) {
    return directive == Directive::if_ || directive == Directive::ifdef || directive == Directive::ifndef ||
           directive == Directive::foreach || directive == Directive::while_;
}

// Lines with, for each line that opens a block or a branch of one, the line of its next branch
// or of the block's end, found in one pass: looking for each block's end from its start took the
// square of blocks nested one in the next.
struct Script {
    std::vector<std::string_view> lines;
    std::vector<Directive> kinds;
    std::vector<std::size_t> next;

    static bool header(std::string_view line, std::string_view word) {
        if (!line.starts_with('!')) return false;
        line.remove_prefix(1);
        if (line.starts_with("unquoted ")) line = trim(line.substr(9));
        return line.starts_with(word) && trim(line.substr(word.size())).starts_with('$');
    }

    explicit Script(std::vector<std::string_view> given) : lines(std::move(given)) {
        const std::size_t count = lines.size();
        kinds.assign(count, Directive::none);
        next.assign(count, count);
        struct Open {
            std::size_t opener;
            std::size_t last;
        };
        std::vector<Open> open;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string_view line = trim(lines[i]);
            // A definition's body is its own script.
            for (const auto& [word, end] : {std::pair{"procedure", "!endprocedure"}, {"function", "!endfunction"}}) {
                if (!header(line, word)) continue;
                while (i + 1 < count && !trim(lines[i + 1]).starts_with(end)) ++i;
                ++i;
                break;
            }
            if (i >= count) break;
            const Directive kind = directive_of(trim(lines[i]));
            kinds[i] = kind;
            if (opens_block(kind)) {
                open.push_back({i, i});
                continue;
            }
            if (open.empty()) continue;
            const Directive opener = kinds[open.back().opener];
            const bool in_if = opener == Directive::if_ || opener == Directive::ifdef || opener == Directive::ifndef;
            if (in_if && (kind == Directive::elseif || kind == Directive::else_)) {
                next[open.back().last] = i;
                open.back().last = i;
            } else if ((in_if && kind == Directive::endif) || (opener == Directive::foreach && kind == Directive::endfor) ||
                       (opener == Directive::while_ && kind == Directive::endwhile)) {
                next[open.back().last] = i;
                open.pop_back();
            }
        }
    }
};

// The preprocessor's procedures: "!procedure $svc($alias, $label)" ... "!endprocedure" defines
// one, and a line "$svc(ord, "Order Service")" after it stands for its body with the arguments
// put in for the parameters (quotes taken off, as the preprocessor holds the text). A procedure
// may call procedures, itself too, down to a cap; functions are named, not evaluated. The
// conditions (!if, !ifdef, !elseif, !else), loops (!foreach, !while) and variables ("!$x = 1")
// are evaluated, so that only the branch that holds is read, and each round of a loop; a
// condition or a list that cannot be evaluated leaves its lines out, named in the warnings.
class ProcedureExpander {
public:
    explicit ProcedureExpander(Skipped& skipped) : skipped_(skipped) {}

    std::string expand(std::string_view block) {
        std::vector<std::string_view> lines;
        for (std::size_t at = 0; at <= block.size();) {
            auto end = block.find('\n', at);
            if (end == std::string_view::npos) end = block.size();
            lines.push_back(block.substr(at, end - at));
            at = end + 1;
        }
        const Script script(std::move(lines));
        std::string out;
        run(script, 0, script.lines.size(), globals_, 0, 0, out);
        return out;
    }

private:
    struct Procedure {
        std::vector<std::string> parameters; // "$name" or "$name=default"
        std::vector<std::string> body;
        std::optional<Script> script;
        // The body's bytes, which each call reads.
        std::size_t size = 0;
    };

    static constexpr std::size_t kMostBytes = 1024 * 1024;
    static constexpr std::size_t kMostCalls = 10'000;
    static constexpr std::size_t kMostRounds = 10'000;
    static constexpr std::size_t kMostBlocks = 64;
    // Some thirty times the text the calls and loops may write: a round that writes nothing but
    // copies a long text, or reads a long body, stops here long before its 10,000th.
    static constexpr std::size_t kMostWork = 32 * 1024 * 1024;

    // The name and the parameter list of "!procedure $name(...)" or "!unquoted procedure ...".
    static std::optional<std::pair<std::string_view, std::string_view>> definition(std::string_view line,
                                                                                    std::string_view word) {
        if (!line.starts_with('!')) return std::nullopt;
        line.remove_prefix(1);
        if (line.starts_with("unquoted ")) line = trim(line.substr(9));
        if (!line.starts_with(word)) return std::nullopt;
        line = trim(line.substr(word.size()));
        const auto open = line.find('(');
        if (!line.starts_with('$') || open == std::string_view::npos) return std::nullopt;
        const auto close = line.rfind(')');
        return std::pair{trim(line.substr(0, open)),
                         close == std::string_view::npos || close < open ? line.substr(open + 1)
                                                                          : line.substr(open + 1, close - open - 1)};
    }

    // The text split at the commas outside quotes and parentheses, each part trimmed.
    static std::vector<std::string> split_list(std::string_view text) {
        std::vector<std::string> parts;
        std::string current;
        bool quoted = false;
        int depth = 0;
        for (char c : text) {
            if (c == '"') quoted = !quoted;
            if (!quoted && c == '(') ++depth;
            if (!quoted && c == ')') --depth;
            if (!quoted && depth == 0 && c == ',') {
                parts.emplace_back(trim(current));
                current.clear();
                continue;
            }
            current += c;
        }
        if (!trim(current).empty() || !parts.empty()) parts.emplace_back(trim(current));
        return parts;
    }

    static std::vector<std::string> parameters_of(std::string_view list) { return split_list(list); }

    static std::string unquoted(std::string_view value) {
        value = trim(value);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        return std::string(value);
    }

    static std::string_view variable_at(std::string_view text, std::size_t at) {
        std::size_t end = at + 1;
        while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) != 0 || text[end] == '_'))
            ++end;
        return text.substr(at, end - at);
    }

    // Each directive once, however many rounds of a loop met it.
    void not_evaluated(std::string_view line) {
        const std::string text(trim(line).substr(0, 80));
        if (!unevaluated_.insert(text).second) return;
        ++skipped_.not_evaluated;
        if (skipped_.unevaluated.size() < 3) skipped_.unevaluated.push_back(text);
    }

    // Lines `from` to `to` of the script: directives followed, other lines written out with the
    // variables put in. `calls` is the depth of procedure calls, `blocks` of the blocks open.
    void run(const Script& script, std::size_t from, std::size_t to, Scope& scope, std::size_t calls,
             std::size_t blocks, std::string& out) {
        for (std::size_t i = from; i < to && i < script.lines.size(); ++i) {
            const std::string_view raw = script.lines[i];
            const std::string_view line = trim(raw);
            if (auto header = definition(line, "procedure")) {
                auto procedure = std::make_shared<Procedure>();
                procedure->parameters = parameters_of(header->second);
                for (++i; i < script.lines.size() && !trim(script.lines[i]).starts_with("!endprocedure"); ++i) {
                    procedure->body.emplace_back(script.lines[i]);
                    procedure->size += script.lines[i].size() + 1;
                }
                procedure->script.emplace(std::vector<std::string_view>(procedure->body.begin(), procedure->body.end()));
                procedures_.insert_or_assign(std::string(header->first), std::move(procedure));
                continue;
            }
            if (auto header = definition(line, "function")) {
                skipped_.functions.insert(std::string(header->first));
                while (i < script.lines.size() && !trim(script.lines[i]).starts_with("!endfunction")) ++i;
                continue;
            }
            const Directive kind = script.kinds[i];
            if (opens_block(kind)) {
                // The block's end: the last of its branches' next lines.
                std::size_t end = i;
                while (end < script.lines.size() && (end == i || script.kinds[end] == Directive::elseif ||
                                                     script.kinds[end] == Directive::else_))
                    end = script.next[end];
                if (blocks >= kMostBlocks) {
                    ++skipped_.blocks_too_deep;
                } else if (kind == Directive::foreach) {
                    foreach_block(script, i, end, scope, calls, blocks, out);
                } else if (kind == Directive::while_) {
                    while_block(script, i, end, scope, calls, blocks, out);
                } else {
                    if_block(script, i, scope, calls, blocks, out);
                }
                i = end;
                continue;
            }
            if (kind == Directive::assign) {
                assign(line, scope);
                continue;
            }
            // A branch or an end without its block, or another directive: written as it stands,
            // and passed over by the reader as every line that starts with "!".
            if (kind != Directive::none && kind != Directive::other) continue;
            if (kind == Directive::other && line.starts_with("!define ")) {
                const std::string_view rest = trim(line.substr(8));
                defines_.insert(std::string(rest.substr(0, rest.find_first_of(" \t("))));
            }
            std::string written = kind == Directive::none ? substitute(raw, scope) : std::string(raw);
            // A line a variable made longer counts against the cap as the calls' lines do.
            const bool grown = written.size() > raw.size();
            if (grown) skipped_.preprocessed += written.size();
            emit(std::move(written), calls, calls > 0 || blocks > 0 || grown, out);
        }
    }

    void if_block(const Script& script, std::size_t at, Scope& scope, std::size_t calls, std::size_t blocks,
                  std::string& out) {
        for (std::size_t branch = at; branch < script.lines.size(); branch = script.next[branch]) {
            const Directive kind = script.kinds[branch];
            if (kind == Directive::endif) return;
            bool holds = true;
            if (kind == Directive::ifdef || kind == Directive::ifndef) {
                const std::string_view name = directive_rest(trim(script.lines[branch]));
                const bool defined = scope.find(name) != nullptr || scope.find("$" + std::string(name)) != nullptr ||
                                     defines_.contains(std::string(name));
                holds = defined == (kind == Directive::ifdef);
            } else if (kind != Directive::else_) {
                const auto value = evaluate(directive_rest(trim(script.lines[branch])), scope);
                if (!value) return not_evaluated(script.lines[at]);
                holds = truthy(*value);
            }
            if (holds) return run(script, branch + 1, script.next[branch], scope, calls, blocks + 1, out);
        }
    }

    std::optional<PreValue> evaluate(std::string_view text, const Scope& scope) {
        Expression expression(text, scope);
        auto value = expression.evaluate();
        skipped_.preprocessed += expression.made();
        return value;
    }

    // Whether the work done so far leaves room for a round or a call that reads `size` bytes.
    bool work_left(std::size_t size) {
        skipped_.preprocessed += size;
        if (skipped_.preprocessed <= kMostWork) return true;
        skipped_.work_capped = true;
        return false;
    }

    bool another_round(std::size_t body) {
        if (++rounds_ > kMostRounds) {
            skipped_.rounds_capped = true;
            return false;
        }
        return work_left(body);
    }

    static std::size_t body_size(const Script& script, std::size_t at, std::size_t end) {
        std::size_t size = 0;
        for (std::size_t i = at + 1; i < end && i < script.lines.size(); ++i) size += script.lines[i].size() + 1;
        return size;
    }

    void foreach_block(const Script& script, std::size_t at, std::size_t end, Scope& scope, std::size_t calls,
                       std::size_t blocks, std::string& out) {
        const std::string_view rest = directive_rest(trim(script.lines[at]));
        const auto in = rest.find(" in ");
        if (!rest.starts_with('$') || in == std::string_view::npos) return not_evaluated(script.lines[at]);
        const std::string variable(trim(rest.substr(0, in)));
        const auto list = evaluate(trim(rest.substr(in + 4)), scope);
        if (!list || !(list->is_array() || list->is_object())) return not_evaluated(script.lines[at]);
        const std::size_t body = body_size(script, at, end);
        for (const auto& item : *list) {
            if (!another_round(body)) return;
            scope.own.insert_or_assign(variable, item);
            run(script, at + 1, end, scope, calls, blocks + 1, out);
        }
    }

    void while_block(const Script& script, std::size_t at, std::size_t end, Scope& scope, std::size_t calls,
                     std::size_t blocks, std::string& out) {
        const std::string_view condition = directive_rest(trim(script.lines[at]));
        const std::size_t body = body_size(script, at, end);
        while (true) {
            const auto value = evaluate(condition, scope);
            if (!value) return not_evaluated(script.lines[at]);
            if (!truthy(*value) || !another_round(body)) return;
            run(script, at + 1, end, scope, calls, blocks + 1, out);
        }
    }

    // "!$x = expression", "!$x ?= expression" (only when $x has no value), "!global $x = …"
    // (the diagram's variable from inside a procedure), "!local $x = …".
    void assign(std::string_view line, Scope& scope) {
        std::string_view rest = trim(line.substr(1));
        Scope* into = &scope;
        if (rest.starts_with("global ")) {
            into = &scope.global();
            rest = trim(rest.substr(7));
        } else if (rest.starts_with("local ")) {
            rest = trim(rest.substr(6));
        }
        const std::string_view name = variable_at(rest, 0);
        rest = trim(rest.substr(name.size()));
        const bool unless_set = rest.starts_with("?=");
        if (!unless_set && !rest.starts_with('=')) return not_evaluated(line);
        if (unless_set && scope.find(name) != nullptr) return;
        auto value = evaluate(trim(rest.substr(unless_set ? 2 : 1)), scope);
        if (!value) return not_evaluated(line);
        into->own.insert_or_assign(std::string(name), std::move(*value));
    }

    // The cap holds the text the calls and loops write and the variables put in (`written_for`),
    // not the file's own lines: a diagram of more than a megabyte of its own was cut there,
    // everything after it lost.
    void emit(std::string line, std::size_t depth, bool written_for, std::string& out) {
        if (written_for && written_by_calls_ > kMostBytes) {
            (depth > 0 ? skipped_.expansion_capped : skipped_.generated_capped) = true;
            return;
        }
        const std::string_view trimmed = trim(line);
        const auto open = trimmed.find('(');
        if (trimmed.starts_with('$') && open != std::string_view::npos) {
            const std::string_view name = trim(trimmed.substr(0, open));
            if (auto found = procedures_.find(name); found != procedures_.end()) {
                if (++calls_ > kMostCalls) {
                    skipped_.expansion_capped = true;
                    return;
                }
                if (depth >= Skipped::kProcedureDepth) {
                    skipped_.too_deep.insert(std::string(name));
                    return;
                }
                if (!work_left(found->second->size)) return;
                const auto close = trimmed.rfind(')');
                const std::string_view list = close == std::string_view::npos || close < open
                                                  ? trimmed.substr(open + 1)
                                                  : trimmed.substr(open + 1, close - open - 1);
                const std::shared_ptr<const Procedure> procedure = found->second;
                Scope own{.own = bind(procedure->parameters, split_list(list)), .outer = &globals_};
                run(*procedure->script, 0, procedure->script->lines.size(), own, depth + 1, 0, out);
                return;
            }
        }
        out.append(line);
        out.push_back('\n');
        if (written_for) written_by_calls_ += line.size() + 1;
    }

    // Each parameter's value: the argument in its place or named ("$label=..."), else its default.
    static std::unordered_map<std::string, PreValue> bind(const std::vector<std::string>& parameters,
                                                          const std::vector<std::string>& arguments) {
        std::unordered_map<std::string, PreValue> values;
        std::vector<std::string> names;
        for (const auto& parameter : parameters) {
            const auto equals = parameter.find('=');
            const std::string name(trim(std::string_view(parameter).substr(0, equals)));
            names.push_back(name);
            values[name] = equals == std::string::npos ? std::string() : unquoted(std::string_view(parameter).substr(equals + 1));
        }
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            const std::string_view argument = arguments[i];
            if (argument.starts_with('$')) {
                const auto equals = argument.find('=');
                if (equals != std::string_view::npos) {
                    values[std::string(trim(argument.substr(0, equals)))] = unquoted(argument.substr(equals + 1));
                    continue;
                }
            }
            if (i < names.size()) values[names[i]] = unquoted(argument);
        }
        return values;
    }

    static std::string substitute(std::string_view line, const Scope& scope) {
        if (line.find('$') == std::string_view::npos) return std::string(line);
        std::string out;
        for (std::size_t at = 0; at < line.size();) {
            if (line[at] == '$') {
                const std::string_view name = variable_at(line, at);
                if (const PreValue* value = scope.find(name)) {
                    out += as_text(*value);
                    at += name.size();
                    continue;
                }
            }
            out.push_back(line[at]);
            ++at;
        }
        return out;
    }

    Skipped& skipped_;
    Scope globals_;
    std::set<std::string, std::less<>> defines_;
    std::set<std::string, std::less<>> unevaluated_;
    std::map<std::string, std::shared_ptr<const Procedure>, std::less<>> procedures_;
    std::size_t calls_ = 0;
    std::size_t rounds_ = 0;
    std::size_t written_by_calls_ = 0;
};

class BlockReader {
    friend std::vector<std::string> interchange::c4_macro_arguments(std::string_view text, std::string* tags);

public:
    BlockReader(std::string_view block, Skipped& skipped)
        : expanded_(ProcedureExpander(skipped).expand(block)), block_(expanded_), skipped_(skipped) {}

    void run() {
        for (const auto& statement : statements()) read(statement);
    }

    std::vector<ImportedElement> elements;
    std::vector<ImportedRelationship> relationships;
    std::optional<std::string> title;
    std::string direction;
    std::string view_type;
    std::string view_scope;
    // A sequence's or dynamic diagram's messages in the order written.
    std::vector<ImportedStep> steps;
    // The C4 level its element macros name: the deepest of person or system, container,
    // component; a deployment node makes a deployment diagram.
    std::optional<vocabulary::Viewpoint> c4_viewpoint;

private:
    // The block's lines, trimmed, comments and layout lines dropped, joined while a macro
    // call's parentheses are open.
    std::vector<std::string> statements() {
        std::vector<std::string> result;
        std::ptrdiff_t open_balance = 0;
        bool in_comment = false;
        std::size_t at = 0;
        while (at <= block_.size()) {
            auto end = block_.find('\n', at);
            if (end == std::string_view::npos) end = block_.size();
            std::string_view line = block_.substr(at, end - at);
            at = end + 1;
            if (line.ends_with('\r')) line.remove_suffix(1);
            line = trim(line);
            // A block comment /' ... '/ spans lines; what follows its end on the same line counts.
            if (in_comment) {
                auto close = line.find("'/");
                if (close == std::string_view::npos) continue;
                in_comment = false;
                line = trim(line.substr(close + 2));
            }
            if (line.starts_with("/'")) {
                auto close = line.find("'/", 2);
                if (close == std::string_view::npos) {
                    in_comment = true;
                    continue;
                }
                line = trim(line.substr(close + 2));
            }
            if (line.starts_with(kPlantUmlViewMark)) read_view_mark(line.substr(kPlantUmlViewMark.size()));
            // A sequence or dynamic diagram's messages mean their order.
            if (line.starts_with("!include") &&
                (line.find("C4_Sequence") != std::string_view::npos || line.find("C4_Dynamic") != std::string_view::npos))
                ordered_ = true;
            if (dropped(line)) {
                if (line.starts_with("skinparam")) ++skipped_.styles;
                if (auto direction = direction_of(line)) this->direction = *direction;
                continue;
            }
            // The balance of the statement being joined is kept as it grows: counting it again
            // for every line joined cost the square of a long unclosed call.
            if (!result.empty() && open_balance > 0) {
                result.back() += ' ';
                result.back() += line;
                open_balance += parenthesis_balance(line);
            } else {
                result.emplace_back(line);
                open_balance = parenthesis_balance(line);
            }
            if (at > block_.size()) break;
        }
        // The export writes "%chr(37)" for a "%" that would call a function on rendering.
        for (auto& statement : result) replace_all(statement, "%chr(37)", "%");
        return result;
    }

    // Our own export's view type and the alias of the element it is about.
    void read_view_mark(std::string_view rest) {
        rest = trim(rest);
        const std::size_t blank = std::min(rest.find(' '), rest.size());
        if (!is_structurizr_view_type(rest.substr(0, blank))) return;
        view_type = rest.substr(0, blank);
        view_scope = trim(rest.substr(blank));
    }

    // The direction a layout line asks for: "lr" or "tb", as the view's layout reads it.
    static std::optional<std::string> direction_of(std::string_view line) {
        if (line.starts_with("LAYOUT_LEFT_RIGHT") || line.starts_with("LAYOUT_LANDSCAPE") ||
            line.starts_with("left to right"))
            return "lr";
        if (line.starts_with("LAYOUT_TOP_DOWN") || line.starts_with("top to bottom")) return "tb";
        return std::nullopt;
    }

    static bool dropped(std::string_view line) {
        if (line.empty() || line.front() == '!' || line.front() == '\'') return true;
        for (std::string_view prefix : {"skinparam", "LAYOUT_", "SHOW_", "hide", "left to right", "top to bottom"})
            if (line.starts_with(prefix)) return true;
        return false;
    }

    // Opening parentheses less closing ones.
    static std::ptrdiff_t parenthesis_balance(std::string_view text) {
        std::ptrdiff_t balance = 0;
        for (char c : text) {
            if (c == '(') ++balance;
            if (c == ')') --balance;
        }
        return balance;
    }

    void read(const std::string& statement) {
        if (statement == "}") {
            if (!open_.empty()) open_.pop_back();
            return;
        }
        if (statement.size() >= 6 && statement.starts_with("title ")) {
            title = std::string(trim(std::string_view(statement).substr(6)));
            return;
        }
        if (read_macro(statement)) return;
        if (read_declaration(statement)) return;
        if (!read_arrow(statement)) skipped_.tally(statement);
    }

    // The macro's name when the statement is a call: letters, digits and "_" before its "(".
    static std::optional<std::string_view> macro_name(std::string_view statement) {
        auto paren = statement.find('(');
        if (paren == std::string_view::npos) return std::nullopt;
        std::string_view name = statement.substr(0, paren);
        std::size_t at = 0;
        while (at < name.size()) {
            auto decoded = base::decode_char(name, at);
            bool word =
                decoded.code == '_' || (decoded.code != base::kInvalidByte && base::is_alphanumeric(decoded.code));
            if (!word) return std::nullopt;
            at += decoded.length;
        }
        return name;
    }

    // `tags` receives the value of a named $tags argument, the macros' own way to tag.
    static std::vector<std::string> arguments(std::string_view text, std::string* tags = nullptr) {
        std::vector<std::string> raw;
        std::string current;
        bool quoted = false;
        int depth = 0;
        for (char c : text) {
            if (c == '"') {
                quoted = !quoted;
                continue;
            }
            if (!quoted && c == '(') ++depth;
            if (!quoted && c == ')') --depth;
            if (!quoted && depth == 0 && c == ',') {
                raw.push_back(std::move(current));
                current.clear();
                continue;
            }
            current += c;
        }
        raw.push_back(std::move(current));
        std::vector<std::string> result;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            std::string argument(trim(raw[i]));
            if (i + 1 == raw.size() && argument.empty()) break;
            if (argument.starts_with('$')) {
                if (tags && argument.starts_with("$tags="))
                    *tags = std::string(trim(std::string_view(argument).substr(6)));
                continue;
            }
            replace_all(argument, "\\n", " ");
            result.push_back(std::move(argument));
        }
        return result;
    }

    using MacroKind = C4MacroKind;

    static std::optional<MacroKind> element_macro(std::string_view base) { return c4_element_macro(base); }

    bool read_macro(std::string_view statement) {
        auto name = macro_name(statement);
        if (!name) return false;
        auto open = statement.find('(');
        auto close = statement.rfind(')');
        bool closed = close != std::string_view::npos && close > open;
        std::string_view argument_text =
            closed ? statement.substr(open + 1, close - open - 1) : statement.substr(open + 1);
        bool brace = closed && statement.substr(close + 1).find('{') != std::string_view::npos;
        if (name->starts_with("Rel") || *name == "BiRel" || name->starts_with("BiRel_")) {
            std::string tags;
            auto args = arguments(argument_text, &tags);
            // Mermaid's dynamic diagrams number each step first.
            if (*name == "RelIndex" && !args.empty()) args.erase(args.begin());
            if (args.size() < 2) return true;
            std::string source = endpoint(args[0]);
            std::string target = endpoint(args[1]);
            if (name->find("Back") != std::string_view::npos) std::swap(source, target);
            ImportedRelationship relationship;
            relationship.source = std::move(source);
            relationship.target = std::move(target);
            relationship.label = args.size() > 2 ? args[2] : std::string();
            relationship.technology = args.size() > 3 ? args[3] : std::string();
            relationship.kind = infer_relationship_kind(relationship.label, Dashed::no);
            append_tags(relationship.tags, tags, '+');
            relationship.two_way = name->starts_with("BiRel");
            if (ordered_) steps.push_back({relationship.source, relationship.target, relationship.label});
            relationships.push_back(std::move(relationship));
            return true;
        }
        bool external = name->find("_Ext") != std::string_view::npos;
        std::string base(*name);
        replace_all(base, "_Ext", "");
        auto kind = element_macro(base);
        if (!kind) return false;
        std::string tags;
        auto args = arguments(argument_text, &tags);
        std::string alias = args.empty() ? std::string() : args[0];
        std::string label = args.size() > 1 ? args[1] : alias;
        std::optional<std::string> technology;
        std::optional<std::string> description;
        auto arg = [&](std::size_t n) { return n < args.size() ? std::optional(args[n]) : std::nullopt; };
        if (name->starts_with("Container") || name->starts_with("Component") || name->starts_with("Deployment_Node") ||
            name->starts_with("Node")) {
            technology = arg(2);
            description = arg(3);
        } else if (kind->container) {
            technology = arg(2);
        } else {
            description = arg(2);
        }
        // Where a kind has no macro of its own, our export writes its label as the type of a
        // Container or a Boundary: read back, it is the kind again and no technology.
        // The label comes first and the technology after a colon when the element has both.
        ElementKind made = kind->kind;
        bool typed = base.starts_with("Container") || base.starts_with("Component") || base == "Boundary" ||
                     base.starts_with("Deployment_Node");
        if (typed && technology) {
            std::string_view type = *technology;
            std::size_t colon = type.find(": ");
            if (auto named = element_kind_from_label(type)) {
                made = *named;
                technology = std::string();
            } else if (colon != std::string_view::npos) {
                if (auto prefixed = element_kind_from_label(type.substr(0, colon))) {
                    made = *prefixed;
                    technology = std::string(type.substr(colon + 2));
                }
            }
        }
        note_c4_level(base);
        std::string id = add_element(alias, label, made, external, kind->container);
        ImportedElement& element = elements[*first_index_.find(id)];
        append_tags(element.tags, tags, '+');
        if (technology) element.technology = std::move(*technology);
        if (description) element.description = std::move(*description);
        if (brace) open_.push_back(std::move(id));
        return true;
    }

    void note_c4_level(std::string_view base) {
        using vocabulary::Viewpoint;
        const auto rank = [](std::optional<Viewpoint> viewpoint) {
            if (!viewpoint) return 0;
            if (*viewpoint == Viewpoint::system_context) return 1;
            if (*viewpoint == Viewpoint::container) return 2;
            if (*viewpoint == Viewpoint::component) return 3;
            return 4;
        };
        Viewpoint level = Viewpoint::system_context;
        if (base.starts_with("Deployment_Node") || base.starts_with("Node")) {
            level = Viewpoint::deployment;
        } else if (base.starts_with("Component")) {
            level = Viewpoint::component;
        } else if (base.starts_with("Container") || base == "SystemDb" || base == "SystemQueue") {
            // A system's database or queue is read as a data store, which a context view does
            // not take: the diagram is one level down.
            level = Viewpoint::container;
        } else if (base == "Boundary" || base == "Enterprise_Boundary") {
            return;
        }
        if (rank(level) > rank(c4_viewpoint)) c4_viewpoint = level;
    }

    bool read_declaration(std::string_view statement) {
        const auto& compiled = patterns();
        for (const Regex* pattern : {&compiled.aliased, &compiled.plain}) {
            auto groups = groups_of(*pattern, statement);
            if (!groups) continue;
            auto keyword = plantuml_keyword_kind(*(*groups)[1]);
            if (!keyword) continue;
            bool aliased = pattern == &compiled.aliased;
            std::string_view label = strip_label(*(*groups)[aliased ? 3 : 2]);
            std::string_view alias;
            if (aliased) {
                alias = *(*groups)[2];
            } else {
                alias = (*groups)[3] ? *(*groups)[3] : label;
            }
            bool brace = (*groups)[4].has_value();
            std::string id = add_element(alias, label, keyword->first, false, keyword->second || brace);
            if (brace) open_.push_back(std::move(id));
            return true;
        }
        if (auto groups = groups_of(compiled.bracket, statement)) {
            std::string_view label = *(*groups)[1];
            std::string_view alias = (*groups)[2] ? *(*groups)[2] : label;
            add_element(alias, label, ElementKind::component, false, false);
            return true;
        }
        return false;
    }

    bool read_arrow(std::string_view statement) {
        // Every arrow holds "-" or "."; a statement without either cannot match, however long.
        if (statement.find_first_of("-.") == std::string_view::npos) return false;
        auto groups = groups_of(patterns().arrow, statement);
        if (!groups) return false;
        std::string_view arrow = *(*groups)[2];
        if (arrow.size() == 1) return false;
        std::string source = endpoint(*(*groups)[1]);
        std::string target = endpoint(*(*groups)[3]);
        if (arrow.front() == '<' && arrow.back() != '>') std::swap(source, target);
        bool dashed = arrow.find('.') != std::string_view::npos;
        ImportedRelationship relationship;
        relationship.source = std::move(source);
        relationship.target = std::move(target);
        relationship.label = (*groups)[4] ? std::string(trim(*(*groups)[4])) : std::string();
        relationship.kind = infer_relationship_kind(relationship.label, dashed ? Dashed::yes : Dashed::no);
        relationships.push_back(std::move(relationship));
        return true;
    }

    std::string add_element(std::string_view alias, std::string_view label, ElementKind kind, bool external,
                            bool container) {
        ++counter_;
        std::string id = alias.empty() ? fmt::format("s{}", counter_) : std::string(alias);
        C4Words words = c4_kind_words(label, Markup::plain);
        ImportedElement element;
        element.source_id = id;
        element.name = words.name.empty() ? std::string(alias) : std::move(words.name);
        element.technology = std::move(words.technology);
        element.description = std::move(words.description);
        element.hint = vocabulary::element_kind_label(kind);
        if (!open_.empty()) element.parent = open_.back();
        element.external = external;
        element.container = container;
        element.kind = kind;
        first_index_.try_emplace(id, elements.size());
        elements.push_back(std::move(element));
        if (!alias.empty()) {
            aliases_.insert_or_assign(alias, id);
            written_aliases_.insert(alias);
        }
        // A label only stands in for an alias no element was given: named "orders_api" beside an
        // element whose alias is orders_api, it took that alias over, and a line to orders_api
        // went to the wrong box.
        std::string key(strip_label(label));
        if (!key.empty() && !written_aliases_.contains(key)) aliases_.insert_or_assign(key, id);
        return id;
    }

    std::string endpoint(std::string_view reference) {
        std::string_view trimmed = trim(reference);
        std::string_view key = trimmed;
        auto cut = [](char c) { return c == '[' || c == ']' || c == '"' || c == '(' || c == ')' || c == ':'; };
        while (!key.empty() && cut(key.front())) key.remove_prefix(1);
        while (!key.empty() && cut(key.back())) key.remove_suffix(1);
        key = trim(key);
        if (const std::string* found = aliases_.find(key)) return *found;
        if (const std::string* found = aliases_.find(trimmed)) return *found;
        ElementKind kind = ElementKind::software_system;
        if (trimmed.starts_with(':')) kind = ElementKind::person;
        if (trimmed.starts_with('[')) kind = ElementKind::component;
        return add_element(key, key, kind, false, false);
    }

    bool ordered_ = false;
    std::string expanded_;
    std::string_view block_;
    Skipped& skipped_;
    std::uint32_t counter_ = 0;
    std::vector<std::string> open_;
    // Tables that keep copies of their keys side by side, where maps of strings put each entry
    // in a node of its own, read from anywhere in the heap at each look-up of a large diagram.
    base::OwnedIdTable<std::string> aliases_;
    base::OwnedIdTextSet written_aliases_;
    base::OwnedIdTable<std::size_t> first_index_;
};

} // namespace

bool is_structurizr_view_type(std::string_view type) {
    return type == "systemLandscape" || type == "systemContext" || type == "container" || type == "component";
}

std::optional<C4MacroKind> c4_element_macro(std::string_view base) {
    using enum ElementKind;
    static const std::unordered_map<std::string_view, C4MacroKind> macros{
        {"Person", {person, false}},
        {"System", {software_system, false}},
        {"SystemDb", {database, false}},
        {"SystemQueue", {queue, false}},
        {"Container", {container, false}},
        {"ContainerDb", {database, false}},
        {"ContainerQueue", {queue, false}},
        {"Component", {component, false}},
        {"ComponentDb", {database, false}},
        {"ComponentQueue", {queue, false}},
        {"Boundary", {group, true}},
        {"System_Boundary", {software_system, true}},
        // An enterprise gathers people and systems; it is none of them.
        {"Enterprise_Boundary", {group, true}},
        {"Container_Boundary", {container, true}},
        {"Node", {server, true}},
        {"Node_L", {server, true}},
        {"Node_R", {server, true}},
    };
    if (auto found = macros.find(base); found != macros.end()) return found->second;
    if (base.starts_with("Deployment_Node")) return C4MacroKind{server, true};
    if (base.starts_with("Node")) return C4MacroKind{server, false};
    return std::nullopt;
}

std::vector<std::string> c4_macro_arguments(std::string_view text, std::string* tags) {
    return BlockReader::arguments(text, tags);
}

std::vector<std::string_view> plantuml_blocks(std::string_view text) {
    constexpr std::string_view kStart = "@startuml";
    auto first = text.find(kStart);
    if (first == std::string_view::npos) return {text};
    std::vector<std::string_view> blocks;
    for (auto at = first; at != std::string_view::npos;) {
        auto begin = at + kStart.size();
        auto next = text.find(kStart, begin);
        std::string_view piece =
            text.substr(begin, next == std::string_view::npos ? std::string_view::npos : next - begin);
        if (auto end = piece.find("@enduml"); end != std::string_view::npos) piece = piece.substr(0, end);
        blocks.push_back(piece);
        at = next;
    }
    return blocks;
}

std::optional<std::pair<ElementKind, bool>> plantuml_keyword_kind(std::string_view keyword) {
    static const std::unordered_map<std::string_view, std::pair<ElementKind, bool>> table{
        {"actor", {ElementKind::person, false}},
        {"person", {ElementKind::person, false}},
        {"usecase", {ElementKind::process, false}},
        {"component", {ElementKind::component, false}},
        {"interface", {ElementKind::api, false}},
        {"boundary", {ElementKind::api, false}},
        {"database", {ElementKind::database, false}},
        {"queue", {ElementKind::queue, false}},
        {"storage", {ElementKind::storage, false}},
        {"file", {ElementKind::dataset, false}},
        {"artifact", {ElementKind::dataset, false}},
        {"collections", {ElementKind::dataset, false}},
        {"card", {ElementKind::software_system, false}},
        {"agent", {ElementKind::software_system, false}},
        {"label", {ElementKind::software_system, false}},
        {"stack", {ElementKind::software_system, false}},
        {"entity", {ElementKind::software_system, false}},
        {"control", {ElementKind::software_system, false}},
        {"hexagon", {ElementKind::software_system, false}},
        {"node", {ElementKind::server, true}},
        {"cloud", {ElementKind::cloud_region, true}},
        {"frame", {ElementKind::group, true}},
        {"folder", {ElementKind::group, true}},
        {"package", {ElementKind::group, true}},
        {"rectangle", {ElementKind::group, true}},
    };
    auto found = table.find(keyword);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

model::CoreResult<DiagramImport> import_plantuml(std::string name, std::string_view text) {
    DiagramImport result;
    result.source = "plantuml";
    auto blocks = plantuml_blocks(text);
    Skipped skipped;
    for (std::size_t number = 1; number <= blocks.size(); ++number) {
        BlockReader reader(blocks[number - 1], skipped);
        reader.run();
        if (reader.elements.empty()) continue;
        ImportedDiagram diagram;
        if (reader.title) {
            diagram.name = std::move(*reader.title);
        } else if (blocks.size() < 2) {
            diagram.name = name;
        } else {
            diagram.name = fmt::format("{} {}", name, number);
        }
        diagram.elements = std::move(reader.elements);
        diagram.relationships = std::move(reader.relationships);
        diagram.viewpoint = reader.c4_viewpoint;
        diagram.direction = std::move(reader.direction);
        diagram.view_type = std::move(reader.view_type);
        diagram.steps = std::move(reader.steps);
        if (std::ranges::any_of(diagram.elements, [&](const auto& element) { return element.source_id == reader.view_scope; }))
            diagram.scope = std::move(reader.view_scope);
        if (auto moved = tie_to_deployment_nodes(diagram)) result.warnings.push_back(std::move(*moved));
        result.diagrams.push_back(std::move(diagram));
    }
    if (result.diagrams.empty())
        return std::unexpected(model::CoreError::invalid(
            "no PlantUML elements found (C4-PlantUML macros or component/deployment declarations)"));
    result.name = std::move(name);
    skipped.warn(result.warnings);
    return result;
}

} // namespace quav::core::interchange
