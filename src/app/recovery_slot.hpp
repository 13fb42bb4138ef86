// Which recovery folder this running program owns. Two copies of the program started by the
// same user must never overwrite or delete each other's recovery copy, so each one holds an
// exclusive lock on a lock file beside its folder for as long as it runs: the first program
// takes "recovery" (the folder a crashed session's copy is looked for in), a second one
// "recovery-2", and so on. The operating system drops the lock when the process ends, however
// it ends, so the next start finds the folder of a crashed session free again.
//
// Claiming also sets aside the copies that sessions no longer running left (see
// recovery_files.hpp): the one in the claimed folder, and those of every other recovery folder
// whose lock no running program holds (a second copy of the program that was killed leaves its
// work in "recovery-2"). Each becomes an offered copy of the claimed folder, which only the
// user's answer (restore or clear) consumes, so this session's autosaves and saves cannot
// overwrite or delete it while the offer is open.
#pragma once

#include "core/model/core_error.hpp"

#include <filesystem>
#include <string>
#include <system_error>

namespace quav::app {

// Folders tried before giving up: more running copies than this get no recovery copy.
inline constexpr int kRecoverySlots = 16;

// The folder this program owns, claimed on first use and kept until the process ends. A claim
// is made again when the data folder moved (another XDG_DATA_HOME) or its lock file was
// removed from under it. Creates the local data folder and the lock file; the recovery folder
// itself is created only by the writers.
[[nodiscard]] core::model::CoreResult<std::filesystem::path> claimed_recovery_dir();

// What to do when the recovery folder (or the data folder it is in) cannot be written, to follow
// the system's words: "; the folder belongs to root (as after running Ruvek with sudo): give it
// back…" when someone else owns it; empty for failures that are not about permission.
[[nodiscard]] std::string recovery_folder_advice(const std::filesystem::path& folder, std::error_code error);

// Lets go of the claim as the end of the process would: for tests that start the program again
// within one process.
void release_recovery_claim();

} // namespace quav::app
