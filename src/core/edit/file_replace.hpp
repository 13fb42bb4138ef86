// Replacing a file whole: the text goes to a temporary file in the same folder, is flushed to
// the disk and then renamed over the target, so an interrupted or failed write leaves the old
// file as it was. The folder must be writable; a target that is a symbolic link is replaced by
// a plain file.
#pragma once

#include "core/model/core_error.hpp"

#include <filesystem>
#include <string_view>

namespace quav::core::edit {

[[nodiscard]] model::CoreResult<void> replace_file(const std::filesystem::path& path, std::string_view text);

} // namespace quav::core::edit
