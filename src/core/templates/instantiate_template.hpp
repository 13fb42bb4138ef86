// Turning one template of the catalogue into ordinary model content: an element per box, a
// relationship per line whose two ends exist, and a new view showing the elements where the
// template places them. Nothing afterwards ties the elements to the template.
#pragma once

#include "base/json/value.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"

#include <string>
#include <string_view>

namespace quav::core::templates {

// The id of the new view; for an id not in the catalogue (exact, case-sensitive) the not-found
// error "template '{id}'", and the model is untouched, its id counter included.
[[nodiscard]] model::CoreResult<std::string> instantiate_template(model::Model& model, std::string_view template_id);

// Whether a line between two template boxes is a data flow when one end is of this kind.
[[nodiscard]] bool carries_data(vocabulary::ElementKind kind);

// The same for a template record given directly; `template_id` names the view when the record
// has no name and picks the viewpoint. Lenient throughout: ill-typed parts read as empty.
[[nodiscard]] std::string instantiate_template_record(model::Model& model, std::string_view template_id,
                                                      const base::json::Value& record);

} // namespace quav::core::templates
