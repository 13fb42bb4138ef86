// Models and imports for the merge's tests, written as JSON so each case reads like the data a
// source delivers; and a layout that records which views it was asked to lay out.
#pragma once

#include "base/json/record.hpp"
#include "core/merge/import_result.hpp"
#include "core/merge/merge_model.hpp"
#include "core/model/document.hpp"
#include "core/model/lookup.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quav::core::merge::testing {

inline model::Model model_from(std::string_view text) {
    auto model = model::read_model_text(text);
    if (!model) {
        ADD_FAILURE() << model.error().text() << " in " << text;
        return model::Model{};
    }
    return std::move(*model);
}

inline ImportResult import_from(std::string_view text) {
    auto import = base::json::from_text<ImportResult>(text);
    if (!import) {
        ADD_FAILURE() << import.error().text() << " in " << text;
        return ImportResult{};
    }
    return std::move(*import);
}

struct RecordingLayout {
    std::vector<std::string> laid_out;

    MergeSteps steps() {
        MergeSteps steps;
        steps.layout = [this](model::Model&, std::string_view view) -> model::CoreResult<void> {
            laid_out.emplace_back(view);
            return {};
        };
        return steps;
    }
};

// Merges and expects success; the summary of a failed merge is empty.
inline MergeSummary merged(model::Model& model, std::string_view import, const MergeSteps& steps = {}) {
    auto summary = merge_model(model, import_from(import), steps);
    if (!summary) {
        ADD_FAILURE() << model::debug_core_error(summary.error());
        return MergeSummary{};
    }
    return std::move(*summary);
}

inline const model::Element& element(const model::Model& model, std::string_view id) {
    static const model::Element missing;
    const model::Element* found = model::find_element(model, id);
    if (!found) ADD_FAILURE() << "no element " << id;
    return found ? *found : missing;
}

inline std::string property(const model::Model& model, std::string_view id, const std::string& key) {
    const auto& properties = element(model, id).properties;
    auto found = properties.find(key);
    return found == properties.end() ? "(none)" : std::string(found->second);
}

} // namespace quav::core::merge::testing
