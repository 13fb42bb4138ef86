// The streaming sources: a Kafka schema registry read subject by subject over its REST interface,
// and the Event Hubs namespaces of one Azure subscription read through Resource Manager.
#pragma once

#include "app/connectors/sources/source_read.hpp"
#include "core/sources/source.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quav::app::connectors::sources {

// At most this many subjects are read in one run, one request each.
inline constexpr std::size_t kMostSubjects = 2000;

[[nodiscard]] CoreResult<SourceRead> import_schema_registry(const core::sources::Source::SchemaRegistry& source,
                                                            const Progress& progress);

[[nodiscard]] CoreResult<SourceRead> import_event_hubs(const core::sources::Source::EventHubs& source,
                                                       const Progress& progress);

// The next page of a Resource Manager listing, only when `next_link` lies on the Resource
// Manager's own origin: the token travels with it.
[[nodiscard]] std::optional<std::string> arm_next_page(std::string_view next_link);

} // namespace quav::app::connectors::sources
