// The commands through which the pages reach the file system: pick files or a folder, read a
// small text file, and store exports (text, binary, PDF). Each asks the process's dialog service
// once and waits for the answer; none reads or changes the document. A cancelled dialog is no
// failure: the reply is empty and nothing is written. Every export is written through a
// temporary file and a rename, so a failed write leaves a file that was there before whole.
#pragma once

#include "app/commands/command.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quav::app::commands {

inline constexpr std::uint64_t kPickedTextLimit = 50ULL * 1024 * 1024;
inline constexpr std::string_view kAllFilesFilter = "All files";
inline constexpr std::string_view kFolderDialogTitle = "Choose a code repository folder";
inline constexpr std::string_view kDefaultSaveName = "architecture";
inline constexpr std::string_view kNotLocalPath = "URL is not a valid path";

// `title`, `filterName`, `extensions`, `multiple`. Replies the chosen paths (an empty array on
// cancel); entries that name no local file are left out.
[[nodiscard]] CommandResult pick_paths(CommandCall& call);
// `title`, `filterName`, `extensions`. Replies {name, content} of the chosen file (at most 50 MB,
// decoded as UTF-8 with replacement characters), null on cancel.
[[nodiscard]] CommandResult pick_text_file(CommandCall& call);
// No arguments. Replies the chosen folder's path, null on cancel; never fails.
[[nodiscard]] CommandResult pick_folder(CommandCall& call);
// `content`, `fileName`, `filterName`, `extension`. Replies the written path, null on cancel.
[[nodiscard]] CommandResult save_text(CommandCall& call);
// `base64` (a data URL's header is dropped; strict Base64 otherwise), `fileName`, `filterName`,
// `extension`. Replies the written path, null on cancel.
[[nodiscard]] CommandResult save_binary(CommandCall& call);
// `svg`, `fileName`. Converts the page's drawing to a one-page PDF before any dialog opens.
// Replies as `save_through_dialog`, its notes naming the texts set in other fonts than the
// page's and those drawn as outlines.
[[nodiscard]] CommandResult save_pdf(CommandCall& call);
// `svg`, `width`, `height`. Replies the page's drawing as a PNG data URL of `width` × `height`
// pixels, drawn here rather than by the page (see svg_to_pdf.hpp); saves nothing.
[[nodiscard]] CommandResult render_png(CommandCall& call);

inline constexpr std::array kDialogCommands{
    CommandEntry{"pick_paths", Runs::async, pick_paths},   CommandEntry{"pick_text_file", Runs::async, pick_text_file},
    CommandEntry{"pick_folder", Runs::async, pick_folder}, CommandEntry{"save_text", Runs::async, save_text},
    CommandEntry{"save_binary", Runs::async, save_binary}, CommandEntry{"save_pdf", Runs::async, save_pdf},
    CommandEntry{"render_png", Runs::async, render_png},
};

// The name a save dialog may offer: the nine characters < > : " / \ | ? * become "_", white
// space is trimmed at both ends, and nothing left gives "architecture". Cleaning twice changes
// nothing more.
[[nodiscard]] std::string safe_file_name(std::string_view name);

// The name the save dialog offers: `file_name` cleaned as above, with the first extension added
// when it ends in none of them, so the name offered is the name saved.
[[nodiscard]] std::string offered_save_name(std::string_view file_name, std::span<const std::string> extensions);

// The program's one save dialog: no title, `offered_save_name` offered, one filter
// (`filter_name`, `extensions`). The chosen local path; none when the user cancelled; the
// failure "URL is not a valid path" for an answer that names no local file. Writes nothing.
[[nodiscard]] std::expected<std::optional<std::filesystem::path>, std::string>
ask_save_path(std::string_view file_name, std::string_view filter_name, std::vector<std::string> extensions);

// The reply of a save where no dialog can be shown: {"ruvekDownload": {"name", "base64"}}, and
// "reply" with the command's own reply when it has one besides the file. The browser's door hands
// the file to the browser as a download and gives the page the reply, else the name.
inline constexpr std::string_view kDownloadKey = "ruvekDownload";
[[nodiscard]] std::string download_reply(std::string_view name, std::string_view bytes, std::string_view reply = {});

// The save step of every export: ask with `ask_save_path`, then write `bytes` as the whole of
// the chosen file. The written path as a JSON text, null on cancel, or the failure; with `notes`
// (what the file does not keep), {path, notes} instead of the path. Where no dialog can be
// shown, the bytes go back as a `download_reply` under the offered name, with {path, notes} as
// its reply when there are notes.
[[nodiscard]] CommandResult save_through_dialog(std::string_view file_name, std::string_view filter_name,
                                                std::string extension, std::string_view bytes,
                                                std::span<const std::string> notes = {});

} // namespace quav::app::commands
