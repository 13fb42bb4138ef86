/*
 * Turns the user's choice of sign-in into a host, a token and, for the command line tools, a way
 * to fetch a new token. Profiles come from the configuration file and the environment; a chosen
 * one is looked up by name and then handled as a stored token or handed to one of the two tools.
 * The tools are reached only through the `run` function passed in, so a caller can replace them.
 * Hosts pass through one normalising step, whichever way they arrive.
 */
#include "app/connectors/databricks/dbx_auth.hpp"

#include "base/file_read.hpp"
#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "platform/cli_runner.hpp"

#include <fmt/format.h>

#include <cstdlib>

namespace quav::app::connectors::databricks {
namespace {

// The published application id of Azure Databricks, the resource the Azure CLI token is for.
constexpr std::string_view kAzureDatabricksResource = "2ff814a6-3304-4ab8-85cb-cd0e6f879c1d";
// 4 shifted left by 20 bits is 4,194,304 bytes, or 4 MiB, the limit handed to the file read.
constexpr std::uint64_t kMostConfigBytes = std::uint64_t{4} << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The value is copied at once because the pointer from getenv may not survive a later change to
// the environment. Text that is not UTF-8 counts as unset, while a variable set to nothing gives
// an empty string.
std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || !base::is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

// Letters are compared by ASCII range, so the locale plays no part: `dev-1.eu` fits, while `my
// profile` fails on its space.
bool is_profile_name(std::string_view name) {
    if (name.empty()) return false;
    for (const char c : name) {
        const bool fits = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                          c == '_' || c == '-';
        if (!fits) return false;
    }
    return true;
}

CoreResult<SignedIn> azure_cli(std::string_view given_host, const CliRun& run) {
    const std::vector<std::string> command = {"az",
                                              "account",
                                              "get-access-token",
                                              "--resource",
                                              std::string(kAzureDatabricksResource),
                                              "--query",
                                              "accessToken",
                                              "-o",
                                              "tsv"};
    std::string host = normalize_host(given_host);
    // The host is checked before the tool starts, so a bad address costs no process run. The
    // command itself does not carry the host, only the resource the token is for.
    if (auto problem = workspace_host_problem(host)) return std::unexpected(CoreError::sign_in(*problem));
    // Captures copies, since the same function is handed out as `refresh` and outlives this call.
    // The first token is fetched through it too, so first and later tokens come the same way and
    // fail with the same message.
    auto ask = [command, run]() -> CoreResult<std::string> {
        auto token = run(command);
        if (!token)
            return std::unexpected(
                CoreError::sign_in(fmt::format("Azure CLI: {}. Run `az login` first.", token.error().text())));
        return std::move(*token);
    };
    auto token = TRY(ask());
    return SignedIn{.host = std::move(host), .token = base::Secret(std::move(token)), .refresh = ask};
}

CoreResult<SignedIn> databricks_cli(std::string_view given_host, const std::optional<std::string>& profile,
                                    const CliRun& run) {
    std::string host = normalize_host(given_host);
    if (auto problem = workspace_host_problem(host)) return std::unexpected(CoreError::sign_in(*problem));
    std::vector<std::string> command = {"databricks", "auth", "token"};
    // A profile name goes in place of the host, never beside it. The name is checked first because
    // it becomes an argument of the command.
    if (profile) {
        if (!is_profile_name(*profile))
            return std::unexpected(CoreError::sign_in(
                fmt::format("'{}' is not a profile name (letters, digits, '.', '_' and '-' only)", *profile)));
        command.insert(command.end(), {"--profile", *profile});
    } else {
        command.insert(command.end(), {"--host", host});
    }
    // `host` is copied into the closure here, before the return below moves the original away, so
    // the hint in a later refresh error still names it.
    auto ask = [command, host, run]() -> CoreResult<std::string> {
        auto output = run(command);
        if (!output)
            return std::unexpected(CoreError::sign_in(fmt::format(
                "Databricks CLI: {}. Run `databricks auth login --host {}` first.", output.error().text(), host)));
        auto parsed = base::json::parse(*output);
        // The raw output contains the token, so it is wiped right after parsing, ahead of the
        // early returns. The errors below do not quote it for the same reason.
        base::wipe(*output);
        if (!parsed || !parsed->is_object())
            return std::unexpected(CoreError::sign_in("Databricks CLI did not return a token"));
        const auto found = parsed->find("access_token");
        if (found == parsed->end() || !found->is_string())
            return std::unexpected(CoreError::sign_in("Databricks CLI did not return a token"));
        return found->get<std::string>();
    };
    auto token = TRY(ask());
    return SignedIn{.host = std::move(host), .token = base::Secret(std::move(token)), .refresh = ask};
}

} // namespace

std::string normalize_host(std::string_view text) {
    std::string_view rest = base::trim_white_space(text);
    while (rest.ends_with('/')) rest.remove_suffix(1);
    if (rest.starts_with("https://") || rest.starts_with("http://")) return std::string(rest);
    return "https://" + std::string(rest);
}

// DATABRICKS_CONFIG_FILE wins over the file in the home folder. With neither variable set there is
// no path, and `list_profiles` goes on without a file.
std::optional<std::filesystem::path> dbx_config_path() {
    if (auto file = environment("DATABRICKS_CONFIG_FILE")) return std::filesystem::path(*file);
    if (auto home = environment("HOME")) return std::filesystem::path(*home) / ".databrickscfg";
    return std::nullopt;
}

void profile_from_section(std::string name, const Settings& settings, std::vector<DbxProfile>& profiles) {
    // The first match wins, so a key repeated within a section keeps its earliest value.
    auto first = [&](std::string_view key) -> const std::string* {
        for (const auto& [k, v] : settings)
            if (k == key) return &v;
        return nullptr;
    };
    const std::string* host = first("host");
    // A section without a host cannot be connected to, so it is left out of the list without an
    // error.
    if (host == nullptr) return;
    DbxProfile profile{.name = std::move(name), .host = normalize_host(*host)};
    if (const std::string* token = first("token")) profile.token = *token;
    // The order decides: a stated auth_type wins even when a token is present, then a token means
    // `pat`, then a client id means `azure-client-secret`, and anything else is left to the
    // Databricks CLI. A bare `token =` line still counts as a token here; `resolve_credentials`
    // refuses it later.
    if (const std::string* auth = first("auth_type")) {
        profile.auth = *auth;
    } else if (profile.token) {
        profile.auth = "pat";
    } else if (first("azure_client_id") != nullptr) {
        profile.auth = "azure-client-secret";
    } else {
        profile.auth = "databricks-cli";
    }
    profiles.push_back(std::move(profile));
}

std::vector<DbxProfile> parse_databrickscfg(std::string_view text) {
    // With the mark left in place, the first line would not start with `[` and its section would
    // be lost.
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    std::vector<DbxProfile> profiles;
    std::optional<std::string> section;
    Settings settings;
    // A section is complete only when the next header or the end of the text is reached, so this
    // runs at both. Clearing the settings keeps one section's values out of the next.
    auto finish = [&] {
        if (section) profile_from_section(std::move(*section), settings, profiles);
        section.reset();
        settings.clear();
    };
    std::size_t at = 0;
    // `at` moves one past each line end. For a text of 5 characters with no final newline, `end`
    // is 5 and `at` becomes 6, which ends the loop after the last line was read.
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        line = base::trim_white_space(line);
        // A comment is recognised only at the start of a line; a `#` after a value stays part of
        // that value.
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            finish();
            section = std::string(base::trim_white_space(line.substr(1, line.size() - 2)));
            continue;
        }
        // Lines before the first header belong to no profile and are dropped.
        if (!section) continue;
        // Splitting at the first equals sign keeps later ones in the value: `token = ab==` gives
        // `ab==`. Keys are put in lower case to match the lookups above, while values keep theirs.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        settings.emplace_back(base::ascii_lower(base::trim_white_space(line.substr(0, equals))),
                              std::string(base::trim_white_space(line.substr(equals + 1))));
    }
    finish();
    return profiles;
}

std::vector<DbxProfile> list_profiles() {
    std::vector<DbxProfile> profiles;
    if (const auto path = dbx_config_path()) {
        auto text = base::read_whole_file(*path, kMostConfigBytes);
        // A file that is unreadable or not UTF-8 simply adds no profiles, so the environment entry
        // below can still be offered.
        if (text && base::is_valid_utf8(*text)) profiles = parse_databrickscfg(*text);
    }
    // Added after the file's profiles, so a lookup by name meets a section of the same name first.
    if (auto host = environment("DATABRICKS_HOST")) {
        DbxProfile profile{.name = "environment", .host = normalize_host(*host)};
        if (auto token = environment("DATABRICKS_TOKEN")) {
            // A value pasted into a shell profile often carries a line end; a header cannot.
            std::string trimmed(base::trim_white_space(*token));
            base::wipe(*token);
            // A token of white space alone counts as none, which turns the sign-in below from
            // `pat` to `databricks-cli`.
            if (!trimmed.empty()) profile.token = std::move(trimmed);
        }
        profile.auth = profile.token ? "pat" : "databricks-cli";
        profiles.push_back(std::move(profile));
    }
    return profiles;
}

core::model::CoreResult<std::string> dbx_run_cli(std::vector<std::string> command_line) {
    return platform::run_cli_process(std::move(command_line), std::nullopt, platform::kCliTimeLimit);
}

CoreResult<SignedIn> resolve_credentials(const core::databricks::Credentials& credentials, const CliRun& run) {
    using Credentials = core::databricks::Credentials;
    if (const auto* token = std::get_if<Credentials::Token>(&credentials.variant)) {
        // A pasted token may bring spaces or a line end with it. Trimming comes before the empty
        // check, so blank input gets the prompt and not a failed request.
        std::string trimmed(base::trim_white_space(token->token.reveal()));
        if (trimmed.empty()) return std::unexpected(CoreError::sign_in("enter a personal access token"));
        // No `refresh` is set, because a typed token has no tool behind it that could issue
        // another.
        return SignedIn{.host = normalize_host(token->host), .token = base::Secret(std::move(trimmed))};
    }
    if (const auto* azure = std::get_if<Credentials::AzureCli>(&credentials.variant))
        return azure_cli(azure->host, run);
    if (const auto* cli = std::get_if<Credentials::DatabricksCli>(&credentials.variant))
        return databricks_cli(cli->host, cli->profile, run);

    // `std::get` throws for any other alternative, so a new kind of credentials needs its own
    // branch above this line.
    const auto& name = std::get<Credentials::Profile>(credentials.variant).name;
    std::optional<DbxProfile> found;
    // The profiles are read anew on each call, so an edit to the file counts at the next sign-in.
    // With duplicate names the first is taken.
    for (DbxProfile& profile : list_profiles()) {
        if (profile.name == name) {
            found = std::move(profile);
            break;
        }
    }
    if (!found)
        return std::unexpected(CoreError::sign_in(fmt::format("profile '{}' not found in ~/.databrickscfg", name)));
    const std::string& auth = found->auth;
    if (auth == "pat") {
        std::string token = found->token.value_or("");
        // Tokens from the file and from the environment were trimmed when read, so this catches a
        // missing or empty one.
        if (base::trim_white_space(token).empty())
            return std::unexpected(CoreError::sign_in(fmt::format("profile '{}' has no token", name)));
        return SignedIn{.host = found->host, .token = base::Secret(std::move(token))};
    }
    if (auth == "azure-cli") return azure_cli(found->host, run);
    // These four types share one path: the Databricks CLI is asked for the token, whichever way
    // the profile itself signs in.
    if (auth == "databricks-cli" || auth == "u2m" || auth == "oauth-m2m" || auth == "external-browser") {
        std::optional<std::string> profile;
        // The environment entry is no section of the configuration file, so the CLI gets its host
        // instead of a profile name.
        if (found->name != "environment") profile = found->name;
        return databricks_cli(found->host, profile, run);
    }
    // Reached for instance by `azure-client-secret`, which a section with a client id but no token
    // or auth_type is given. Such a profile is listed but ends here.
    return std::unexpected(CoreError::sign_in(
        fmt::format("profile '{}' uses auth_type '{}', which Ruvek cannot use yet; use a personal access token, Azure "
                    "CLI or Databricks CLI profile",
                    name, auth)));
}

} // namespace quav::app::connectors::databricks
