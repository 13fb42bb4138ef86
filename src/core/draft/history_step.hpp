// Recording a change of the document's model made outside an edit operation (a draft made,
// applied or discarded, a review draft, an import, a due date) as one undoable step, by the
// same rules as every edit: the undo stack keeps the model as it was under the change's label,
// up to the history limit; redo is cleared; the document is dirty and its revision rises.
#pragma once

#include "core/draft/document_state.hpp"

#include <string>

namespace quav::core::draft {

// Records `before` as the step that led to the working model. A change that left the model
// equal to `before` records nothing; false then.
bool record_change(draft::DocumentState& state, model::Model before, std::string label);

} // namespace quav::core::draft
