// Bytes, as a file of every scan language, through the code and notebook scanner and the
// endpoint scanner. The text comes from downloaded repositories: besides crashes this catches
// patterns that backtrack for seconds (libFuzzer's -timeout) and findings that break the
// promises the repository scan builds on.
#include "base/unicode_text.hpp"
#include "core/scan/source_scan.hpp"
#include "fuzz_record.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

using quav::fuzz::require;
namespace scan = quav::core::scan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the language and whether the text is a Jupyter notebook.
    const auto language = static_cast<scan::ScanLanguage>(data[0] % 9);
    const char* path = data[0] & 0x80 ? "n.ipynb" : "f.txt";
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto result = scan::scan_source(path, text, language);
    for (const auto& finding : result.endpoints) {
        require(finding.host.find('.') != std::string::npos, "an endpoint host without a dot");
        require(!finding.host.starts_with("127."), "a loopback endpoint");
        require(quav::base::char_count(finding.snippet) <= 160, "a snippet over 160 characters");
        require(finding.line >= 1, "an endpoint without a line");
        if (quav::base::is_valid_utf8(text))
            require(quav::base::is_valid_utf8(finding.snippet), "a snippet cut inside a character");
    }
    for (const auto& join : result.lineage.joins) {
        require(join.left.table < join.right.table, "a join whose tables are not in order");
        require(!join.left.column.empty() && !join.right.column.empty(), "a join with an empty column");
    }
    const auto again = scan::scan_source(path, text, language);
    require(again.endpoints == result.endpoints && again.lineage == result.lineage && again.lines == result.lines,
            "two scans of one text differ");
    return 0;
}
