#include "base/file_read.hpp"

#include "base/large_pages.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quav::base {

namespace {

std::error_code system_error(int error) { return {error, std::generic_category()}; }

} // namespace

std::expected<std::string, std::error_code> read_whole_file(const std::filesystem::path& path,
                                                            std::uint64_t max_bytes) {
    const std::error_code too_large = std::make_error_code(std::errc::file_too_large);
    struct stat metadata{};
    if (::stat(path.c_str(), &metadata) != 0) return std::unexpected(system_error(errno));
    if (static_cast<std::uint64_t>(metadata.st_size) > max_bytes) return std::unexpected(too_large);

    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(system_error(errno));
    std::string bytes;
    // One byte more than the file holds, so the read that finds its end needs no larger buffer:
    // growing a string of a hundred megabytes copies it whole and, for a moment, holds it twice.
    const std::size_t expected = static_cast<std::size_t>(metadata.st_size) + 1;
    bytes.reserve(expected);
    prefer_large_pages(bytes.data(), bytes.capacity());
    bytes.resize(expected);
    std::size_t filled = 0;
    int failure = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() > max_bytes) break;
            // Grows in steps up to one byte past the cap, which is enough to tell it was passed.
            bytes.resize(std::min<std::uint64_t>(bytes.size() + 64 * 1024, max_bytes) + 1);
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            failure = errno;
            break;
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (failure != 0) return std::unexpected(system_error(failure));
    if (filled > max_bytes) return std::unexpected(too_large);
    bytes.resize(filled);
    return bytes;
}

} // namespace quav::base
