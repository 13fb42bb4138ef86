// The dialog service of the browser mode and the tests: each request takes the next answer of a
// script, and is appended to a log as one JSON line, so a check can drive the program's dialogs
// without a person and then read back what each dialog would have offered.
//
// Script: a JSON array, one answer per request in order; an answer is null (the user cancelled),
// a string (one entry) or an array of strings (several entries). Once the answers run out every
// further request is cancelled. Log line:
//   {"kind":"save_file","title":null,"default_name":"a.pdf","filters":[{"name":"PDF","extensions":["pdf"]}]}
#pragma once

#include "base/core_error.hpp"
#include "base/json/record.hpp"
#include "platform/dialogs.hpp"

#include <deque>
#include <expected>
#include <filesystem>
#include <mutex>
#include <string>

namespace quav::platform {

inline constexpr const char* kDialogScriptVariable = "RUVEK_DIALOG_SCRIPT";
inline constexpr const char* kDialogLogVariable = "RUVEK_DIALOG_LOG";

class ScriptedDialogService final : public DialogService {
public:
    // `log` empty keeps no log.
    ScriptedDialogService(std::deque<DialogAnswer> answers, std::filesystem::path log);

    [[nodiscard]] DialogAnswer ask(const DialogRequest& request) override;

private:
    std::mutex mutex_;
    std::deque<DialogAnswer> answers_;
    std::filesystem::path log_;
};

// The answers of a script text, or the reason it cannot be read.
[[nodiscard]] base::CoreResult<std::deque<DialogAnswer>> read_dialog_script(std::string_view text);

// The service the environment names: the script file RUVEK_DIALOG_SCRIPT (none: every request is
// cancelled) and the log file RUVEK_DIALOG_LOG (none: no log). A script that cannot be read is
// refused with its reason rather than silently cancelling everything.
[[nodiscard]] base::CoreResult<std::shared_ptr<ScriptedDialogService>> scripted_dialog_service_from_environment();

// The log's field tables.
const base::json::RecordDesc& json_record(const DialogFilter*);
const base::json::RecordDesc& json_record(const DialogRequest*);

// One request as its log line (JSON, no line break).
[[nodiscard]] std::string dialog_request_log_line(const DialogRequest& request);

} // namespace quav::platform
