/*
 * Gives the JSON layer the field table of a diagram, in the same build-once form as the other
 * records of the model.
 */
#include "core/model/view.hpp"

namespace quav::core::model {

const base::json::RecordDesc& json_record(const View*) {
    using base::json::Need;
    using base::json::Omit;
    // show_fields is left out when true, which relies on the member's own default being true;
    // changing that default would change what documents without the key mean.
    static const base::json::RecordDesc desc = base::json::make_record(
        "View", {
                    base::json::field<&View::id>("id", Need::required),
                    base::json::field<&View::name>("name", Need::required),
                    base::json::field<&View::viewpoint>("viewpoint", Need::required),
                    base::json::field<&View::description>("description", Need::defaulted, Omit::when_empty),
                    base::json::field<&View::nodes>("nodes", Need::defaulted),
                    base::json::field<&View::show_fields>("show_fields", Need::defaulted, Omit::when_true),
                    base::json::field<&View::properties>("properties", Need::defaulted, Omit::when_empty),
                });
    return desc;
}

} // namespace quav::core::model
