// The AI's proposed descriptions for one element and its columns, which the user reviews before
// anything is applied. (Not the suggestions of the data assessment.)
#pragma once

#include "base/json/record.hpp"

#include <string>
#include <vector>

namespace quav::core::assist {

struct ColumnSuggestion {
    std::string name;
    std::string description;
    std::string pii; // the proposed personal-data classification

    friend bool operator==(const ColumnSuggestion&, const ColumnSuggestion&) = default;
};

struct Suggestion {
    std::string element;
    std::string description;
    std::vector<ColumnSuggestion> columns;

    friend bool operator==(const Suggestion&, const Suggestion&) = default;
};

const base::json::RecordDesc& json_record(const ColumnSuggestion*);
const base::json::RecordDesc& json_record(const Suggestion*);

} // namespace quav::core::assist
