// Bytes -> a language (the first byte) -> the per-file walk, the shared-variable pass, linking
// and the code map with its machine-learning marks, as a scan runs them over a downloaded
// repository's files.
#include "core/code/code_model.hpp"
#include "core/code/scan_pipeline.hpp"
#include "core/code/shared_variables.hpp"
#include "core/code/source_walk.hpp"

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
    auto index = parse_source_file(context, "fuzz", language, text);
    if (!index) return 0;
    std::vector<FileIndex> files{std::move(*index)};
    const NameSet names = collect_shared_variables(files);
    find_shared_variable_uses(context, files[0], text, names);
    CodeScanStats stats;
    auto import = build_code_model("fuzz", files, stats);
    const std::vector<SourceFile> sources{{"fuzz", std::string(text)}};
    mark_ml_functions(import, sources);
    return 0;
}
