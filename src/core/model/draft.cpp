/*
 * Describes to the JSON layer how a draft is read and written, as one table of its fields.
 */
#include "core/model/draft.hpp"

namespace quav::core::model {

const base::json::RecordDesc& json_record(const Draft*) {
    using base::json::Need;
    using base::json::Omit;
    // Built once, on the first call, so the returned reference stays valid. The order here is the
    // array form's order. Base and model have no omit rule, so they are written even when empty.
    static const base::json::RecordDesc desc = base::json::make_record(
        "Draft", {
                     base::json::field<&Draft::name>("name", Need::required),
                     base::json::field<&Draft::created_at>("created_at", Need::required),
                     base::json::field<&Draft::note>("note", Need::defaulted, Omit::when_empty),
                     base::json::field<&Draft::source>("source", Need::defaulted, Omit::when_empty),
                     base::json::field<&Draft::base>("base", Need::defaulted),
                     base::json::field<&Draft::model>("model", Need::defaulted),
                     base::json::field<&Draft::target>("target", Need::defaulted, Omit::when_none),
                 });
    return desc;
}

} // namespace quav::core::model
