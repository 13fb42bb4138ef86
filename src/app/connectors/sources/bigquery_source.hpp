// One BigQuery project and region read through the bq tool the user signed in to: six catalogue
// and job-history queries, each SQL text on the tool's standard input, the JSON rows through the
// warehouse row reader.
#pragma once

#include "app/connectors/sources/source_read.hpp"
#include "core/model/core_error.hpp"
#include "core/sources/source.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quav::app::connectors::sources {

// Runs one tool with its whole standard input; the output or the reason there is none, which
// the reader words.
using CliWithInput =
    std::function<core::model::CoreResult<std::string>(const std::vector<std::string>& arguments, std::string input)>;

// The bq tool found on PATH, ended after the runner's time limit.
[[nodiscard]] CliWithInput bq_runner();

[[nodiscard]] CoreResult<SourceRead> import_bigquery(const core::sources::Source::Bigquery& source, std::uint32_t days,
                                                     const Progress& progress, const CliWithInput& run = bq_runner());

} // namespace quav::app::connectors::sources
