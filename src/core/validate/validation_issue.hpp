// One finding of the validation rules, as the pages list it under `issues` in every reply that
// carries the model or a delta. An issue owns copies of all its texts, so it outlives the model
// it was found in.
#pragma once

#include "base/json/record.hpp"
#include "base/json/writer.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quav::core::validate {

// The declared order is the order of the result: errors first.
enum class Severity : std::uint8_t { error, warning, info };

[[nodiscard]] std::span<const std::string_view> json_variant_names(const Severity*);
// "Error", "Warning" or "Info": how reports written for people name a level.
[[nodiscard]] std::string_view severity_text(Severity severity);

struct ValidationIssue {
    Severity severity = Severity::error;
    std::string rule; // the rule's id, such as "unique-id"
    std::string message;
    // Which of the three ids an issue carries depends only on its rule.
    std::optional<std::string> element;
    std::optional<std::string> relationship;
    std::optional<std::string> view;

    friend bool operator==(const ValidationIssue&, const ValidationIssue&) = default;
};

// `severity`, `rule`, `message`, then `element`, `relationship` and `view` only when present.
const base::json::RecordDesc& json_record(const ValidationIssue*);

// The same text as writing the list through its record, without looking each field up in the
// record's table: a reply after an edit carries thousands of issues beside a delta of a few.
void write_issues(base::json::Writer& writer, std::span<const ValidationIssue> issues);

} // namespace quav::core::validate
