// AutoSys job definitions in JIL: "insert_job" statements each followed by attributes ("name:
// value"), boxes that hold other jobs and lend them their start times, and start conditions that
// name upstream jobs.
#pragma once

#include "core/schedulers/scheduler_model.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::schedulers {

// One statement's attributes, name to value; a later value of a name replaces.
using JilBlock = std::map<std::string, std::string, std::less<>>;
using JilBoxes = std::map<std::string, JilBlock, std::less<>>;

// Whether the text holds a line that starts (after blanks) with "insert_job:" in any case.
[[nodiscard]] bool looks_like_jil(std::string_view text);

// The statements in file order. "update_job" merges into the job it names, "delete_job" drops it.
[[nodiscard]] std::vector<JilBlock> split_jil_blocks(std::string_view text);

// Box name to its block; a later box of the same name replaces.
[[nodiscard]] JilBoxes collect_jil_boxes(const std::vector<JilBlock>& blocks);

// None for a block without "insert_job".
[[nodiscard]] std::optional<SchedulerJob> read_autosys_jil(const JilBlock& block, const JilBoxes& boxes,
                                                           std::optional<std::string_view> tz);

// Every job of a JIL text, in statement order.
[[nodiscard]] std::vector<SchedulerJob> read_jil_jobs(std::string_view text, std::optional<std::string_view> tz);

} // namespace quav::core::schedulers
