/*
 * Describes the run options to the JSON layer with every key optional, so an empty object reads as
 * a metadata run over the whole model without hints.
 */
#include "core/assess/run_options.hpp"

namespace quav::core::assess {

const base::json::RecordDesc& json_record(const RunOptions*) {
    using base::json::Need;
    // Built on the first call and shared afterwards; the pointer parameter merely selects the
    // overload.
    static const base::json::RecordDesc desc = base::json::make_record(
        "RunOptions", {
                          base::json::field<&RunOptions::scope>("scope", Need::defaulted),
                          base::json::field<&RunOptions::depth>("depth", Need::defaulted),
                          base::json::field<&RunOptions::include_hints>("include_hints", Need::defaulted),
                          base::json::field<&RunOptions::by>("by", Need::defaulted),
                          base::json::field<&RunOptions::at>("at", Need::defaulted),
                      });
    return desc;
}

} // namespace quav::core::assess
