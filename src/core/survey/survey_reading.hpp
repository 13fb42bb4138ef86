// Reading the answers files owners send back into proposed changes, and turning the changes the
// user accepts into one edit. Nothing an owner says reaches the model unseen: every answer is
// checked against the campaign and the catalogue, normalised by its question's kind and
// compared with what the model holds now; what cannot be used becomes a short problem text.
//
// A file may claim any owner, since anyone who holds a form can write one: answers about
// elements that are not on that owner's form are still listed, but flagged and left unticked.
#pragma once

#include "base/json/record.hpp"
#include "core/edit/op.hpp"
#include "core/model/model.hpp"
#include "core/survey/campaign.hpp"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::survey {

struct Change {
    std::string element;
    std::string name;   // the element's name when the answers were read
    std::string key;    // the question key
    std::string label;  // the question's label
    std::string before; // the current answer when read, empty when none
    std::string after;  // the normalised answer, never empty
    std::string owner;  // the owner the answers file names

    friend bool operator==(const Change&, const Change&) = default;
};

const base::json::RecordDesc& json_record(const Change*);

// A change whose file named another owner than the one whose form lists its element.
struct OutsideAnswer {
    std::size_t change = 0; // index into the reading's changes
    std::string form_owner; // whose form lists the element

    friend bool operator==(const OutsideAnswer&, const OutsideAnswer&) = default;
};

struct SurveyReading {
    std::vector<Change> changes;
    std::vector<std::string> problems;
    std::vector<OutsideAnswer> outside; // in the order of `changes`

    friend bool operator==(const SurveyReading&, const SurveyReading&) = default;
};

// The longest answer taken, in characters.
inline constexpr std::size_t kMaxAnswerChars = 2000;

// Never fails: each unusable file, element or answer adds a problem and reading goes on. The
// files are numbered from 1 in the order given.
[[nodiscard]] SurveyReading read_survey_answers(const model::Model& model, const Campaign& campaign,
                                                std::span<const std::string> texts);

// One batch of one update_element per element (ids in byte order), named `label`; a later
// change to the same element and key wins. `after` is applied as it stands.
[[nodiscard]] edit::Op apply_survey_answers(const model::Model& model, std::span<const Change> changes,
                                            std::string label);

// {"changes":[...],"problems":[...],"outside":[[index, form owner], ...]}
[[nodiscard]] std::string to_json_survey_reading(const SurveyReading& reading);

} // namespace quav::core::survey
