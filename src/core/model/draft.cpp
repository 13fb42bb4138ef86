#include "core/model/draft.hpp"

namespace quav::core::model {

const json::RecordDesc& json_record(const Draft*) {
    using json::Need;
    using json::Omit;
    static const json::RecordDesc desc = json::make_record("Draft", {
        json::field<&Draft::name>("name", Need::required),
        json::field<&Draft::created_at>("created_at", Need::required),
        json::field<&Draft::note>("note", Need::defaulted, Omit::when_empty),
        json::field<&Draft::source>("source", Need::defaulted, Omit::when_empty),
        json::field<&Draft::base>("base", Need::defaulted),
        json::field<&Draft::model>("model", Need::defaulted),
        json::field<&Draft::target>("target", Need::defaulted, Omit::when_none),
    });
    return desc;
}

} // namespace quav::core::model
