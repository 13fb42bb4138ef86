// The work trackers and the CMDB. Jira issues and Confluence pages are searched and linked to the
// elements of the open model they name, as properties on those elements; ServiceNow's CMDB
// tables and their relationships become elements for the merge like any other import.
//
// The readers stop on their own even when a service keeps answering: Jira after 3000 issues, an
// empty page, a token it gave before or 60 requests; Confluence after 5000 pages or a page that
// brings nothing new; ServiceNow after 20000 rows per table and 50000 relationships.
#pragma once

#include "app/connectors/sources/source_read.hpp"
#include "core/sources/source.hpp"
#include "core/sources/work_links.hpp"

#include <vector>

namespace quav::app::connectors::sources {

// The enhanced search first; the classic one only when the site lacks the enhanced search
// (404, 405 or 410 before any issue was read).
[[nodiscard]] core::model::CoreResult<LinkRead> import_jira(const core::sources::Source::Jira& source,
                                                            const std::vector<core::sources::ElementRef>& elements,
                                                            const Progress& progress);

// Under "{url}/wiki" first, then under the address itself, unless it ends with "/wiki".
[[nodiscard]] core::model::CoreResult<LinkRead>
import_confluence(const core::sources::Source::Confluence& source,
                  const std::vector<core::sources::ElementRef>& elements, const Progress& progress);

[[nodiscard]] CoreResult<SourceRead> import_service_now(const core::sources::Source::ServiceNow& source,
                                                        const Progress& progress);

// The cmdb_rel_ci query for relationships whose both ends are items of `tables` or of a class
// below one of them.
[[nodiscard]] std::string cmdb_relationship_query(const std::vector<std::string>& tables);

} // namespace quav::app::connectors::sources
