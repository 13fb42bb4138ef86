/*
 * Ties each ScanOptions member to its JSON key and to whether it must be present.
 */
#include "core/code/scan_options.hpp"

namespace quav::core::code {

namespace json = base::json;

// The unnamed pointer is never read; only its type matters, to pick the overload.
const json::RecordDesc& json_record(const ScanOptions*) {
    // Built once, on the first call; max_files precedes skip_tests here, unlike in the struct.
    static const json::RecordDesc desc =
        json::make_record("ScanOptions", {json::field<&ScanOptions::path>("path", json::Need::required),
                                          json::field<&ScanOptions::name>("name", json::Need::optional),
                                          json::field<&ScanOptions::max_files>("max_files", json::Need::defaulted),
                                          json::field<&ScanOptions::skip_tests>("skip_tests", json::Need::defaulted)});
    return desc;
}

} // namespace quav::core::code
