/*
 * Describes the JSON members of the sign-in and scan options and decides whether a pasted token is
 * to be used.
 */
#include "core/powerbi/powerbi_options.hpp"

#include "base/unicode_text.hpp"
#include "core/connectors/text_helpers.hpp"

namespace quav::core::powerbi {

namespace json = base::json;
using json::Need;

// Blankness is tested first, so a token of spaces gives nullopt instead of an empty secret, and
// the caller can tell that the Entra sign-in applies.
std::optional<base::Secret> Auth::bearer() const {
    if (base::trim_white_space(token.reveal()).empty()) return std::nullopt;
    return connectors::trimmed_secret(token.reveal());
}

const json::RecordDesc& json_record(const Auth*) {
    static const auto desc = json::make_quiet_record("Auth", {json::field<&Auth::token>("token", Need::defaulted),
                                                              json::field<&Auth::entra>("entra", Need::defaulted)});
    return desc;
}

// Every member is defaulted, so {} is accepted as a complete set of options.
const json::RecordDesc& json_record(const ScanOptions*) {
    using R = ScanOptions;
    static const auto desc =
        json::make_record("ScanOptions", {json::field<&R::workspaces>("workspaces", Need::defaulted),
                                          json::field<&R::admin>("admin", Need::defaulted),
                                          json::field<&R::refreshes>("refreshes", Need::defaulted)});
    return desc;
}

} // namespace quav::core::powerbi
