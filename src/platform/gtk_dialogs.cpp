#include "platform/gtk_dialogs.hpp"

#include "base/unicode_text.hpp"

#include <gtk/gtk.h>

#include <fmt/format.h>

#include <future>
#include <mutex>
#include <vector>

namespace quav::platform {

namespace {

// One dialog on screen, from the moment the worker asked until it has its answer.
struct PendingDialog {
    std::promise<DialogAnswer> answer;
    GtkFileChooserNative* chooser = nullptr;
    bool answered = false;
    DialogRequest request;
};

// The parent and the dialogs asked for and not yet answered. Workers add to `g_pending` and read
// `g_parent` to tell whether a window runs at all, hence the lock; everything else about a
// dialog is touched on the main thread only.
std::mutex g_mutex;
GtkWindow* g_parent = nullptr;
std::vector<std::shared_ptr<PendingDialog>> g_pending;

void finish(const std::shared_ptr<PendingDialog>& pending, DialogAnswer answer) {
    if (pending->answered) return;
    pending->answered = true;
    pending->answer.set_value(std::move(answer));
    if (pending->chooser != nullptr) {
        gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(pending->chooser));
        g_object_unref(pending->chooser);
        pending->chooser = nullptr;
    }
    const std::lock_guard lock(g_mutex);
    std::erase(g_pending, pending);
}

std::vector<std::string> chosen_entries(GtkFileChooser* chooser) {
    std::vector<std::string> entries;
    GSList* files = gtk_file_chooser_get_files(chooser);
    for (GSList* item = files; item != nullptr; item = item->next) {
        auto* file = static_cast<GFile*>(item->data);
        // A place with no local path (a remote share, say) travels as its URI; the commands
        // decide what they can do with it.
        char* path = g_file_get_path(file);
        char* text = path != nullptr ? path : g_file_get_uri(file);
        entries.emplace_back(text != nullptr ? text : "");
        g_free(text);
    }
    g_slist_free_full(files, g_object_unref);
    return entries;
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto pending = *static_cast<std::shared_ptr<PendingDialog>*>(data);
    if (response != GTK_RESPONSE_ACCEPT) {
        finish(pending, std::nullopt);
        return;
    }
    auto entries = chosen_entries(GTK_FILE_CHOOSER(dialog));
    if (entries.empty()) {
        finish(pending, std::nullopt);
        return;
    }
    if (pending->request.kind == DialogKind::save_file) {
        for (std::string& entry : entries) entry = without_doubled_extension(std::move(entry), pending->request);
    }
    finish(pending, std::move(entries));
}

GtkFileChooserAction action_of(DialogKind kind) {
    switch (kind) {
    case DialogKind::choose_folder: return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    case DialogKind::save_file: return GTK_FILE_CHOOSER_ACTION_SAVE;
    case DialogKind::open_file:
    case DialogKind::open_files: return GTK_FILE_CHOOSER_ACTION_OPEN;
    }
    return GTK_FILE_CHOOSER_ACTION_OPEN;
}

const char* default_title(DialogKind kind) {
    switch (kind) {
    case DialogKind::choose_folder: return "Choose a folder";
    case DialogKind::save_file: return "Save";
    case DialogKind::open_file: return "Open";
    case DialogKind::open_files: return "Open files";
    }
    return "Open";
}

// Runs on the main thread.
void show(const std::shared_ptr<PendingDialog>& pending) {
    // Already answered "cancelled": the window went before the loop came to this dialog.
    if (pending->answered) return;
    const DialogRequest& request = pending->request;
    GtkWindow* parent = nullptr;
    {
        const std::lock_guard lock(g_mutex);
        parent = g_parent;
    }
    if (parent == nullptr) {
        finish(pending, std::nullopt);
        return;
    }
    const std::string title = request.title.value_or(default_title(request.kind));
    const bool saving = request.kind == DialogKind::save_file;
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(title.c_str(), parent, action_of(request.kind),
                                                                saving ? "_Save" : "_Open", "_Cancel");
    auto* files = GTK_FILE_CHOOSER(chooser);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    gtk_file_chooser_set_select_multiple(files, request.kind == DialogKind::open_files);
    gtk_file_chooser_set_local_only(files, FALSE);
    if (saving) {
        gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
        if (request.default_name) gtk_file_chooser_set_current_name(files, request.default_name->c_str());
    }
    for (const DialogFilter& wanted : request.filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, wanted.name.c_str());
        for (const std::string& extension : wanted.extensions) {
            const std::string pattern = extension == "*" ? std::string("*") : fmt::format("*.{}", extension);
            gtk_file_filter_add_pattern(filter, pattern.c_str());
        }
        gtk_file_chooser_add_filter(files, filter); // takes the floating reference
    }
    pending->chooser = chooser;
    auto* slot = new std::shared_ptr<PendingDialog>(pending);
    g_signal_connect_data(
        chooser, "response", G_CALLBACK(on_response), slot,
        [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<PendingDialog>*>(data); },
        static_cast<GConnectFlags>(0));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

class GtkDialogService final : public DialogService {
public:
    DialogAnswer ask(const DialogRequest& request) override {
        // Waiting here on the main thread would wait for the very loop that shows the dialog.
        if (g_main_context_is_owner(g_main_context_default())) {
            fmt::print(stderr, "ruvek: a file dialog was asked for on the window's own thread; cancelled\n");
            return std::nullopt;
        }
        auto pending = std::make_shared<PendingDialog>();
        pending->request = request;
        std::future<DialogAnswer> answer = pending->answer.get_future();
        {
            const std::lock_guard lock(g_mutex);
            if (g_parent == nullptr) return std::nullopt;
            g_pending.push_back(pending);
            // Always a source the window's loop runs. g_main_context_invoke would instead run
            // the call right here whenever this thread can take the loop's context, which it can
            // between two events and after the loop has ended: the chooser would then be built
            // on this thread while the window's thread uses GTK too. Queued under the lock, so
            // the window cannot go between the check above and the queueing, and
            // `set_dialog_parent` answers it when the loop never comes to it.
            g_idle_add_full(
                G_PRIORITY_DEFAULT,
                [](gpointer data) -> gboolean {
                    show(*static_cast<std::shared_ptr<PendingDialog>*>(data));
                    return G_SOURCE_REMOVE;
                },
                new std::shared_ptr<PendingDialog>(pending),
                [](gpointer data) { delete static_cast<std::shared_ptr<PendingDialog>*>(data); });
        }
        return answer.get();
    }
};

} // namespace

std::string without_doubled_extension(std::string chosen, const DialogRequest& request) {
    if (!request.default_name) return chosen;
    const std::string_view offered = *request.default_name;
    const auto dot = offered.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return chosen;
    const std::string_view kept = offered.substr(dot);
    if (!chosen.ends_with(kept)) return chosen;
    const std::string typed = base::ascii_lower(std::string_view(chosen).substr(0, chosen.size() - kept.size()));
    for (const DialogFilter& filter : request.filters) {
        for (const std::string& extension : filter.extensions) {
            if (extension.empty() || extension == "*") continue;
            const std::string ending = fmt::format(".{}", base::ascii_lower(extension));
            if (typed.ends_with(ending) && typed.size() > ending.size() && typed[typed.size() - ending.size() - 1] != '/') {
                chosen.resize(chosen.size() - kept.size());
                return chosen;
            }
        }
    }
    return chosen;
}

void set_dialog_parent(GtkWindow* window) {
    std::vector<std::shared_ptr<PendingDialog>> open;
    {
        const std::lock_guard lock(g_mutex);
        g_parent = window;
        if (window != nullptr) return;
        open = g_pending;
    }
    for (const auto& pending : open) finish(pending, std::nullopt);
}

std::shared_ptr<DialogService> window_dialog_service() {
    static const auto service = std::make_shared<GtkDialogService>();
    const std::lock_guard lock(g_mutex);
    if (g_parent == nullptr) return nullptr;
    return service;
}

} // namespace quav::platform
