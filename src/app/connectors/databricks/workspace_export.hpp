// The source text of one workspace object (a notebook, or a file such as a Python script), for
// the readers that follow code: the sync's jobs stage and the ML read's training notebooks. An
// object that is missing or cannot be exported as source is an ordinary outcome, so a caller
// goes on with its next path.
#pragma once

#include "app/connectors/databricks/dbx_client.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quav::app::connectors::databricks {

struct WorkspaceSource {
    std::string path;                     // as the caller passed it
    std::optional<std::string> object_id; // none when the status reply has no "object_id"
    std::string language;                 // the workspace's word (PYTHON, SQL, SCALA, R); PYTHON when none
    std::string content;                  // UTF-8, invalid sequences replaced
};

// Status, then export as SOURCE: two requests (one when the status says not found). Not found
// (status 400 or 404 on either request) is none; content that is not strict Base64 fails with
// "could not decode {path}: {fault}"; any other failure is returned as it came.
[[nodiscard]] CoreResult<std::optional<WorkspaceSource>> dbx_export_object(const DbxClient& client,
                                                                           std::string_view path);

} // namespace quav::app::connectors::databricks
