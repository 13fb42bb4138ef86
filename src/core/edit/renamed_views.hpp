// Views opened for an element (core/derived) are named after it; renaming the element renames
// them too, inside the rename's own step. Here rather than beside the views that are opened,
// because the rename is the engine's edit and the forms are all it needs of them.
#pragma once

#include "core/model/model.hpp"

#include <string_view>

namespace quav::core::edit {

// After element `element_id` was renamed from `old_name` to `new_name`: the views opened for it
// whose name or description still reads as made from the old name are given the new one. A
// view the user renamed or described in words of their own keeps them.
void follow_renamed_element(model::Model& model, std::string_view element_id, std::string_view old_name,
                            std::string_view new_name);

} // namespace quav::core::edit
