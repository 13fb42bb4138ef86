// Reading a whole file that someone else chose, with a cap on its size: a file picked in a
// dialog may be anything from a note to a disk image, and it is refused from its size before a
// byte of it is read rather than after it filled the memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace quav::base {

// The whole file, or the system's error code. A file over `max_bytes` answers
// std::errc::file_too_large, from its size before a byte is read; one that grows past the cap
// between the look and the read is refused the same way, having read at most one byte past it.
// Only regular files are read: a directory answers std::errc::is_a_directory and anything else
// (a named pipe, a device, a socket) `not_a_regular_file()`, without waiting for a writer.
// The string's capacity holds `room_after` bytes more than the file, so that a reader needing
// room past the end (json::PaddedText) takes the bytes without copying them again.
[[nodiscard]] std::expected<std::string, std::error_code>
read_whole_file(const std::filesystem::path& path, std::uint64_t max_bytes, std::size_t room_after = 0);

// "not a regular file".
[[nodiscard]] std::error_code not_a_regular_file();

// What a path is when it is no regular file, in words ("a folder", "a named pipe", "a device",
// "a socket"); empty for a regular file and for a path that is not there. Not followed into.
[[nodiscard]] std::string_view irregular_file_kind(const std::filesystem::path& path);

// A failed read of `path` in words that name the file and what was met: "orders.json is a
// folder, not a file: it was not read", "events is a named pipe, not a file: it was not read, as
// a pipe waits for a writer", "dump.json is larger than the 1 GiB this import reads: it was not
// read" (the cap named when `max_bytes` is given), "could not read x.json: No such file or
// directory".
[[nodiscard]] std::string file_read_refusal(const std::filesystem::path& path, std::error_code error,
                                            std::uint64_t max_bytes = 0);

// The same refusal for a message that names the file itself ("could not read the private key
// file ({})"): "it is a named pipe, not a file", "it is larger than the 1 MiB read", or the
// system's words ("No such file or directory").
[[nodiscard]] std::string file_read_reason(const std::filesystem::path& path, std::error_code error,
                                           std::uint64_t max_bytes = 0);

// "it is 1000016 bytes, larger than the 1000000 bytes read": a file passed over for its size,
// named with how far past the cap it is, so that the user can tell a generated dump from a file
// that only just missed.
[[nodiscard]] std::string too_large_reason(std::uint64_t size, std::uint64_t max_bytes);

// An entry a reader of a folder passed over: its name as the reader shows it (its path below the
// folder read) and why, in the words of `file_read_reason`.
struct PassedOver {
    std::string name;
    std::string reason;
};

// The entries a reader of a folder passed over for one cause, in one line rather than a line
// each (a generated tree leaves out thousands): "Passed over 12 source files too large to scan
// (big.sql: it is …; …; and 2 more)." `kind` and `kinds` name one and many, with the cause
// ("source file too large to scan", "source files too large to scan"); the first ten are named
// and the rest counted. Empty when there are none.
[[nodiscard]] std::string passed_over_note(std::span<const PassedOver> entries, std::string_view kind,
                                           std::string_view kinds);

// What a reader of a folder says of the entries it would have read that are no files (a named
// pipe, a device, a socket, or a link to one): "Passed over 2 source files that are no files
// (app.py: it is a named pipe, not a file; lib/main.go: it is a device, not a file)." `kind` and
// `kinds` name one and many ("source file", "source files"), `name_of` an entry as the reader
// shows it (its path below the folder read); named and counted as `passed_over_note` does.
// Empty when there are none.
[[nodiscard]] std::string no_files_note(std::span<const std::filesystem::path> no_files, std::string_view kind,
                                        std::string_view kinds,
                                        const std::function<std::string(const std::filesystem::path&)>& name_of);

// Where a folder was asked for and `path` is none, in words that name what it is: "events is a
// named pipe, not a folder", "notes.txt is a file, not a folder", "repo is not a folder" when
// nothing is there.
[[nodiscard]] std::string not_a_folder_refusal(const std::filesystem::path& path);

// A cap on bytes as people read it: "1 GiB", "100 MiB", "512 KiB", "300 bytes".
[[nodiscard]] std::string byte_limit_text(std::uint64_t bytes);

} // namespace quav::base
