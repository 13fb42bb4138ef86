// The lifecycle roadmap: the lifecycle dates of elements, the dates of architecture decisions
// and the due dates of drafts as one timeline, rows grouped into lanes by owner (or by the
// kind's domain), running to 31 December of the year after the later of this year and the last
// date, so an open live phase always has somewhere to end.
#pragma once

#include "core/model/model.hpp"
#include "core/portfolio/portfolio_records.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quav::core::portfolio {

// A date and its label.
using Milestone = std::pair<std::string, std::string>;

struct RoadmapRow {
    std::string id;
    std::string name;
    std::string kind;
    std::string lane;
    std::vector<RoadmapPhase> phases;
    std::vector<Milestone> milestones;
};

struct Roadmap {
    std::string start; // "" when nothing is dated
    std::string end;   // YYYY-12-31, or "" when nothing is dated
    std::vector<RoadmapRow> rows;
    std::vector<Milestone> milestones;
};

// `now` is the current instant in seconds since 1970 UTC; its calendar year in UTC is "this year".
[[nodiscard]] Roadmap lifecycle_roadmap(const model::Model& model, std::int64_t now);
// As above at the system clock's time.
[[nodiscard]] Roadmap lifecycle_roadmap(const model::Model& model);

[[nodiscard]] std::string to_json_roadmap(const Roadmap& roadmap);

} // namespace quav::core::portfolio
