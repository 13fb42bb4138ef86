#include "core/assess/run_options.hpp"

namespace quav::core::assess {

const json::RecordDesc& json_record(const RunOptions*) {
    using json::Need;
    static const json::RecordDesc desc =
        json::make_record("RunOptions", {
                                            json::field<&RunOptions::scope>("scope", Need::defaulted),
                                            json::field<&RunOptions::depth>("depth", Need::defaulted),
                                            json::field<&RunOptions::include_hints>("include_hints", Need::defaulted),
                                            json::field<&RunOptions::by>("by", Need::defaulted),
                                            json::field<&RunOptions::at>("at", Need::defaulted),
                                        });
    return desc;
}

} // namespace quav::core::assess
