#include "core/model/view.hpp"

namespace quav::core::model {

const json::RecordDesc& json_record(const View*) {
    using json::Need;
    using json::Omit;
    static const json::RecordDesc desc = json::make_record("View", {
        json::field<&View::id>("id", Need::required),
        json::field<&View::name>("name", Need::required),
        json::field<&View::viewpoint>("viewpoint", Need::required),
        json::field<&View::description>("description", Need::defaulted, Omit::when_empty),
        json::field<&View::nodes>("nodes", Need::defaulted),
        json::field<&View::show_fields>("show_fields", Need::defaulted, Omit::when_true),
        json::field<&View::properties>("properties", Need::defaulted, Omit::when_empty),
    });
    return desc;
}

} // namespace quav::core::model
