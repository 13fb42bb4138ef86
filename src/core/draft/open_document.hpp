// Reading a model document file into a fresh open document: no draft open, nothing to undo,
// nothing unsaved. The caller replaces its document only when this succeeds, so a file that
// cannot be read or understood leaves the current document as it was.
#pragma once

#include "core/draft/document_state.hpp"
#include "core/model/core_error.hpp"

#include <cstdint>
#include <filesystem>

namespace quav::core::draft {

// The largest model file opened. A model in memory takes some twenty times its file's size
// when its elements are small, so a larger file is refused from its size, before a
// byte of it is read, rather than after it filled the memory.
inline constexpr std::uint64_t kModelFileByteLimit = std::uint64_t{512} << 20;

// Io with the system's text when the file cannot be read; Invalid naming the file's size when it
// is over kModelFileByteLimit; the document reader's error when it does not hold a model this
// build understands.
[[nodiscard]] model::CoreResult<draft::DocumentState> open_document(const std::filesystem::path& path);

} // namespace quav::core::draft
