#include "base/file_replace.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quav::base {

namespace {

std::error_code last_os_error() { return std::error_code(errno, std::generic_category()); }

bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

std::expected<void, std::error_code> replace_file(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    std::string temporary = (folder / fmt::format(".{}.XXXXXX", path.filename().string())).string();
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) return std::unexpected(last_os_error());
    // A temporary file is private to its owner; the replacement keeps the old file's permissions,
    // and a new file gets the usual ones for a document.
    struct stat old_file{};
    ::fchmod(fd, ::stat(path.c_str(), &old_file) == 0 ? (old_file.st_mode & 07777) : 0644);
    bool written = write_all(fd, text) && ::fsync(fd) == 0;
    int write_errno = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        write_errno = errno;
    }
    if (written && ::rename(temporary.c_str(), path.c_str()) == 0) return {};
    if (written) write_errno = errno;
    ::unlink(temporary.c_str());
    return std::unexpected(std::error_code(write_errno, std::generic_category()));
}

} // namespace quav::base
