/*
 * Ties the members of three reply records to their JSON keys, one description per record type. The
 * overloads differ only in the pointer type of an unnamed parameter, which is never read: the
 * pointer merely selects the overload, so its value, null included, has no effect. The order of
 * the entries is the order of the keys in the written text.
 */
#include "core/connectors/import_stats.hpp"

namespace quav::core::connectors {

using base::json::field;
using base::json::Need;

const base::json::RecordDesc& json_record(const ImportStats*) {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers. The key is a separate literal from the member pointer: renaming a member
    // leaves the reply unchanged, while editing the literal changes what readers of the reply see.
    static const base::json::RecordDesc desc = base::json::make_record(
        "ImportStats", {
                           field<&ImportStats::tables>("tables", Need::required),
                           field<&ImportStats::columns>("columns", Need::required),
                           field<&ImportStats::lineage_rows>("lineage_rows", Need::required),
                           field<&ImportStats::named_entities>("named_entities", Need::required),
                           field<&ImportStats::jobs>("jobs", Need::required),
                           field<&ImportStats::code_files>("code_files", Need::required),
                           field<&ImportStats::health_rows>("health_rows", Need::required),
                           field<&ImportStats::warnings>("warnings", Need::required),
                       });
    return desc;
}

const base::json::RecordDesc& json_record(const ProbeResult*) {
    // The two optional members are described like the plain ones, and an empty one still yields
    // its key, as in "found":null.
    static const base::json::RecordDesc desc =
        base::json::make_record("ProbeResult", {
                                                   field<&ProbeResult::target>("target", Need::required),
                                                   field<&ProbeResult::found>("found", Need::required),
                                                   field<&ProbeResult::kind>("kind", Need::required),
                                                   field<&ProbeResult::error>("error", Need::required),
                                               });
    return desc;
}

const base::json::RecordDesc& json_record(const AzureSubscription*) {
    static const base::json::RecordDesc desc =
        base::json::make_record("AzureSubscription", {
                                                         field<&AzureSubscription::id>("id", Need::required),
                                                         field<&AzureSubscription::name>("name", Need::required),
                                                     });
    return desc;
}

} // namespace quav::core::connectors
