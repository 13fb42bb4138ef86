// The update_model branch of apply_edit: the model's own name, description and properties.
#include "core/edit/branches.hpp"

#include "core/edit/white_space.hpp"

namespace quav::core::edit::branch {

CoreResult<EditOutcome> update_model(Model& model, Op::UpdateModel op) {
    if (op.name) {
        if (auto name = trimmed_or_none(*op.name)) model.name = std::move(*name);
    }
    if (op.description) model.description = std::string(trim_white_space(*op.description));
    if (op.properties) {
        // Unlike the lines' and views' maps, a value of white space alone removes its key here,
        // and a kept value is stored trimmed; the key is stored as it came.
        for (const auto& [key, value] : *op.properties) {
            std::string_view trimmed = trim_white_space(value);
            if (trimmed.empty()) {
                model.properties.erase(key);
            } else {
                model.properties.insert_or_assign(key, std::string(trimmed));
            }
        }
    }
    return EditOutcome{};
}

} // namespace quav::core::edit::branch
