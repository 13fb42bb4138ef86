/*
 * Reads an account's dbt Cloud jobs page by page through one HTTP client and gathers them into one
 * list. Each turn of the loop asks for the page at the current offset, checks the status before
 * parsing the body, and passes the `data` array to active_dbt_jobs. The number of items read
 * drives both the next offset and the stop. An error on any page gives up the jobs gathered so
 * far, while an end set by the page guard keeps them and adds its warning.
 */
#include "app/connectors/dbt_cloud_listing.hpp"

#include "app/connectors/connector_http_client.hpp"
#include "app/connectors/send_for_json.hpp"
#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "base/try.hpp"
#include "core/connectors/page_guard.hpp"
#include "core/dbt/dbt_cloud_jobs.hpp"
#include "platform/http_client.hpp"

#include <fmt/format.h>

#include <chrono>

namespace quav::app::connectors {
namespace {

using core::model::CoreError;

using core::model::CoreResult;

constexpr std::size_t kPageSize = 100;
// Past this many jobs no further page is asked for; with full pages that is 51 requests.
constexpr std::size_t kMostJobsBeforeStop = 5000;
constexpr std::chrono::seconds kRequestTimeout{30};

} // namespace

std::string dbt_cloud_origin() { return platform::service_base_url("DBT_CLOUD", core::dbt::kDbtCloudDefaultOrigin); }

CoreResult<std::vector<base::json::Value>> list_dbt_cloud_jobs(std::string_view base_url, std::string_view token,
                                                               std::vector<std::string>& warnings) {
    auto client = platform::HttpClient::create({.timeout = kRequestTimeout, .connect_timeout = kRequestTimeout});
    if (!client) return std::unexpected(CoreError::http(client.error().text()));
    // The client leaves credentials off anything but https and 127.0.0.1; say so instead of
    // sending a request that would only be refused.
    if (!platform::may_carry_credentials(base_url))
        return std::unexpected(CoreError::input("dbt Cloud tokens are only sent over https"));

    std::vector<base::json::Value> jobs;
    // Counts the items received, not those kept in `jobs`: with jobs.size() as the offset, a page
    // with a left-out job would make the next request overlap it.
    std::size_t read = 0;
    core::connectors::PageGuard pages("dbt Cloud jobs");
    for (;;) {
        platform::HttpRequest request;
        request.url = fmt::format("{}/jobs/?limit={}&offset={}", base_url, kPageSize, read);
        request.headers.emplace_back("Authorization", fmt::format("Token {}", token));
        request.headers.emplace_back("Accept", "application/json");
        auto answer = TRY_MAP(client->send(request), send_failure);
        if (answer.status == 401 || answer.status == 403)
            return std::unexpected(CoreError::sign_in("dbt Cloud did not accept the token for this account"));
        if (answer.status < 200 || answer.status > 299)
            return std::unexpected(
                CoreError::api(fmt::format("dbt Cloud answered {}", status_text(answer.status))));
        auto page = TRY_MAP(base::json::parse(answer.body), CoreError::json);

        // A body without a `data` array counts as a page of no items, not as an error.
        const auto& data = page.is_object() && page.contains("data") ? page["data"] : base::json::Value();
        const std::size_t items = data.is_array() ? data.size() : 0;
        core::dbt::active_dbt_jobs(jobs, data);
        // Stays 0 when the count is missing or not an unsigned number, which ends the listing
        // after this page. With a total of 250 the offsets are 0, 100 and 200, and `read` reaches
        // 250.
        std::uint64_t total = 0;
        const nlohmann::json::json_pointer pointer("/extra/pagination/total_count");
        if (page.contains(pointer) && page.at(pointer).is_number_unsigned())
            total = page.at(pointer).get<std::uint64_t>();
        read += items;
        if (read > kMostJobsBeforeStop || read >= total || !pages.follow(items)) break;
    }
    if (auto warning = pages.warning()) warnings.push_back(std::move(*warning));
    return jobs;
}

} // namespace quav::app::connectors
