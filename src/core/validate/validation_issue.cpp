#include "core/validate/validation_issue.hpp"

#include <array>

namespace quav::core::validate {

std::span<const std::string_view> json_variant_names(const Severity*) {
    static constexpr std::array<std::string_view, 3> kNames{"error", "warning", "info"};
    return kNames;
}

const json::RecordDesc& json_record(const ValidationIssue*) {
    using json::Need;
    using json::Omit;
    static const json::RecordDesc desc = json::make_record(
        "ValidationIssue",
        {
            json::field<&ValidationIssue::severity>("severity", Need::required),
            json::field<&ValidationIssue::rule>("rule", Need::required),
            json::field<&ValidationIssue::message>("message", Need::required),
            json::field<&ValidationIssue::element>("element", Need::defaulted, Omit::when_none),
            json::field<&ValidationIssue::relationship>("relationship", Need::defaulted, Omit::when_none),
            json::field<&ValidationIssue::view>("view", Need::defaulted, Omit::when_none),
        });
    return desc;
}

} // namespace quav::core::validate
