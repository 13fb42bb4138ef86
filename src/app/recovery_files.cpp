#include "app/recovery_files.hpp"

#include "app/recovery_slot.hpp"
#include "app/task_queue.hpp"
#include "base/try.hpp"
#include "base/error_text.hpp"
#include "base/file_replace.hpp"
#include "core/model/core_error.hpp"

#include <atomic>
#include <exception>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <system_error>
#include <type_traits>

namespace quav::app {

namespace fs = std::filesystem;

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

void remove_pair(const RecoveryFiles& files) {
    std::error_code ignored;
    fs::remove(files.model, ignored);
    fs::remove(files.record, ignored);
}

std::optional<std::string> read_text(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) return std::nullopt;
    return text;
}

} // namespace

RecoveryFiles recovery_files_in(const fs::path& folder) {
    return {folder / "autosave.quav.json", folder / "autosave.meta.json"};
}

RecoveryFiles offered_files_in(const fs::path& folder) {
    return {folder / "offered.quav.json", folder / "offered.meta.json"};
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

std::expected<fs::path, std::string> recovery_dir() { return claimed_recovery_dir(); }

std::expected<RecoveryFiles, std::string> recovery_paths() { return recovery_files_in(TRY(recovery_dir())); }

std::expected<RecoveryFiles, std::string> offered_recovery_paths() {
    wait_for_recovery_writes();
    const fs::path dir = TRY(recovery_dir());
    RecoveryFiles offered = offered_files_in(dir);
    std::error_code ignored;
    if (fs::exists(offered.model, ignored)) return offered;
    return recovery_files_in(dir);
}

std::optional<RecoveryInfo> read_recovery_info(const RecoveryFiles& files) {
    std::error_code ignored;
    if (!fs::exists(files.model, ignored)) return std::nullopt;
    auto text = read_text(files.record);
    if (!text) return std::nullopt;
    auto info = base::json::from_text<RecoveryInfo>(*text);
    if (!info) return std::nullopt;
    return std::move(*info);
}

namespace {

std::expected<void, std::string> write_recovery_copy(std::string_view model_text, const RecoveryInfo& info) {
    const fs::path dir = TRY(recovery_dir());
    std::error_code error;
    fs::create_directories(dir, error);
    if (error) return std::unexpected(error.message());
    const RecoveryFiles files = recovery_files_in(dir);
    TRY_MAP(base::replace_file(files.model, model_text), base::error_text);
    const std::string record = base::json::to_text(info, base::json::Layout::pretty);
    TRY_MAP(base::replace_file(files.record, record), base::error_text);
    return {};
}

} // namespace

void queue_recovery_copy(RecoveryCopy copy, RecoveryWritten written) {
    auto job = std::make_shared<std::pair<RecoveryCopy, RecoveryWritten>>(std::move(copy), std::move(written));
    auto write = [job] {
        auto& [copy, written] = *job;
        std::expected<void, std::string> outcome;
        // The caller's answer depends on this call, so a failure to make the text is an
        // outcome too, not the end of the thread.
        try {
            outcome = write_recovery_copy(copy.model_text(), copy.info);
        } catch (const std::exception& error) {
            outcome = std::unexpected(std::string(error.what()));
        } catch (...) {
            outcome = std::unexpected(std::string("the recovery copy could not be made"));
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

std::expected<void, std::string> clear_recovery_files() {
    return in_turn([]() -> std::expected<void, std::string> {
        remove_pair(TRY(recovery_paths()));
        return {};
    });
}

std::expected<void, std::string> discard_recovery_copies() {
    return in_turn([]() -> std::expected<void, std::string> {
        const fs::path dir = TRY(recovery_dir());
        remove_pair(recovery_files_in(dir));
        remove_pair(offered_files_in(dir));
        return {};
    });
}

void adopt_offered_copy() {
    in_turn([] {
        auto dir = recovery_dir();
        if (!dir) return;
        const RecoveryFiles offered = offered_files_in(*dir);
        std::error_code ignored;
        if (!fs::exists(offered.model, ignored)) return;
        const RecoveryFiles own = recovery_files_in(*dir);
        fs::rename(offered.model, own.model, ignored);
        if (fs::exists(offered.record, ignored)) fs::rename(offered.record, own.record, ignored);
        else fs::remove(own.record, ignored);
    });
}

void remove_recovery_folder() {
    in_turn([] {
        auto dir = recovery_dir();
        if (!dir) return;
        std::error_code ignored;
        if (fs::exists(offered_files_in(*dir).model, ignored)) {
            remove_pair(recovery_files_in(*dir));
            return;
        }
        fs::remove_all(*dir, ignored);
    });
}

} // namespace quav::app
