#include "core/validate/validation_issue.hpp"

#include <array>

namespace quav::core::validate {

std::span<const std::string_view> json_variant_names(const Severity*) {
    static constexpr std::array<std::string_view, 3> kNames{"error", "warning", "info"};
    return kNames;
}

std::string_view severity_text(Severity severity) {
    switch (severity) {
    case Severity::error: return "Error";
    case Severity::warning: return "Warning";
    case Severity::info: return "Info";
    }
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

} // namespace quav::core::validate
