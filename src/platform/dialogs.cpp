/*
 * Turns what a dialog handed back into a local path and picks the service that answers the
 * process's dialogs. The choice is made afresh on each call, so an installed service or a window
 * that comes or goes takes effect at the next one; only the environment's service is kept once
 * built. Both service slots are shared between threads and are touched only under one mutex.
 */
#include "platform/dialogs.hpp"

#include "platform/gtk_dialogs.hpp"
#include "platform/scripted_dialogs.hpp"

#include "base/unicode_text.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace quav::platform {

namespace {

// Indexed by the enum's value, so the order must follow `DialogKind`.
constexpr std::array<std::string_view, 4> kKindNames{"open_file", "open_files", "choose_folder", "save_file"};
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Hex digits of either case count: "%2F" gives 2 * 16 + 15 = 47, a slash. An escape that is cut
// short or malformed stays as it stands, so "100%" comes back unchanged.
std::string percent_decoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2])));
            i += 2;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

// The scheme of a URL ("file", "https"), or empty for a plain path. One letter before the
// colon is a drive, not a scheme.
std::string_view scheme_of(std::string_view entry) {
    const auto colon = entry.find(':');
    // Also covers a missing scheme, as in ":x", where the colon is at 0.
    if (colon == std::string_view::npos || colon < 2) return {};
    auto is_alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    // An absolute path such as "/tmp/a:b" stops here and stays a plain path.
    if (!is_alpha(entry[0])) return {};
    for (const char c : entry.substr(1, colon - 1)) {
        const bool allowed = is_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!allowed) return {};
    }
    return entry.substr(0, colon);
}

std::mutex& service_mutex() {
    static std::mutex mutex;
    return mutex;
}
// Hands out a reference to the slot itself, so the caller must hold `service_mutex()` for as long
// as it uses it.
std::shared_ptr<DialogService>& installed_slot() {
    static std::shared_ptr<DialogService> service;
    return service;
}
std::shared_ptr<DialogService>& environment_slot() {
    static std::shared_ptr<DialogService> service;
    return service;
}

} // namespace

// The pointer is never read; its type alone selects this overload.
std::span<const std::string_view> json_variant_names(const DialogKind*) { return kKindNames; }

std::optional<std::filesystem::path> local_path_of(std::string_view entry) {
    const std::string_view scheme = scheme_of(entry);
    if (scheme.empty()) return std::filesystem::path(std::string(entry));
    if (!base::ascii_equal_ignoring_case(scheme, "file")) return std::nullopt;
    std::string_view rest = entry.substr(scheme.size() + 1);
    // Query and fragment are no part of the file's name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !base::ascii_equal_ignoring_case(host, "localhost")) return std::nullopt;
        rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
    }
    if (!rest.starts_with('/')) return std::nullopt;
    // Decoded only after the cuts above, so an encoded "%3F" or "%23" stays in the name instead of
    // ending it.
    const std::string decoded = percent_decoded(rest);
    // An encoded NUL cannot be part of a file name; such a URL names no file.
    if (decoded.find('\0') != std::string::npos) return std::nullopt;
    return std::filesystem::path(decoded);
}

std::string path_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

void install_dialog_service(std::shared_ptr<DialogService> service) {
    const std::lock_guard lock(service_mutex());
    installed_slot() = std::move(service);
}

// The lock is held throughout, so two first callers cannot both build the environment's service.
// The caller gets shared ownership and can finish its dialog even if the service is replaced
// meanwhile.
std::shared_ptr<DialogService> dialog_service() {
    const std::lock_guard lock(service_mutex());
    if (installed_slot()) return installed_slot();
    if (auto window = window_dialog_service()) return window;
    if (!environment_slot()) {
        auto scripted = scripted_dialog_service_from_environment();
        if (scripted) {
            environment_slot() = std::move(*scripted);
        } else {
            // A broken script must not stop the program; every dialog is then cancelled, and the
            // reason is said once where the person running the check will look.
            fmt::print(stderr, "ruvek: dialog script not used: {}\n", scripted.error().text());
            environment_slot() = std::make_shared<ScriptedDialogService>(std::deque<DialogAnswer>{}, "");
        }
    }
    return environment_slot();
}

// Asks the sources one by one, since `dialog_service()` falls back to a scripted service even when
// nothing is configured. A variable set to empty text counts as unset.
bool dialogs_shown() {
    {
        const std::lock_guard lock(service_mutex());
        if (installed_slot()) return true;
    }
    if (window_dialog_service()) return true;
    for (const char* variable : {kDialogScriptVariable, kDialogLogVariable}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

} // namespace quav::platform
