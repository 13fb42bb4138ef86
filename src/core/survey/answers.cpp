/*
 * Reads a returned answers file through a field table that names its three members.
 */
#include "core/survey/answers.hpp"

namespace quav::core::survey {

namespace json = base::json;

const json::RecordDesc& json_record(const Answers*) {
    // Only the campaign must be present; the others fall back to empty. The order matters too, as
    // a record given as an array is read by position.
    static const json::RecordDesc desc =
        json::make_record("Answers", {
                                         json::field<&Answers::campaign>("campaign", json::Need::required),
                                         json::field<&Answers::owner>("owner", json::Need::defaulted),
                                         json::field<&Answers::answers>("answers", json::Need::defaulted),
                                     });
    return desc;
}

json::Result<Answers> read_answers_text(std::string_view text) { return json::from_text<Answers>(text); }

} // namespace quav::core::survey
