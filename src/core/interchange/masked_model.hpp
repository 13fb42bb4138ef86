// The model as a file for another tool shows it: every text a person wrote (names, descriptions,
// technologies, tags, labels, column names, types and notes, property keys and values) passed
// through the secret mask (core/secrets/mask_secrets.hpp) before any writer quotes or escapes it,
// ids and structure untouched. Records whose texts the mask leaves alone stay shared with the
// model, so a model without secrets costs one pass of reading.
#pragma once

#include "core/model/model.hpp"

namespace quav::core::interchange {

[[nodiscard]] model::Model masked_model(const model::Model& model);

} // namespace quav::core::interchange
