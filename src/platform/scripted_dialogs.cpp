/*
 * Turns a JSON script into a queue of dialog answers and gives them out one per request, logging
 * each request before its answer is taken. The environment entry point reads the script file,
 * passes its text to the parser and hands the resulting queue and the log path to the service.
 * Only the queue changes after construction, and one mutex guards it together with the log append.
 * The record tables fix the field names of a log line.
 */
#include "platform/scripted_dialogs.hpp"

#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "base/json/record.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "base/try.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace quav::platform {

namespace json = base::json;

// The pointer argument is never read; its type alone picks the overload. The table is built on the
// first call and shared by later ones.
const json::RecordDesc& json_record(const DialogFilter*) {
    static const json::RecordDesc desc = json::make_record(
        "DialogFilter", {
                            json::field<&DialogFilter::name>("name", json::Need::required),
                            json::field<&DialogFilter::extensions>("extensions", json::Need::required),
                        });
    return desc;
}

const json::RecordDesc& json_record(const DialogRequest*) {
    static const json::RecordDesc desc = json::make_record(
        "DialogRequest", {
                             json::field<&DialogRequest::kind>("kind", json::Need::required),
                             json::field<&DialogRequest::title>("title", json::Need::optional),
                             json::field<&DialogRequest::default_name>("default_name", json::Need::optional),
                             json::field<&DialogRequest::filters>("filters", json::Need::required),
                         });
    return desc;
}

ScriptedDialogService::ScriptedDialogService(std::deque<DialogAnswer> answers, std::filesystem::path log)
    : answers_(std::move(answers)), log_(std::move(log)) {}

DialogAnswer ScriptedDialogService::ask(const DialogRequest& request) {
    // Held across both the log append and the pop, so with concurrent callers the n-th log line
    // belongs to the n-th answer.
    const std::lock_guard lock(mutex_);
    if (!log_.empty()) {
        // Appended and closed at once, so a check reading the log mid-run sees every line whole.
        std::ofstream out(log_, std::ios::app | std::ios::binary);
        out << dialog_request_log_line(request) << '\n';
    }
    // The request is already logged here, so two answers and three requests still leave three
    // lines.
    if (answers_.empty()) return std::nullopt;
    DialogAnswer answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

base::CoreResult<std::deque<DialogAnswer>> read_dialog_script(std::string_view text) {
    auto reader_text = [](const base::Error& error) { return base::CoreError::input(error.text()); };
    const json::Value parsed = TRY_MAP(json::parse(text), reader_text);
    if (!parsed.is_array())
        return std::unexpected(base::CoreError::input("the script must be a JSON array of answers"));
    std::deque<DialogAnswer> answers;
    // Counts from zero for the error texts: in [null, 3] the 3 is reported as answer 1.
    std::size_t position = 0;
    for (const json::Value& item : parsed) {
        if (item.is_null()) {
            answers.emplace_back(std::nullopt);
        } else if (item.is_string()) {
            answers.emplace_back(std::vector<std::string>{item.get<std::string>()});
        } else if (item.is_array()) {
            // An empty array yields an empty list, which stays distinct from the nullopt that null
            // yields.
            std::vector<std::string> entries;
            for (const json::Value& entry : item) {
                if (!entry.is_string())
                    return std::unexpected(
                        base::CoreError::input(fmt::format("answer {}: every entry must be a string", position)));
                entries.push_back(entry.get<std::string>());
            }
            answers.emplace_back(std::move(entries));
        } else {
            return std::unexpected(base::CoreError::input(
                fmt::format("answer {}: expected null, a string or an array of strings", position)));
        }
        ++position;
    }
    return answers;
}

base::CoreResult<std::shared_ptr<ScriptedDialogService>> scripted_dialog_service_from_environment() {
    std::filesystem::path log;
    if (const char* value = std::getenv(kDialogLogVariable); value != nullptr) log = value;
    std::deque<DialogAnswer> answers;
    // A variable set to an empty string counts as unset, which leaves the queue empty.
    if (const char* script = std::getenv(kDialogScriptVariable); script != nullptr && *script != '\0') {
        std::ifstream in(script, std::ios::binary);
        if (!in) return std::unexpected(base::CoreError::io(fmt::format("cannot read {}", script)));
        std::ostringstream text;
        text << in.rdbuf();
        // The parser sees only text, so the path is put in front of its message here, where it is
        // known.
        auto naming_the_script = [&](base::CoreError error) {
            error.detail = fmt::format("{}: {}", script, error.detail);
            return error;
        };
        answers = TRY_MAP(read_dialog_script(text.str()), naming_the_script);
    }
    return std::make_shared<ScriptedDialogService>(std::move(answers), std::move(log));
}

std::string dialog_request_log_line(const DialogRequest& request) {
    return json::to_text(request, json::Layout::compact);
}

} // namespace quav::platform
