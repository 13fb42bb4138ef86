// The program's native file dialogs behind one interface. The desktop window asks GTK file
// choosers; the browser mode and the tests ask a scripted service whose answers come from a
// script file and which logs every request it was given, so a test can check what the user would
// have been shown. Commands never know which one answers.
//
// One service is chosen per process: whatever `install_dialog_service` put in place, else the
// GTK choosers while the desktop window runs, else the scripted service read from the
// environment (RUVEK_DIALOG_SCRIPT, RUVEK_DIALOG_LOG).
#pragma once

#include "base/utf8_lossy.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quav::platform {

enum class DialogKind : unsigned char {
    open_file,     // one existing file
    open_files,    // one or more existing files
    choose_folder, // one folder
    save_file,     // one path to write, existing or not
};

// The same names in the order of the values, for the JSON layer.
[[nodiscard]] std::span<const std::string_view> json_variant_names(const DialogKind*);

// One entry of the dialog's file-type list. The extensions are shown as given, without dots;
// "*" stands for every file.
struct DialogFilter {
    std::string name;
    std::vector<std::string> extensions;
};

struct DialogRequest {
    DialogKind kind = DialogKind::open_file;
    std::optional<std::string> title;        // none: the service's own default
    std::optional<std::string> default_name; // save dialogs only
    std::vector<DialogFilter> filters;       // offered in this order
};

// What the user chose, each entry a local path or a URL (as some choosers hand back remote
// places); none when the user cancelled. Several entries only for `open_files`.
using DialogAnswer = std::optional<std::vector<std::string>>;

class DialogService {
public:
    virtual ~DialogService() = default;
    // Shows the dialog and waits for the answer. Called from worker threads, never the GTK main
    // thread; one call may overlap another.
    [[nodiscard]] virtual DialogAnswer ask(const DialogRequest& request) = 0;
};

// The local path an answer entry names: a plain path as it stands; a file URL ("file:///a%20b",
// "file://localhost/x") decoded; none for a URL of any other scheme or naming a remote host.
[[nodiscard]] std::optional<std::filesystem::path> local_path_of(std::string_view entry);

using base::utf8_lossy;

// A path's text for replies: its native form, bytes that are not valid UTF-8 replaced by U+FFFD.
[[nodiscard]] std::string path_text(const std::filesystem::path& path);

// Puts `service` in place for the rest of the process (null removes it, falling back as above).
void install_dialog_service(std::shared_ptr<DialogService> service);

// The service in place, chosen on first use as described at the top. Never null.
[[nodiscard]] std::shared_ptr<DialogService> dialog_service();

// Whether a dialog asked for now would reach someone: a service put in place, the window's
// choosers, or a dialog script or log named in the environment. False in the browser mode
// without them, where a dialog would only ever answer "cancelled"; the pages then use the
// browser's own downloads and file pickers instead.
[[nodiscard]] bool dialogs_shown();

} // namespace quav::platform
