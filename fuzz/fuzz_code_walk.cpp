// Bytes -> a language (the first byte) -> the per-file walk, the shared-variable pass, linking
// and the code map with its machine-learning marks, as a scan runs them over a downloaded
// repository's files.
#include "core/code/code_model.hpp"
#include "core/code/scan_pipeline.hpp"
#include "base/unicode_text.hpp"
#include "core/code/shared_variables.hpp"
#include "core/code/signature_text.hpp"
#include "core/code/source_walk.hpp"
#include "fuzz_record.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
