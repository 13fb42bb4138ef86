/*
 * Reads a regular file into one string under a byte cap, and words the refusal when a path cannot
 * be read. The reader answers error codes only; the wording functions look at the path again, so
 * they describe what stands there at that later moment. Where that look finds a regular file or
 * nothing, the wording comes from the error code instead. The notes about folder entries are built
 * from the same reasons.
 */
#include "base/file_read.hpp"

#include "base/large_pages.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quav::base {

namespace {

// The generic category makes errno values compare equal to std::errc, which the wording functions
// test for.
std::error_code system_error(int error) { return {error, std::generic_category()}; }

class FileReadCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "file read"; }
    std::string message(int) const override { return "not a regular file"; }
};

} // namespace

std::error_code not_a_regular_file() {
    // One static instance, because an error code holds a pointer to its category and compares it
    // by address. The value 1 matters too: a code of 0 would count as no error where
    // read_whole_file tests `refused`.
    static const FileReadCategory category;
    return {1, category};
}

std::string_view irregular_file_kind(const std::filesystem::path& path) {
    struct stat metadata{};
    // stat follows links, so a link is judged by its target. A failed stat answers empty just as a
    // regular file does, which sends callers on to their error code.
    if (::stat(path.c_str(), &metadata) != 0 || S_ISREG(metadata.st_mode)) return {};
    if (S_ISDIR(metadata.st_mode)) return "a folder";
    if (S_ISFIFO(metadata.st_mode)) return "a named pipe";
    if (S_ISCHR(metadata.st_mode) || S_ISBLK(metadata.st_mode)) return "a device";
    if (S_ISSOCK(metadata.st_mode)) return "a socket";
    return "no regular file";
}

std::string file_read_refusal(const std::filesystem::path& path, std::error_code error, std::uint64_t max_bytes) {
    const std::string name = path.string();
    const std::string_view kind = irregular_file_kind(path);
    if (kind == "a named pipe") return name + " is a named pipe, not a file: it was not read, as a pipe waits for a writer";
    if (!kind.empty()) return name + " is " + std::string(kind) + ", not a file: it was not read";
    // A max_bytes of 0 means that the caller named no cap, so the next wording leaves the number
    // out.
    if (error == std::errc::file_too_large && max_bytes > 0)
        return name + " is larger than the " + byte_limit_text(max_bytes) + " this import reads: it was not read";
    if (error == std::errc::file_too_large) return name + " is larger than this import reads";
    return "could not read " + name + ": " + error.message();
}

std::string file_read_reason(const std::filesystem::path& path, std::error_code error, std::uint64_t max_bytes) {
    const std::string_view kind = irregular_file_kind(path);
    if (!kind.empty()) return "it is " + std::string(kind) + ", not a file";
    if (error == std::errc::file_too_large && max_bytes > 0) return "it is larger than the " + byte_limit_text(max_bytes) + " read";
    return error.message();
}

std::string too_large_reason(std::uint64_t size, std::uint64_t max_bytes) {
    // The size stays in plain bytes while the cap is shortened: 1048577 against 1048576 gives "it
    // is 1048577 bytes, larger than the 1 MiB read".
    return "it is " + std::to_string(size) + " bytes, larger than the " + byte_limit_text(max_bytes) + " read";
}

std::string passed_over_note(std::span<const PassedOver> entries, std::string_view kind, std::string_view kinds) {
    if (entries.empty()) return {};
    constexpr std::size_t kNamed = 10;
    std::string named;
    for (std::size_t i = 0; i < entries.size() && i < kNamed; ++i)
        named += (i == 0 ? "" : "; ") + entries[i].name + ": " + entries[i].reason;
    if (entries.size() > kNamed) named += "; and " + std::to_string(entries.size() - kNamed) + " more";
    return "Passed over " + std::to_string(entries.size()) + " " + std::string(entries.size() == 1 ? kind : kinds) +
           " (" + named + ").";
}

std::string no_files_note(std::span<const std::filesystem::path> no_files, std::string_view kind,
                          std::string_view kinds,
                          const std::function<std::string(const std::filesystem::path&)>& name_of) {
    std::vector<PassedOver> entries;
    entries.reserve(no_files.size());
    // The error code passed here shows only if the path has meanwhile become regular or gone;
    // otherwise its kind gives the reason.
    for (const auto& file : no_files) entries.push_back({name_of(file), file_read_reason(file, not_a_regular_file())});
    return passed_over_note(entries, std::string(kind) + " that is no file", std::string(kinds) + " that are no files");
}

std::string not_a_folder_refusal(const std::filesystem::path& path) {
    const std::string name = path.string();
    const std::string_view kind = irregular_file_kind(path);
    if (!kind.empty() && kind != "a folder") return name + " is " + std::string(kind) + ", not a folder";
    std::error_code error;
    // This overload reports through `error` instead of throwing; a missing path answers false and
    // gets the general wording below.
    if (std::filesystem::is_regular_file(path, error)) return name + " is a file, not a folder";
    return name + " is not a folder";
}

std::string byte_limit_text(std::uint64_t bytes) {
    struct Unit {
        std::uint64_t size;
        const char* name;
    };
    // Largest first, so the first unit that divides exactly wins: 1073741824 reads "1 GiB" and not
    // "1024 MiB", one and a half GiB reads "1536 MiB", and 1000000 stays in bytes.
    static constexpr Unit kUnits[] = {{1ULL << 40, "TiB"}, {1ULL << 30, "GiB"}, {1ULL << 20, "MiB"}, {1ULL << 10, "KiB"}};
    for (const Unit& unit : kUnits) {
        // The size test keeps 0 out, which every unit divides and which would otherwise read "0
        // TiB".
        if (bytes >= unit.size && bytes % unit.size == 0) return std::to_string(bytes / unit.size) + " " + unit.name;
    }
    return std::to_string(bytes) + " bytes";
}

std::expected<std::string, std::error_code> read_whole_file(const std::filesystem::path& path, std::uint64_t max_bytes,
                                                            std::size_t room_after) {
    const std::error_code too_large = std::make_error_code(std::errc::file_too_large);
    // Opening a named pipe for reading waits until a writer opens it, which may be never, and
    // the command that asked holds the queue meanwhile: open without waiting, then look at what
    // was opened (looking first would leave a gap in which the path could be swapped).
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::unexpected(system_error(errno));
    struct stat metadata{};
    std::error_code refused;
    if (::fstat(fd, &metadata) != 0) refused = system_error(errno);
    else if (S_ISDIR(metadata.st_mode)) refused = std::make_error_code(std::errc::is_a_directory);
    else if (!S_ISREG(metadata.st_mode)) refused = not_a_regular_file();
    else if (static_cast<std::uint64_t>(metadata.st_size) > max_bytes) refused = too_large;
    if (refused) {
        ::close(fd);
        return std::unexpected(refused);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::string bytes;
    // One byte more than the file holds, so the read that finds its end needs no larger buffer:
    // growing a string of a hundred megabytes copies it whole and, for a moment, holds it twice.
    const std::size_t expected = static_cast<std::size_t>(metadata.st_size) + 1;
    bytes.reserve(expected + room_after);
    // Called between reserve and resize, because resize writes zeros through the buffer and so
    // touches its pages first.
    prefer_large_pages(bytes.data(), bytes.capacity());
    bytes.resize(expected);
    std::size_t filled = 0;
    int failure = 0;
    // The size from fstat is only a first guess. With a cap of 100 and a reported size of 0, the
    // buffer starts at 1 byte and grows to min(1 + 65536, 100) + 1 = 101; if reads fill that too,
    // the loop ends and 101 > 100 is refused.
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() > max_bytes) break;
            // Grows in steps up to one byte past the cap, which is enough to tell it was passed.
            bytes.resize(std::min<std::uint64_t>(bytes.size() + 64 * 1024, max_bytes) + 1);
        }
        // The length asked for is never 0, since a full buffer has just been grown or has ended
        // the loop, so an answer of 0 can only mean the end of the file.
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            // Kept at once, as the close after the loop may overwrite errno.
            failure = errno;
            break;
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (failure != 0) return std::unexpected(system_error(failure));
    if (filled > max_bytes) return std::unexpected(too_large);
    // Drops the spare byte and whatever was not filled; shrinking leaves the capacity alone, so
    // the room reserved for the caller remains.
    bytes.resize(filled);
    return bytes;
}

} // namespace quav::base
