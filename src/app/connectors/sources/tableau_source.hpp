// One Tableau site read: sign in with a personal access token, one Metadata API question, sign
// out whatever the question's outcome, and the site mapped with its warehouse tables.
#pragma once

#include "app/connectors/sources/source_read.hpp"
#include "core/sources/source.hpp"

namespace quav::app::connectors::sources {

[[nodiscard]] CoreResult<SourceRead> import_tableau(const core::sources::Source::Tableau& source,
                                                    const Progress& progress);

} // namespace quav::app::connectors::sources
