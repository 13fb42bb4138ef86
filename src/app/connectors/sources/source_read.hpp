// What one source reader hands back: the import for the merge and the messages the user sees
// beside it, the summary first; or the one error that ended the run.
#pragma once

#include "core/merge/import_result.hpp"
#include "core/model/core_error.hpp"
#include "core/sources/work_links.hpp"

#include <expected>
#include <functional>
#include <string>
#include <vector>

namespace quav::app::connectors::sources {

using Progress = std::function<void(const std::string&)>;

struct SourceRead {
    core::merge::ImportResult import;
    std::vector<std::string> messages;
};

using core::model::CoreResult;

// What a work tracker hands back instead: properties for elements that already exist.
struct LinkRead {
    core::sources::WorkLinks links;
    std::vector<std::string> messages;
};

// "s" unless the count is exactly 1.
[[nodiscard]] inline const char* plural(std::size_t count) { return count == 1 ? "" : "s"; }

} // namespace quav::app::connectors::sources
