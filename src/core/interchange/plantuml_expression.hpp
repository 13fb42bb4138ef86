// The expressions of PlantUML's preprocessor, as its conditions, loops, assignments and lines
// use them: numbers, quoted texts, variables and their JSON members, JSON values, operators,
// comparisons, the diagram's own functions (through the preprocessor that runs them) and the
// built-in functions that depend on nothing but their arguments.
#pragma once

#include "base/json/full_value.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quav::core::interchange::preprocessing {

// A value of the preprocessor: a number, a text, or a JSON value to loop over and look into.
using PreValue = base::json::Value;

// As the preprocessor reads a condition: the integer 0 is false, other numbers true, and every
// text is true, "0" and "false" too.
[[nodiscard]] bool truthy(const PreValue& value);
[[nodiscard]] std::string as_text(const PreValue& value);

[[nodiscard]] bool name_start(char c);
[[nodiscard]] bool name_char(char c);
// A name at the start of the text: "$" and letters, digits and "_", or a word without the "$".
[[nodiscard]] std::string_view name_at(std::string_view text);
// Where the parenthesis opened at `open` closes, quotes respected; npos when it never does.
[[nodiscard]] std::size_t closing_parenthesis(std::string_view text, std::size_t open);
// The text split at the commas outside quotes, parentheses, brackets and braces, each part
// trimmed; nothing for an empty text.
[[nodiscard]] std::vector<std::string> split_list(std::string_view text);
// The text trimmed, without the double quotes around it.
[[nodiscard]] std::string unquoted(std::string_view value);

// The variables a line of the preprocessor sees: its procedure's or function's own, then the
// diagram's.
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

// What an expression asks of the preprocessor that runs it: the diagram's own functions, the
// variables a built-in sets by name, and a note of each built-in it does not evaluate.
class Host {
public:
    [[nodiscard]] virtual bool has_function(std::string_view name) const = 0;
    // A function defined "!unquoted": an argument that is no expression is its text.
    [[nodiscard]] virtual bool takes_texts(std::string_view name) const = 0;
    [[nodiscard]] virtual bool has_callable(std::string_view name) const = 0;
    virtual std::optional<PreValue> call_function(std::string_view name, std::vector<PreValue> arguments) = 0;
    virtual void set_global(std::string name, PreValue value) = 0;
    virtual void not_evaluated_builtin(std::string_view name) = 0;
    // How deep the expressions being evaluated are nested, over all of them.
    virtual std::size_t& nesting() = 0;

protected:
    Host() = default;
    Host(const Host&) = default;
    Host& operator=(const Host&) = default;
    ~Host() = default;
};

// The value of the whole text; nothing when it is no expression of the preprocessor's, or names
// what has no value. `made` grows by the bytes of text its joins made.
[[nodiscard]] std::optional<PreValue> evaluate_expression(std::string_view text, const Scope& scope, Host& host,
                                                          std::size_t& made);

// The value a line's text starts with ("$x.name", "$f(1)", "%upper($x)", a word that names a
// variable) and how many bytes it took; nothing when it is none.
[[nodiscard]] std::optional<std::pair<PreValue, std::size_t>> leading_value(std::string_view text, const Scope& scope,
                                                                            Host& host, std::size_t& made);

} // namespace quav::core::interchange::preprocessing
