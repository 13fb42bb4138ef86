/*
 * Reads OpenLineage events from the chosen files and hands them on as one import. The command
 * parses the request first, then gives run_import_command a closure that calls read_event_files.
 * That function feeds the events of all files to a single OpenLineageImport and finishes it after
 * the last file. Two counters run alongside and become the notes of the result, or the wording of
 * the error when no event was found.
 */
#include "app/commands/openlineage_commands.hpp"

#include "app/commands/connector_frame.hpp"
#include "base/file_read.hpp"
#include "base/json/full_value.hpp"
#include "base/json/record.hpp"
#include "base/text_encoding.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/schedulers/openlineage_events.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quav::app::commands {

namespace json = base::json;

namespace {

// An event log may be large, but one beyond this is no file a dialog should read whole.
constexpr std::uint64_t kMaxEventFileBytes = std::uint64_t{1} << 30;

struct OpenLineageImportRequest {
    std::vector<std::string> paths;
};

// Found by its pointer parameter, which serves only to pick the overload and is not read.
const json::RecordDesc& json_record(const OpenLineageImportRequest*) {
    static const json::RecordDesc desc = json::make_record(
        "OpenLineageImportRequest", {json::field<&OpenLineageImportRequest::paths>("paths", json::Need::required)});
    return desc;
}

// Each file's events go into the import as its text is read, so the events of all files are
// never held at once; a file that cannot be read still ends the command before any merge.
core::model::CoreResult<ImportRead> read_event_files(const std::vector<std::string>& paths) {
    core::schedulers::OpenLineageImport import;
    std::size_t events = 0;
    std::size_t passed_over = 0;
    for (const std::string& path : paths) {
        auto text = base::read_whole_file(path, kMaxEventFileBytes);
        // The size limit gets its own words because it is set here; other read errors are worded
        // by file_read_refusal.
        if (!text)
            return std::unexpected(text.error() == std::errc::file_too_large
                                       ? core::model::CoreError::invalid(path + " is larger than 1 GiB")
                                       : core::model::CoreError::invalid(base::file_read_refusal(path, text.error())));
        // Text in another encoding returns from the function here, which drops the events already
        // taken from earlier files.
        const std::string_view readable = TRY(base::utf8_text(*text, path));
        core::schedulers::for_each_openlineage_event(
            readable,
            [&](base::json::Value event) {
                ++events;
                import.add(event);
            },
            &passed_over);
    }
    // An empty path list ends here too: the loop does not run, both counts stay 0 and the shorter
    // message is chosen.
    if (events == 0)
        return std::unexpected(core::model::CoreError::invalid(
            passed_over == 0 ? std::string("no OpenLineage run events found in those files")
                             : fmt::format("no OpenLineage run events found in those files ({} item(s) that are no "
                                           "run event passed over)",
                                           passed_over)));
    std::vector<std::string> notes{fmt::format("Read {} OpenLineage event(s).", events)};
    if (passed_over > 0)
        notes.push_back(fmt::format("Passed over {} item(s) that are no run event (a dataset or job event without a "
                                    "job, or a line that is not JSON).",
                                    passed_over));
    // finish() is called on the moved import and uses it up, so nothing may be added after this.
    return ImportRead{std::move(import).finish(), std::move(notes)};
}

} // namespace

CommandResult openlineage_import(CommandCall& call) {
    auto parsed = TRY(call.request<OpenLineageImportRequest>());
    // The closure shares ownership of the request, so the paths stay alive for as long as the
    // closure does, even after this function has returned.
    auto request = std::make_shared<OpenLineageImportRequest>(std::move(parsed));
    return run_import_command(call, [request]() { return read_event_files(request->paths); });
}

} // namespace quav::app::commands
