// Control-M job definitions, exported as XML (a DEFTABLE of folders and jobs whose in- and
// out-conditions link them) or as JSON from the Automation API (folders, jobs, flows and
// events). Both end in jobs with their schedule and the jobs they wait for.
#pragma once

#include "base/json/value.hpp"
#include "core/schedulers/scheduler_model.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::core::schedulers {

// The rest of a job's calendar: the months it runs in (none or "ALL" for every month) and whether
// its week days and month days both have to hold ("AND") or either does.
struct ControlmCalendar {
    std::vector<std::string> months;
    bool days_and = false;
};

// The schedule of a from time, week days, month days and a cyclic interval; none without a
// cyclic interval or a four-digit from time. Its text names every part of the calendar.
[[nodiscard]] std::optional<schedule::Schedule> controlm_schedule(std::string_view from_time,
                                                                  const std::vector<std::string>& week_days,
                                                                  std::string_view month_days,
                                                                  std::optional<std::string_view> every,
                                                                  std::optional<std::string_view> tz,
                                                                  const ControlmCalendar& calendar = {});

// The jobs of a DEFTABLE document, in document order; never fails. A ">" inside a quoted
// attribute value ends no tag, and every entity or character reference is decoded once.
[[nodiscard]] std::vector<SchedulerJob> read_controlm_xml(std::string_view text, std::optional<std::string_view> tz);

// Whether a JSON document is a Control-M export: a root member that is a folder object.
[[nodiscard]] bool is_controlm_json(const base::json::Value& root);

struct ControlmWalk {
    std::vector<std::pair<std::string, std::string>> waits;      // (waiting job, event)
    std::vector<std::pair<std::string, std::string>> flow_links; // (later job, earlier job)
    std::map<std::string, std::vector<std::string>, std::less<>> producers;
};

// Visits one member of the export; jobs found go to `jobs`, their events and flows to `walk`.
// `top_defaults` is the export's top-level "Defaults" member, when it has one.
void read_controlm_json(std::string_view name, const base::json::Value& value, std::string_view folder,
                        std::optional<std::string_view> tz, std::vector<SchedulerJob>& jobs, ControlmWalk& walk,
                        const base::json::Value* top_defaults = nullptr);

// The `after` lists from the waits, producers and flows the walk collected.
void resolve_controlm_links(std::vector<SchedulerJob>& jobs, ControlmWalk& walk);

// Every job of an export, linked.
[[nodiscard]] std::vector<SchedulerJob> read_controlm_json_jobs(const base::json::Value& root,
                                                                std::optional<std::string_view> tz);

} // namespace quav::core::schedulers
