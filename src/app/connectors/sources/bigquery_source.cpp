/*
 * Reads one BigQuery project and region by running a list of metadata queries in turn and
 * gathering their rows into a single WarehouseImport. Project and region are checked before the
 * queries are built, so a refused value runs nothing. The summary and the lineage are made after
 * the last query, from all the rows together.
 */
#include "app/connectors/sources/bigquery_source.hpp"

#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/address_checks.hpp"
#include "core/services/service_settings.hpp"
#include "core/warehouses/metadata_sql.hpp"
#include "core/warehouses/result_blocks.hpp"
#include "core/warehouses/warehouse_lineage.hpp"
#include "core/warehouses/warehouse_rows.hpp"
#include "platform/cli_runner.hpp"

#include <fmt/format.h>

namespace quav::app::connectors::sources {
namespace {

using core::model::CoreError;
namespace wh = core::warehouses;

// Strips every leading "region-" after trimming and lowering, so " REGION-region-US " ends as
// "us".
std::string prepared_region(std::string_view region) {
    std::string text = base::ascii_lower(base::trim_white_space(region));
    while (text.starts_with("region-")) text.erase(0, 7);
    return text;
}

std::string first_line(std::string_view text) { return std::string(text.substr(0, text.find('\n'))); }

} // namespace

CliWithInput bq_runner() {
    return [](const std::vector<std::string>& arguments, std::string input) {
        return platform::run_cli_process(arguments, std::move(input), platform::kCliTimeLimit);
    };
}

CoreResult<SourceRead> import_bigquery(const core::sources::Source::Bigquery& source, std::uint32_t days,
                                       const Progress& progress, const CliWithInput& run) {
    const std::string project = TRY(core::connectors::check_cli_value(source.project, "Project id"));
    const std::string region = TRY(core::connectors::check_cli_value(prepared_region(source.region), "Region"));
    // Zero days become 1 and 400 become 180, so the history queries get a window of at least one
    // day.
    const std::uint32_t window = std::clamp<std::uint32_t>(days, 1, 180);
    auto queries = TRY_MAP(wh::bigquery_metadata_queries(project, region, window),
                           [](const CoreError& error) { return CoreError::input(error.detail); });
    wh::WarehouseImport import = wh::new_warehouse_import("BigQuery", core::services::BIGQUERY_SERVER,
                                                          core::model::ElementKind::data_warehouse, project, "");
    import.usage_window_days = window;

    std::vector<std::string> messages;
    for (wh::MetadataQuery& query : queries) {
        progress(fmt::format("Reading BigQuery {}\u2026", query.label));
        // Only the SQL is moved out of the query; its label and required flag are still read below
        // if the run fails.
        auto output = run({"bq", "query", "--nouse_legacy_sql", "--format=json", "--max_rows=500000", "--quiet",
                           fmt::format("--project_id={}", project)},
                          std::move(query.sql));
        if (!output) {
            // A required query ends the whole import with the sign-in hint. Any other failure
            // costs just its own rows and leaves one message with the first line of the error.
            if (query.required)
                return std::unexpected(
                    CoreError::api(fmt::format("bq {}: {}. Install the Google Cloud CLI and run gcloud auth login.",
                                               query.label, output.error().text())));
            messages.push_back(fmt::format("Skipped {}: {}", query.label, first_line(output.error().text())));
            continue;
        }
        for (const wh::ResultBlock& block : wh::read_result_blocks(*output)) wh::read_warehouse_rows(import, block);
    }
    // The summary counts the rows of all queries, so it is made last but put ahead of the skip
    // messages.
    messages.insert(messages.begin(), wh::warehouse_import_summary(import));
    return SourceRead{.import = wh::build_warehouse_lineage(import, "bigquery"), .messages = std::move(messages)};
}

} // namespace quav::app::connectors::sources
