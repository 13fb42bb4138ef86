// Replacing a file whole: the text goes to a temporary file in the same folder, is flushed to
// the disk and then renamed over the target, so an interrupted or failed write leaves the old
// file as it was. The folder must be writable; a target that is a symbolic link is replaced by
// a plain file.
//
// Every layer writes files this way (the document, settings, recovery copies, exports), so the
// failure is the operating system's own code: each caller turns it into its error at its edge.
#pragma once

#include <expected>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace quav::base {

[[nodiscard]] std::expected<void, std::error_code> replace_file(const std::filesystem::path& path,
                                                                std::string_view text);

} // namespace quav::base
