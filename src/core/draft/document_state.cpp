#include "core/draft/document_state.hpp"

#include "base/file_replace.hpp"
#include "base/try.hpp"
#include "core/allocation.hpp"
#include "core/model/document.hpp"
#include "core/validate/validate_model.hpp"

#include <fmt/format.h>

namespace quav::core::draft {

std::vector<validate::ValidationIssue> current_issues(const DocumentState& state) {
    // A state whose contents were moved away has no cache left, and still answers.
    return state.validation ? state.validation->validate(state.model) : validate::validate_model(state.model);
}

model::CoreResult<void> save_document(DocumentState& state, const std::filesystem::path& path) {
    {
        const std::string text = model::model_to_json(model_for_save(state));
        // The failure names the document's file and says the work is still open: "No space left
        // on device" alone did not tell which file, nor whether the changes were lost.
        if (auto written = base::replace_file(path, text); !written) {
            model::CoreError failure = model::CoreError::io(
                fmt::format("could not save the document to {}: {}; the changes are still open here, unsaved",
                            path.string(), written.error().message()));
            failure.io_code = written.error();
            return std::unexpected(std::move(failure));
        }
    }
    // The text was as large as the document, on whichever worker of the command pool ran this.
    release_free_memory();
    state.path = path;
    state.dirty = false;
    return {};
}

} // namespace quav::core::draft
