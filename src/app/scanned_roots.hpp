// The folders this installation has scanned for code. A code map records its folder in the
// document (`code.root`), and a document can come from anyone: a root of "/" would let the
// source viewer show any file of the machine. So the viewer accepts only folders listed here,
// one canonical path a line in the local data folder, written when a scan of the folder ends.
#pragma once

#include "core/model/core_error.hpp"

#include <filesystem>

namespace quav::app {

// Adds the folder's canonical path to the list (once).
[[nodiscard]] core::model::CoreResult<void> remember_scanned_root(const std::filesystem::path& folder);

// Whether the canonical form of `folder` is on the list.
[[nodiscard]] bool is_scanned_root(const std::filesystem::path& canonical_folder);

} // namespace quav::app
