/*
 * Maps each language to the tree-sitter grammar linked into the program and checks that the
 * runtime accepts them. A single table of entry points drives it: grammar_for calls the entry of a
 * language's slot, refused_grammars tries the result on a parser, and the message turns the
 * refusals into text for the user.
 */
#include "core/code/grammar.hpp"

#include <tree_sitter/api.h>

#include <array>
#include <fmt/format.h>

extern "C" {
// The grammars are generated C, so these need C linkage to be found by the linker.
const TSLanguage* tree_sitter_python();
const TSLanguage* tree_sitter_javascript();
const TSLanguage* tree_sitter_typescript();
const TSLanguage* tree_sitter_tsx();
const TSLanguage* tree_sitter_c_sharp();
const TSLanguage* tree_sitter_java();
const TSLanguage* tree_sitter_go();
const TSLanguage* tree_sitter_rust();
const TSLanguage* tree_sitter_lua();
const TSLanguage* tree_sitter_luau();
const TSLanguage* tree_sitter_c();
const TSLanguage* tree_sitter_cpp();
const TSLanguage* tree_sitter_php();
const TSLanguage* tree_sitter_ruby();
const TSLanguage* tree_sitter_kotlin();
const TSLanguage* tree_sitter_scala();
const TSLanguage* tree_sitter_swift();
const TSLanguage* tree_sitter_r();
}

namespace quav::core::code {
namespace {

using EntryPoint = const TSLanguage* (*)();

// Position is the only link between a language and its grammar. Two swapped entries still compile
// but parse files with the wrong grammar, and a missing one leaves a null pointer at the end that
// grammar_for would call.
constexpr std::array<EntryPoint, kLanguageCount> kEntryPoints{
    tree_sitter_python, tree_sitter_javascript, tree_sitter_typescript, tree_sitter_tsx,  tree_sitter_c_sharp,
    tree_sitter_java,   tree_sitter_go,         tree_sitter_rust,       tree_sitter_lua,  tree_sitter_luau,
    tree_sitter_c,      tree_sitter_cpp,        tree_sitter_php,        tree_sitter_ruby, tree_sitter_kotlin,
    tree_sitter_scala,  tree_sitter_swift,      tree_sitter_r,
};

} // namespace

const TSLanguage* grammar_for(Language language) {
    if (language_slot(language) >= kLanguageCount) return nullptr;
    return kEntryPoints[language_slot(language)]();
}

std::vector<RefusedGrammar> refused_grammars() {
    std::vector<RefusedGrammar> refused;
    TSParser* parser = ts_parser_new();
    for (const Language language : all_languages()) {
        const TSLanguage* grammar = grammar_for(language);
        // Setting the language fails when the grammar's ABI lies outside the range the runtime
        // supports; the parser parses nothing here.
        if (!ts_parser_set_language(parser, grammar)) refused.push_back({language, ts_language_abi_version(grammar)});
    }
    ts_parser_delete(parser);
    return refused;
}

std::string refused_grammars_message(const std::vector<RefusedGrammar>& refused) {
    std::string names;
    for (const auto& grammar : refused) {
        if (!names.empty()) names += ", ";
        names += fmt::format("{} (ABI {})", language_key(grammar.language), grammar.abi_version);
    }
    return fmt::format("the grammars of {} are refused by this tree-sitter runtime (ABI {} to {}); "
                       "run scripts/setup and build again",
                       names, TREE_SITTER_MIN_COMPATIBLE_LANGUAGE_VERSION, TREE_SITTER_LANGUAGE_VERSION);
}

} // namespace quav::core::code
