/*
 * Runs the two file-based Databricks commands, which need no connected client. The import takes
 * its paths from the request or from a file dialog, reads them into rows, maps the rows to an
 * import and merges that into the shared document. Reading and mapping finish before the merge
 * starts, so a file that cannot be read ends the command with the document untouched. The script
 * command only turns a scope into SQL text and touches no shared state.
 */
#include "app/connectors/databricks/commands/databricks_file_commands.hpp"

#include "app/commands/dialog_commands.hpp"
#include "app/commands/import_tail.hpp"
#include "app/connectors/databricks/databricks_records.hpp"
#include "base/json/writer.hpp"
#include "core/databricks/catalog_mapping.hpp"
#include "core/databricks/exported_files.hpp"
#include "core/databricks/queries.hpp"
#include "core/merge/import_reply.hpp"
#include "platform/dialogs.hpp"

#include <fmt/format.h>

namespace quav::app::connectors::databricks {

using commands::kNotLocalPath;
using commands::merge_import_locked;
using commands::MergedImport;
using commands::write_document_snapshot;

namespace {

namespace databricks = core::databricks;

struct DbxScriptRequest {
    databricks::Scope scope;
};

const base::json::RecordDesc& json_record(const DbxScriptRequest*) {
    static const auto desc = base::json::make_record(
        "DbxScriptRequest", {base::json::field<&DbxScriptRequest::scope>("scope", base::json::Need::required)});
    return desc;
}

// The chosen exports; none when the user closed the dialog without choosing.
std::expected<std::optional<std::vector<std::filesystem::path>>, std::string>
choose_exports(const std::optional<std::vector<std::string>>& given) {
    // Three outcomes leave here: paths to read, an empty optional for a cancelled dialog, and an
    // error. The caller must keep the last two apart, since cancelling is a successful reply.
    std::vector<std::filesystem::path> paths;
    // An empty list counts as no list, so `"paths":[]` opens the dialog just as null does.
    if (given && !given->empty()) {
        paths.assign(given->begin(), given->end());
        return paths;
    }
    const platform::DialogRequest request{
        .kind = platform::DialogKind::open_files,
        .title = std::string(kExportedFilesDialogTitle),
        .default_name = std::nullopt,
        .filters = {platform::DialogFilter{std::string(kExportedFilesFilter), {"csv", "json"}}},
    };
    const platform::DialogAnswer answer = platform::dialog_service()->ask(request);
    if (!answer || answer->empty()) return std::nullopt;
    for (const std::string& entry : *answer) {
        // One entry that is no local path fails the whole choice, even when the entries before it
        // were fine, so no partial selection is imported.
        auto path = platform::local_path_of(entry);
        if (!path) return std::unexpected(std::string(kNotLocalPath));
        paths.push_back(std::move(*path));
    }
    return paths;
}

} // namespace

CommandResult dbx_import_files(CommandCall& call) {
    auto request = TRY(call.request<DbxImportFilesRequest>());
    auto chosen = TRY(choose_exports(request.paths));
    // Cancelling replies with JSON null before anything is read or merged, so the undo history
    // gains no step.
    if (!chosen) return std::string(kNullReply);

    auto exported = TRY_MAP(databricks::read_exported_files(*chosen), core::model::fmt_core_error);
    core::merge::ImportResult import = databricks::map_unity_catalog(exported.rows, request.options);
    MergedImport merged =
        TRY_MAP(merge_import_locked(call.states, std::move(import), {}), core::model::fmt_core_error);

    std::vector<std::string> files;
    files.reserve(exported.files.size());
    for (const auto& [name, kind] : exported.files)
        files.push_back(fmt::format("{} ({})", name, databricks::export_kind_name(kind)));
    // The closure takes both values by move, so it needs none of this function's locals when it
    // runs. It is mutable because it moves the summaries and names out again, which means it can
    // write the full reply only once.
    return commands::written_as_sent(
        [merged = std::move(merged), files = std::move(files)](base::json::Writer& writer) mutable {
            core::merge::ImportReply reply;
            reply.summary = std::move(merged.summary);
            reply.written_summary = std::move(merged.written_summary);
            // Capturing by reference works here because `merged` belongs to the closure and the
            // reply is used up within the same call.
            reply.snapshot = [&merged](base::json::Writer& out) { write_document_snapshot(out, merged.snapshot); };
            reply.files = std::move(files);
            core::merge::write_import_reply(writer, std::move(reply));
        });
}

CommandResult dbx_script(CommandCall& call) {
    const auto request = TRY(call.request<DbxScriptRequest>());
    auto script = TRY_MAP(databricks::offline_script(request.scope), core::model::fmt_core_error);
    base::json::Writer writer;
    // The script goes out as one JSON string, so its quotes and line ends are escaped.
    writer.string(script);
    return writer.take();
}

} // namespace quav::app::connectors::databricks
