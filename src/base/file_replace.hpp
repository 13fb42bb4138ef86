// Replacing a file whole: the text goes to a temporary file in the same folder, is flushed to
// the disk and then renamed over the target, so an interrupted or failed write leaves the old
// file as it was. A target that is a symbolic link is written through: the file it points at
// (after every link on the way) is replaced, beside which the temporary file is made, and the
// link stays. That file's folder must be writable.
//
// The temporary file is named ".{file}.{process}.XXXXXX". A process killed while it wrote leaves
// its temporary file behind; the next successful replacement of the same file removes the ones
// whose process has ended (or, for this process, whose write is over), and those of an older
// build, which carry no process number, once they are ten minutes old.
//
// Every layer writes files this way (the document, settings, recovery copies, exports), so the
// failure is the operating system's own code: each caller turns it into its error at its edge.
#pragma once

#include <expected>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace quav::base {

// The file a write of `path` replaces: `path` itself, or where its chain of symbolic links ends
// (a link's relative target read from the link's folder); ELOOP past 40 links.
[[nodiscard]] std::expected<std::filesystem::path, std::error_code> written_path(const std::filesystem::path& path);

[[nodiscard]] std::expected<void, std::error_code> replace_file(const std::filesystem::path& path,
                                                                std::string_view text);

// Whether the file a write of `path` replaces (through its links) is a regular file whose mode
// bits keep this user from writing it, as an editor reads them: a rename replaces a file whatever
// its mode, and the superuser may write a 0444 file anyway, so a file its owner had made
// read-only was replaced without a word. False for a file that is not there.
[[nodiscard]] bool is_read_only_file(const std::filesystem::path& path);

} // namespace quav::base
