/*
 * Runs SQL over Snowflake's REST interface and gathers the result into one set of rows.
 * snowflake_execute does the work on a client that is already signed in: it submits the statement,
 * polls while the answer is 202, then reads the remaining partitions in order. snowflake_query
 * puts a fresh sign-in in front of it, and AccountRunner wraps that behind the platform's runner
 * interface, keeping one row. snowflake_post_json shares only the sign-in and the request
 * building.
 */
#include "app/connectors/snowflake/snowflake_statements.hpp"

#include "base/json/full_value.hpp"
#include "base/try.hpp"
#include "core/model/core_error.hpp"
#include "core/snowflake/result_set_reader.hpp"

#include <fmt/format.h>

#include <thread>

namespace quav::app::connectors::snowflake {

namespace {

using core::model::CoreError;

using core::model::CoreResult;

// At the default interval of 500 ms this is 600 seconds of waiting, plus the time the requests
// take.
constexpr int kMostStatusPolls = 1200;

platform::HttpRequest json_post(std::string url, const base::json::Value& body) {
    return {.method = platform::HttpMethod::post,
            .url = std::move(url),
            .headers = {{"Content-Type", "application/json"}},
            .body = body.dump()};
}

} // namespace

CoreResult<StatementRows> snowflake_execute(SnowflakeClient& client, std::string_view sql,
                                            std::optional<std::size_t> most_rows) {
    // One statement per request, whatever the account's MULTI_STATEMENT_COUNT says: a text that
    // hides a second statement fails instead of running it.
    base::json::Value body{{"statement", sql}, {"timeout", 300}, {"parameters", {{"MULTI_STATEMENT_COUNT", "1"}}}};
    // Role and warehouse are left out when empty, so the user's defaults in Snowflake apply.
    if (!client.connection.role.empty()) body["role"] = client.connection.role;
    if (!client.connection.warehouse.empty()) body["warehouse"] = client.connection.warehouse;
    auto answer = TRY(snowflake_send_text(client, json_post(client.base_url + "/api/v2/statements", body)));

    if (answer.status == 202) {
        // read_result_set needs somewhere to put rows; here only the status address matters.
        core::snowflake::ResultRows ignored;
        const auto status_url = core::snowflake::read_result_set(answer.body, ignored).status_url;
        if (!status_url) return std::unexpected(CoreError::api("no status URL"));
        // The address comes from the answer; the token follows it only on the account's own origin.
        const auto address = platform::url_on_origin(client.base_url, client.base_url + *status_url);
        if (!address) return std::unexpected(CoreError::api("no status URL"));
        // Sleeps before each poll, so the first one isn't sent right after the submission. The
        // count is tested after the sleep: 1,200 polls are sent, and the 1,201st round gives up.
        for (int polls = 1;; ++polls) {
            std::this_thread::sleep_for(client.poll_interval);
            if (polls > kMostStatusPolls) return std::unexpected(CoreError::api("query timed out"));
            answer = TRY(snowflake_send_text(client, {.method = platform::HttpMethod::get, .url = *address}));

            if (answer.status != 202) break;
        }
    }

    // Each answer's text is read into the rows and let go before the next is asked for.
    StatementRows rows;
    // The first answer already carries partition 0 and the column names, which is why the loop
    // below starts at 1 and ignores the later heads.
    auto head = core::snowflake::read_result_set(answer.body, rows.rows);
    // Swapping with an empty string gives the memory back; clear() would keep the capacity.
    std::string().swap(answer.body);
    rows.columns = std::move(head.columns);
    // Always false without a limit. With a limit of 50 and 80 rows in partition 0, no further
    // partition is fetched and the rows are cut to 50.
    const auto enough = [&] { return most_rows && rows.rows.size() >= *most_rows; };
    for (std::size_t partition = 1; partition < head.partitions && !enough(); ++partition) {
        auto part = TRY(snowflake_send_text(client, {.method = platform::HttpMethod::get,
                                                     .url = fmt::format("{}/api/v2/statements/{}?partition={}",
                                                                        client.base_url, head.handle, partition)}));
        (void)core::snowflake::read_result_set(part.body, rows.rows);
    }
    // Only ever shrinks, because enough() has just shown there are at least that many rows.
    if (enough()) rows.rows.resize(*most_rows);
    // A scan holds every statement's rows until it maps them; growth's spare room would
    // otherwise be held with them.
    rows.rows.shrink_to_fit();
    return rows;
}

CoreResult<StatementRows> snowflake_query(const core::snowflake::Connection& connection, std::string_view sql,
                                          const SnowflakeSignIn& options, std::optional<std::size_t> most_rows) {
    auto client = TRY(snowflake_authorize(connection, options));
    return snowflake_execute(client, sql, most_rows);
}

namespace {

// Owns its connection and options, so it can be used after the caller's copies are gone. It keeps
// no client between statements.
class AccountRunner final : public platform::StatementRunner {
public:
    AccountRunner(core::snowflake::Connection connection, SnowflakeSignIn options)
        : connection_(std::move(connection)), options_(std::move(options)) {}

    core::model::CoreResult<platform::StatementRows> run(std::string_view sql) override {
        auto rows = TRY(snowflake_query(connection_, sql, options_, std::size_t{1}));
        platform::StatementRows out{.columns = std::move(rows.columns), .first_row = std::nullopt};
        // A statement without rows leaves first_row empty, which differs from a row whose cells
        // are empty; the column names are returned either way.
        if (!rows.rows.empty()) out.first_row = rows.rows[0].cells();
        return out;
    }

private:
    core::snowflake::Connection connection_;
    SnowflakeSignIn options_;
};

} // namespace

std::unique_ptr<platform::StatementRunner> snowflake_statement_runner(core::snowflake::Connection connection,
                                                                      SnowflakeSignIn options) {
    return std::make_unique<AccountRunner>(std::move(connection), std::move(options));
}

CoreResult<SnowflakeAnswer> snowflake_post_json(const core::snowflake::Connection& connection, std::string_view path,
                                                const base::json::Value& body, std::chrono::milliseconds timeout) {
    // Only the timeout is passed on; the clock, the Entra endpoints and the CA file keep their
    // defaults.
    auto client = TRY(snowflake_authorize(connection, {.timeout = timeout}));
    return snowflake_send(client, json_post(client.base_url + std::string(path), body));
}

} // namespace quav::app::connectors::snowflake
