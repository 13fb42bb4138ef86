// A survey run, and where campaigns live: in the model's own properties under "survey." and
// the campaign's id, as compact JSON, so they are saved, versioned and undone with the model.
#pragma once

#include "base/json/record.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::survey {

struct Campaign {
    std::string id;
    std::string title;
    std::string message; // shown on the forms when not empty
    std::string due;     // as the user typed it; never read as a date
    std::vector<std::string> questions;
    std::vector<std::string> elements;

    friend bool operator==(const Campaign&, const Campaign&) = default;
};

const base::json::RecordDesc& json_record(const Campaign*);

inline constexpr std::string_view kCampaignPrefix = "survey.";

// Every readable campaign of the model, highest id first; unreadable ones are left out.
[[nodiscard]] std::vector<Campaign> model_campaigns(const model::Model& model);

// The campaign with this id, or "that survey is not in this model".
[[nodiscard]] model::CoreResult<Campaign> find_campaign(const model::Model& model, std::string_view id);

} // namespace quav::core::survey
