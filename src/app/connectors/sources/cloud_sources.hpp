// The AWS and Google Cloud inventories, read through the vendors' command-line tools the user
// signed in to, or from their outputs saved to files beforehand. Sign-in, paging and
// credentials are the tools' business; no request leaves from here.
#pragma once

#include "app/connectors/cloud_cli.hpp"
#include "app/connectors/sources/source_read.hpp"
#include "core/sources/source.hpp"

namespace quav::app::connectors::sources {

// The twelve listings in order ("account" failing ends the run as a sign-in failure), then the
// tables of at most 100 Glue databases.
[[nodiscard]] CoreResult<SourceRead> import_aws(const core::sources::Source::Aws& source, const Progress& progress,
                                                const CliRunner& run = system_cli_runner());

// One asset search of the whole project.
[[nodiscard]] CoreResult<SourceRead> import_gcp(const core::sources::Source::Gcp& source, const Progress& progress,
                                                const CliRunner& run = system_cli_runner());

} // namespace quav::app::connectors::sources
