// Bytes, as a source file of each language, into the import and package readers. The patterns
// run on files from downloaded repositories: besides crashes, this catches patterns that
// backtrack for seconds on one input (libFuzzer's -timeout turns those into failures).
#include "core/code/import_extraction.hpp"
#include "fuzz_record.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

using quav::fuzz::require;
namespace code = quav::core::code;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto language : code::all_languages()) {
        const auto imports = code::extract_imports(language, text);
        require(imports == code::extract_imports(language, text), "imports differ between two reads");
        for (const auto& import : imports) {
            require(import.size() <= size + 16, "an import text longer than the file");
        }
        const auto package = code::extract_package(language, text);
        if (package) require(text.find(*package) != std::string_view::npos, "a package that is not in the text");
    }
    return 0;
}
