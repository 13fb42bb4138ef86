// One Qlik Cloud tenant read: the app listing page by page, then each app's data model and
// lineage, mapped into apps, their tables and the sources their load scripts read.
#pragma once

#include "app/connectors/sources/source_read.hpp"
#include "core/sources/source.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quav::app::connectors::sources {

[[nodiscard]] CoreResult<SourceRead> import_qlik(const core::sources::Source::Qlik& source, const Progress& progress);

// The next listing page when `href` is one under the tenant: same scheme, host and port as
// `base`, no user or password, and a path below the base's own. The key travels with every
// request, so a listing that points anywhere else ends the paging.
[[nodiscard]] std::optional<std::string> qlik_next_page(std::string_view base, std::string_view href);

} // namespace quav::app::connectors::sources
