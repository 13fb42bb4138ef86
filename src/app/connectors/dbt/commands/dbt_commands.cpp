/*
 * Reads a dbt project and, when asked, the account's cloud jobs into one import, which
 * run_import_command receives as a whole. The project comes first, because the jobs are mapped
 * into its import and its note is extended with their count. A failure at any step returns early
 * and nothing read so far is passed on.
 */
#include "app/connectors/dbt/commands/dbt_commands.hpp"

#include "app/connectors/dbt_cloud_listing.hpp"
#include "app/connectors/dbt/dbt_records.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/dbt/dbt_artifacts.hpp"
#include "core/dbt/dbt_cloud_jobs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <memory>

namespace quav::app::connectors::dbt {

CommandResult dbt_import(CommandCall& call) {
    auto parsed = TRY(call.request<DbtImportRequest>());
    // Owned by the callback through the shared pointer, so the request lives as long as the
    // callback does.
    auto request = std::make_shared<DbtImportRequest>(std::move(parsed));
    return run_import_command(call, [&app = call.app, request]() -> core::model::CoreResult<ImportRead> {
        emit_progress(app, "Reading the dbt project…");
        auto read = TRY(core::dbt::read_dbt_artifacts_task(request->options));
        std::vector<std::string> cloud_warnings;

        if (request->cloud) {
            const auto& cloud = *request->cloud;
            const std::string_view account = base::trim_white_space(cloud.account);
            const std::string_view token = base::trim_white_space(cloud.token.reveal());
            // A blank account or token skips the cloud part without an error.
            if (!account.empty() && !token.empty()) {
                auto base_url = TRY(core::dbt::dbt_cloud_base_url(cloud, dbt_cloud_origin()));
                emit_progress(app, "Reading dbt Cloud jobs…");
                auto jobs = TRY(list_dbt_cloud_jobs(base_url, token, cloud_warnings));
                // Counts the jobs mapped into the import, which can be fewer than those listed.
                const std::size_t count =
                    core::dbt::map_dbt_cloud_jobs(read.import, jobs, account, read.cloud_project_id);
                read.note +=
                    fmt::format(" Read {} dbt Cloud job{} with their schedules.", count, count == 1 ? "" : "s");
            }
        }
        // The note is moved from here, so the cloud part must have extended it before; it becomes
        // the first warning.
        std::vector<std::string> warnings{std::move(read.note)};
        std::ranges::move(cloud_warnings, std::back_inserter(warnings));
        return ImportRead{std::move(read.import), std::move(warnings)};
    });
}

} // namespace quav::app::connectors::dbt
