#include "app/recovery_slot.hpp"

#include "app/data_folders.hpp"
#include "app/recovery_files.hpp"
#include "base/try.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quav::app {

namespace fs = std::filesystem;
using core::model::CoreError;

namespace {

struct Claim {
    fs::path base; // the local data folder the claim was made in
    fs::path folder;
    fs::path lock_file;
    int fd = -1;
};

std::string folder_name(int slot) { return slot == 0 ? std::string("recovery") : fmt::format("recovery-{}", slot + 1); }

bool still_held(const Claim& claim, const fs::path& base) {
    if (claim.fd < 0 || claim.base != base) return false;
    struct stat held{};
    struct stat on_disk{};
    if (::fstat(claim.fd, &held) != 0 || ::stat(claim.lock_file.c_str(), &on_disk) != 0) return false;
    return held.st_dev == on_disk.st_dev && held.st_ino == on_disk.st_ino;
}

// Copies found at claim time were left by sessions that ended without clearing them: this
// folder's own copy, and every copy in a folder no running program holds, whose lock is taken
// while they are moved so that no program starting meanwhile claims them too. Each becomes an
// offered copy of `folder`, after the ones already there.
void set_aside_earlier_copies(const fs::path& base, const fs::path& folder) {
    set_aside_copy(recovery_files_in(folder), folder);
    for (int slot = 0; slot < kRecoverySlots; ++slot) {
        const fs::path other = base / folder_name(slot);
        std::error_code ignored;
        if (other == folder || !fs::is_directory(other, ignored)) continue;
        const fs::path lock_file = base / (folder_name(slot) + ".lock");
        const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            for (const RecoveryFiles& offered : offered_copies_in(other)) set_aside_copy(offered, folder);
            set_aside_copy(recovery_files_in(other), folder);
        }
        ::close(fd);
    }
}

// A failure to make or lock the recovery folder, in words that name it and what to do, as a
// failed write of the document does: a bare "Permission denied" on every autosave told neither.
CoreError folder_refusal(const fs::path& folder, std::error_code error) {
    CoreError failure = CoreError::io(fmt::format("could not keep a recovery copy in {}: {}{}", folder.string(),
                                                  error.message(), recovery_folder_advice(folder, error)));
    failure.io_code = error;
    return failure;
}

std::mutex claim_mutex;
Claim current_claim;

} // namespace

std::string recovery_folder_advice(const fs::path& folder, std::error_code error) {
    return own_folder_advice(folder, error, "the recovery copies are kept again");
}

core::model::CoreResult<fs::path> claimed_recovery_dir() {
    const fs::path base = TRY(local_data_dir());
    std::lock_guard lock(claim_mutex);
    if (still_held(current_claim, base)) return current_claim.folder;
    if (current_claim.fd >= 0) ::close(current_claim.fd);
    current_claim = Claim{};

    std::error_code error;
    fs::create_directories(base, error);
    if (error) return std::unexpected(folder_refusal(base, error));
    for (int slot = 0; slot < kRecoverySlots; ++slot) {
        const fs::path lock_file = base / (folder_name(slot) + ".lock");
        const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return std::unexpected(folder_refusal(base, std::error_code(errno, std::generic_category())));
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            current_claim = Claim{base, base / folder_name(slot), lock_file, fd};
            set_aside_earlier_copies(base, current_claim.folder);
            return current_claim.folder;
        }
        const int lock_errno = errno;
        ::close(fd);
        if (lock_errno != EWOULDBLOCK)
            return std::unexpected(folder_refusal(base, std::error_code(lock_errno, std::generic_category())));
    }
    return std::unexpected(CoreError::invalid(fmt::format(
        "{} other copies of Ruvek are running; close one of them to keep a recovery copy", kRecoverySlots)));
}

void release_recovery_claim() {
    std::lock_guard lock(claim_mutex);
    if (current_claim.fd >= 0) ::close(current_claim.fd);
    current_claim = Claim{};
}

} // namespace quav::app
