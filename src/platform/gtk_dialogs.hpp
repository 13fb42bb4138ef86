// The desktop window's dialog service: GTK file choosers, shown on the GTK main thread and tied
// to the main window, answered back to the worker thread that asked. It exists only while the
// window runs; a dialog still open when the window goes answers "cancelled", so no command
// waits for an answer that can no longer come.
#pragma once

#include "platform/dialogs.hpp"

#include <memory>
#include <string>

// GTK's own declaration of the toplevel type, repeated so that this header needs no GTK headers.
typedef struct _GtkWindow GtkWindow;

namespace quav::platform {

// Called by the window door on the GTK main thread: the main window once it exists, null when it
// is about to go. Null also cancels every dialog still open.
void set_dialog_parent(GtkWindow* window);

// GTK's save chooser selects the offered name only up to its last dot, so a person typing a
// whole name with its extension ("plan.quav.json" over "Model.quav.json") is handed back that
// name with the kept ending once more ("plan.quav.json.json"). This takes the repeat off: when
// `chosen` ends in the offered name's last-dot ending and what stands before it already ends in
// one of the request's extensions. Any other name comes back unchanged.
[[nodiscard]] std::string without_doubled_extension(std::string chosen, const DialogRequest& request);

// The GTK service while a main window is set, else null.
[[nodiscard]] std::shared_ptr<DialogService> window_dialog_service();

} // namespace quav::platform
