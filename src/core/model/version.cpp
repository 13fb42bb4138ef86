#include "core/model/version.hpp"

namespace quav::core::model {

const json::RecordDesc& json_record(const Version*) {
    using json::Need;
    using json::Omit;
    static const json::RecordDesc desc = json::make_record("Version", {
        json::field<&Version::name>("name", Need::required),
        json::field<&Version::saved_at>("saved_at", Need::required),
        json::field<&Version::note>("note", Need::defaulted, Omit::when_empty),
        json::field<&Version::elements>("elements", Need::required),
        json::field<&Version::relationships>("relationships", Need::required),
        json::field<&Version::views>("views", Need::required),
        json::field<&Version::snapshot>("snapshot", Need::required),
    });
    return desc;
}

} // namespace quav::core::model
