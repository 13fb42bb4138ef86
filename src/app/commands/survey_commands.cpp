/*
 * Serves the owner survey from its setup to the applied answers. Each command parses its request,
 * takes the document lock in short blocks to read or change the model, and writes its reply after
 * the block has ended. Dialogs and files are handled between those blocks, so the model may differ
 * from one block to the next, and a campaign is looked up by its id again where that matters.
 * Forms are staged on disk before they take their final names, and the campaign is stored in the
 * model only after that has succeeded.
 */
#include "app/commands/survey_commands.hpp"

#include "app/commands/document_snapshot.hpp"
#include "base/file_read.hpp"
#include "base/file_replace.hpp"
#include "base/text_encoding.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/draft/document_state.hpp"
#include "core/model/core_error.hpp"
#include "core/survey/campaign.hpp"
#include "core/survey/owner_survey.hpp"
#include "core/survey/survey_catalogue.hpp"
#include "core/survey/survey_reading.hpp"
#include "platform/dialogs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <filesystem>

namespace quav::app::commands {

namespace json = base::json;

namespace {

// Both fields may be left out: `{}` gives no question keys and `onlyGaps` false.
struct SetupRequest {
    std::vector<std::string> questions;
    bool onlyGaps = false;
};

// The pointer is never read; its type alone selects the overload for this request. The description
// is built on the first call and shared by later ones.
const json::RecordDesc& json_record(const SetupRequest*) {
    static const json::RecordDesc desc =
        json::make_record("SetupRequest", {
                                              json::field<&SetupRequest::questions>("questions", json::Need::defaulted),
                                              json::field<&SetupRequest::onlyGaps>("onlyGaps", json::Need::defaulted),
                                          });
    return desc;
}

// The whole campaign comes from the caller, its id included; it need not be stored in the model
// yet.
struct WriteRequest {
    core::survey::Campaign campaign;
};

const json::RecordDesc& json_record(const WriteRequest*) {
    static const json::RecordDesc desc =
        json::make_record("WriteRequest", {json::field<&WriteRequest::campaign>("campaign", json::Need::required)});
    return desc;
}

struct ReadRequest {
    std::string campaignId;
    std::vector<std::string> paths;
};

const json::RecordDesc& json_record(const ReadRequest*) {
    static const json::RecordDesc desc =
        json::make_record("ReadRequest", {
                                             json::field<&ReadRequest::campaignId>("campaignId", json::Need::required),
                                             json::field<&ReadRequest::paths>("paths", json::Need::required),
                                         });
    return desc;
}

// The changes are the caller's word only; `survey_apply` holds them against the stored campaign
// before any is used.
struct ApplyRequest {
    std::string campaignId;
    std::vector<core::survey::Change> changes;
};

const json::RecordDesc& json_record(const ApplyRequest*) {
    static const json::RecordDesc desc = json::make_record(
        "ApplyRequest", {
                            json::field<&ApplyRequest::campaignId>("campaignId", json::Need::required),
                            json::field<&ApplyRequest::changes>("changes", json::Need::required),
                        });
    return desc;
}

constexpr std::string_view kFolderTitle = "Choose a folder for the survey forms";

std::string io_failure(std::error_code error) { return core::model::fmt_core_error(core::model::CoreError::io(error)); }

// All forms or none: each is written beside its target first and renamed into place only once
// every one is written, since a failure at the sixth form (a name too long, a full disk) left
// five forms behind for a campaign that was never stored. What can be told from the names and
// the folder alone is checked before a byte is written. A form whose name is a link there is
// written through it, as every file of the program is: renamed over the link, the new form
// became a plain file in its place and the file it pointed at kept last round's form.
std::expected<void, std::error_code> write_forms(const std::filesystem::path& folder,
                                                 const std::vector<core::survey::SurveyForm>& forms) {
    constexpr std::string_view kStaged = ".part";
    std::vector<std::filesystem::path> targets;
    for (const auto& form : forms) {
        // The staged name is a dot, the form's name and `.part`, six bytes longer than the name
        // itself. Where NAME_MAX is 255, a name of 249 bytes passes and one of 250 is refused.
        if (form.file_name.size() + 1 + kStaged.size() > NAME_MAX)
            return std::unexpected(std::make_error_code(std::errc::filename_too_long));
        auto target = base::written_path(folder / form.file_name);
        if (!target) return std::unexpected(target.error());
        // Measured again because the path to write may end in another name than the form's, when
        // that name is a link.
        if (target->filename().native().size() + 1 + kStaged.size() > NAME_MAX)
            return std::unexpected(std::make_error_code(std::errc::filename_too_long));
        // A target that does not exist yet is the usual case and simply gives false, so the error
        // is not looked at.
        std::error_code ignored;
        if (std::filesystem::is_directory(*target, ignored))
            return std::unexpected(std::make_error_code(std::errc::is_a_directory));
        targets.push_back(std::move(*target));
    }
    std::vector<std::filesystem::path> staged;
    // Removes the staged files from index `from` on. Errors are dropped here so that the caller
    // reports the failure that led to the clean-up.
    const auto discard = [&staged](std::size_t from) {
        std::error_code ignored;
        for (std::size_t at = from; at < staged.size(); ++at) std::filesystem::remove(staged[at], ignored);
    };
    for (std::size_t at = 0; at < forms.size(); ++at) {
        // Staged in the target's own folder, not in a temporary one: a rename cannot cross file
        // systems, and through a link the target may lie on another one than the chosen folder.
        std::filesystem::path part =
            targets[at].parent_path() / fmt::format(".{}{}", targets[at].filename().string(), kStaged);
        // This part is not in `staged` until it is written, so `discard` does not reach it and it
        // is removed by its own name.
        if (auto written = base::replace_file(part, forms[at].html); !written) {
            discard(0);
            std::error_code ignored;
            std::filesystem::remove(part, ignored);
            return std::unexpected(written.error());
        }
        staged.push_back(std::move(part));
    }
    // Starts only when every part is on disk, so a full disk shows up above, before any target has
    // been touched.
    for (std::size_t at = 0; at < forms.size(); ++at) {
        std::error_code failed;
        std::filesystem::rename(staged[at], targets[at], failed);
        if (failed) {
            // Parts before `at` have already moved to their targets; those from `at` on still
            // carry their staged names.
            discard(at);
            return std::unexpected(failed);
        }
    }
    return {};
}

// An absent folder is written as null, which tells the caller that the dialog was cancelled. Forms
// become pairs of owner and count, such as `[["crm",3]]`, and no forms give `[]`.
std::string write_reply(const DocumentSnapshot& snapshot, const std::optional<std::string>& folder,
                        const std::vector<core::survey::SurveyForm>& forms) {
    json::Writer writer(json::Layout::compact, 4096);
    writer.begin_object();
    writer.key("snapshot");
    write_document_snapshot(writer, snapshot);
    writer.key("folder");
    if (folder) writer.string(*folder);
    else writer.null();
    writer.key("forms");
    writer.begin_array();
    for (const auto& form : forms) {
        writer.begin_array();
        writer.string(form.owner);
        writer.number(static_cast<std::uint64_t>(form.count));
        writer.end_array();
    }
    writer.end_array();
    writer.end_object();
    return writer.take();
}

// The whole file as text, refused from its size before a byte is read when it is over the cap,
// and a pipe, a folder or a device named as what it is (asking a pipe its size said only
// "Operation not supported").
std::expected<std::string, std::string> read_answers_file(const std::string& path_text) {
    const std::filesystem::path path(path_text);
    auto text = base::read_whole_file(path, kMaxAnswersFileBytes);
    if (!text) {
        // Only the size gets a message of its own here; other failures are worded from the path
        // and the error together.
        if (text.error() == std::errc::file_too_large)
            return std::unexpected(fmt::format("{} is too large to be an answers file", path_text));
        return std::unexpected(base::file_read_refusal(path, text.error()));
    }
    // The path is handed over with the bytes so that a refusal can name the file.
    auto readable = base::utf8_text(*text, path_text);
    if (!readable) return std::unexpected(readable.error().text());
    // Returned as a string of its own, since `text` ends with this function.
    return std::string(*readable);
}

// An empty list still writes `[]`, so the key before it always has a value.
void write_texts(json::Writer& writer, const std::vector<std::string>& texts) {
    writer.begin_array();
    for (const std::string& text : texts) writer.string(text);
    writer.end_array();
}

} // namespace

CommandResult survey_setup(CommandCall& call) {
    const auto request = TRY(call.request<SetupRequest>());
    std::vector<std::string> scope;
    {
        // The lock covers only the choice of elements; `scope` holds its own strings, so the reply
        // can be written without the document.
        auto document = call.states.document.lock();
        scope = core::survey::survey_scope(document->model, request.questions,
                                           request.onlyGaps ? core::survey::OnlyGaps::yes : core::survey::OnlyGaps::no);
    }
    // The size grows with the scope: 100 ids give 2048 + 1600 = 3648.
    json::Writer writer(json::Layout::compact, 2048 + 16 * scope.size());
    writer.begin_object();
    writer.key("questions");
    writer.begin_array();
    for (const auto& question : core::survey::survey_questions()) {
        writer.begin_object();
        writer.member("key", question.key);
        writer.member("label", question.label);
        writer.member("kind", question.kind);
        writer.key("choices");
        write_texts(writer, question.choices);
        writer.member("help", question.help);
        writer.end_object();
    }
    writer.end_array();
    writer.key("scope");
    write_texts(writer, scope);
    writer.end_object();
    return writer.take();
}

CommandResult survey_campaigns(CommandCall& call) {
    std::vector<core::survey::Campaign> campaigns;
    {
        auto document = call.states.document.lock();
        // Collected into a list of its own, so turning it into text does not hold the lock.
        campaigns = core::survey::model_campaigns(document->model);
    }
    return json::to_text(campaigns, json::Layout::compact);
}

// Works in the order build, ask, write, store. A campaign that cannot be built is refused before
// the user sees a dialog, and a failed write returns before the model is changed. The lock is not
// held while the dialog is open, so other commands can go on and the user may take any time to
// answer.
CommandResult survey_write(CommandCall& call) {
    const auto request = TRY(call.request<WriteRequest>());
    std::vector<core::survey::SurveyForm> forms;
    {
        auto document = call.states.document.lock();
        forms =
            TRY_MAP(core::survey::build_owner_survey(document->model, request.campaign), core::model::fmt_core_error);
    }

    const platform::DialogRequest ask{
        .kind = platform::DialogKind::choose_folder,
        .title = std::string(kFolderTitle),
        .default_name = std::nullopt,
        .filters = {},
    };
    const platform::DialogAnswer answer = platform::dialog_service()->ask(ask);
    std::optional<std::filesystem::path> folder;
    // A failed dialog, an empty answer and a choice with no local path all leave `folder` empty,
    // and all three are treated as a cancel.
    if (answer && !answer->empty()) folder = platform::local_path_of(answer->front());
    if (!folder) {
        // A cancel is a normal reply, not an error: nothing is written or stored, and the caller
        // gets the document as it now stands.
        DocumentSnapshot snapshot;
        {
            auto document = call.states.document.lock();
            snapshot = build_snapshot(*document);
        }
        return write_reply(snapshot, std::nullopt, {});
    }

    // Must come before the store below, or a failed write would leave a campaign in the model
    // whose forms nobody has.
    TRY_MAP(write_forms(*folder, forms), io_failure);

    // The campaign is kept as one model property: the key is the prefix followed by the campaign's
    // id, the value its compact JSON. The same id therefore always gives the same key.
    core::edit::Op store{
        .variant = core::edit::Op::UpdateModel{
            .name = std::nullopt,
            .description = std::nullopt,
            .properties = base::json::TextMap{{std::string(core::survey::kCampaignPrefix) + request.campaign.id,
                                               json::to_text(request.campaign, json::Layout::compact)}},
        }};
    DocumentSnapshot snapshot;
    {
        // The step and its snapshot share one lock, so no other command's change can come between
        // them and show up in this reply.
        auto document = call.states.document.lock();
        TRY_MAP(core::edit::apply_with_history(*document, std::move(store)), core::model::fmt_core_error);
        snapshot = build_snapshot(*document);
    }
    return write_reply(snapshot, platform::path_text(*folder), forms);
}

CommandResult survey_read(CommandCall& call) {
    const auto request = TRY(call.request<ReadRequest>());
    {
        // An unknown survey is refused before any file is touched.
        auto document = call.states.document.lock();
        TRY_MAP(core::survey::find_campaign(document->model, request.campaignId), core::model::fmt_core_error);
    }
    std::vector<std::string> texts;
    texts.reserve(request.paths.size());
    // The first file that cannot be read ends the command with that file's message, and nothing
    // from the files before it is returned. An empty list of paths reads nothing and goes on.
    for (const std::string& path : request.paths) texts.push_back(TRY(read_answers_file(path)));

    core::survey::SurveyReading reading;
    {
        auto document = call.states.document.lock();
        // Found again: the model may have changed while the files were read.
        const auto campaign =
            TRY_MAP(core::survey::find_campaign(document->model, request.campaignId), core::model::fmt_core_error);
        // The campaign and the model it is compared with come from the same locked document, so
        // they belong together.
        reading = core::survey::read_survey_answers(document->model, campaign, texts);
    }
    return core::survey::to_json_survey_reading(reading);
}

// Looking up the campaign, filtering, applying and taking the snapshot all happen under one lock,
// so the changes are worked out against the very model they are applied to.
CommandResult survey_apply(CommandCall& call) {
    const auto request = TRY(call.request<ApplyRequest>());
    DocumentSnapshot snapshot;
    {
        auto document = call.states.document.lock();
        const auto campaign =
            TRY_MAP(core::survey::find_campaign(document->model, request.campaignId), core::model::fmt_core_error);
        std::vector<core::survey::Change> kept;
        // A change is kept only if the campaign asks its question and lists its element. With
        // question `owner` and element `tbl-1`, a change of `owner` on `tbl-1` stays, while one on
        // `tbl-2` or of another key is dropped without a message.
        for (const auto& change : request.changes) {
            const bool asked = std::ranges::find(campaign.questions, change.key) != campaign.questions.end();
            const bool listed = std::ranges::find(campaign.elements, change.element) != campaign.elements.end();
            if (asked && listed) kept.push_back(change);
        }
        // Takes the filtered list, never the request's own. The campaign's title goes into the
        // text given with the step.
        auto op = core::survey::apply_survey_answers(document->model, kept,
                                                     fmt::format("Survey answers: {}", campaign.title));
        // A refused step returns here with its message, before any snapshot is built.
        TRY_MAP(core::edit::apply_with_history(*document, std::move(op)), core::model::fmt_core_error);
        snapshot = build_snapshot(*document);
    }
    // The text is made from the snapshot after the lock has gone, so a large document does not
    // hold up other commands while it is written.
    return document_snapshot_json(snapshot);
}

} // namespace quav::app::commands
