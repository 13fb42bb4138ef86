// The desktop window's dialog service: GTK file choosers, shown on the GTK main thread and tied
// to the main window, answered back to the worker thread that asked. It exists only while the
// window runs; a dialog still open when the window goes answers "cancelled", so no command
// waits for an answer that can no longer come.
#pragma once

#include "platform/dialogs.hpp"

#include <memory>

// GTK's own declaration of the toplevel type, repeated so that this header needs no GTK headers.
typedef struct _GtkWindow GtkWindow;

namespace quav::platform {

// Called by the window door on the GTK main thread: the main window once it exists, null when it
// is about to go. Null also cancels every dialog still open.
void set_dialog_parent(GtkWindow* window);

// The GTK service while a main window is set, else null.
[[nodiscard]] std::shared_ptr<DialogService> window_dialog_service();

} // namespace quav::platform
