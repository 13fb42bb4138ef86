// Reading a model document file into a fresh open document: no draft open, nothing to undo,
// nothing unsaved. The caller replaces its document only when this succeeds, so a file that
// cannot be read or understood leaves the current document as it was.
#pragma once

#include "core/draft/document_state.hpp"
#include "core/model/core_error.hpp"

#include <filesystem>

namespace quav::core::draft {

// Io with the system's text when the file cannot be read; the document reader's error when it
// does not hold a model this build understands.
[[nodiscard]] model::CoreResult<draft::DocumentState> open_document(const std::filesystem::path& path);

} // namespace quav::core::draft
