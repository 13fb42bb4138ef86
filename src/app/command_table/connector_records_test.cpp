/*
 * Checks how the connector commands' JSON arguments are read into request records, and that a
 * refused argument ends a command before it opens a connection. The first test sends each command
 * name and text through outcome, which picks the record type, and outcome_of, which does the
 * reading, then compares the result with `read` or with the whole refusal. The second runs a
 * Dispatcher over a table of one entry, whose body makes an HTTP request to a loopback listener.
 * The listener's count must stay at zero through the refusals and reach one for a request that
 * reads.
 */
#include "app/commands/dispatch.hpp"
#include "app/commands/dispatch_test_support.hpp"
#include "app/connectors/api/api_records.hpp"
#include "app/connectors/azure/azure_records.hpp"
#include "app/connectors/connector_http_client.hpp"
#include "app/connectors/databricks/databricks_records.hpp"
#include "app/connectors/dbt/dbt_records.hpp"
#include "app/connectors/powerbi/powerbi_records.hpp"
#include "app/connectors/schedulers/scheduler_records.hpp"
#include "app/connectors/snowflake/snowflake_records.hpp"
#include "app/connectors/sources/source_records.hpp"
#include "app/connectors/sqlserver/sqlserver_records.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <fmt/format.h>
#include <string>
#include <thread>

namespace quav::app::commands {
namespace {

namespace json = base::json;

// Reads the text as R through Arguments and folds both results into one string, `read` or the
// refusal, so a table of cases can hold either. Text that isn't JSON fails the test, yet the read
// still runs, on a default Value.
template <class R>
std::string outcome_of(std::string_view command, std::string_view text) {
    auto parsed = json::parse(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    // The reader keeps a reference: the payload lives as long as it does.
    const json::Value payload = parsed.value_or(json::Value());
    const Arguments args(command, payload);
    auto read = args.request<R>();
    return read ? "read" : read.error();
}

// Turns a command name known only at run time into the record type outcome_of needs at compile
// time. A name without a branch gives `no such command`, which no case expects, so a case for a
// new command fails until its branch is added here.
std::string outcome(std::string_view command, std::string_view text) {
    if (command == "scheduler_import") return outcome_of<connectors::schedulers::SchedulerImportRequest>(command, text);
    if (command == "source_import") return outcome_of<connectors::sources::SourceImportRequest>(command, text);
    if (command == "api_import") return outcome_of<connectors::api::ApiImportRequest>(command, text);
    if (command == "api_probe") return outcome_of<connectors::api::ApiProbeRequest>(command, text);
    if (command == "dbt_import") return outcome_of<connectors::dbt::DbtImportRequest>(command, text);
    if (command == "azure_scan") return outcome_of<connectors::azure::AzureScanRequest>(command, text);
    if (command == "pbi_workspaces") return outcome_of<connectors::powerbi::PbiWorkspacesRequest>(command, text);
    if (command == "pbi_scan") return outcome_of<connectors::powerbi::PbiScanRequest>(command, text);
    if (command == "snowflake_databases")
        return outcome_of<connectors::snowflake::SnowflakeDatabasesRequest>(command, text);
    if (command == "snowflake_scan") return outcome_of<connectors::snowflake::SnowflakeScanRequest>(command, text);
    if (command == "sql_databases") return outcome_of<connectors::sqlserver::SqlDatabasesRequest>(command, text);
    if (command == "sql_scan") return outcome_of<connectors::sqlserver::SqlScanRequest>(command, text);
    if (command == "dbx_connect") return outcome_of<connectors::databricks::DbxConnectRequest>(command, text);
    if (command == "dbx_sync") return outcome_of<connectors::databricks::DbxSyncRequest>(command, text);
    if (command == "dbx_import_files") return outcome_of<connectors::databricks::DbxImportFilesRequest>(command, text);
    if (command == "dbx_ml_scan") return outcome_of<connectors::databricks::DbxMlScanRequest>(command, text);
    return "no such command";
}

// Every argument of each command is read once, in the command's order; the first fault is the
// one told, named by its argument.
TEST(ConnectorRequests, EachCommandReadsItsArgumentsOrTellsTheFirstFault) {
    struct Case {
        const char* command;
        const char* request;
        const char* outcome;
    };
    // Several cases hold two faults to fix which is told: for dbt_import with `options` and
    // `cloud` both empty it is the missing `path` of `options`, and for snowflake_scan the missing
    // `account` comes before the negative `lineage_days`. A wrong value is named by its kind alone
    // where the record can hold a secret, so a whole connection string is told as `a string`,
    // while the `paths` of dbx_import_files are quoted back as `string "a.csv"`. An optional
    // argument given as null, such as `cloud` or `paths`, reads as if it were left out.
    const Case cases[] = {
        {"scheduler_import", R"({"source":{"tool":"airflow","url":"u"}})", "read"},
        {"scheduler_import", R"({"source":{"tool":"airflow","user":"u"}})",
         "invalid args `source` for command `scheduler_import`: missing field `url`"},
        {"source_import", R"({"source":{"tool":"jira","url":"u","token":"t"}})", "read"},
        {"source_import", R"({})",
         "invalid args `source` for command `source_import`: command source_import missing "
         "required key source"},
        {"api_import", R"({"options":{}})", "read"},
        {"api_probe", R"({"targets":["http://h"],"auth":{"header":"x-api-key","value":"k"}})", "read"},
        {"api_probe", R"({"auth":{}})",
         "invalid args `targets` for command `api_probe`: command api_probe missing required key targets"},
        {"api_probe", R"({"targets":[],"auth":{"value":["eyJ-s"]}})",
         "invalid args `auth` for command `api_probe`: invalid type: sequence, expected a string"},
        {"dbt_import", R"({"options":{"path":"p"}})", "read"},
        {"dbt_import", R"({"options":{"path":"p"},"cloud":null})", "read"},
        {"dbt_import", R"({"options":{"path":"p"},"cloud":{}})",
         "invalid args `cloud` for command `dbt_import`: missing field `account`"},
        {"dbt_import", R"({"options":{},"cloud":{}})",
         "invalid args `options` for command `dbt_import`: missing field `path`"},
        {"dbt_import", R"({"options":{"path":"p"},"cloud":"eyJ-s"})",
         "invalid args `cloud` for command `dbt_import`: invalid type: a string, expected struct DbtCloud"},
        {"azure_scan", R"({"options":{}})", "read"},
        {"pbi_workspaces", R"({"auth":{}})", "read"},
        {"pbi_workspaces", R"({"auth":"eyJ-s"})",
         "invalid args `auth` for command `pbi_workspaces`: invalid type: a string, expected struct Auth"},
        {"pbi_scan", R"({"auth":{},"options":{}})", "read"},
        {"pbi_scan", R"({"auth":{}})",
         "invalid args `options` for command `pbi_scan`: command pbi_scan missing required key options"},
        {"snowflake_databases", R"({"connection":{"account":"a"}})", "read"},
        {"snowflake_scan", R"({"connection":{"account":"a"}})",
         "invalid args `options` for command `snowflake_scan`: command snowflake_scan missing required key options"},
        {"snowflake_scan", R"({"connection":{},"options":{"lineage_days":-1}})",
         "invalid args `connection` for command `snowflake_scan`: missing field `account`"},
        {"sql_databases", R"({"connection":"Server=db;Password=hunter2"})",
         "invalid args `connection` for command `sql_databases`: invalid type: a string, expected struct Connection"},
        {"sql_scan", R"({"connection":{"server":"s","auth":{"method":"windows"}},"options":{}})",
         "invalid args `options` for command `sql_scan`: missing field `databases`"},
        {"sql_scan", R"({"connection":{"server":"s","auth":{"method":"windows"}},"options":{"databases":[]}})", "read"},
        {"dbx_connect", R"({"credentials":{"method":"token","host":"h","token":"t"}})", "read"},
        {"dbx_connect", R"({})",
         "invalid args `credentials` for command `dbx_connect`: command dbx_connect missing required key credentials"},
        {"dbx_sync", R"({"options":{"warehouse_id":"w","days":30}})", "read"},
        {"dbx_sync", R"({"options":["w"]})",
         "invalid args `options` for command `dbx_sync`: invalid type: sequence, expected struct SyncOptions"},
        {"dbx_import_files", R"({"paths":["a.json"],"options":{"days":5}})", "read"},
        {"dbx_import_files", R"({"options":{}})", "read"},
        {"dbx_import_files", R"({"options":{},"paths":null})", "read"},
        {"dbx_import_files", R"({"options":{},"paths":"a.csv"})",
         "invalid args `paths` for command `dbx_import_files`: invalid type: string \"a.csv\", expected a sequence"},
        {"dbx_import_files", R"({"paths":["a.json"]})",
         "invalid args `options` for command `dbx_import_files`: command "
         "dbx_import_files missing required key options"},
        {"dbx_ml_scan", R"({"options":{"versions":2.0}})",
         "invalid args `options` for command `dbx_ml_scan`: invalid type: floating point `2.0`, expected usize"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(c.command, c.request), c.outcome) << c.command << " " << c.request;
}

// Counts the connections made to a loopback port, closing each at once.
class LoopbackListener {
public:
    LoopbackListener() {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // The port in address is still zero, so bind takes a free one, and getsockname writes the
        // chosen number back into address for port_. The three calls depend on this order, and the
        // first to fail skips the rest and marks the test as failed.
        if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(socket_, 8) != 0 ||
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            ADD_FAILURE() << "no loopback listener";
        port_ = ntohs(address.sin_port);
        // Started last, when socket_ and port_ are set, because the loop uses the socket at once.
        thread_ = std::jthread([this](const std::stop_token& stop) {
            while (!stop.stop_requested()) {
                pollfd waiting{socket_, POLLIN, 0};
                // Waiting at most 50 milliseconds at a time lets the loop see a stop request soon
                // after it is made. A timeout or an error goes back to the stop check, so accept
                // is reached only when poll has reported something.
                if (::poll(&waiting, 1, 50) <= 0) continue;
                const int connection = ::accept(socket_, nullptr, nullptr);
                if (connection >= 0) {
                    // Counted before the close: a client that has seen its connection end can then
                    // rely on the count being up already, which the test's last check needs.
                    ++accepted_;
                    ::close(connection);
                }
            }
        });
    }
    // The thread must be finished before the socket is closed, since it polls and accepts on it.
    // The jthread's own destructor would stop and join it only after this body, when the
    // descriptor is already gone.
    ~LoopbackListener() {
        thread_.request_stop();
        thread_.join();
        ::close(socket_);
    }
    // The thread holds `this` and the destructor closes the socket, so a copy would close the same
    // descriptor twice.
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] int accepted() const { return accepted_; }

private:
    int socket_ = -1;
    int port_ = 0;
    // Raised by the listener's thread and read by the test's, hence atomic.
    std::atomic<int> accepted_{0};
    std::jthread thread_;
};

// The scheduler import as far as its first request: the Airflow address it was given.
CommandResult scheduler_import_body(CommandCall& call) {
    // TRY leaves with the refusal here, so the request further down can't run on arguments that
    // didn't read.
    const auto request = TRY(call.request<connectors::schedulers::SchedulerImportRequest>());
    const auto* airflow = std::get_if<core::schedulers::Source::Airflow>(&request.source.variant);
    // A source of another tool answers null without any request, so the cases that expect a
    // connection have to use Airflow.
    if (airflow == nullptr) return std::string(kNullReply);
    // The result of get is dropped. The listener closes each connection without answering, so no
    // useful reply can come, and the test needs only the connection itself.
    if (auto client = connectors::connector_http_client(std::chrono::seconds(5)))
        (void)client->get(airflow->url + "/api/v1/dags");
    return std::string(kNullReply);
}

// Given to the Dispatcher in place of the program's table, so that the name runs the body above.
constexpr std::array kTable{CommandEntry{"scheduler_import", Runs::async, scheduler_import_body}};

TEST(ConnectorRequests, ARefusedArgumentSendsNoRequest) {
    LoopbackListener listener;
    const std::string url = fmt::format("http://127.0.0.1:{}", listener.port());
    AppStates states(testing::two_table_model());
    AppHandle handle;
    Dispatcher dispatcher(states, handle, 1, kTable);
    const std::string prefix = "invalid args `source` for command `scheduler_import`: ";
    // Two of the refusals carry the listener's own address next to the faulty field, so a request
    // sent in spite of the fault would be counted. The other two have no address at all. In the
    // texts passed to fmt::format a doubled brace stands for a single one.
    const std::pair<std::string, std::string> refusals[] = {
        {R"({"source":{"tool":"airflow","user":"u"}})", prefix + "missing field `url`"},
        {fmt::format(R"({{"source":{{"tool":"airflow","url":"{}","secret":["tok-9f"]}}}})", url),
         prefix + "invalid type: sequence, expected a string"},
        {fmt::format(R"({{"source":{{"tool":"airflow","url":"{}","user":null}}}})", url),
         prefix + "invalid type: null, expected a string"},
        {R"({})", prefix + "command scheduler_import missing required key source"},
    };
    for (const auto& [request, message] : refusals) {
        // The call goes through the dispatcher rather than straight to the body, so the message
        // compared is the one a caller of the command gets.
        const auto reply = testing::call(dispatcher, "scheduler_import", request);
        EXPECT_FALSE(reply.ok) << request;
        EXPECT_EQ(reply.body, message);
    }
    EXPECT_EQ(listener.accepted(), 0);
    // The same listener does hear a source that reads.
    EXPECT_TRUE(testing::call(dispatcher, "scheduler_import",
                              fmt::format(R"({{"source":{{"tool":"airflow","url":"{}"}}}})", url))
                    .ok);
    EXPECT_EQ(listener.accepted(), 1);
}

} // namespace
} // namespace quav::app::commands
