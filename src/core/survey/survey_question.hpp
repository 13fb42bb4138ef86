// Room core/survey, owner surveys: the questions that survey forms carry in their
// embedded data.
//
// One question of an owner survey, as every survey form carries it in its embedded data. The
// texts are fixed texts of the survey's question catalogue.
#pragma once

#include "base/json/value.hpp"

#include <string>
#include <vector>

namespace quav::core::survey {

struct SurveyQuestion {
    std::string key;   // which fact of the element the answer supplies
    std::string label; // the question as the owner sees it
    std::string kind;  // the kind of answer: "text", "long", ...
    std::vector<std::string> choices; // empty for free text
    std::string help;

    friend bool operator==(const SurveyQuestion&, const SurveyQuestion&) = default;
};

// A generic JSON object with all five members, `choices` always an array. Being a generic value,
// its members come out in byte order of their keys: choices, help, key, kind, label.
[[nodiscard]] base::json::Value survey_question_value(const SurveyQuestion& question);

} // namespace quav::core::survey
