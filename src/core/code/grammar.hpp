// The one place a grammar is chosen: each language's tree-sitter entry point, in language order.
// The runtime's headers stay out of here; callers that use the language object include them.
#pragma once

#include "core/code/language.hpp"

#include <string>
#include <vector>

struct TSLanguage;

namespace quav::core::code {

// The grammar's language object; null for Language::none.
[[nodiscard]] const TSLanguage* grammar_for(Language language);

// The languages whose grammar the runtime refuses (an ABI it does not support), each with its
// ABI version. Empty on a sound build; the program checks it once at start, so a refused
// grammar is reported instead of every file of its language failing to parse.
struct RefusedGrammar {
    Language language;
    unsigned abi_version;
};
[[nodiscard]] std::vector<RefusedGrammar> refused_grammars();

// "the grammars of python (ABI 15) are refused by this tree-sitter runtime (ABI 13 to 15)".
[[nodiscard]] std::string refused_grammars_message(const std::vector<RefusedGrammar>& refused);

} // namespace quav::core::code
