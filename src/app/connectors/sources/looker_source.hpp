// One Looker instance read through API 4.0: log in with a client id and secret, read the
// connections, LookML models, each explore, the dashboards and their tiles one request at a
// time, log out (always, once logged in), and map what was read.
#pragma once

#include "app/connectors/sources/source_read.hpp"
#include "core/sources/source.hpp"

namespace quav::app::connectors::sources {

[[nodiscard]] CoreResult<SourceRead> import_looker(const core::sources::Source::Looker& source,
                                                   const Progress& progress);

} // namespace quav::app::connectors::sources
