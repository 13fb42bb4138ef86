/*
 * Turns a diagram, given as text, Base64 or a path, into an import merged into the open document.
 * Both commands parse their request, pass a closure to hand_off and return a null reply; the
 * closure obtains the bytes within the size limit and gives them to import_diagram_bytes. There
 * the format is recognised and the merge prepared on a copy of the model, with the document lock
 * held once to copy and once to commit. The reply is written from a snapshot taken during that
 * second hold, so writing it needs no lock.
 */
#include "app/commands/diagram_commands.hpp"

#include "app/commands/document_snapshot.hpp"
#include "app/commands/import_tail.hpp"
#include "base/base64.hpp"
#include "base/error_text.hpp"
#include "base/file_read.hpp"
#include "base/json/record.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/interchange/diagram_import_step.hpp"
#include "core/interchange/sniff_diagram_format.hpp"
#include "core/interchange/text_helpers.hpp"
#include "core/merge/import_reply.hpp"
#include "core/validate/validation_cache.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <memory>
#include <optional>

namespace quav::app::commands {

namespace json = base::json;
namespace interchange = core::interchange;
using core::model::fmt_core_error;

namespace {

struct DiagramData {
    std::string name;
    // A JSON null counts as absent, but an empty string counts as given: it is imported as an
    // empty diagram and fails in the reader, even when base64 is there too.
    std::optional<std::string> text;
    std::optional<std::string> base64;
};

struct DiagramFile {
    std::string path;
};

// The pointer parameter is never read; its type alone picks the overload for the record being
// parsed.
const json::RecordDesc& json_record(const DiagramData*) {
    static const json::RecordDesc desc =
        json::make_record("DiagramData", {
                                             json::field<&DiagramData::name>("name", json::Need::required),
                                             json::field<&DiagramData::text>("text", json::Need::optional),
                                             json::field<&DiagramData::base64>("base64", json::Need::optional),
                                         });
    return desc;
}

const json::RecordDesc& json_record(const DiagramFile*) {
    static const json::RecordDesc desc =
        json::make_record("DiagramFile", {json::field<&DiagramFile::path>("path", json::Need::required)});
    return desc;
}

constexpr std::string_view kTooLarge = "that file is over 100 MB";

} // namespace

CommandResult import_diagram_bytes(AppStates& states, std::string_view name, std::string_view bytes) {
    auto diagram = TRY_MAP(interchange::sniff_diagram_format(name, bytes), core::model::fmt_core_error);
    // Built before the merge, because the fallback below may move `diagram` away.
    std::string note = fmt::format("Read {} page(s) from {}.", diagram.diagrams.size(),
                                   interchange::source_tool_label(diagram.source));
    core::merge::ImportReply reply;
    std::vector<std::string> warnings;
    DocumentSnapshot snapshot;
    // The merge and its layout are worked out on a copy, and the lock is taken again only to put
    // the result in: the pages' `snapshot` answers meanwhile. A document that changed in between
    // gets the import merged again, under the lock, into what it holds now.
    core::model::Model model;
    std::shared_ptr<core::validate::ValidationCache> validation;
    {
        auto document = states.document.lock();
        model = core::model::clone_model(document->model);
        // Sharing ownership keeps the cache alive after the lock is released, even if the document
        // drops it meanwhile.
        validation = document->validation;
    }
    // `diagram` is passed without a move: the fallback needs it whole if the commit is turned
    // down.
    auto prepared = TRY_MAP(interchange::prepare_diagram_import(model, diagram), fmt_core_error);
    // The reply's issues of the new model, found now so that the snapshot under the lock finds them.
    if (validation) static_cast<void>(validation->validate(prepared.after));
    {
        auto document = states.document.lock();
        auto outcome = interchange::commit_diagram_import(*document, std::move(prepared));
        if (!outcome)
            outcome = TRY_MAP(interchange::apply_diagram_import(*document, std::move(diagram)), fmt_core_error);
        // The strings are moved out of `outcome`, which is not used again; `note` goes in first so
        // that it heads the warnings.
        reply.summary = std::move(outcome->summary);
        warnings.push_back(std::move(note));
        for (auto& warning : outcome->notes) warnings.push_back(std::move(warning));
        // Built in the same hold as the commit, so no other edit can slip in between the import
        // and the state the reply shows.
        snapshot = build_snapshot(*document);
    }
    return written_as_sent([reply = std::move(reply), snapshot = std::move(snapshot),
                            warnings = std::move(warnings)](json::Writer& writer) mutable {
        // Both writers refer to the closure's own captures, so they are set here and not before
        // the moves above, where they would point at locals of a function that has returned.
        // Moving `reply` out means the closure can write its reply once.
        reply.snapshot = [&](json::Writer& out) { write_document_snapshot(out, snapshot); };
        reply.stats = [&](json::Writer& out) { write_import_stats(out, warnings); };
        core::merge::write_import_reply(writer, std::move(reply));
    });
}

CommandResult import_diagram_data(CommandCall& call) {
    auto request = TRY(call.request<DiagramData>());
    // The closure takes `request` by move and refers to the states, not to `call`, so it does not
    // depend on `call` outliving this function.
    call.hand_off([&states = call.states, request = std::move(request)]() -> CommandResult {
        if (request.text) {
            // Pasted text is held to the same limit as a file: the reader's structures grow with it.
            if (request.text->size() > kDiagramByteLimit) return std::unexpected(std::string(kTooLarge));
            return import_diagram_bytes(states, request.name, *request.text);
        }
        if (!request.base64) return std::unexpected(std::string("no diagram given"));
        // A view into `request.base64`, which the closure owns; trimming and dropping the header
        // copy nothing.
        std::string_view code = *request.base64;
        // A data URL's header ends at the first comma, and plain Base64 has none: "data:x;base64,
        // a b" leaves " a b", then "a b" once trimmed.
        if (auto comma = code.find(','); comma != std::string_view::npos) code.remove_prefix(comma + 1);
        code = base::trim_white_space(code);
        // Checked on the code, so that what is refused is never decoded: 4 characters make 3 bytes.
        if (code.size() / 4 * 3 > kDiagramByteLimit + 2) return std::unexpected(std::string(kTooLarge));
        auto bytes = TRY_MAP(base::decode_base64(code), base::error_text);
        // The check on the code allows 2 bytes for padding. Exactly 104857600 bytes encode to
        // 139810136 characters, which count as 104857602 and pass; 104857601 bytes have the same
        // code length, so only the decoded size tells them apart.
        if (bytes.size() > kDiagramByteLimit) return std::unexpected(std::string(kTooLarge));
        return import_diagram_bytes(states, request.name, bytes);
    });
    // The client's answer is the closure's result, not this null.
    return std::string(kNullReply);
}

CommandResult import_diagram_file(CommandCall& call) {
    auto request = TRY(call.request<DiagramFile>());
    call.hand_off([&states = call.states, path = std::filesystem::path(request.path)]() -> CommandResult {
        auto bytes = base::read_whole_file(path, kDiagramByteLimit);
        if (!bytes) {
            // An oversized file gets the same words as oversized pasted data; other read errors
            // are worded for the path.
            if (bytes.error() == std::errc::file_too_large) return std::unexpected(std::string(kTooLarge));
            return std::unexpected(base::file_read_refusal(path, bytes.error()));
        }
        // Only the last path component is passed on, so a file is named as pasted data is:
        // "grid.drawio", without its folders.
        return import_diagram_bytes(states, path.filename().string(), *bytes);
    });
    return std::string(kNullReply);
}

} // namespace quav::app::commands
