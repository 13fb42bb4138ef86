/*
 * Turns validation issues into JSON by two routes that must give the same text: a record
 * description, and a list writer that puts out the keys by hand. The list writer takes a level's
 * lowercase name from a table indexed by the enum's value, while reports get capitalised words
 * from a separate switch. A key added, renamed or moved in one route has to change in the other
 * too.
 */
#include "core/validate/validation_issue.hpp"

#include <array>

namespace quav::core::validate {

std::span<const std::string_view> json_variant_names(const Severity*) {
    // Indexed by the enum's value, so the order must follow `Severity`: error 0, warning 1, info
    // 2. Static storage keeps the returned span valid after the call.
    static constexpr std::array<std::string_view, 3> kNames{"error", "warning", "info"};
    return kNames;
}

std::string_view severity_text(Severity severity) {
    switch (severity) {
    case Severity::error: return "Error";
    case Severity::warning: return "Warning";
    case Severity::info: return "Info";
    }
    // Reached only by a value outside the enum, such as one made by a cast. With no `default`
    // above, a compiler can warn when a new level lacks its case.
    return "Info";
}

const base::json::RecordDesc& json_record(const ValidationIssue*) {
    using base::json::Need;
    using base::json::Omit;
    static const base::json::RecordDesc desc = base::json::make_record(
        "ValidationIssue",
        {
            base::json::field<&ValidationIssue::severity>("severity", Need::required),
            base::json::field<&ValidationIssue::rule>("rule", Need::required),
            base::json::field<&ValidationIssue::message>("message", Need::required),
            base::json::field<&ValidationIssue::element>("element", Need::defaulted, Omit::when_none),
            base::json::field<&ValidationIssue::relationship>("relationship", Need::defaulted, Omit::when_none),
            base::json::field<&ValidationIssue::view>("view", Need::defaulted, Omit::when_none),
        });
    return desc;
}

void write_issues(base::json::Writer& writer, std::span<const ValidationIssue> issues) {
    using base::json::make_key_literal;
    // Built once, on the first call. The loop below picks keys by position: 0 to 2 are written for
    // every issue, 3 to 5 only with a value.
    static const std::array<base::json::KeyLiteral, 6> kKeys{
        make_key_literal("severity"), make_key_literal("rule"),         make_key_literal("message"),
        make_key_literal("element"),  make_key_literal("relationship"), make_key_literal("view"),
    };
    const auto names = json_variant_names(static_cast<const Severity*>(nullptr));
    // Tests presence, not emptiness: an element of "" is still written, as `"element":""`.
    const auto optional = [&](const base::json::KeyLiteral& key, const std::optional<std::string>& text) {
        if (!text) return;
        writer.key(key);
        writer.string(*text);
    };
    writer.begin_array();
    for (const ValidationIssue& issue : issues) {
        writer.begin_object();
        writer.key(kKeys[0]);
        writer.string(names[static_cast<std::size_t>(issue.severity)]);
        writer.key(kKeys[1]);
        writer.string(issue.rule);
        writer.key(kKeys[2]);
        writer.string(issue.message);
        optional(kKeys[3], issue.element);
        optional(kKeys[4], issue.relationship);
        optional(kKeys[5], issue.view);
        writer.end_object();
    }
    writer.end_array();
}

} // namespace quav::core::validate
