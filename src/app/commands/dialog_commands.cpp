#include "app/commands/dialog_commands.hpp"

#include "base/base64.hpp"
#include "base/error_text.hpp"
#include "base/file_read.hpp"
#include "base/file_replace.hpp"
#include "base/json/record.hpp"
#include "base/json/writer.hpp"
#include "base/text_encoding.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/text_helpers.hpp"
#include "core/model/core_error.hpp"
#include "platform/dialogs.hpp"
#include "platform/svg_to_pdf.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <limits>

namespace quav::app::commands {

namespace json = base::json;
using platform::DialogFilter;
using platform::DialogKind;
using platform::DialogRequest;

namespace {

// The reply of pick_text_file.
struct PickedText {
    std::string name;
    std::string content;
};

const json::RecordDesc& json_record(const PickedText*) {
    static const json::RecordDesc desc =
        json::make_record("PickedText", {
                                            json::field<&PickedText::name>("name", json::Need::required),
                                            json::field<&PickedText::content>("content", json::Need::required),
                                        });
    return desc;
}

// Why a picked file was not read, in the words the pages show: a pipe, a folder or a device
// picked in the dialog is named as what it is.
std::string file_read_failure(const std::filesystem::path& path, std::error_code error) {
    if (error == std::errc::file_too_large) return "that file is over 50 MB";
    return base::file_read_refusal(path, error);
}

std::string optional_text_reply(const std::optional<std::string>& text) {
    if (!text) return std::string(kNullReply);
    json::Writer writer;
    writer.string(*text);
    return writer.take();
}

std::string string_list_reply(const std::vector<std::string>& texts) {
    json::Writer writer;
    writer.begin_array();
    for (const std::string& text : texts) writer.string(text);
    writer.end_array();
    return writer.take();
}

// The commands' requests. Each table lists the keys in the order the pages have always had them
// checked, which is the order their failures are reported in.
struct PickPaths {
    std::string title;
    std::string filter_name;
    std::vector<std::string> extensions;
    bool multiple = false;
};

struct PickTextFile {
    std::string title;
    std::string filter_name;
    std::vector<std::string> extensions;
};

// The text and binary exports: the content first, then where to offer to save it.
struct SaveText {
    std::string content;
    std::string file_name;
    std::string filter_name;
    std::string extension;
};

struct SaveBinary {
    std::string base64;
    std::string file_name;
    std::string filter_name;
    std::string extension;
};

struct SavePdf {
    std::string svg;
    std::string file_name;
};

struct RenderPng {
    std::string svg;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

const json::RecordDesc& json_record(const PickPaths*) {
    static const json::RecordDesc desc =
        json::make_record("PickPaths", {
                                           json::field<&PickPaths::title>("title", json::Need::required),
                                           json::field<&PickPaths::filter_name>("filterName", json::Need::required),
                                           json::field<&PickPaths::extensions>("extensions", json::Need::required),
                                           json::field<&PickPaths::multiple>("multiple", json::Need::required),
                                       });
    return desc;
}

const json::RecordDesc& json_record(const PickTextFile*) {
    static const json::RecordDesc desc = json::make_record(
        "PickTextFile", {
                            json::field<&PickTextFile::title>("title", json::Need::required),
                            json::field<&PickTextFile::filter_name>("filterName", json::Need::required),
                            json::field<&PickTextFile::extensions>("extensions", json::Need::required),
                        });
    return desc;
}

const json::RecordDesc& json_record(const SaveText*) {
    static const json::RecordDesc desc =
        json::make_record("SaveText", {
                                          json::field<&SaveText::content>("content", json::Need::required),
                                          json::field<&SaveText::file_name>("fileName", json::Need::required),
                                          json::field<&SaveText::filter_name>("filterName", json::Need::required),
                                          json::field<&SaveText::extension>("extension", json::Need::required),
                                      });
    return desc;
}

const json::RecordDesc& json_record(const SaveBinary*) {
    static const json::RecordDesc desc =
        json::make_record("SaveBinary", {
                                            json::field<&SaveBinary::base64>("base64", json::Need::required),
                                            json::field<&SaveBinary::file_name>("fileName", json::Need::required),
                                            json::field<&SaveBinary::filter_name>("filterName", json::Need::required),
                                            json::field<&SaveBinary::extension>("extension", json::Need::required),
                                        });
    return desc;
}

const json::RecordDesc& json_record(const SavePdf*) {
    static const json::RecordDesc desc =
        json::make_record("SavePdf", {
                                         json::field<&SavePdf::svg>("svg", json::Need::required),
                                         json::field<&SavePdf::file_name>("fileName", json::Need::required),
                                     });
    return desc;
}

const json::RecordDesc& json_record(const RenderPng*) {
    static const json::RecordDesc desc =
        json::make_record("RenderPng", {
                                           json::field<&RenderPng::svg>("svg", json::Need::required),
                                           json::field<&RenderPng::width>("width", json::Need::required),
                                           json::field<&RenderPng::height>("height", json::Need::required),
                                       });
    return desc;
}

// A side of a picture as the bitmap takes it; a side no bitmap can have becomes 0, which it refuses.
std::uint32_t picture_side(std::int64_t pixels) {
    return pixels > 0 && pixels <= std::numeric_limits<std::uint32_t>::max() ? static_cast<std::uint32_t>(pixels) : 0;
}

// The open dialog of the pick commands: the pages' filter first, even when empty, then every file.
template <class Pick>
DialogRequest open_request(DialogKind kind, Pick wanted) {
    return DialogRequest{
        .kind = kind,
        .title = std::move(wanted.title),
        .default_name = std::nullopt,
        .filters = {DialogFilter{std::move(wanted.filter_name), std::move(wanted.extensions)},
                    DialogFilter{std::string(kAllFilesFilter), {"*"}}},
    };
}

// The last component of a path, as a name to show: trailing separators do not hide it.
std::string last_component(const std::filesystem::path& path) {
    std::string text = path.native();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    const std::filesystem::path name = std::filesystem::path(text).filename();
    if (name == "." || name == ".." || name == "/") return {};
    return platform::utf8_lossy(name.native());
}

// The path a file was saved under; with notes of what it does not keep, {path, notes}.
std::string saved_reply(std::string_view path, std::span<const std::string> notes) {
    json::Writer writer;
    if (notes.empty()) {
        writer.string(path);
        return writer.take();
    }
    writer.begin_object();
    writer.key("path");
    writer.string(path);
    writer.key("notes");
    writer.begin_array();
    for (const std::string& note : notes) writer.string(note);
    writer.end_array();
    writer.end_object();
    return writer.take();
}

// Writes `bytes` as the whole of the chosen file and answers its path; a failed write leaves a
// file that was there before as it was.
// A read-only file chosen is refused, as for the document: the rename replaced it whatever its
// mode.
CommandResult write_chosen(const std::filesystem::path& path, std::string_view bytes,
                           std::span<const std::string> notes) {
    if (base::is_read_only_file(path))
        return std::unexpected(fmt::format("{} is read-only: it was not replaced (save under another name, or make it "
                                           "writable first)",
                                           platform::path_text(path)));
    TRY_MAP(base::replace_file(path, bytes), base::error_text);
    return saved_reply(platform::path_text(path), notes);
}

} // namespace

std::string download_reply(std::string_view name, std::string_view bytes, std::string_view reply) {
    json::Writer writer;
    writer.begin_object();
    writer.key(kDownloadKey);
    writer.begin_object();
    writer.key("name");
    writer.string(name);
    writer.key("base64");
    writer.string(base::encode_base64(bytes));
    writer.end_object();
    writer.end_object();
    std::string text = writer.take();
    if (reply.empty()) return text;
    // The command's own reply rides along, as it stands: it is JSON text already.
    text.pop_back();
    text += R"(,"reply":)";
    text += reply;
    text += '}';
    return text;
}

CommandResult save_through_dialog(std::string_view file_name, std::string_view filter_name, std::string extension,
                                  std::string_view bytes, std::span<const std::string> notes) {
    if (!platform::dialogs_shown()) {
        const std::array extensions{extension};
        const std::string name = offered_save_name(file_name, extensions);
        return download_reply(name, bytes, notes.empty() ? std::string() : saved_reply(name, notes));
    }
    const auto chosen = TRY(ask_save_path(file_name, filter_name, {std::move(extension)}));
    if (!chosen) return std::string(kNullReply);
    return write_chosen(*chosen, bytes, notes);
}

std::string safe_file_name(std::string_view name) {
    const std::string cleaned = core::connectors::safe_file_name_chars(name);
    const std::string_view trimmed = base::trim_white_space(cleaned);
    if (trimmed.empty()) return std::string(kDefaultSaveName);
    return std::string(trimmed);
}

std::string offered_save_name(std::string_view file_name, std::span<const std::string> extensions) {
    std::string name = safe_file_name(file_name);
    if (extensions.empty() || extensions.front().empty() || extensions.front() == "*") return name;
    const std::string lower = base::ascii_lower(name);
    for (const std::string& extension : extensions) {
        if (lower.ends_with(fmt::format(".{}", base::ascii_lower(extension)))) return name;
    }
    return name + "." + extensions.front();
}

std::expected<std::optional<std::filesystem::path>, std::string>
ask_save_path(std::string_view file_name, std::string_view filter_name, std::vector<std::string> extensions) {
    const DialogRequest request{
        .kind = DialogKind::save_file,
        .title = std::nullopt,
        .default_name = offered_save_name(file_name, extensions),
        .filters = {DialogFilter{std::string(filter_name), std::move(extensions)}},
    };
    const platform::DialogAnswer answer = platform::dialog_service()->ask(request);
    if (!answer || answer->empty()) return std::optional<std::filesystem::path>{};
    auto path = platform::local_path_of(answer->front());
    if (!path) return std::unexpected(std::string(kNotLocalPath));
    return std::optional<std::filesystem::path>{std::move(*path)};
}

CommandResult pick_paths(CommandCall& call) {
    auto wanted = TRY(call.request<PickPaths>());
    const bool multiple = wanted.multiple;

    const auto request = open_request(multiple ? DialogKind::open_files : DialogKind::open_file, std::move(wanted));
    const platform::DialogAnswer answer = platform::dialog_service()->ask(request);
    std::vector<std::string> paths;
    if (answer) {
        for (const std::string& entry : *answer) {
            if (auto path = platform::local_path_of(entry)) paths.push_back(platform::path_text(*path));
            // A single-file dialog answers one file, whatever the service handed back.
            if (!multiple && !paths.empty()) break;
        }
    }
    return string_list_reply(paths);
}

CommandResult pick_text_file(CommandCall& call) {
    auto wanted = TRY(call.request<PickTextFile>());

    const auto request = open_request(DialogKind::open_file, std::move(wanted));
    const platform::DialogAnswer answer = platform::dialog_service()->ask(request);
    if (!answer || answer->empty()) return std::string(kNullReply);
    auto path = platform::local_path_of(answer->front());
    if (!path) return std::unexpected(std::string(kNotLocalPath));
    auto bytes = base::read_whole_file(*path, kPickedTextLimit);
    if (!bytes) return std::unexpected(file_read_failure(*path, bytes.error()));
    // The text goes on to a reader that never sees the file's bytes: read as U+FFFD, a Latin-1
    // "é" came in as "Caf\uFFFD" and a UTF-16 file as a string of marks, without a word. The
    // file is refused as its reader refuses such bytes, named and with the byte's place.
    std::string name = last_component(*path);
    if (const auto readable = base::utf8_text(*bytes, name); !readable)
        return std::unexpected(base::fmt_core_error(readable.error()));
    const PickedText picked{std::move(name), std::move(*bytes)};
    return json::to_text(picked, json::Layout::compact);
}

CommandResult pick_folder(CommandCall&) {
    const DialogRequest request{
        .kind = DialogKind::choose_folder,
        .title = std::string(kFolderDialogTitle),
        .default_name = std::nullopt,
        .filters = {},
    };
    const platform::DialogAnswer answer = platform::dialog_service()->ask(request);
    if (!answer || answer->empty()) return std::string(kNullReply);
    auto path = platform::local_path_of(answer->front());
    if (!path) return std::string(kNullReply);
    return optional_text_reply(platform::path_text(*path));
}

CommandResult save_text(CommandCall& call) {
    auto request = TRY(call.request<SaveText>());
    return save_through_dialog(request.file_name, request.filter_name, std::move(request.extension), request.content);
}

CommandResult save_binary(CommandCall& call) {
    auto request = TRY(call.request<SaveBinary>());

    std::string_view encoded = request.base64;
    // A picture taken from a canvas arrives as a data URL; its header ends at the first comma.
    if (const auto comma = encoded.find(','); comma != std::string_view::npos) encoded.remove_prefix(comma + 1);
    const auto bytes = TRY_MAP(base::decode_base64(base::trim_white_space(encoded)), base::error_text);
    return save_through_dialog(request.file_name, request.filter_name, std::move(request.extension), bytes);
}

CommandResult save_pdf(CommandCall& call) {
    const auto request = TRY(call.request<SavePdf>());
    std::vector<std::string> notes;
    const auto pdf = TRY_MAP(platform::svg_to_pdf(request.svg, &notes), core::model::fmt_core_error);
    return save_through_dialog(request.file_name, "PDF", "pdf", pdf, notes);
}

CommandResult render_png(CommandCall& call) {
    const auto request = TRY(call.request<RenderPng>());
    const auto png =
        TRY_MAP(platform::svg_to_png(request.svg, picture_side(request.width), picture_side(request.height)),
                core::model::fmt_core_error);
    return optional_text_reply(fmt::format("data:image/png;base64,{}", base::encode_base64(png)));
}

} // namespace quav::app::commands
