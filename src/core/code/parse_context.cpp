#include "core/code/parse_context.hpp"

#include "core/code/grammar.hpp"
#include "core/code/grammar_queries.hpp"
#include "core/code/parse_state.hpp"

namespace quav::core::code {

ParseState::ParseState() : parser(ts_parser_new()), cursor(ts_query_cursor_new()) {}

ParseState::~ParseState() {
    for (auto& language : languages) {
        if (!language) continue;
        for (auto& variable : language->variables) ts_query_delete(variable.query);
        if (language->joined_variables != nullptr) ts_query_delete(language->joined_variables);
    }
    ts_query_cursor_delete(cursor);
    ts_parser_delete(parser);
}

namespace {

TSQuery* compile_query(const TSLanguage* grammar, std::string_view text) {
    std::uint32_t error_offset = 0;
    TSQueryError error = TSQueryErrorNone;
    return ts_query_new(grammar, text.data(), static_cast<std::uint32_t>(text.size()), &error_offset, &error);
}

std::string joined(std::span<const std::string_view> base, const std::vector<std::string_view>& extras) {
    std::string out;
    for (const auto text : base) {
        if (!out.empty()) out += '\n';
        out += text;
    }
    for (const auto text : extras) {
        if (!out.empty()) out += '\n';
        out += text;
    }
    return out;
}

// The variable patterns as one query when each text is one pattern of it (pattern i starting
// within text i); otherwise each on its own, as a text that does not compile removes only
// itself. Compiling them one by one first, then joined, cost twice the joined query.
const PreparedLanguage& prepare_variables(PreparedLanguage& slot, const TSLanguage* grammar, Language language) {
    const auto patterns = variable_patterns(language);
    if (patterns.size() > 1) {
        std::string joined_text;
        std::vector<std::size_t> ends;
        for (const auto pattern : patterns) {
            joined_text += std::string(pattern) + "\n";
            ends.push_back(joined_text.size());
        }
        if (TSQuery* joined = compile_query(grammar, joined_text)) {
            bool one_pattern_each = ts_query_pattern_count(joined) == patterns.size();
            for (std::uint32_t i = 0; one_pattern_each && i < patterns.size(); ++i) {
                const std::uint32_t start = ts_query_start_byte_for_pattern(joined, i);
                one_pattern_each = start >= (i == 0 ? 0 : ends[i - 1]) && start < ends[i];
            }
            if (one_pattern_each) {
                slot.joined_variables = joined;
                slot.joined_predicates = text_predicates_of(joined);
                return slot;
            }
            ts_query_delete(joined);
        }
    }
    std::string joined_text;
    bool one_pattern_each = true;
    for (const auto pattern : variable_patterns(language)) {
        TSQuery* query = compile_query(grammar, pattern);
        if (query == nullptr) continue;
        one_pattern_each = one_pattern_each && ts_query_pattern_count(query) == 1;
        auto predicates = text_predicates_of(query);
        slot.variables.push_back({query, predicates.empty() ? std::vector<TextPredicate>{} : std::move(predicates[0])});
        joined_text += std::string(pattern) + "\n";
    }
    if (one_pattern_each && slot.variables.size() > 1) {
        TSQuery* joined = compile_query(grammar, joined_text);
        if (joined != nullptr && ts_query_pattern_count(joined) == slot.variables.size()) {
            slot.joined_variables = joined;
            slot.joined_predicates = text_predicates_of(joined);
            slot.joined_predicates.resize(slot.variables.size());
        } else if (joined != nullptr) {
            ts_query_delete(joined);
        }
    }
    return slot;
}

} // namespace

const PreparedLanguage& prepare_language(ParseState& state, Language language) {
    auto& slot = state.languages[language_slot(language)];
    if (slot) return *slot;
    slot.emplace();
    const TSLanguage* grammar = grammar_for(language);

    // An extra pattern the grammar cannot compile removes only itself. A pattern compiles alone
    // when it compiles among others, so the whole text is tried first: compiling every extra on
    // its own as well cost a large grammar as much as its file's parses.
    const auto extras = extra_tag_patterns(language);
    const auto base = tags_query_for(language);
    const std::string_view locals = locals_query_for(language);
    const std::string whole = joined(base, {extras.begin(), extras.end()});
    if (const auto variables = variable_patterns(language); !variables.empty()) {
        slot->tags = TagsConfiguration::build(grammar, whole, locals, variables);
        if (slot->tags) {
            slot->variables_in_tags = true;
            slot->kind_tags = KindTags::prepare(language, *slot->tags);
            return *slot;
        }
    }
    slot->tags = TagsConfiguration::build(grammar, whole, locals);
    if (slot->tags) return prepare_variables(*slot, grammar, language);
    std::vector<std::string_view> kept;
    for (const auto pattern : extras) {
        if (TSQuery* query = compile_query(grammar, pattern)) {
            ts_query_delete(query);
            kept.push_back(pattern);
        }
    }
    slot->tags = TagsConfiguration::build(grammar, joined(base, kept), locals);
    if (!slot->tags) {
        // Typescript's two base texts may clash; its own text alone is the fall-back.
        slot->tags = TagsConfiguration::build(grammar, joined(base.empty() ? base : base.last(1), kept), locals);
    }
    return prepare_variables(*slot, grammar, language);
}

ParseContext::ParseContext() : state_(std::make_unique<ParseState>()) {}
ParseContext::~ParseContext() = default;
ParseContext::ParseContext(ParseContext&&) noexcept = default;
ParseContext& ParseContext::operator=(ParseContext&&) noexcept = default;

} // namespace quav::core::code
