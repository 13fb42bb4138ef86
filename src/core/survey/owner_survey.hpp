// The forms of an owner survey: one self-contained HTML page per owner, listing that owner's
// elements with what the model already knows filled in. The page works offline, loads and sends
// nothing, and downloads the owner's answers as a small JSON file (answers.hpp reads it back).
#pragma once

#include "core/model/core_error.hpp"
#include "core/model/model.hpp"
#include "core/portfolio/property_readers.hpp"
#include "core/survey/campaign.hpp"

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::survey {

struct SurveyForm {
    std::string owner;     // as the owner walk gives it, or "No owner"
    std::string file_name; // distinct among the campaign's forms
    std::string html;
    std::size_t count = 0; // elements the form asks about

    friend bool operator==(const SurveyForm&, const SurveyForm&) = default;
};

inline constexpr std::string_view kNoOwner = "No owner";

// The page every form is made from; its one insertion point is "@FORM_DATA@".
[[nodiscard]] std::string_view survey_form_template();

// The owner an element's answers are expected from: its owner, or "No owner".
[[nodiscard]] std::string survey_owner(const portfolio::OwnerIndex& owners, const model::Element& element);

// One form per owner, owners in byte order; ids naming no element are skipped. Fails with
// "choose at least one question" or "no elements to ask about".
[[nodiscard]] model::CoreResult<std::vector<SurveyForm>> build_owner_survey(const model::Model& model,
                                                                            const Campaign& campaign);

} // namespace quav::core::survey
