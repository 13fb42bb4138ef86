// The model as a file for another tool shows it: every text a person wrote (names, descriptions,
// technologies, labels, column notes, property values) passed through a masking function, ids
// and structure untouched. Records whose texts the mask leaves alone stay shared with the model,
// so a model without secrets costs one pass of reading.
#pragma once

#include "core/model/model.hpp"

#include <string>
#include <string_view>

namespace quav::core::interchange {

using TextMask = std::string (*)(std::string_view text);

[[nodiscard]] model::Model masked_model(const model::Model& model, TextMask mask);

} // namespace quav::core::interchange
