#include "app/recovery_files.hpp"

#include "app/recovery_slot.hpp"
#include "app/task_queue.hpp"
#include "base/digest.hpp"
#include "base/file_read.hpp"
#include "base/file_replace.hpp"
#include "base/try.hpp"
#include "core/draft/open_document.hpp"
#include "core/model/core_error.hpp"
#include "core/model/document.hpp"
#include "core/model/timestamp.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <memory>
#include <system_error>
#include <thread>
#include <type_traits>

#include <fcntl.h>
#include <unistd.h>

namespace quav::app {

namespace fs = std::filesystem;
using core::model::CoreError;
using core::model::CoreResult;

namespace {

// The recovery thread. Made on first use and never before, so a program that never autosaves
// runs no extra thread.
TaskQueue& recovery_thread() {
    static TaskQueue thread(1, "ruvek-recovery");
    return thread;
}

// Copies handed over and not written yet. While there are none, waiting for them needs no trip
// to the recovery thread, which `recovery_info` would otherwise pay on every call.
std::atomic<int> copies_on_their_way = 0;

// Runs `change` on the recovery thread after everything queued before it and waits for it. Once
// the thread is stopping (the program is ending) it runs here instead, still whole.
template <class Change>
auto in_turn(Change change) -> decltype(change()) {
    using Result = decltype(change());
    auto shared = std::make_shared<Change>(std::move(change));
    auto done = std::make_shared<std::promise<Result>>();
    std::future<Result> outcome = done->get_future();
    const bool queued = recovery_thread().post([shared, done] {
        try {
            if constexpr (std::is_void_v<Result>) {
                (*shared)();
                done->set_value();
            } else {
                done->set_value((*shared)());
            }
        } catch (...) {
            done->set_exception(std::current_exception());
        }
    });
    if (!queued) return (*shared)();
    return outcome.get();
}

void remove_copy(const RecoveryFiles& files) {
    std::error_code ignored;
    fs::remove(files.model, ignored);
    fs::remove(files.record, ignored);
    fs::remove(files.pending, ignored);
}

// The record as it is stored: the offer's members and the digest of the copy it belongs to.
struct StoredRecord {
    std::string name;
    std::string saved_at;
    std::optional<std::string> path;
    std::optional<std::string> digest; // none in the records of an older program
};

const base::json::RecordDesc& json_record(const StoredRecord*) {
    using base::json::field;
    using base::json::Need;
    using base::json::Omit;
    static const base::json::RecordDesc desc = base::json::make_record(
        "RecoveryInfo", {
                            field<&StoredRecord::name>("name", Need::required),
                            field<&StoredRecord::saved_at>("saved_at", Need::required),
                            field<&StoredRecord::path>("path", Need::optional),
                            field<&StoredRecord::digest>("digest", Need::defaulted, Omit::when_none),
                        });
    return desc;
}

// The number of an offered copy's file name ("offered.quav.json" is 1, "offered-7.meta.json"
// 7), or 0 for any other name.
int offered_number(const std::string& file_name) {
    constexpr std::string_view kStem = "offered";
    std::string_view name(file_name);
    if (!name.starts_with(kStem)) return 0;
    name.remove_prefix(kStem.size());
    const std::string_view rest = name.substr(0, name.find('.'));
    if (name.size() == rest.size()) return 0;
    const std::string_view ending = name.substr(rest.size());
    if (ending != ".quav.json" && ending != ".meta.json" && ending != ".pending.meta.json") return 0;
    if (rest.empty()) return 1;
    if (rest.size() < 2 || rest[0] != '-' || rest[1] == '0') return 0;
    int number = 0;
    const auto [end, error] = std::from_chars(rest.data() + 1, rest.data() + rest.size(), number);
    if (error != std::errc() || end != rest.data() + rest.size() || number < 2) return 0;
    return number;
}

std::vector<int> offered_numbers_in(const fs::path& folder, bool models_only) {
    std::vector<int> numbers;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        const int number = offered_number(name);
        if (number == 0 || (models_only && !name.ends_with(".quav.json"))) continue;
        numbers.push_back(number);
    }
    std::ranges::sort(numbers);
    const auto repeated = std::ranges::unique(numbers);
    numbers.erase(repeated.begin(), repeated.end());
    return numbers;
}

// The same name in another folder; a missing file stays missing.
void move_file(const fs::path& from, const fs::path& to) {
    std::error_code ignored;
    if (fs::exists(from, ignored)) fs::rename(from, to, ignored);
    else fs::remove(to, ignored);
}

void move_copy(const RecoveryFiles& from, const RecoveryFiles& to) {
    move_file(from.model, to.model);
    move_file(from.record, to.record);
    move_file(from.pending, to.pending);
}

// Regular files only, as the open door reads them: a named pipe where a copy belongs held the
// recovery thread until some writer came, and with it every call behind it (`snapshot` too); a
// folder there threw from the stream on every look, so its offer could be neither restored nor
// cleared. Either is passed over as no copy, and the other offers stay.
std::optional<std::string> read_text(const fs::path& path) {
    auto text = base::read_whole_file(path, core::draft::kModelFileByteLimit);
    if (!text) return std::nullopt;
    return std::move(*text);
}

} // namespace

RecoveryFiles recovery_files_in(const fs::path& folder) {
    return {folder / "autosave.quav.json", folder / "autosave.meta.json", folder / "autosave.pending.meta.json"};
}

RecoveryFiles offered_files_in(const fs::path& folder, int number) {
    const std::string stem = number <= 1 ? std::string("offered") : "offered-" + std::to_string(number);
    return {folder / (stem + ".quav.json"), folder / (stem + ".meta.json"), folder / (stem + ".pending.meta.json")};
}

std::vector<RecoveryFiles> offered_copies_in(const fs::path& folder) {
    std::vector<RecoveryFiles> copies;
    for (const int number : offered_numbers_in(folder, true)) {
        RecoveryFiles offered = offered_files_in(folder, number);
        // A pipe, a folder or a link to a device or to nothing holds no work: taken for an offer,
        // it kept a clean close from removing the folder, for good.
        std::error_code error;
        if (fs::is_regular_file(offered.model, error)) copies.push_back(std::move(offered));
    }
    return copies;
}

void set_aside_copy(const RecoveryFiles& from, const fs::path& folder) {
    std::error_code ignored;
    if (!fs::exists(from.model, ignored)) {
        fs::remove(from.record, ignored);
        fs::remove(from.pending, ignored);
        return;
    }
    // The folder may be gone: a clean quit of the program that held it removes it whole, and a
    // move into a missing folder would leave the copy where no start looks for it.
    fs::create_directories(folder, ignored);
    const std::vector<int> taken = offered_numbers_in(folder, false);
    move_copy(from, offered_files_in(folder, taken.empty() ? 1 : taken.back() + 1));
}

const base::json::RecordDesc& json_record(const RecoveryInfo*) {
    using base::json::field;
    using base::json::Need;
    static const base::json::RecordDesc desc =
        base::json::make_record("RecoveryInfo", {
                                                    field<&RecoveryInfo::name>("name", Need::required),
                                                    field<&RecoveryInfo::saved_at>("saved_at", Need::required),
                                                    field<&RecoveryInfo::path>("path", Need::optional),
                                                });
    return desc;
}

CoreResult<fs::path> recovery_dir() { return claimed_recovery_dir(); }

CoreResult<RecoveryFiles> recovery_paths() { return recovery_files_in(TRY(recovery_dir())); }

namespace {

// A recovery folder this user may not list or change (the program once ran with sudo and made
// it) hides what it holds: no copy in it can be offered, set aside or discarded, and no autosave
// lands there. The look says so, naming the folder and what to do, where it answered that there
// was nothing to offer and a discard answered success having removed nothing.
CoreResult<void> usable_recovery_folder(const fs::path& dir) {
    if (::faccessat(AT_FDCWD, dir.c_str(), R_OK | W_OK | X_OK, AT_EACCESS) == 0 || errno == ENOENT) return {};
    const std::error_code error(errno, std::generic_category());
    CoreError failure = CoreError::io(fmt::format("could not look for recovery copies in {}: {}{}", dir.string(),
                                                  error.message(), recovery_folder_advice(dir, error)));
    failure.io_code = error;
    return std::unexpected(std::move(failure));
}

} // namespace

CoreResult<std::optional<RecoveryFiles>> offered_recovery_paths() {
    const fs::path dir = TRY(recovery_dir());
    TRY(usable_recovery_folder(dir));
    // What is no regular file (a pipe, a folder) where a copy belongs is passed over for the
    // next offer: it holds no work, and reading it is refused.
    auto offered = offered_copies_in(dir);
    if (offered.empty()) return std::nullopt;
    return std::move(offered.front());
}

namespace {

// The record that belongs to a copy of this digest, if either of the two is it.
std::optional<RecoveryInfo> matching_record(const RecoveryFiles& files, const std::string& digest) {
    for (const fs::path* candidate : {&files.record, &files.pending}) {
        auto text = read_text(*candidate);
        if (!text) continue;
        auto record = base::json::from_text<StoredRecord>(*text);
        if (!record) continue;
        // An older program wrote no digest and no pending record: its record is taken as it is.
        const bool matches = record->digest ? *record->digest == digest : candidate == &files.record;
        if (matches) return RecoveryInfo{std::move(record->name), std::move(record->saved_at), std::move(record->path)};
    }
    return std::nullopt;
}

std::string modified_at(const fs::path& path) {
    std::error_code error;
    const auto when = fs::last_write_time(path, error);
    if (error) return core::model::now_timestamp();
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(when).time_since_epoch());
    return core::model::timestamp_from_seconds(seconds.count() > 0 ? static_cast<std::uint64_t>(seconds.count()) : 0);
}

// "offered-2" of "offered-2.quav.json".
std::string copy_stem(const fs::path& model) {
    const std::string name = model.filename().string();
    return name.substr(0, name.find('.'));
}

// The copy's file and the start of its digest: enough to tell two copies apart that took the
// same file name one after the other.
std::string copy_id(const fs::path& model, std::string_view digest) {
    constexpr std::size_t kShown = 16;
    const std::string_view hex = digest.starts_with("sha256:") ? digest.substr(7) : digest;
    return copy_stem(model) + ":" + std::string(hex.substr(0, kShown));
}

} // namespace

std::optional<RecoveredCopy> read_recovery_info(const RecoveryFiles& files) {
    auto text = read_text(files.model);
    if (!text) return std::nullopt;
    const std::string digest = base::sha256_digest(*text);
    if (auto info = matching_record(files, digest))
        return RecoveredCopy{std::move(*info), true, copy_id(files.model, digest)};
    // No record is this copy's: its own model names it; one that cannot be read is offered
    // under its file's name, so that it is seen and can be discarded.
    RecoveredCopy copy{
        .info = {.name = files.model.filename().string(), .saved_at = modified_at(files.model), .path = {}},
        .recorded = false,
        .id = copy_id(files.model, digest)};
    if (auto model = core::model::read_model_json(*text)) copy.info.name = model->name;
    return copy;
}

CoreResult<std::optional<RecoveryFiles>> offered_copy(std::string_view id) {
    const fs::path dir = TRY(recovery_dir());
    TRY(usable_recovery_folder(dir));
    const std::string_view stem = id.substr(0, id.find(':'));
    for (const RecoveryFiles& offered : offered_copies_in(dir)) {
        if (copy_stem(offered.model) != stem) continue;
        const auto copy = read_recovery_info(offered);
        if (copy && copy->id == id) return offered;
        break;
    }
    return std::nullopt;
}

namespace {

// A test's hold between a copy and its record (kHoldRecordVariable).
void hold_before_the_record() {
    const char* hold = std::getenv(kHoldRecordVariable);
    if (hold == nullptr || *hold == '\0') return;
    const fs::path file(hold);
    std::error_code ignored;
    if (!fs::exists(file, ignored)) return;
    (void)base::replace_file(fs::path(file) += ".held", "");
    while (fs::exists(file, ignored)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// A failed write names the recovery copy and its folder: "No space left on device" alone did not
// tell the user which file of theirs was not written, nor where to make room.
CoreError copy_not_written(const fs::path& dir, std::error_code error) {
    CoreError failure =
        CoreError::io(fmt::format("could not write the recovery copy in {}: {}{}", dir.string(), error.message(),
                                  recovery_folder_advice(dir, error)));
    failure.io_code = error;
    return failure;
}

CoreResult<void> write_recovery_copy(std::string_view model_text, const RecoveryInfo& info) {
    const fs::path dir = TRY(recovery_dir());
    std::error_code error;
    fs::create_directories(dir, error);
    if (error) return std::unexpected(copy_not_written(dir, error));
    const RecoveryFiles files = recovery_files_in(dir);
    const StoredRecord record{info.name, info.saved_at, info.path, base::sha256_digest(model_text)};
    if (auto written = base::replace_file(files.pending, base::json::to_text(record, base::json::Layout::pretty));
        !written)
        return std::unexpected(copy_not_written(dir, written.error()));
    if (auto written = base::replace_file(files.model, model_text); !written) {
        fs::remove(files.pending, error);
        return std::unexpected(copy_not_written(dir, written.error()));
    }
    hold_before_the_record();
    if (::rename(files.pending.c_str(), files.record.c_str()) != 0)
        return std::unexpected(copy_not_written(dir, std::error_code(errno, std::generic_category())));
    return {};
}

} // namespace

void queue_recovery_copy(RecoveryCopy copy, RecoveryWritten written) {
    auto job = std::make_shared<std::pair<RecoveryCopy, RecoveryWritten>>(std::move(copy), std::move(written));
    auto write = [job] {
        auto& [copy, written] = *job;
        CoreResult<void> outcome;
        // The caller's answer depends on this call, so a failure to make the text is an
        // outcome too, not the end of the thread.
        try {
            outcome = write_recovery_copy(copy.model_text(), copy.info);
        } catch (const std::exception& error) {
            outcome = std::unexpected(CoreError::invalid(error.what()));
        } catch (...) {
            outcome = std::unexpected(CoreError::invalid("the recovery copy could not be made"));
        }
        --copies_on_their_way;
        written(std::move(outcome));
    };
    ++copies_on_their_way;
    if (!recovery_thread().post(write)) write();
}

void wait_for_recovery_writes() {
    if (copies_on_their_way == 0) return;
    in_turn([] {});
}

CoreResult<void> clear_recovery_files() {
    return in_turn([]() -> CoreResult<void> {
        remove_copy(TRY(recovery_paths()));
        return {};
    });
}

void discard_offered_copy(const RecoveryFiles& offered) {
    in_turn([&offered] { remove_copy(offered); });
}

void adopt_offered_copy(const RecoveryFiles& offered) {
    in_turn([&offered] {
        auto own = recovery_paths();
        std::error_code ignored;
        if (!own || !fs::exists(offered.model, ignored)) return;
        move_copy(offered, *own);
    });
}

void remove_recovery_folder() {
    in_turn([] {
        auto dir = recovery_dir();
        if (!dir) return;
        std::error_code ignored;
        if (!offered_copies_in(*dir).empty()) {
            remove_copy(recovery_files_in(*dir));
            return;
        }
        fs::remove_all(*dir, ignored);
    });
}

} // namespace quav::app
