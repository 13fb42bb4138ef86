// What a ParseContext holds; included only by the files of the walk.
#pragma once

#include "core/code/kind_tags.hpp"
#include "core/code/language.hpp"
#include "core/code/tagging.hpp"

#include <tree_sitter/api.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace quav::core::code {

struct VariableQuery {
    TSQuery* query = nullptr;
    std::vector<TextPredicate> predicates;
};

struct PreparedLanguage {
    // None when neither try of the tags text compiled: the language's files get no tags.
    std::unique_ptr<TagsConfiguration> tags;
    // The variable patterns ride in the tags query as its trailing patterns: the tree is walked
    // by one query cursor instead of two, the second having cost as much as the first.
    bool variables_in_tags = false;
    // The tags and variables found by the nodes' kinds, for the languages that have such a walk
    // and only with the variables in the tags; else null.
    std::unique_ptr<KindTags> kind_tags;
    // Each variable pattern on its own; empty when they are joined.
    std::vector<VariableQuery> variables;
    // The patterns as one query, its pattern i being the language's pattern i: one pass over the
    // tree instead of one per pattern, which costs as much as the parse itself. Null when the
    // texts do not compile together one pattern each; the walk then runs them one by one.
    TSQuery* joined_variables = nullptr;
    std::vector<std::vector<TextPredicate>> joined_predicates;
};

struct ParseState {
    ParseState();
    ~ParseState();
    ParseState(const ParseState&) = delete;
    ParseState& operator=(const ParseState&) = delete;

    // An entry marks its language as prepared.
    std::array<std::optional<PreparedLanguage>, kLanguageCount> languages;
    TSParser* parser = nullptr;
    TSQueryCursor* cursor = nullptr;
};

// Compiles the language's queries on first use.
[[nodiscard]] const PreparedLanguage& prepare_language(ParseState& state, Language language);

} // namespace quav::core::code
