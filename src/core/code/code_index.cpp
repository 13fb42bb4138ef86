/*
 * Describes the scan statistics for JSON and counts the lines of a text.
 */
#include "core/code/code_index.hpp"

#include <algorithm>

namespace quav::core::code {

// The pointer is not read: its type alone picks this overload.
const base::json::RecordDesc& json_record(const CodeScanStats*) {
    using base::json::Need;
    // Built on the first call and kept, so the returned reference stays valid. The fields are
    // listed in the order their keys are written.
    static const base::json::RecordDesc desc = base::json::make_record(
        "CodeScanStats", {
                             base::json::field<&CodeScanStats::files>("files", Need::defaulted),
                             base::json::field<&CodeScanStats::languages>("languages", Need::defaulted),
                             base::json::field<&CodeScanStats::classes>("classes", Need::defaulted),
                             base::json::field<&CodeScanStats::functions>("functions", Need::defaulted),
                             base::json::field<&CodeScanStats::variables>("variables", Need::defaulted),
                             base::json::field<&CodeScanStats::calls>("calls", Need::defaulted),
                             base::json::field<&CodeScanStats::unresolved_calls>("unresolved_calls", Need::defaulted),
                             base::json::field<&CodeScanStats::imports>("imports", Need::defaulted),
                             base::json::field<&CodeScanStats::warnings>("warnings", Need::defaulted),
                         });
    return desc;
}

std::uint64_t count_lines(std::string_view text) {
    // Needed before back(), which has no defined result on an empty text.
    if (text.empty()) return 0;
    const auto breaks = static_cast<std::uint64_t>(std::ranges::count(text, '\n'));
    // "a\n\nb" has two breaks and an unfinished last line, which gives 3; "\n\n" ends in a break
    // and stays at 2.
    return text.back() == '\n' ? breaks : breaks + 1;
}

} // namespace quav::core::code
