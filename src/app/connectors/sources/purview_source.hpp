// One Microsoft Purview account read over its data-map interface: searches for tables, files,
// folders and processes, the found assets' details in batches of 100, the glossary, and the
// Atlas mapping of what came back.
#pragma once

#include "app/connectors/sources/source_read.hpp"
#include "core/model/core_error.hpp"
#include "core/sources/source.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace quav::app::connectors::sources {

// Trimmed, the data-map host suffix taken off its end (repeatedly), and refused unless what is
// left can stand as the first label of a host name.
[[nodiscard]] core::model::CoreResult<std::string> purview_account_name(std::string_view account);

[[nodiscard]] CoreResult<SourceRead> import_purview(const core::sources::Source::Purview& source, std::uint64_t max,
                                                    const Progress& progress);

} // namespace quav::app::connectors::sources
