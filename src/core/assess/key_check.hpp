// The key-profiling records: the foreign keys that a sampling query on the warehouse tested,
// each with what the query counted, as the edit operation "profile_assessment" carries them.
#pragma once

#include "base/json/record.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::core::assess {

enum class ProfilePlatform : std::uint8_t { databricks, snowflake };

// One foreign key tested by a sampling query on the warehouse.
struct Check {
    std::string suggestion;
    std::string relationship;
    std::string child;
    std::string child_column;
    std::string parent;
    std::string parent_column;
    ProfilePlatform platform = ProfilePlatform::databricks;
    std::string sql;

    friend bool operator==(const Check&, const Check&) = default;
};

// What the query counted; `error` is the query's failure text, empty when it ran.
struct Outcome {
    std::uint64_t child_rows = 0;
    std::uint64_t child_values = 0;
    std::uint64_t orphans = 0;
    std::uint64_t parent_rows = 0;
    std::uint64_t parent_distinct = 0;
    std::uint64_t parent_nulls = 0;
    std::string error;

    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// In JSON a two-item array: the check, then its outcome.
using ProfileResult = std::pair<Check, Outcome>;

std::span<const std::string_view> json_variant_names(const ProfilePlatform*);
const base::json::RecordDesc& json_record(const Check*);
const base::json::RecordDesc& json_record(const Outcome*);

} // namespace quav::core::assess
