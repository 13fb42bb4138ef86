/*
 * Builds the JSON object by hand, making `choices` an array before the loop fills it, so a
 * question without choices still writes [] rather than null.
 */
#include "core/survey/survey_question.hpp"

#include "base/json/full_value.hpp"

namespace quav::core::survey {

base::json::Value survey_question_value(const SurveyQuestion& question) {
    base::json::Value value = base::json::Value::object();
    value["key"] = question.key;
    value["label"] = question.label;
    value["kind"] = question.kind;
    value["choices"] = base::json::Value::array();
    for (const std::string& choice : question.choices) value["choices"].push_back(choice);
    value["help"] = question.help;
    return value;
}

} // namespace quav::core::survey
