#include "base/file_replace.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string>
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

namespace {

// The temporary files this process is writing now: a file may be replaced from two threads at
// once, and neither may take the other's temporary file for a stale one.
std::mutex writing_mutex;
std::set<std::string> writing_now;

bool is_writing_now(const std::string& temporary) {
    const std::lock_guard lock(writing_mutex);
    return writing_now.contains(temporary);
}

// Takes a temporary file off the list once its write is over, however it ends.
struct WrittenNoMore {
    const std::string& name;
    ~WrittenNoMore() {
        const std::lock_guard lock(writing_mutex);
        writing_now.erase(name);
    }
};

bool is_temporary_suffix(std::string_view suffix) {
    return suffix.size() == 6 && std::ranges::all_of(suffix, [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

// A temporary file of an older build carries no process number: it is taken for stale once it
// is older than any write takes.
constexpr auto kUnnumberedTemporaryAge = std::chrono::minutes(10);

// Whether `name` is a temporary file of a replacement of `target` that nobody finishes any more:
// ".{target}.{process}.XXXXXX" of a process that has ended, or of this one and not being written,
// or ".{target}.XXXXXX" of an older build and long untouched.
bool is_stale_temporary(const std::filesystem::path& folder, std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) return false;
    std::string_view rest = name.substr(prefix.size());
    if (is_temporary_suffix(rest)) {
        std::error_code error;
        const auto written = std::filesystem::last_write_time(folder / name, error);
        return !error && std::filesystem::file_time_type::clock::now() - written > kUnnumberedTemporaryAge;
    }
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos || !is_temporary_suffix(rest.substr(dot + 1))) return false;
    pid_t process = 0;
    const auto [end, failed] = std::from_chars(rest.data(), rest.data() + dot, process);
    if (failed != std::errc() || end != rest.data() + dot || process <= 0) return false;
    if (process == ::getpid()) return !is_writing_now((folder / name).string());
    return ::kill(process, 0) != 0 && errno == ESRCH;
}

// A program killed while it wrote leaves its temporary file behind (up to the size of the
// document); the next replacement of the same file takes such leftovers away.
void remove_stale_temporaries(const std::filesystem::path& folder, const std::string& target_name) {
    const std::string prefix = fmt::format(".{}.", target_name);
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        std::error_code ignored;
        if (is_stale_temporary(folder, name, prefix) && entry->is_regular_file(ignored))
            std::filesystem::remove(entry->path(), ignored);
    }
}

} // namespace

std::expected<std::filesystem::path, std::error_code> written_path(const std::filesystem::path& path) {
    // As many links as the system itself follows before it answers ELOOP.
    constexpr int kMostLinks = 40;
    std::filesystem::path at = path;
    for (int hops = 0; hops <= kMostLinks; ++hops) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, error))) return at;
        std::filesystem::path next = std::filesystem::read_symlink(at, error);
        if (error) return std::unexpected(error);
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return std::unexpected(std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

bool is_read_only_file(const std::filesystem::path& path) {
    const auto target = written_path(path);
    struct stat metadata{};
    if (!target || ::stat(target->c_str(), &metadata) != 0 || !S_ISREG(metadata.st_mode)) return false;
    if (metadata.st_uid == ::geteuid()) return (metadata.st_mode & S_IWUSR) == 0;
    if (::geteuid() == 0) return (metadata.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    if (metadata.st_gid == ::getegid()) return (metadata.st_mode & S_IWGRP) == 0;
    return (metadata.st_mode & S_IWOTH) == 0;
}

std::expected<void, std::error_code> replace_file(const std::filesystem::path& given, std::string_view text) {
    // Through a link, the file it points at is replaced and the link stays: renamed over the
    // link, the new text became a plain file in its place, and the file the link named kept the
    // old work without a word.
    const auto target = written_path(given);
    if (!target) return std::unexpected(target.error());
    const std::filesystem::path& path = *target;
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    // The process number tells a later write whether the file's writer can still finish it.
    std::string temporary = (folder / fmt::format(".{}.{}.XXXXXX", path.filename().string(), ::getpid())).string();
    int fd = -1;
    {
        // Listed as it is made, so that no other thread's clean-up meets it unlisted.
        const std::lock_guard lock(writing_mutex);
        fd = ::mkstemp(temporary.data());
        if (fd >= 0) writing_now.insert(temporary);
    }
    if (fd < 0) return std::unexpected(last_os_error());
    const WrittenNoMore listed{temporary};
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
    if (written && ::rename(temporary.c_str(), path.c_str()) == 0) {
        remove_stale_temporaries(folder, path.filename().string());
        return {};
    }
    if (written) write_errno = errno;
    ::unlink(temporary.c_str());
    return std::unexpected(std::error_code(write_errno, std::generic_category()));
}

} // namespace quav::base
