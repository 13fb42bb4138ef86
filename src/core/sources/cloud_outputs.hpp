// What the cloud inventory sources read when the user hands them files instead of letting them
// run the providers' tools: the tools' own JSON printed earlier, one document per file, an
// array of records, or one record per line. Several files are named in one text, split at ";".
#pragma once

#include "base/json/value.hpp"
#include "core/model/core_error.hpp"

#include <expected>
#include <string_view>
#include <vector>

namespace quav::core::sources {

// Each line that is one JSON value by itself, in order; "\r\n" ends a line like "\n". Lines that
// do not parse, blank ones included, are skipped.
void json_lines_values(std::string_view text, std::vector<base::json::Value>& values);

// One saved command output: an array gives its items, any other document itself, and text that
// is not one document is read line by line.
void saved_output_values(std::string_view text, std::vector<base::json::Value>& values);

// One saved asset listing: an array gives its items, an object with a "results" array those,
// and anything else is read line by line.
void saved_asset_values(std::string_view text, std::vector<base::json::Value>& values);

using SavedTextReader = void (*)(std::string_view, std::vector<base::json::Value>&);

// Every file named in `paths` (";" separated, pieces trimmed, empty pieces skipped) read by
// `read`, in order; the first file that cannot be read ends it with "could not read {path}: …".
[[nodiscard]] model::CoreResult<std::vector<base::json::Value>> read_saved_files(std::string_view paths,
                                                                                 SavedTextReader read);

} // namespace quav::core::sources
