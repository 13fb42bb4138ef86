// Records that three operations carry whole on behalf of other subsystems: the placement
// options of "reference_architecture", the run options of "run_assessment" and the profiled
// key checks of "profile_assessment". The subsystems that act on them (the planner, the data
// assessment) are not built yet; the records live here until they are, so that the operations
// can be read and their values handed on unchanged.
#pragma once

#include "core/assess/scope.hpp"
#include "core/assess/words.hpp"
#include "core/json/record.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::core::edit {

// What to place on the reference architecture and how. The member initialisers are the
// per-field defaults of a present record; `empty()` is what an operation without options
// carries, where every switch is off.
struct PlanOptions {
    std::optional<std::string> from_view;
    std::vector<std::string> ids;
    std::string detail = "overview";
    bool bands = true;
    bool route = true;
    bool flows_only = true;
    std::optional<std::string> replace;
    std::string name;
    bool placeholders = true;
    std::string cloud;

    [[nodiscard]] static PlanOptions empty() {
        PlanOptions options;
        options.detail.clear();
        options.bands = options.route = options.flows_only = options.placeholders = false;
        return options;
    }

    friend bool operator==(const PlanOptions&, const PlanOptions&) = default;
};

// The options of one assessment run; in an operation its keys stand beside "op".
struct RunOptions {
    assess::Scope scope; // the whole model
    assess::Depth depth = assess::Depth::metadata;
    bool include_hints = false;
    std::string by;
    std::string at;

    friend bool operator==(const RunOptions&, const RunOptions&) = default;
};

enum class CheckPlatform : std::uint8_t { databricks, snowflake };

// One foreign key tested by a sampling query on the warehouse.
struct Check {
    std::string suggestion;
    std::string relationship;
    std::string child;
    std::string child_column;
    std::string parent;
    std::string parent_column;
    CheckPlatform platform = CheckPlatform::databricks;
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

std::span<const std::string_view> json_variant_names(const CheckPlatform*);
const json::RecordDesc& json_record(const PlanOptions*);
const json::RecordDesc& json_record(const RunOptions*);
const json::RecordDesc& json_record(const Check*);
const json::RecordDesc& json_record(const Outcome*);

[[nodiscard]] json::Result<PlanOptions> read_plan_options(json::Source& source);
[[nodiscard]] json::Result<Check> read_key_check(json::Source& source);
[[nodiscard]] json::Result<Outcome> read_key_outcome(json::Source& source);
[[nodiscard]] json::Result<CheckPlatform> read_check_platform(json::Source& source);
[[nodiscard]] json::Result<std::vector<ProfileResult>> read_profile_results(json::Source& source);

} // namespace quav::core::edit
