#include "platform/window.hpp"

#include "platform/application_folder.hpp"
#include "platform/asset_answer.hpp"
#include "platform/gtk_dialogs.hpp"
#include "base/reply_memory.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quav::platform {

namespace {

constexpr const char* kScheme = "ruvek";
constexpr std::string_view kPageOrigin = "ruvek://app/";
constexpr const char* kIndexUri = "ruvek://app/index.html";
constexpr const char* kMessageChannel = "ruvek";

// Runs `task` on the GTK main thread: at once when called there, later otherwise.
void run_on_main(std::function<void()> task) {
    auto* boxed = new std::function<void()>(std::move(task));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

std::string owned_text(char* text) {
    std::string out = text != nullptr ? text : "";
    g_free(text);
    return out;
}

// What lives as long as the window; callbacks from other threads hold it and find `view` null
// once the window has gone.
struct WindowState {
    CommandHandler* handler = nullptr;
    WindowOptions options;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    int exit_code = 0;
    bool loop_running = false;
    bool quitting = false;
    bool catalog_answered = false;
    std::optional<AssetStore> store;
};

void end_loop(WindowState& state, int exit_code) {
    if (state.quitting)
        return;
    state.quitting = true;
    state.exit_code = exit_code;
    if (state.loop_running)
        gtk_main_quit();
}

void apply_text_size(WindowState& state, std::uint32_t text_size);

class WindowDoor final : public FrontDoor {
public:
    explicit WindowDoor(std::shared_ptr<WindowState> state) : state_(std::move(state)) {}

    void emit(std::string event, std::string payload_json) override {
        run_on_main([state = state_, event = std::move(event), payload = std::move(payload_json)] {
            if (state->view == nullptr)
                return;
            // The name and payload travel as arguments, never spliced into script text.
            GVariantDict arguments;
            g_variant_dict_init(&arguments, nullptr);
            g_variant_dict_insert(&arguments, "name", "s", event.c_str());
            g_variant_dict_insert(&arguments, "payload", "s", payload.c_str());
            webkit_web_view_call_async_javascript_function(
                state->view, "if (window.ruvekDoorEvent) window.ruvekDoorEvent(name, payload);", -1,
                g_variant_dict_end(&arguments), nullptr, nullptr, nullptr, nullptr, nullptr);
        });
    }

    void quit(int exit_code) override {
        run_on_main([state = state_, exit_code] { end_loop(*state, exit_code); });
    }

    void zoom_for_text(std::uint32_t text_size) override {
        run_on_main([state = state_, text_size] { apply_text_size(*state, text_size); });
    }

private:
    std::shared_ptr<WindowState> state_;
};

void answer_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto& state = *static_cast<WindowState*>(data);
    // Only our own window's pages read the store.
    if (webkit_uri_scheme_request_get_web_view(request) != state.view) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "not this program's window");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    AssetAnswer answer = answer_asset(*state.store, webkit_uri_scheme_request_get_path(request));
    const gsize size = answer.body.size();
    GBytes* bytes = g_bytes_new(answer.body.data(), size);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", answer.content_type.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    if (answer.content_security_policy)
        soup_message_headers_append(headers, "Content-Security-Policy", answer.content_security_policy->c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers); // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer data) {
    auto state = *static_cast<std::shared_ptr<WindowState>*>(data);
    const auto refuse = [&](const char* text) {
        webkit_script_message_reply_return_error_message(reply, text);
        return TRUE;
    };
    // The channel is meant for our own pages only; navigation elsewhere is blocked, and this
    // holds even if that ever failed.
    const char* uri = state->view != nullptr ? webkit_web_view_get_uri(state->view) : nullptr;
    if (uri == nullptr || !std::string_view(uri).starts_with(kPageOrigin))
        return refuse("commands are only taken from Ruvek's own pages");
    if (!jsc_value_is_object(message))
        return refuse("a command call is an object with a command name");
    JSCValue* command_value = jsc_value_object_get_property(message, "command");
    JSCValue* args_value = jsc_value_object_get_property(message, "args");
    const bool named = jsc_value_is_string(command_value);
    std::string command = named ? owned_text(jsc_value_to_string(command_value)) : "";
    std::string args = "{}";
    if (jsc_value_is_string(args_value))
        args = owned_text(jsc_value_to_string(args_value));
    else if (jsc_value_is_object(args_value))
        args = owned_text(jsc_value_to_json(args_value, 0));
    g_object_unref(command_value);
    g_object_unref(args_value);
    // Any text goes on to the handler, which answers a name that is no command ("undo " with
    // its blank) with the frame's own "not found" text naming it.
    if (!named)
        return refuse("a command call is an object with a command name");

    JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
    webkit_script_message_reply_ref(reply);
    const bool is_catalog = command == "catalog";
    state->handler->invoke(std::move(command), std::move(args), [state, context, reply, is_catalog](CommandReply answered) {
        // The main loop takes a copyable task; the reply's text is moved once, not copied.
        run_on_main([state, context, reply, is_catalog, held = std::make_shared<CommandReply>(std::move(answered))] {
            CommandReply& answer = *held;
            if (state->view != nullptr) {
                if (answer.ok) {
                    JSCValue* value = jsc_value_new_string(context, answer.body.c_str());
                    webkit_script_message_reply_return_value(reply, value);
                    g_object_unref(value);
                } else {
                    webkit_script_message_reply_return_error_message(reply, answer.body.c_str());
                }
            }
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
            if (is_catalog && answer.ok && state->options.exit_after_catalog && !state->catalog_answered) {
                state->catalog_answered = true;
                end_loop(*state, 0);
            }
            base::drop_reply(answer.body);
        });
    });
    return TRUE;
}

// Addresses of the web and of mail that the user chose by clicking (the About dialog's links)
// go to the user's own browser or mail program, through an argument vector and never a shell.
bool opens_outside(std::string_view uri) {
    const auto starts = [&](std::string_view prefix) {
        return uri.size() >= prefix.size() && g_ascii_strncasecmp(uri.data(), prefix.data(), prefix.size()) == 0;
    };
    return starts("https://") || starts("http://") || starts("mailto:");
}

void open_outside(const char* uri) {
    gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(uri), nullptr};
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, argv, nullptr, static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL),
                       nullptr, nullptr, nullptr, &error)) {
        std::fprintf(stderr, "ruvek: cannot open %s: %s\n", uri, error->message);
        g_error_free(error);
    }
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const bool clicked = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                         webkit_navigation_action_is_user_gesture(action);
    // The window shows our pages and nothing else: a stray link must not put a foreign page next to
    // the command channel, and no page opens a second window.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || uri == nullptr ||
        !std::string_view(uri).starts_with(kPageOrigin)) {
        if (clicked && uri != nullptr && opens_outside(uri))
            open_outside(uri);
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

// The page interface's version read: a global the shell puts into every page before its own
// scripts run. Only the characters of a version number pass, so nothing can break out of the text.
std::string version_script(std::string_view version) {
    std::string safe;
    for (const char c : version) {
        if (g_ascii_isalnum(c) || c == '.' || c == '-' || c == '+')
            safe += c;
    }
    return "window.ruvekShell = Object.freeze({ version: '" + safe + "' });";
}

gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    // The pages need no device, location or notification access; nothing is granted.
    webkit_permission_request_deny(request);
    return TRUE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto& state = *static_cast<WindowState*>(data);
    const bool allowed =
        state.options.close_requested ? state.options.close_requested() : state.handler->close_requested();
    if (!allowed)
        return TRUE; // kept open; the back end finishes with quit
    end_loop(state, 0);
    return TRUE;
}

WindowSize work_area_of(GtkWidget* window) {
    GdkDisplay* display = gtk_widget_get_display(window);
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr)
        return {};
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    return {area.width, area.height};
}

// The zoom of a new text size, and the window's minimum grown with it; a window smaller than its
// new minimum grows to it, so a larger text never crops the pages.
void apply_text_size(WindowState& state, std::uint32_t text_size) {
    if (state.view == nullptr || state.window == nullptr)
        return;
    const double zoom = zoom_for_text_size(text_size);
    webkit_web_view_set_zoom_level(state.view, zoom);
    const WindowSize minimum = minimum_window_size(zoom, work_area_of(state.window));
    GdkGeometry hints{};
    hints.min_width = minimum.width;
    hints.min_height = minimum.height;
    gtk_window_set_geometry_hints(GTK_WINDOW(state.window), nullptr, &hints, GDK_HINT_MIN_SIZE);
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(state.window), &width, &height);
    if (width < minimum.width || height < minimum.height)
        gtk_window_resize(GTK_WINDOW(state.window), std::max(width, minimum.width), std::max(height, minimum.height));
}

} // namespace

int run_window(CommandHandler& handler, const WindowOptions& options, std::function<void(FrontDoor&)> on_ready) {
    g_set_prgname("ruvek");
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fputs("ruvek: cannot open the display; use `ruvek --serve` to work in a browser\n", stderr);
        return 101;
    }
    auto state = std::make_shared<WindowState>();
    state->handler = &handler;
    state->options = options;
    state->store.emplace(options.assets != nullptr ? *options.assets : embedded_assets());
    if (const char* value = std::getenv("RUVEK_EXIT_AFTER_CATALOG"); value != nullptr && std::string_view(value) == "1")
        state->options.exit_after_catalog = true;

    // The pages keep their preferences in local storage; it lives in the program's own folder
    // rather than in a store that every WebKit program of the user shares.
    gchar* data_folder = g_build_filename(g_get_user_data_dir(), kApplicationFolder, "webview", nullptr);
    gchar* cache_folder = g_build_filename(g_get_user_cache_dir(), kApplicationFolder, "webview", nullptr);
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", data_folder, "base-cache-directory", cache_folder, nullptr);
    g_free(data_folder);
    g_free(cache_folder);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    webkit_web_context_register_uri_scheme(context, kScheme, answer_scheme_request, state.get(), nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), kScheme);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    auto* state_slot = new std::shared_ptr<WindowState>(state);
    g_signal_connect_data(content, "script-message-with-reply-received::ruvek", G_CALLBACK(on_script_message),
                          state_slot,
                          [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<WindowState>*>(data); },
                          static_cast<GConnectFlags>(0));
    webkit_user_content_manager_register_script_message_handler_with_reply(content, kMessageChannel, nullptr);
    WebKitUserScript* shell_script =
        webkit_user_script_new(version_script(options.app_version).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, shell_script);
    webkit_user_script_unref(shell_script);

    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    state->view = view;
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    // Presentation mode asks the page's root for full screen; said here rather than left to the
    // library's default, so a distribution that turns it off does not leave the deck in a window.
    webkit_settings_set_enable_fullscreen(settings, TRUE);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    state->window = window;
    gtk_window_set_title(GTK_WINDOW(window), "Ruvek");
    gtk_widget_set_name(window, "main");
    double zoom = 1.0;
    if (options.text_size != 12) {
        zoom = zoom_for_text_size(options.text_size);
        webkit_web_view_set_zoom_level(view, zoom);
    }
    const WindowSize area = work_area_of(window);
    const WindowSize minimum = minimum_window_size(zoom, area);
    GdkGeometry hints{};
    hints.min_width = minimum.width;
    hints.min_height = minimum.height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
    const WindowSize first = first_window_size(minimum, area);
    gtk_window_set_default_size(GTK_WINDOW(window), first.width, first.height);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), state.get());

    set_dialog_parent(GTK_WINDOW(window));

    WindowDoor door(state);
    if (on_ready)
        on_ready(door);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(view, kIndexUri);

    if (!state->quitting) {
        state->loop_running = true;
        gtk_main();
        state->loop_running = false;
    }
    state->view = nullptr;
    set_dialog_parent(nullptr);
    gtk_widget_destroy(window);
    g_object_unref(content);
    g_object_unref(context);
    // Let WebKit finish tearing down its processes before the program goes on to exit.
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
    return state->exit_code;
}

} // namespace quav::platform
