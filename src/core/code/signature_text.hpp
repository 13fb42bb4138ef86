// The signature a definition carries into the model (`code.signature`): its head only. A class,
// function or variable written on one line holds its body or value on that same line, and a
// password or token written there would otherwise travel into the model, the replies and every
// saved file. So the head stops where the body or the value begins, a default value written as
// a string keeps only its quotes, and the masking the exports use runs over what is left.
#pragma once

#include "core/code/code_index.hpp"
#include "core/code/language.hpp"

#include <string>
#include <string_view>

namespace quav::core::code {

// The signature of a definition whose source text (from its first byte to its last) is `text`.
[[nodiscard]] std::string definition_signature(std::string_view text, Language language,
                                               DefinitionCategory category);

// The head of one signature line: up to the body's opening brace, a ";" that has code after it,
// an "=>" or, for a function, an "=" after its parameter list (an expression body), or the
// body's first token after it (a text, "return", and in Lua and R anything); Scala's and Ruby's
// "def key = value" up to its "="; a Python line also up to its ":". String values given as
// defaults inside parentheses are blanked, and an attribute's or annotation's arguments left out.
[[nodiscard]] std::string signature_head(std::string_view line, Language language, DefinitionCategory category);

// A variable's signature up to its "=", ":" or "<-" and a "…": its value never travels on.
[[nodiscard]] std::string variable_signature(std::string signature);

} // namespace quav::core::code
