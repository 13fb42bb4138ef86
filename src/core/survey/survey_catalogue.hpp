// The twelve questions an owner survey can ask, which elements a survey asks about by default,
// and what an element answers today. The questions' keys are the portfolio's own property keys,
// so the portfolio views read survey answers without further work.
#pragma once

#include "core/model/model.hpp"
#include "core/portfolio/property_readers.hpp"
#include "core/survey/survey_question.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::survey {

// All twelve, in the order forms show them.
[[nodiscard]] std::span<const SurveyQuestion> survey_questions();

// The question with exactly this key, or none.
[[nodiscard]] const SurveyQuestion* find_survey_question(std::string_view key);

enum class OnlyGaps : bool { no, yes };

// The elements of the nine surveyed kinds not tagged "external", in model order; with only gaps,
// just those with an empty answer to at least one of `keys`.
[[nodiscard]] std::vector<std::string> survey_scope(const model::Model& model, std::span<const std::string> keys,
                                                    OnlyGaps only_gaps);

// "owner": the element's owner as the portfolio reads it; "description": the description;
// any other key: that property as stored. Empty when there is none or no such element.
[[nodiscard]] std::string current_answer(const model::Model& model, std::string_view element_id, std::string_view key);
// The same for an element already found, with the owner look-ups built once for many answers.
[[nodiscard]] std::string current_answer(const portfolio::OwnerIndex& owners, const model::Element& element,
                                         std::string_view key);

} // namespace quav::core::survey
