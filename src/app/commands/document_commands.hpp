// The commands that answer, replace or store the whole document: the document as it stands, a
// new empty model, a built-in sample, a model file opened or saved. None of them asks about
// unsaved changes (the pages ask first); each answers the snapshot of the new state, or null
// when the user cancelled a dialog. The document lock is never held while a dialog is open, a
// file is read or a sample is built.
#pragma once

#include "app/commands/command.hpp"
#include "app/state.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"
#include "core/sample/examples.hpp"

#include <array>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::app::commands {

inline constexpr std::string_view kModelFilterName = "Ruvek model";
inline constexpr std::string_view kModelExtension = "json";
inline constexpr std::string_view kModelFileSuffix = ".quav.json";

// No arguments: the document as it stands.
[[nodiscard]] CommandResult snapshot(CommandCall& call);
// No arguments: an empty model in place of the document.
[[nodiscard]] CommandResult new_model(CommandCall& call);
// `name` (optional): the built-in model of that name; a name it does not know gives the
// online-shop sample.
[[nodiscard]] CommandResult load_sample(CommandCall& call);
// No arguments: the six diagram examples, as a list of {id, name, detail, diagram, start}.
[[nodiscard]] CommandResult diagram_examples(CommandCall& call);
// No arguments: the model file the user picks; null when the dialog was cancelled.
[[nodiscard]] CommandResult open_model(CommandCall& call);
// `saveAs`: true asks for a path even when the document has one. Null when cancelled.
[[nodiscard]] CommandResult save_model(CommandCall& call);
// `name`, `content`: a model file the browser read where no open dialog can be shown. Opens it as
// the open dialog's file would be opened, without a path: the first save asks where.
[[nodiscard]] CommandResult open_model_text(CommandCall& call);

inline constexpr std::array kDocumentCommands{
    CommandEntry{"snapshot", Runs::sync, snapshot, Overtakes::hand_offs},
    CommandEntry{"new_model", Runs::sync, new_model, Overtakes::refused_meanwhile},
    CommandEntry{"load_sample", Runs::sync, load_sample, Overtakes::refused_meanwhile},
    CommandEntry{"diagram_examples", Runs::sync, diagram_examples},
    CommandEntry{"open_model", Runs::async, open_model},
    CommandEntry{"save_model", Runs::async, save_model},
    CommandEntry{"open_model_text", Runs::sync, open_model_text, Overtakes::refused_meanwhile},
};

// The model a `load_sample` name stands for, or the failure text of a code sample's merge.
[[nodiscard]] core::model::CoreResult<core::model::Model> sample_for_name(std::optional<std::string_view> name);

// The reply of `diagram_examples`: a compact JSON array, the keys of each row in catalogue order.
[[nodiscard]] std::string to_json_example_list(const std::vector<core::sample::DiagramExample>& examples);

// The halves of open_model and save_model after the dialog: the snapshot's JSON, or the failure
// text. A failed open leaves the document as it was; a failed save leaves the file on disk
// whole and the document's path and dirty flag as they were. A save over the document's own file
// that another program changed since this one read or wrote it writes nothing and answers
// {"changed_on_disk": words} for the page to ask, unless `overwrite_changed`.
[[nodiscard]] CommandResult open_model_at(AppStates& states, const std::filesystem::path& path);
[[nodiscard]] CommandResult save_model_to(AppStates& states, const std::filesystem::path& path,
                                          bool overwrite_changed = false);

// The name save_model offers: the model's name made safe for a file name, with ".quav.json".
[[nodiscard]] std::string default_model_file_name(std::string_view model_name);

} // namespace quav::app::commands
