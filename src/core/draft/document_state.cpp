#include "core/draft/document_state.hpp"

#include "base/file_replace.hpp"
#include "base/try.hpp"
#include "core/allocation.hpp"
#include "core/model/document.hpp"
#include "core/validate/validate_model.hpp"

namespace quav::core::draft {

std::vector<validate::ValidationIssue> current_issues(const DocumentState& state) {
    // A state whose contents were moved away has no cache left, and still answers.
    return state.validation ? state.validation->validate(state.model) : validate::validate_model(state.model);
}

model::CoreResult<void> save_document(DocumentState& state, const std::filesystem::path& path) {
    {
        const std::string text = model::model_to_json(model_for_save(state));
        TRY_MAP(base::replace_file(path, text), model::CoreError::io);
    }
    // The text was as large as the document, on whichever worker of the command pool ran this.
    release_free_memory();
    state.path = path;
    state.dirty = false;
    return {};
}

} // namespace quav::core::draft
