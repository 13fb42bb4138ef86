#include "core/interchange/plantuml_preprocessor.hpp"

#include "base/unicode_text.hpp"
#include "core/interchange/plantuml_expression.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

// The helpers live in a namespace of their own: the unity build reads this file beside the
// readers', whose helpers have the same names.
namespace quav::core::interchange::preprocessing {

namespace {

std::string_view trim(std::string_view text) { return base::trim_white_space(text); }

std::string joined_names(const std::set<std::string, std::less<>>& set, std::string_view prefix = {}) {
    std::string joined;
    for (const auto& name : set) joined += (joined.empty() ? "" : ", ") + std::string(prefix) + name;
    return joined;
}

std::string joined_lines(const std::vector<std::string>& lines, std::size_t count) {
    std::string named;
    for (const auto& line : lines) named += (named.empty() ? "" : "; ") + line;
    return named + (count > lines.size() ? "; …" : "");
}

} // namespace

} // namespace quav::core::interchange::preprocessing

namespace quav::core::interchange {

void PreprocessorNotes::warn(std::vector<std::string>& warnings) const {
    using preprocessing::joined_lines;
    using preprocessing::joined_names;
    if (!too_deep.empty())
        warnings.push_back(fmt::format("Stopped expanding !procedure {} after {} nested calls: the calls deeper "
                                       "than that were not read.",
                                       joined_names(too_deep), kCallDepth));
    if (!functions_too_deep.empty())
        warnings.push_back(fmt::format("Stopped evaluating !function {} after {} nested calls: what called it deeper "
                                       "than that was left out.",
                                       joined_names(functions_too_deep), kCallDepth));
    if (expansion_capped)
        warnings.push_back("Stopped expanding !procedure calls after 10,000 calls or 1 MB of text: the calls "
                           "after that were not read.");
    if (function_calls_capped)
        warnings.push_back("Stopped evaluating !function calls after 10,000 calls: what called them after that was "
                           "left out.");
    if (not_evaluated > 0)
        warnings.push_back(fmt::format("Left out the lines under {} preprocessor directive(s) that could not be "
                                       "evaluated ({}): what they hold was not read.",
                                       not_evaluated, joined_lines(unevaluated, not_evaluated)));
    if (lines_left_out > 0)
        warnings.push_back(fmt::format("Left out {} line(s) whose calls of the diagram's own functions or macros "
                                       "could not be evaluated ({}): what they hold was not read.",
                                       lines_left_out, joined_lines(left_out, lines_left_out)));
    if (!builtins.empty())
        warnings.push_back(fmt::format("Did not evaluate the built-in function(s) {}: they read the machine, files "
                                       "or the clock, or are not known here; the directives that use them were left "
                                       "out, other lines read as written.",
                                       joined_names(builtins, "%")));
    if (generated_capped)
        warnings.push_back("Stopped writing the lines that !foreach, !while and variables make after 1 MB of "
                           "text: the lines after that were not read.");
    if (rounds_capped)
        warnings.push_back("Stopped repeating !foreach and !while after 10,000 rounds: the rounds after that were "
                           "not read.");
    if (work_capped)
        warnings.push_back("Stopped repeating !foreach and !while and calling !procedure, !function and macros "
                           "after they had read or made 32 MB of text: the rounds and calls after that were not read.");
    if (blocks_too_deep > 0)
        warnings.push_back(fmt::format("Left out {} !if, !foreach or !while block(s) nested more than 64 deep: what "
                                       "they hold was not read.",
                                       blocks_too_deep));
}

} // namespace quav::core::interchange

namespace quav::core::interchange::preprocessing {

namespace {

// The brackets and braces a line opens and leaves open, quotes respected: a JSON value that goes
// on to the next lines.
int bracket_balance(std::string_view line) {
    int balance = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '\\') ++i;
            else if (c == '"') quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '[' || c == '{') {
            ++balance;
        } else if (c == ']' || c == '}') {
            --balance;
        }
    }
    return balance;
}

// The preprocessor directives that shape which lines the diagram has.
enum class Directive : std::uint8_t {
    none,
    if_,
    ifdef,
    ifndef,
    elseif,
    else_,
    endif,
    foreach,
    endfor,
    while_,
    endwhile,
    assign,
    return_,
    other
};

// "!name = …" and "!name ?= …": a variable without the "$".
bool bare_assignment(std::string_view rest) {
    const std::string_view name = name_at(rest);
    if (name.empty()) return false;
    rest = trim(rest.substr(name.size()));
    return (rest.starts_with('=') && !rest.starts_with("==")) || rest.starts_with("?=");
}

Directive directive_of(std::string_view line) {
    if (!line.starts_with('!')) return Directive::none;
    line = trim(line.substr(1));
    if (line.starts_with('$') || line.starts_with("global ") || line.starts_with("local ") || bare_assignment(line))
        return Directive::assign;
    std::size_t end = 0;
    while (end < line.size() && std::isalpha(static_cast<unsigned char>(line[end])) != 0) ++end;
    const std::string_view word = line.substr(0, end);
    static constexpr std::array<std::pair<std::string_view, Directive>, 12> kWords{{{"if", Directive::if_},
                                                                                    {"ifdef", Directive::ifdef},
                                                                                    {"ifndef", Directive::ifndef},
                                                                                    {"elseif", Directive::elseif},
                                                                                    {"else", Directive::else_},
                                                                                    {"endif", Directive::endif},
                                                                                    {"foreach", Directive::foreach},
                                                                                    {"endfor", Directive::endfor},
                                                                                    {"while", Directive::while_},
                                                                                    {"endwhile", Directive::endwhile},
                                                                                    {"endforeach", Directive::endfor},
                                                                                    {"return", Directive::return_}}};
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

// "!procedure $name(...)", "!unquoted function name(...)", "!definelong NAME(...)": the word, the
// name, the parameter list and what follows its ")" (a one-line function's "!return ...").
struct Definition {
    std::string_view word;
    std::string_view end; // the line that ends the body
    std::string_view name;
    std::string_view parameters;
    std::string_view rest;
    // "!unquoted": its calls' arguments are texts where they are no expressions.
    bool unquoted = false;

    // A function written on one line has no body to end; its "return" may go without the "!".
    [[nodiscard]] bool one_line() const {
        return word == "function" && (rest.starts_with("!return") || rest.starts_with("return "));
    }
};

std::optional<Definition> definition_of(std::string_view line) {
    if (!line.starts_with('!')) return std::nullopt;
    line = trim(line.substr(1));
    const bool unquoted = line.starts_with("unquoted ");
    if (unquoted) line = trim(line.substr(9));
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kWords{
        {{"procedure", "!endprocedure"}, {"function", "!endfunction"}, {"definelong", "!enddefinelong"}}};
    for (const auto& [word, end] : kWords) {
        if (!line.starts_with(word) || line.size() == word.size() ||
            (line[word.size()] != ' ' && line[word.size()] != '\t'))
            continue;
        const std::string_view rest = trim(line.substr(word.size()));
        const std::string_view name = name_at(rest);
        if (name.empty()) return std::nullopt;
        const std::string_view after = trim(rest.substr(name.size()));
        // A macro without parameters may leave out its parentheses.
        if (after.empty() && word == "definelong") return Definition{word, end, name, {}, {}, unquoted};
        if (!after.starts_with('(')) return std::nullopt;
        const auto close = closing_parenthesis(after, 0);
        if (close == std::string_view::npos) return Definition{word, end, name, after.substr(1), {}, unquoted};
        return Definition{word, end, name, after.substr(1, close - 1), trim(after.substr(close + 1)), unquoted};
    }
    return std::nullopt;
}

// Lines with, for each line that opens a block or a branch of one, the line of its next branch
// or of the block's end, found in one pass: looking for each block's end from its start took the
// square of blocks nested one in the next.
struct Script {
    std::vector<std::string_view> lines;
    std::vector<Directive> kinds;
    std::vector<std::size_t> next;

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
            // A definition's body is its own script.
            if (auto definition = definition_of(trim(lines[i])); definition && !definition->one_line()) {
                while (i + 1 < count && !trim(lines[i + 1]).starts_with(definition->end)) ++i;
                ++i;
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
            } else if ((in_if && kind == Directive::endif) ||
                       (opener == Directive::foreach && kind == Directive::endfor) ||
                       (opener == Directive::while_ && kind == Directive::endwhile)) {
                next[open.back().last] = i;
                open.pop_back();
            }
        }
    }
};

// A text macro of "!define NAME text" or "!define NAME(a, b) text".
struct Macro {
    bool takes_arguments = false;
    std::vector<std::string> parameters;
    std::string body;
};

// The preprocessor of one block. Procedures ("!procedure $svc($alias, $label)" ...
// "!endprocedure", and the older "!definelong") stand for their body where a line calls them,
// with the arguments put in for the parameters (quotes taken off, as the preprocessor holds the
// text); a procedure may call procedures, itself too, down to a cap. Functions ("!function
// $f($x)" ... "!return …" ... "!endfunction", or on one line) give the value of their !return
// wherever an expression or a line calls them. The conditions (!if, !ifdef, !elseif, !else),
// loops (!foreach, !while) and variables are evaluated, so that only the branch that holds is
// read, and each round of a loop; what cannot be evaluated leaves its lines out, named.
class Preprocessor final : public Host {
public:
    explicit Preprocessor(PreprocessorNotes& notes) : notes_(notes) {}
    Preprocessor(const Preprocessor&) = delete;
    Preprocessor& operator=(const Preprocessor&) = delete;
    ~Preprocessor() = default;

    std::string expand(std::string_view block) {
        if (block.find("/'") != std::string_view::npos) {
            uncommented_ = without_block_comments(block);
            block = uncommented_;
        }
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

    [[nodiscard]] bool has_function(std::string_view name) const override { return functions_.contains(name); }
    [[nodiscard]] bool takes_texts(std::string_view name) const override {
        const auto found = functions_.find(name);
        return found != functions_.end() && found->second->unquoted;
    }
    [[nodiscard]] bool has_callable(std::string_view name) const override {
        return functions_.contains(name) || procedures_.contains(name);
    }

    // A function's !return, with the arguments in its parameters; nothing when it cannot be
    // evaluated, or past a cap.
    std::optional<PreValue> call_function(std::string_view name, std::vector<PreValue> arguments) override {
        const auto found = functions_.find(name);
        if (found == functions_.end()) return std::nullopt;
        if (++function_calls_ > kMostCalls) {
            notes_.function_calls_capped = true;
            return std::nullopt;
        }
        if (function_depth_ >= PreprocessorNotes::kCallDepth) {
            notes_.functions_too_deep.insert(std::string(name));
            return std::nullopt;
        }
        const std::shared_ptr<const Callable> function = found->second;
        if (!work_left(function->size)) return std::nullopt;
        Scope own{.own = bind_values(function->parameters, std::move(arguments)), .outer = &globals_};
        Return result;
        Return* outer = std::exchange(returning_, &result);
        ++function_depth_;
        std::string written;
        run(*function->script, 0, function->script->lines.size(), own, 0, 0, written);
        --function_depth_;
        returning_ = outer;
        // A function that ends without !return gives an empty text.
        if (!result.done) return PreValue(std::string());
        return std::move(result.value);
    }

    void set_global(std::string name, PreValue value) override {
        if (!name.starts_with('$')) bare_ = true;
        globals_.own.insert_or_assign(std::move(name), std::move(value));
    }

    std::size_t& nesting() override { return expression_depth_; }

    void not_evaluated_builtin(std::string_view name) override {
        if (notes_.builtins.size() < 8) notes_.builtins.insert(std::string(name));
    }

private:
    // The block with what its comments /' ... '/ hold taken out, each line kept in its place:
    // a directive inside a comment is no directive, and an !if commented out without its
    // !endif took the lines after the comment with it. Read as the reader reads comments: one
    // opens where a line starts with it, and what follows its end on that line counts.
    static std::string without_block_comments(std::string_view block) {
        std::string kept;
        kept.reserve(block.size());
        bool in_comment = false;
        for (std::size_t at = 0; at <= block.size();) {
            auto end = block.find('\n', at);
            if (end == std::string_view::npos) end = block.size();
            std::string_view line = block.substr(at, end - at);
            if (in_comment) {
                const auto close = line.find("'/");
                line = close == std::string_view::npos ? std::string_view() : line.substr(close + 2);
                in_comment = close == std::string_view::npos;
            }
            if (trim(line).starts_with("/'")) {
                const std::string_view opened = trim(line).substr(2);
                const auto close = opened.find("'/");
                line = close == std::string_view::npos ? std::string_view() : opened.substr(close + 2);
                in_comment = close == std::string_view::npos;
            }
            kept.append(line);
            if (end < block.size()) kept.push_back('\n');
            at = end + 1;
        }
        return kept;
    }

    struct Callable {
        std::vector<std::string> parameters; // "$name" or "$name=default"
        std::vector<std::string> body;
        std::optional<Script> script;
        // The body's bytes, which each call reads.
        std::size_t size = 0;
        bool unquoted = false;
    };
    // The value a function's !return gave, once it has run.
    struct Return {
        bool done = false;
        std::optional<PreValue> value;
    };

    static constexpr std::size_t kMostBytes = 1024 * 1024;
    static constexpr std::size_t kMostCalls = 10'000;
    static constexpr std::size_t kMostRounds = 10'000;
    static constexpr std::size_t kMostBlocks = 64;
    static constexpr std::size_t kMostMacroDepth = 8;
    // A line that macros inside macros make longer than this is left out.
    static constexpr std::size_t kMostMacroText = 8 * 1024;
    static constexpr std::size_t kWordWork = 64;
    // Some thirty times the text the calls and loops may write: a round that writes nothing but
    // copies a long text, or reads a long body, stops here long before its 10,000th.
    static constexpr std::size_t kMostWork = 32 * 1024 * 1024;

    [[nodiscard]] bool returned() const { return returning_ != nullptr && returning_->done; }

    // Each directive once, however many rounds of a loop met it.
    void not_evaluated(std::string_view line) {
        const std::string text(trim(line).substr(0, 80));
        if (!unevaluated_.insert(text).second) return;
        ++notes_.not_evaluated;
        if (notes_.unevaluated.size() < 3) notes_.unevaluated.push_back(text);
    }

    // Lines `from` to `to` of the script: directives followed, other lines written out with the
    // variables put in. `calls` is the depth of procedure calls, `blocks` of the blocks open.
    void run(const Script& script, std::size_t from, std::size_t to, Scope& scope, std::size_t calls,
             std::size_t blocks, std::string& out) {
        for (std::size_t i = from; i < to && i < script.lines.size() && !returned(); ++i) {
            const std::string_view raw = script.lines[i];
            const std::string_view line = trim(raw);
            if (auto definition = definition_of(line)) {
                i = define(script, i, *definition);
                continue;
            }
            const Directive kind = script.kinds[i];
            if (opens_block(kind)) {
                // The block's end: the last of its branches' next lines.
                std::size_t end = i;
                while (end < script.lines.size() &&
                       (end == i || script.kinds[end] == Directive::elseif || script.kinds[end] == Directive::else_))
                    end = script.next[end];
                if (blocks >= kMostBlocks) {
                    ++notes_.blocks_too_deep;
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
                // A JSON value may go on over the next lines until its brackets close.
                if (bracket_balance(line) <= 0) {
                    assign(line, scope);
                    continue;
                }
                std::string whole(line);
                for (int open = bracket_balance(line); open > 0 && i + 1 < to && i + 1 < script.lines.size();) {
                    ++i;
                    whole += '\n';
                    whole += script.lines[i];
                    open += bracket_balance(script.lines[i]);
                }
                assign(whole, scope);
                continue;
            }
            if (kind == Directive::return_) {
                if (returning_ == nullptr) continue;
                returning_->value = evaluate(directive_rest(line), scope);
                if (!returning_->value) not_evaluated(line);
                returning_->done = true;
                return;
            }
            // A branch or an end without its block: passed over by the reader as every line
            // that starts with "!".
            if (kind != Directive::none && kind != Directive::other) continue;
            if (kind == Directive::other) {
                other_directive(line, raw, calls, blocks, out);
                continue;
            }
            // A function writes nothing: its lines are its own working.
            if (returning_ != nullptr) continue;
            if (calls_procedure(line)) {
                emit(std::string(raw), calls, calls > 0 || blocks > 0, out, &scope);
                continue;
            }
            std::optional<std::string> written = substitute(raw, scope);
            if (!written) {
                left_out(line);
                continue;
            }
            // A line a variable made longer counts against the cap as the calls' lines do.
            const bool grown = written->size() > raw.size();
            if (grown) notes_.preprocessed += written->size();
            emit(std::move(*written), calls, calls > 0 || blocks > 0 || grown, out);
        }
    }

    // "!define", "!undef" and the directives the reader passes over ("!include", "!theme" …),
    // written as they stand.
    void other_directive(std::string_view line, std::string_view raw, std::size_t calls, std::size_t blocks,
                         std::string& out) {
        const std::string_view rest = trim(line.substr(1));
        if (rest.starts_with("define ") || rest.starts_with("define\t")) {
            const std::string_view text = trim(rest.substr(7));
            const std::string_view name = name_at(text);
            if (!name.empty()) {
                Macro macro;
                std::string_view body = text.substr(name.size());
                if (body.starts_with('(')) {
                    const auto close = closing_parenthesis(body, 0);
                    macro.takes_arguments = true;
                    macro.parameters =
                        split_list(body.substr(1, close == std::string_view::npos ? body.npos : close - 1));
                    body = close == std::string_view::npos ? std::string_view() : body.substr(close + 1);
                }
                macro.body = trim(body);
                macros_.insert_or_assign(std::string(name), std::move(macro));
                bare_ = true;
            }
        } else if (rest.starts_with("undef ")) {
            const std::string name(trim(rest.substr(6)));
            macros_.erase(name);
            globals_.own.erase(name);
        }
        if (returning_ == nullptr) emit(std::string(raw), calls, calls > 0 || blocks > 0, out);
    }

    // A procedure's, function's or macro's definition at line `at`; the line its body ends on.
    std::size_t define(const Script& script, std::size_t at, const Definition& definition) {
        auto callable = std::make_shared<Callable>();
        callable->parameters = split_list(definition.parameters);
        callable->unquoted = definition.unquoted;
        std::size_t i = at;
        if (definition.one_line()) {
            callable->body.emplace_back(definition.rest.starts_with('!') ? std::string(definition.rest)
                                                                         : "!" + std::string(definition.rest));
        } else {
            for (++i; i < script.lines.size() && !trim(script.lines[i]).starts_with(definition.end); ++i)
                callable->body.emplace_back(script.lines[i]);
        }
        for (const auto& line : callable->body) callable->size += line.size() + 1;
        callable->script.emplace(std::vector<std::string_view>(callable->body.begin(), callable->body.end()));
        // Names and parameters without a "$" are read in the lines as words.
        if (!definition.name.starts_with('$')) bare_ = true;
        for (const auto& parameter : callable->parameters)
            if (!parameter.starts_with('$')) bare_ = true;
        auto& table = definition.word == "function" ? functions_ : procedures_;
        table.insert_or_assign(std::string(definition.name), std::move(callable));
        return i;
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
                                     macros_.contains(name) || has_callable(name);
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
        return evaluate_expression(text, scope, *this, notes_.preprocessed);
    }

    // Whether the work done so far leaves room for a round or a call that reads `size` bytes.
    bool work_left(std::size_t size) {
        notes_.preprocessed += size;
        if (notes_.preprocessed <= kMostWork) return true;
        notes_.work_capped = true;
        return false;
    }

    bool another_round(std::size_t body) {
        if (++rounds_ > kMostRounds) {
            notes_.rounds_capped = true;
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
            if (returned() || !another_round(body)) return;
            scope.own.insert_or_assign(variable, item);
            run(script, at + 1, end, scope, calls, blocks + 1, out);
        }
    }

    void while_block(const Script& script, std::size_t at, std::size_t end, Scope& scope, std::size_t calls,
                     std::size_t blocks, std::string& out) {
        const std::string_view condition = directive_rest(trim(script.lines[at]));
        const std::size_t body = body_size(script, at, end);
        while (!returned()) {
            const auto value = evaluate(condition, scope);
            if (!value) return not_evaluated(script.lines[at]);
            if (!truthy(*value) || !another_round(body)) return;
            run(script, at + 1, end, scope, calls, blocks + 1, out);
        }
    }

    // "!$x = expression", "!x = expression", "!$x ?= expression" (only when $x has no value),
    // "!global $x = …" (the diagram's variable from inside a procedure), "!local $x = …".
    void assign(std::string_view line, Scope& scope) {
        std::string_view rest = trim(line.substr(1));
        Scope* into = &scope;
        if (rest.starts_with("global ")) {
            into = &scope.global();
            rest = trim(rest.substr(7));
        } else if (rest.starts_with("local ")) {
            rest = trim(rest.substr(6));
        }
        const std::string_view name = name_at(rest);
        rest = trim(rest.substr(name.size()));
        const bool unless_set = rest.starts_with("?=");
        if (name.empty() || (!unless_set && !rest.starts_with('='))) return not_evaluated(line);
        if (unless_set && scope.find(name) != nullptr) return;
        auto value = evaluate(trim(rest.substr(unless_set ? 2 : 1)), scope);
        if (!value) return not_evaluated(line);
        if (!name.starts_with('$')) bare_ = true;
        into->own.insert_or_assign(std::string(name), std::move(*value));
    }

    // The cap holds the text the calls and loops write and the variables put in (`written_for`),
    // not the file's own lines: a diagram of more than a megabyte of its own was cut there,
    // everything after it lost.
    // A line that calls a procedure is read before its variables are put in, so that its
    // arguments are evaluated as expressions in the caller's scope (`caller`).
    [[nodiscard]] bool calls_procedure(std::string_view line) const {
        if (procedures_.empty()) return false;
        const auto open = line.find('(');
        return open != std::string_view::npos && procedures_.contains(trim(line.substr(0, open)));
    }

    void emit(std::string line, std::size_t depth, bool written_for, std::string& out, Scope* caller = nullptr) {
        if (written_for && written_by_calls_ > kMostBytes) {
            (depth > 0 ? notes_.expansion_capped : notes_.generated_capped) = true;
            return;
        }
        const std::string_view trimmed = trim(line);
        const auto open = procedures_.empty() ? std::string_view::npos : trimmed.find('(');
        if (open != std::string_view::npos) {
            const std::string_view name = trim(trimmed.substr(0, open));
            if (auto found = procedures_.find(name); found != procedures_.end()) {
                if (++calls_ > kMostCalls) {
                    notes_.expansion_capped = true;
                    return;
                }
                if (depth >= PreprocessorNotes::kCallDepth) {
                    notes_.too_deep.insert(std::string(name));
                    return;
                }
                if (!work_left(found->second->size)) return;
                const auto close = closing_parenthesis(trimmed, open);
                const std::string_view list = close == std::string_view::npos
                                                  ? trimmed.substr(open + 1)
                                                  : trimmed.substr(open + 1, close - open - 1);
                const std::shared_ptr<const Callable> procedure = found->second;
                Scope own{.own = bind(procedure->parameters, split_list(list), caller), .outer = &globals_};
                run(*procedure->script, 0, procedure->script->lines.size(), own, depth + 1, 0, out);
                return;
            }
        }
        out.append(line);
        out.push_back('\n');
        if (written_for) written_by_calls_ += line.size() + 1;
    }

    // An argument's value: as an expression in the caller's scope where it is one ("$name +
    // \"_db\"", "\"Order Service\""), else its text with the variables put in and the quotes
    // taken off (a bare word: ord).
    PreValue argument_value(std::string_view argument, Scope* caller) {
        if (caller != nullptr) {
            if (auto value = evaluate(argument, *caller)) return std::move(*value);
            if (auto text = substitute(argument, *caller)) return PreValue(unquoted(*text));
        }
        return PreValue(unquoted(argument));
    }

    // Each parameter's value: the argument in its place or named ("$label=..."), else its default.
    std::unordered_map<std::string, PreValue> bind(const std::vector<std::string>& parameters,
                                                   const std::vector<std::string>& arguments, Scope* caller) {
        std::unordered_map<std::string, PreValue> values;
        std::vector<std::string> names;
        for (const auto& parameter : parameters) {
            const auto equals = parameter.find('=');
            const std::string name(trim(std::string_view(parameter).substr(0, equals)));
            names.push_back(name);
            values[name] =
                equals == std::string::npos ? std::string() : unquoted(std::string_view(parameter).substr(equals + 1));
        }
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            const std::string_view argument = arguments[i];
            if (argument.starts_with('$')) {
                const auto equals = argument.find('=');
                if (equals != std::string_view::npos) {
                    values[std::string(trim(argument.substr(0, equals)))] =
                        argument_value(trim(argument.substr(equals + 1)), caller);
                    continue;
                }
            }
            if (i < names.size()) values[names[i]] = argument_value(argument, caller);
        }
        return values;
    }

    // A function's parameters: the values given in their places, else each default's value.
    std::unordered_map<std::string, PreValue> bind_values(const std::vector<std::string>& parameters,
                                                          std::vector<PreValue> arguments) {
        std::unordered_map<std::string, PreValue> values;
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            const std::string_view parameter = parameters[i];
            const auto equals = parameter.find('=');
            const std::string name(trim(parameter.substr(0, equals)));
            if (i < arguments.size()) {
                values[name] = std::move(arguments[i]);
            } else if (equals != std::string_view::npos) {
                auto value = evaluate(trim(parameter.substr(equals + 1)), globals_);
                values[name] = value ? std::move(*value) : PreValue(unquoted(parameter.substr(equals + 1)));
            } else {
                values[name] = std::string();
            }
        }
        return values;
    }

    // The value a line's text starts with, and how many bytes it took: a variable (and its
    // members), a call of a function or a built-in, a macro. Nothing when the text names none;
    // a function's call that cannot be evaluated makes the line unreadable.
    struct PutIn {
        std::string text;
        std::size_t used = 0;
        bool unreadable = false;
    };
    PutIn put_in(std::string_view text, Scope& scope) {
        const std::string_view name = text.starts_with('%') ? std::string_view() : name_at(text);
        if (!name.empty() && !name.starts_with('$') && macro_depth_ < kMostMacroDepth && !macros_.empty()) {
            if (auto found = macros_.find(name); found != macros_.end())
                return expand_macro(found->second, text, name, scope);
        }
        auto value = leading_value(text, scope, *this, notes_.preprocessed);
        if (value) return {.text = as_text(value->first), .used = value->second};
        const bool call = !name.empty() && text.size() > name.size() && text[name.size()] == '(';
        return {.unreadable = call && has_function(name)};
    }

    PutIn expand_macro(const Macro& macro, std::string_view text, std::string_view name, Scope& scope) {
        // Each expansion reads the macro's text: a macro used on thousands of lines, each use
        // expanding to the cap on a line, counts against the work the loops and calls share.
        if (!work_left(macro.body.size() + 1)) return {.unreadable = true};
        Scope arguments{.outer = &scope};
        std::size_t used = name.size();
        if (macro.takes_arguments) {
            if (text.size() <= used || text[used] != '(') return {};
            const auto close = closing_parenthesis(text, used);
            if (close == std::string_view::npos) return {};
            const auto given = split_list(text.substr(used + 1, close - used - 1));
            for (std::size_t i = 0; i < macro.parameters.size(); ++i)
                arguments.own[macro.parameters[i]] = i < given.size() ? given[i] : std::string();
            used = close + 1;
        }
        // A macro's text is read for macros again, down to a cap: one that named itself would
        // never end, and one that named itself twice would double at each level.
        ++macro_depth_;
        auto body = substitute(macro.body, arguments);
        --macro_depth_;
        if (!body) return {.unreadable = true};
        notes_.preprocessed += body->size();
        return {.text = std::move(*body), .used = used};
    }

    // The line with the variables, calls and macros put in, as the preprocessor writes it ("##"
    // joins a value to the text beside it); nothing when a call of the diagram's own functions
    // in it cannot be evaluated.
    std::optional<std::string> substitute(std::string_view line, Scope& scope) {
        // Two single-character searches: find_first_of reads a long line four times slower.
        if (!bare_ && line.find('$') == std::string_view::npos && line.find('%') == std::string_view::npos)
            return std::string(line);
        std::string out;
        for (std::size_t at = 0; at < line.size();) {
            const char c = line[at];
            const char before = at == 0 ? ' ' : line[at - 1];
            const bool word = bare_ && name_start(c) && !name_char(before) && before != '$' && before != '%';
            if (c == '$' || (c == '%' && at + 1 < line.size() && name_start(line[at + 1])) || word) {
                // Inside a macro each word looked up is work of its own: a macro that names itself
                // ten times makes thousands of them on one line, far more than its bytes.
                if (macro_depth_ > 0) notes_.preprocessed += kWordWork;
                PutIn value = put_in(line.substr(at), scope);
                if (value.unreadable) return std::nullopt;
                if (value.used > 0) {
                    if (out.ends_with("##")) out.resize(out.size() - 2);
                    out += value.text;
                    if (macro_depth_ > 0 && out.size() > kMostMacroText) return std::nullopt;
                    at += value.used;
                    if (line.substr(at).starts_with("##")) at += 2;
                    continue;
                }
                if (word) {
                    // The rest of a word that is no name of the preprocessor's.
                    const std::size_t end = at + name_at(line.substr(at)).size();
                    out.append(line.substr(at, end - at));
                    at = end;
                    continue;
                }
            }
            out.push_back(c);
            ++at;
        }
        return out;
    }

    // A line left out for a call that could not be evaluated: each counted, each text named once.
    void left_out(std::string_view line) {
        ++notes_.lines_left_out;
        const std::string text(trim(line).substr(0, 80));
        if (notes_.left_out.size() < 3 && std::ranges::find(notes_.left_out, text) == notes_.left_out.end())
            notes_.left_out.push_back(text);
    }

    PreprocessorNotes& notes_;
    std::string uncommented_;
    Scope globals_;
    std::map<std::string, Macro, std::less<>> macros_;
    std::set<std::string, std::less<>> unevaluated_;
    std::map<std::string, std::shared_ptr<const Callable>, std::less<>> procedures_;
    std::map<std::string, std::shared_ptr<const Callable>, std::less<>> functions_;
    Return* returning_ = nullptr;
    // Whether words without a "$" may name something: a variable, function, procedure,
    // parameter or macro of that kind was defined. Until then a line is looked at only at "$"
    // and "%".
    bool bare_ = false;
    std::size_t macro_depth_ = 0;
    std::size_t function_depth_ = 0;
    std::size_t expression_depth_ = 0;
    std::size_t calls_ = 0;
    std::size_t function_calls_ = 0;
    std::size_t rounds_ = 0;
    std::size_t written_by_calls_ = 0;
};

} // namespace

} // namespace quav::core::interchange::preprocessing

namespace quav::core::interchange {

std::string preprocess_plantuml(std::string_view block, PreprocessorNotes& notes) {
    return preprocessing::Preprocessor(notes).expand(block);
}

} // namespace quav::core::interchange
