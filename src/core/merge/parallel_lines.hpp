// The merge folds lines of one source, target and kind. A drawing that shows several lines
// between one pair means each of them (a sequence's steps, "REST" and "Kafka" between two
// services, "places" and "ships to" between two entities): where their labels differ, each line
// carries its label as its message and stays a line of its own. Lines that repeat one another's
// label still fold, and a note says which.
#pragma once

#include "core/merge/import_result.hpp"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::merge {

// `name_of` answers the name a note gives an element id. A note already among `notes` is not
// repeated, so a caller may pass the lines of several pages one page at a time.
void keep_parallel_lines_apart(std::span<ImportRelationship> lines,
                               const std::function<std::string_view(std::string_view)>& name_of,
                               std::vector<std::string>& notes);

// The same over a whole import, its notes naming the import's own elements, and its lines from
// an element to itself named as `name_lines_to_themselves` names them.
void keep_parallel_lines_apart(ImportResult& import, std::vector<std::string>& notes);

// A drawing may draw a line from a box back to itself ("A --> A", a service polling itself); the
// model keeps such a line only for a key (an employee's manager), and the merge leaves any other
// out. Each one left out is named in `notes`, with its label, so the import never drops it
// unsaid.
void name_lines_to_themselves(std::span<const ImportRelationship> lines,
                              const std::function<std::string_view(std::string_view)>& name_of,
                              std::vector<std::string>& notes);

} // namespace quav::core::merge
