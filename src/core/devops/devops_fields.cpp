/*
 * Turns text typed by a user, and values found in JSON replies, into checked names and numbers.
 * The two JSON readers go through at_pointer, which walks to a value or gives null, and then apply
 * their own type check, so a wrong type and a missing member give the same default. The
 * organisation and vault readers trim, cut the name out of an address and check its characters
 * last; key_vault_names runs the vault reader on each piece of a list.
 */
#include "core/devops/devops_fields.hpp"

#include "base/json/full_value.hpp"
#include "base/unicode_text.hpp"

#include <fmt/format.h>

#include <limits>

namespace quav::core::devops {
namespace {

using base::json::Value;

// Written as ASCII ranges, so the bytes of a non-ASCII letter are refused whatever the locale.
bool org_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
}

// RFC 6901: "~1" is "/", "~0" is "~".
std::string unescape_token(std::string_view token) {
    // One pass, so the result of an escape is not decoded again: "~01" gives "~1", not "/". A "~"
    // before anything else is kept as it stands.
    std::string out;
    for (std::size_t i = 0; i < token.size(); ++i) {
        if (token[i] == '~' && i + 1 < token.size() && (token[i + 1] == '0' || token[i + 1] == '1')) {
            out += token[i + 1] == '0' ? '~' : '/';
            ++i;
            continue;
        }
        out += token[i];
    }
    return out;
}

const Value* at_pointer(const Value& value, std::string_view pointer) {
    const Value* at = &value;
    if (pointer.empty()) return at;
    if (!pointer.starts_with('/')) return nullptr;
    pointer.remove_prefix(1);
    while (true) {
        const auto slash = pointer.find('/');
        const std::string token = unescape_token(pointer.substr(0, slash));
        if (at->is_object()) {
            const auto found = at->find(token);
            if (found == at->end()) return nullptr;
            at = &*found;
        } else if (at->is_array()) {
            // Only plain decimal indexes count: "01" and "" are refused, and the limit of 18
            // digits keeps std::stoull below its overflow, where it would throw.
            if (token.empty() || token.find_first_not_of("0123456789") != std::string::npos ||
                (token.size() > 1 && token[0] == '0') || token.size() > 18)
                return nullptr;
            const auto index = std::stoull(token);
            if (index >= at->size()) return nullptr;
            at = &(*at)[index];
        } else {
            return nullptr;
        }
        // Has to come before the step below: with no slash left, slash + 1 wraps to 0 and the same
        // token would be read again.
        if (slash == std::string_view::npos) return at;
        pointer.remove_prefix(slash + 1);
    }
}

} // namespace

model::CoreResult<std::string> parse_devops_org(std::string_view text) {
    std::string_view rest = base::trim_white_space(text);
    while (rest.ends_with('/')) rest.remove_suffix(1);
    if (rest.starts_with("https://")) rest.remove_prefix(8);
    else if (rest.starts_with("http://")) rest.remove_prefix(7);
    std::string_view org;
    if (rest.starts_with(std::string(kDevOpsHost) + "/")) {
        rest.remove_prefix(kDevOpsHost.size() + 1);
        org = rest.substr(0, rest.find('/'));
    } else if (const auto legacy = rest.find(kLegacyOrgSuffix); legacy != std::string_view::npos) {
        org = rest.substr(0, legacy);
    } else {
        org = rest.substr(0, rest.find('/'));
    }
    bool valid = !org.empty();
    for (const char c : org) valid = valid && org_char(c);
    if (!valid)
        return std::unexpected(model::CoreError::input(
            fmt::format("enter the Azure DevOps organisation, e.g. acme or https://{}/acme", kDevOpsHost)));
    return std::string(org);
}

std::string json_str_field(const Value& value, std::string_view pointer) {
    const Value* found = at_pointer(value, pointer);
    return found != nullptr && found->is_string() ? found->get<std::string>() : std::string();
}

std::int64_t json_int_field(const Value& value, std::string_view pointer) {
    const Value* found = at_pointer(value, pointer);
    if (found == nullptr) return 0;
    if (found->is_number_integer() && !found->is_number_unsigned()) return found->get<std::int64_t>();
    // An unsigned value above 9223372036854775807 gives 0 here; a plain cast would turn it
    // negative.
    if (found->is_number_unsigned()) {
        const auto number = found->get<std::uint64_t>();
        return number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? static_cast<std::int64_t>(number)
                   : 0;
    }
    return 0;
}

std::optional<std::string> normalize_vault_name(std::string_view text) {
    std::string_view name = base::trim_white_space(text);
    while (name.starts_with("https://")) name.remove_prefix(8);
    // The first dot ends the name, so "Payroll-KV.vault.azure.net/" leaves "Payroll-KV"; a path
    // after the host falls away with it.
    name = name.substr(0, name.find('.'));
    std::string lower = base::to_lower(name);
    if (lower.size() < 3 || lower.size() > 24) return std::nullopt;
    for (const char c : lower)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return std::nullopt;
    return lower;
}

std::vector<std::string> key_vault_names(std::string_view vaults) {
    std::vector<std::string> names;
    // Refused pieces are dropped without notice; order and repeats stay. An empty setting is one
    // empty piece, too short to be a name.
    for (std::size_t start = 0;;) {
        const std::size_t comma = vaults.find(',', start);
        if (auto name = normalize_vault_name(vaults.substr(start, comma == vaults.npos ? vaults.npos : comma - start)))
            names.push_back(std::move(*name));
        if (comma == vaults.npos) return names;
        start = comma + 1;
    }
}

} // namespace quav::core::devops
