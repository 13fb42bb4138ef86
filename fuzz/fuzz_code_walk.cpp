// Bytes -> a language (the first byte) -> the per-file walk, the shared-variable pass, linking
// and the code map with its machine-learning marks, as a scan runs them over a downloaded
// repository's files.
#include "core/code/code_model.hpp"
#include "core/code/grammar.hpp"
#include "core/code/parse_state.hpp"
#include "core/code/scan_pipeline.hpp"
#include "base/unicode_text.hpp"
#include "core/code/shared_variables.hpp"
#include "core/code/signature_text.hpp"
#include "core/code/source_walk.hpp"
#include "fuzz_record.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The tags and variables a language's walk by kinds finds must be the query cursor's.
void require_kind_tags_as_cursor(quav::core::code::Language language, std::string_view text) {
    using namespace quav::core::code;
    static ParseState state;
    const PreparedLanguage& prepared = prepare_language(state, language);
    if (!prepared.tags || !prepared.kind_tags) return;
    if (!ts_parser_set_language(state.parser, grammar_for(language))) return;
    TSTree* tree = ts_parser_parse_string(state.parser, nullptr, text.data(), static_cast<std::uint32_t>(text.size()));
    if (tree == nullptr) return;
    const TSNode root = ts_tree_root_node(tree);
    std::vector<TrailingCapture> by_cursor;
    std::vector<TrailingCapture> by_kind;
    const auto cursor_tags = prepared.tags->generate(state.cursor, root, text, &by_cursor);
    const auto kind_tags = prepared.kind_tags->generate(state.cursor, root, text, &by_kind);
    const auto same_tag = [](const Tag& a, const Tag& b) {
        return a.start_byte == b.start_byte && a.end_byte == b.end_byte && a.name_start == b.name_start &&
               a.name_end == b.name_end && a.is_definition == b.is_definition && a.syntax_type == b.syntax_type &&
               a.docs == b.docs;
    };
    quav::fuzz::require(std::ranges::equal(cursor_tags, kind_tags, same_tag), "tags by kinds unlike the cursor's");
    std::ranges::stable_sort(by_cursor, {}, &TrailingCapture::pattern);
    std::ranges::stable_sort(by_kind, {}, &TrailingCapture::pattern);
    const auto same_capture = [](const TrailingCapture& a, const TrailingCapture& b) {
        return a.pattern == b.pattern && a.capture.index == b.capture.index && ts_node_eq(a.capture.node, b.capture.node);
    };
    quav::fuzz::require(std::ranges::equal(by_cursor, by_kind, same_capture), "variables by kinds unlike the cursor's");
    ts_tree_delete(tree);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quav::core::code;
    if (size == 0) return 0;
    const auto language = static_cast<Language>(data[0] % kLanguageCount);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    // A fresh context each time would hide faults that only a reused parser and cursor show.
    static ParseContext context;
    // A signature is cut only at ASCII marks and blanked only inside whole literals, so it stays
    // UTF-8 whenever the source was, and a variable's never runs on past its assignment.
    const bool valid = quav::base::is_valid_utf8(text);
    for (const auto category :
         {DefinitionCategory::class_like, DefinitionCategory::function_like, DefinitionCategory::variable_like}) {
        const std::string signature = definition_signature(text, language, category);
        if (valid) quav::fuzz::require(quav::base::is_valid_utf8(signature), "a signature that is no longer UTF-8");
        if (category == DefinitionCategory::variable_like) {
            const auto assigned = signature.find_first_of("=:");
            quav::fuzz::require(assigned == std::string::npos || signature.substr(assigned + 1) == " \u2026",
                                "a variable's signature that keeps its value");
        }
    }
    require_kind_tags_as_cursor(language, text);
    UseCandidates candidates;
    auto index = parse_source_file(context, "fuzz", language, text, &candidates);
    if (!index) return 0;
    std::vector<FileIndex> files{std::move(*index)};
    const NameSet names = collect_shared_variables(files);
    find_shared_variable_uses(files[0], candidates, text, names);
    CodeScanStats stats;
    auto import = build_code_model("fuzz", std::move(files), stats);
    const std::vector<SourceFile> sources{{"fuzz", std::string(text)}};
    mark_ml_functions(import, sources);
    return 0;
}
