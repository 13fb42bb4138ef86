// The readers of the Alation and Collibra catalogs: pages of tables or assets up to the user's
// limit, their columns, attributes and lineage, handed to each catalog's mapping.
#pragma once

#include "app/connectors/sources/source_read.hpp"
#include "core/sources/source.hpp"

#include <cstdint>

namespace quav::app::connectors::sources {

[[nodiscard]] CoreResult<SourceRead> import_alation(const core::sources::Source::Alation& source, std::uint64_t max,
                                                    const Progress& progress);

[[nodiscard]] CoreResult<SourceRead> import_collibra(const core::sources::Source::Collibra& source, std::uint64_t max,
                                                     const Progress& progress);

} // namespace quav::app::connectors::sources
