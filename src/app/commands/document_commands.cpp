#include "app/commands/document_commands.hpp"

#include "app/commands/dialog_commands.hpp"
#include "app/commands/document_replace.hpp"
#include "app/commands/document_snapshot.hpp"
#include "app/commands/model_file_refusal.hpp"
#include "app/recovery_files.hpp"
#include "base/file_read.hpp"
#include "base/try.hpp"
#include "core/allocation.hpp"
#include "core/code/sample_repositories.hpp"
#include "core/draft/open_document.hpp"
#include "core/draft/stash.hpp"
#include "core/merge/merge_model.hpp"
#include "core/model/core_error.hpp"
#include "core/model/document.hpp"
#include "core/sample/examples.hpp"
#include "core/sample/hr_sample.hpp"
#include "core/sample/sample_model.hpp"
#include "core/sample/stress_model.hpp"
#include "core/sample/stress_name.hpp"
#include "platform/dialogs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <vector>

namespace quav::app::commands {

namespace json = base::json;

namespace {

struct LoadSample {
    std::optional<std::string> name;
};

struct SaveModel {
    bool save_as = false;
    // The user's answer to "changed on disk": write over the other program's changes.
    bool overwrite = false;
};

// The answer of a save that found its file changed by another program, for the page to ask.
struct ChangedOnDisk {
    std::string changed_on_disk;
};

// A model file the browser read for the page.
struct PickedModel {
    std::string name;
    std::string content;
};

const json::RecordDesc& json_record(const LoadSample*) {
    static const json::RecordDesc desc =
        json::make_record("LoadSample", {json::field<&LoadSample::name>("name", json::Need::optional)});
    return desc;
}

const json::RecordDesc& json_record(const PickedModel*) {
    static const json::RecordDesc desc =
        json::make_record("PickedModel", {
                                             json::field<&PickedModel::name>("name", json::Need::required),
                                             json::field<&PickedModel::content>("content", json::Need::required),
                                         });
    return desc;
}

const json::RecordDesc& json_record(const SaveModel*) {
    static const json::RecordDesc desc =
        json::make_record("SaveModel", {json::field<&SaveModel::save_as>("saveAs", json::Need::required),
                                        json::field<&SaveModel::overwrite>("overwrite", json::Need::defaulted)});
    return desc;
}

const json::RecordDesc& json_record(const ChangedOnDisk*) {
    static const json::RecordDesc desc = json::make_record(
        "ChangedOnDisk", {json::field<&ChangedOnDisk::changed_on_disk>("changed_on_disk", json::Need::required)});
    return desc;
}

} // namespace

namespace {

std::optional<std::string_view> code_sample_id(std::string_view name) {
    if (name == "code") return "order-service";
    if (name.starts_with("code:")) return name.substr(5);
    return std::nullopt;
}

// A new model named for the sample, with its scan merged in as a code scan would merge it.
std::optional<core::model::CoreResult<core::model::Model>> code_sample_model(std::string_view id) {
    auto scan = core::code::scan_sample_repository(id);
    if (!scan) return std::nullopt;
    core::model::Model model = core::model::empty_model();
    model.name = fmt::format("{} ({} example)", scan->sample->title, scan->sample->languages);
    model.description = std::string(scan->sample->description);
    TRY(core::merge::merge_model(model, std::move(scan->result.import), {}));
    return model;
}

} // namespace

core::model::CoreResult<core::model::Model> sample_for_name(std::optional<std::string_view> name) {
    if (!name) return core::sample::sample_model();
    if (const auto id = code_sample_id(*name)) {
        if (auto model = code_sample_model(*id)) return std::move(*model);
    }
    if (auto stress = core::sample::parse_stress_name(*name)) {
        return core::sample::stress_model(stress->tables, stress->columns);
    }
    if (*name == "hr-vault") return core::sample::build_hr_sample();
    if (name->starts_with("ex-")) {
        if (auto example = core::sample::build_examples(*name)) return std::move(*example);
    }
    return core::sample::sample_model();
}

std::string default_model_file_name(std::string_view model_name) {
    return safe_file_name(model_name) + std::string(kModelFileSuffix);
}

CommandResult snapshot(CommandCall& call) {
    DocumentSnapshot taken;
    {
        auto document = call.states.document.lock();
        taken = build_snapshot(*document);
    }
    return document_snapshot_json(taken);
}

CommandResult new_model(CommandCall& call) {
    return document_snapshot_json(replace_document(call.states.document, fresh_document(core::model::empty_model())));
}

CommandResult load_sample(CommandCall& call) {
    const auto request = TRY(call.request<LoadSample>());
    auto model = TRY_MAP(sample_for_name(request.name ? std::optional<std::string_view>(*request.name) : std::nullopt),
                         core::model::fmt_core_error);
    return document_snapshot_json(replace_document(call.states.document, fresh_document(std::move(model))));
}

std::string to_json_example_list(const std::vector<core::sample::DiagramExample>& examples) {
    return json::to_text(examples, json::Layout::compact);
}

CommandResult diagram_examples(CommandCall&) { return to_json_example_list(core::sample::list_examples()); }

// The first bytes of a file that would not open, for the words of the refusal: enough to tell a
// picture or another tool's file from a model.
std::string file_head(const std::filesystem::path& path) {
    std::string head(512, '\0');
    std::ifstream in(path, std::ios::binary);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return head;
}

CommandResult open_model_at(AppStates& states, const std::filesystem::path& path) {
    // A named pipe or a folder is no model, and reading a pipe's head would wait for a writer.
    if (!base::irregular_file_kind(path).empty())
        return std::unexpected(base::file_read_refusal(path, base::not_a_regular_file()));
    auto opened = core::draft::open_document(path);
    if (!opened) return std::unexpected(model_file_refusal(file_head(path), opened.error()));
    return document_snapshot_json(replace_document(states.document, std::move(*opened)));
}

CommandResult save_model_to(AppStates& states, const std::filesystem::path& path, bool overwrite_changed) {
    DocumentSnapshot snapshot;
    {
        auto document = states.document.lock();
        // A second running copy saved this file since this one read it: replaced unasked, its work
        // was gone while both copies answered success.
        if (!overwrite_changed) {
            if (auto changed = core::draft::changed_on_disk(*document, path))
                return json::to_text(ChangedOnDisk{std::move(*changed)}, json::Layout::compact);
        }
        TRY_MAP(core::draft::save_document(*document, path), core::model::fmt_core_error);
        // Only this session's own copy goes: an earlier session's copy still waiting for the
        // user's answer is not this save's to delete.
        (void)clear_recovery_files();
        snapshot = build_snapshot(*document);
    }
    return document_snapshot_json(snapshot);
}

// A save where no dialog can be shown: the file goes to the browser as a download, and the
// document keeps no path: the next save asks again. The reply is not yet the file: the browser
// writes it after the reply has come, so the recovery copy stays until the page's next autosave
// finds the document unchanged, and a crash meanwhile still offers the work.
CommandResult download_model(AppStates& states, std::string_view name) {
    std::string text;
    DocumentSnapshot snapshot;
    {
        auto document = states.document.lock();
        text = core::model::model_to_json(core::draft::model_for_save(*document));
        document->dirty = false;
        snapshot = build_snapshot(*document);
    }
    std::string reply = download_reply(default_model_file_name(name), text, document_snapshot_json(snapshot));
    // The document's text, its base64 and the snapshot, each as large as the document, were freed
    // into the heap of whichever worker ran this, which kept them: each download of a large
    // document left 10 MiB more resident from the fifth on.
    std::string().swap(text);
    snapshot = DocumentSnapshot();
    core::release_free_memory();
    return reply;
}

CommandResult open_model_text(CommandCall& call) {
    const auto request = TRY(call.request<PickedModel>());
    auto model = core::model::read_model_json(request.content);
    if (!model) return std::unexpected(model_file_refusal(std::string_view(request.content).substr(0, 512), model.error()));
    core::draft::DocumentState opened;
    opened.model = std::move(*model);
    return document_snapshot_json(replace_document(call.states.document, std::move(opened)));
}

CommandResult open_model(CommandCall& call) {
    platform::DialogRequest request{
        .kind = platform::DialogKind::open_file,
        .title = std::nullopt,
        .default_name = std::nullopt,
        .filters = {platform::DialogFilter{std::string(kModelFilterName), {std::string(kModelExtension)}}},
    };
    const platform::DialogAnswer answer = platform::dialog_service()->ask(request);
    if (!answer || answer->empty()) return std::string(kNullReply);
    auto path = platform::local_path_of(answer->front());
    if (!path) return std::unexpected(std::string(kNotLocalPath));
    return open_model_at(call.states, *path);
}

CommandResult save_model(CommandCall& call) {
    const auto request = TRY(call.request<SaveModel>());

    std::optional<std::filesystem::path> path;
    std::string name;
    {
        auto document = call.states.document.lock();
        path = document->path;
        name = document->model.name;
    }
    if ((request.save_as || !path) && !platform::dialogs_shown()) return download_model(call.states, name);
    if (request.save_as || !path) {
        auto chosen =
            TRY(ask_save_path(default_model_file_name(name), kModelFilterName, {std::string(kModelExtension)}));
        if (!chosen) return std::string(kNullReply);
        path = std::move(*chosen);
    }
    return save_model_to(call.states, *path, request.overwrite);
}

} // namespace quav::app::commands
