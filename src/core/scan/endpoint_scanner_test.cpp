#include "core/scan/endpoint_scanner.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace quav::core::scan {
namespace {

struct Expected {
    std::string host;
    EndpointKind kind;
    std::optional<std::string> database = std::nullopt;
    std::optional<std::string> path = std::nullopt;
};

struct Case {
    const char* name;
    std::string text;
    std::vector<Expected> found;
};

TEST(EndpointScanner, FindsEachEndpointOnceWithItsKindDatabaseAndPath) {
    const std::vector<Case> cases = {
        {"empty", "", {}},
        {"no endpoint", "print('hello')\nx = 1\n", {}},
        {"sql connection string with tcp and port",
         "Server=tcp:shop.database.windows.net,1433;Initial Catalog=Orders;User ID=a;Password=secret;",
         {{"shop.database.windows.net", EndpointKind::sql_server, "Orders"}}},
        {"instance name dropped",
         "Data Source=db01.corp.local\\SQLEXPRESS;Database=Sales",
         {{"db01.corp.local", EndpointKind::sql_server, "Sales"}}},
        {"single-label and local servers give nothing",
         "Server=db01;Database=x\nServer=localhost;Database=x\nServer=127.0.0.1;Database=x",
         {}},
        {"postgres connection string without a server key", "Host=pg.corp.net;Database=sales;Username=x", {}},
        {"npgsql marks postgres",
         "Server=pg.corp.net;Database=sales;Npgsql=1",
         {{"pg.corp.net", EndpointKind::postgresql, "sales"}}},
        {"postgres jdbc to localhost", "jdbc:postgresql://localhost:5432/sales", {}},
        {"postgres jdbc with options",
         "url = \"jdbc:postgresql://pg.corp.net:5432/sales?ssl=true\"",
         {{"pg.corp.net", EndpointKind::postgresql, "sales"}}},
        {"sql server jdbc databaseName",
         "jdbc:sqlserver://sql.corp.net:1433;databaseName=Shop;encrypt=true",
         {{"sql.corp.net", EndpointKind::sql_server, "Shop"}}},
        {"oracle thin with sid", "jdbc:oracle:thin:@ora.corp.net:1521:ORCL", {{"ora.corp.net", EndpointKind::oracle}}},
        {"jdbc line wins over a url",
         "jdbc:mysql://my.corp.net/app https://api.partner.io/v1",
         {{"my.corp.net", EndpointKind::mysql, "app"}}},
        {"kafka bootstrap first host",
         "bootstrap.servers=k1.corp.net:9092,k2.corp.net:9092",
         {{"k1.corp.net", EndpointKind::kafka}}},
        {"kafka without port", "bootstrap.servers=k1.corp.net", {}},
        {"event hubs kafka endpoint",
         "bootstrap_servers: 'ns.servicebus.windows.net:9093'",
         {{"ns.servicebus.windows.net", EndpointKind::event_hubs}}},
        {"abfss container and folder",
         "spark.read.load('abfss://raw@lake.dfs.core.windows.net/sales/2024/')",
         {{"lake.dfs.core.windows.net", EndpointKind::azure_storage, std::nullopt, "raw/sales/2024"}}},
        {"abfss container alone",
         "abfss://raw@lake.dfs.core.windows.net",
         {{"lake.dfs.core.windows.net", EndpointKind::azure_storage, std::nullopt, "raw"}}},
        {"service bus queue",
         "sb://bus.servicebus.windows.net/orders",
         {{"bus.servicebus.windows.net", EndpointKind::service_bus, std::nullopt, "orders"}}},
        {"app service has no path",
         "https://shop.azurewebsites.net/api/orders",
         {{"shop.azurewebsites.net", EndpointKind::app_service}}},
        {"unknown https host",
         "fetch('https://api.partner.io/v2/orders')",
         {{"api.partner.io", EndpointKind::http_api}}},
        {"ignored host and below it",
         "https://github.com/a/b https://docs.github.com/x https://www.w3.org/2000/svg",
         {}},
        {"file name host", "see https://cdn.site.json and https://x.html", {}},
        {"redis scheme", "REDISS://cache.corp.net:6380", {{"cache.corp.net", EndpointKind::redis}}},
        {"mongodb srv", "mongodb+srv://user@cluster.corp.net/db", {{"cluster.corp.net", EndpointKind::cosmos_db}}},
        {"same host and database twice",
         "Server=a.corp.net;Database=x\nServer=a.corp.net;Database=x",
         {{"a.corp.net", EndpointKind::sql_server, "x"}}},
        {"same host other database",
         "Server=a.corp.net;Database=x\nServer=a.corp.net;Database=y",
         {{"a.corp.net", EndpointKind::sql_server, "x"}, {"a.corp.net", EndpointKind::sql_server, "y"}}},
        {"second storage path",
         "abfss://a@l.dfs.core.windows.net/x abfss://a@l.dfs.core.windows.net/y abfss://a@l.dfs.core.windows.net/x",
         {{"l.dfs.core.windows.net", EndpointKind::azure_storage, std::nullopt, "a/x"},
          {"l.dfs.core.windows.net", EndpointKind::azure_storage, std::nullopt, "a/y"}}},
        // A workspace host has more than one label before its domain: the whole host, not "7...".
        {"multi-label service host",
         "host: adb-1.7.azuredatabricks.net",
         {{"adb-1.7.azuredatabricks.net", EndpointKind::databricks}}},
        {"snowflake account",
         "account = xy12345.west-europe.azure.snowflakecomputing.com",
         {{"xy12345.west-europe.azure.snowflakecomputing.com", EndpointKind::snowflake}}},
        {"private link storage",
         "acct.privatelink.blob.core.windows.net",
         {{"acct.privatelink.blob.core.windows.net", EndpointKind::azure_storage}}},
        {"service host with database",
         "vault: kv1.vault.azure.net; shop.database.windows.net Database=Orders",
         {{"kv1.vault.azure.net", EndpointKind::key_vault},
          {"shop.database.windows.net", EndpointKind::sql_server, "Orders"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = scan_endpoints(c.text);
        ASSERT_EQ(found.size(), c.found.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].host, c.found[i].host);
            EXPECT_EQ(found[i].kind, c.found[i].kind);
            EXPECT_EQ(found[i].database, c.found[i].database);
            EXPECT_EQ(found[i].path, c.found[i].path);
        }
    }
}

TEST(EndpointScanner, NumbersLinesAlikeWithWindowsLineEnds) {
    const auto unix_lines = scan_endpoints("a\n\nServer=a.corp.net;Database=x\n");
    const auto windows_lines = scan_endpoints("a\r\n\r\nServer=a.corp.net;Database=x\r\n");
    ASSERT_EQ(unix_lines.size(), 1u);
    ASSERT_EQ(windows_lines.size(), 1u);
    EXPECT_EQ(unix_lines[0].line, 3u);
    EXPECT_EQ(windows_lines[0].line, 3u);
    EXPECT_EQ(windows_lines[0].snippet, "Server=a.corp.net;Database=x");
}

TEST(EndpointScanner, MaskLineHidesEverySecretForm) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"  Server=a;Password = hunter2;Database=x ", "Server=a;Password = ***;Database=x"},
        {"pwd=abc&x=1", "pwd=***&x=1"},
        {R"(password = "s3cret value")", R"(password = "***")"},
        {R"({"password": "s3cret"})", R"({"password": "***"})"},
        {"DB_PASSWORD=hunter2", "DB_PASSWORD=***"},
        {"client_secret=abc123", "client_secret=***"},
        {"headers = {'Authorization': 'Bearer eyJhbGciOi.J9.xyz'}", "headers = {'Authorization': 'Bearer ***'}"},
        {"url = https://user:pw123@git.corp.net/repo.git", "url = https://user:***@git.corp.net/repo.git"},
        {"nothing secret here", "nothing secret here"},
    };
    for (const auto& [line, masked] : cases) EXPECT_EQ(mask_line(line), masked) << line;
    EXPECT_EQ(mask_line(std::string(300, 'x')).size(), 160u);
    // Cut by characters, not bytes: a two-byte letter is never split.
    EXPECT_EQ(mask_line(std::string(200, 'x') + "").size(), 160u);
    EXPECT_EQ(mask_line(fmt::format("\xC3\xA9{}", std::string(170, 'e'))),
              fmt::format("\xC3\xA9{}", std::string(159, 'e')));
}

// A finding's evidence line hides what every export hides: each shape the one mask knows (a
// keyword ending a longer name in any case style, "=>", ":=", Slack's app tokens and webhooks,
// URL passwords holding "@" or "/", npm's sign-in), each beside an endpoint, near misses kept.
TEST(EndpointScanner, EvidenceLinesHideEverySecretShapeTheExportsHide) {
    struct Case {
        std::string_view shape;
        std::string_view masked;
    };
    const Case cases[] = {
        {"DB_PASSWORD=CanarySnake01", "DB_PASSWORD=***"},
        {"x-api-key: CanaryKebab02", "x-api-key: ***"},
        {"adminPassword: CanaryCamel03", "adminPassword: ***"},
        {"sqlAdminPassword=CanaryCamel04;", "sqlAdminPassword=***;"},
        {"AZURE_CLIENT_SECRET=CanaryScream05", "AZURE_CLIENT_SECRET=***"},
        {"private_key_passphrase: CanaryLonger06", "private_key_passphrase: ***"},
        {"storageAccountKey=CanaryAccount07", "storageAccountKey=***"},
        {"password => 'CanaryRocket08',", "password => '***',"},
        {"'db_password' => \"CanaryRocket09\"", "'db_password' => \"***\""},
        {"password := \"CanaryGo10\"", "password := \"***\""},
        {"xapp-1-A0123456789-1234567890123-CanarySlack11", "xapp-***"},
        {"https://hooks.slack.com/services/T0CANARY12/B0CANARY12/CanaryHook12abcdef", "https://hooks.slack.com/services/***"},
        {"postgresql://app:p@CanaryAt13@db.example.test:5432/app", "postgresql://app:***@db.example.test:5432/app"},
        {"postgres://app:Canary/Slash14@db.example.test/app", "postgres://app:***@db.example.test/app"},
        {"postgres://app:p@Canary/Mix15@db.example.test/app", "postgres://app:***@db.example.test/app"},
        {"_auth=Q2FuYXJ5MTY=", "_auth=***"},
        {"//npm.example.test/:_authToken=CanaryNpm17", "//npm.example.test/:_authToken=***"},
        {"Authorization: Bearer CanaryBearer18.x", "Authorization: Bearer ***"},
        {"GH=ghp_16C7e42F292c6912E7710c838347Ae178B4a", "GH=ghp_***"},
        {"tokenizer=fast, password_policy, token_url: https://login.example.test",
         "tokenizer=fast, password_policy, token_url: https://login.example.test"},
        {"http://[::1]:8080/a@b my_auth=basic", "http://[::1]:8080/a@b my_auth=basic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shape));
        const auto found = scan_endpoints(fmt::format("  {} at kv1.vault.azure.net  ", c.shape));
        ASSERT_FALSE(found.empty());
        for (const auto& finding : found) {
            EXPECT_EQ(finding.snippet, fmt::format("{} at kv1.vault.azure.net", c.masked));
            EXPECT_EQ(finding.snippet.find("Canary"), std::string::npos);
        }
    }
}

TEST(EndpointKinds, DomainDecidesBeforeSchemeAndBareDomainsAreNotRecognised) {
    struct KindCase {
        std::string host;
        std::optional<std::string> scheme;
        EndpointKind kind;
    };
    const std::vector<KindCase> cases = {
        {"database.windows.net", std::nullopt, EndpointKind::http_api},
        {"s.database.windows.net", std::nullopt, EndpointKind::sql_server},
        {"p.postgres.database.azure.com", std::nullopt, EndpointKind::postgresql},
        {"a.privatelink.blob.core.windows.net", std::nullopt, EndpointKind::azure_storage},
        {"a.privatelink.example.net", std::nullopt, EndpointKind::http_api},
        {"cache.corp.net", "REDISS", EndpointKind::redis},
        {"cluster.corp.net", "mongodb+srv", EndpointKind::cosmos_db},
        {"broker.corp.net", "amqps", EndpointKind::http_api},
        {"a.blob.core.windows.net", "mongodb", EndpointKind::azure_storage},
        {"w.cloud.databricks.com", std::nullopt, EndpointKind::databricks},
        {"s.search.windows.net", std::nullopt, EndpointKind::azure_ai},
    };
    for (const auto& c : cases) {
        const auto scheme = c.scheme ? std::optional<std::string_view>(*c.scheme) : std::nullopt;
        EXPECT_EQ(endpoint_kind_from_host(c.host, scheme), c.kind) << c.host;
    }
}

TEST(EndpointElements, BuildHostAndDatabaseElementsByKind) {
    EndpointFinding sql{.host = "shop.database.windows.net", .database = "OrdersDB", .kind = EndpointKind::sql_server};
    const auto elements = endpoint_element(sql);
    EXPECT_EQ(elements.primary.id, "sqldb:shop.database.windows.net/ordersdb");
    EXPECT_EQ(elements.primary.name, "OrdersDB");
    EXPECT_EQ(elements.primary.technology, "SQL Server database");
    EXPECT_EQ(elements.primary.parent, "host:shop.database.windows.net");
    ASSERT_EQ(elements.supporting.size(), 1u);
    EXPECT_EQ(elements.supporting[0].kind, vocabulary::ElementKind::server);
    EXPECT_EQ(elements.supporting[0].name, "shop");
    EXPECT_EQ(elements.supporting[0].technology, "SQL Server");

    EndpointFinding databricks{.host = "adb-1.azuredatabricks.net", .database = "x", .kind = EndpointKind::databricks};
    const auto lake = endpoint_element(databricks);
    EXPECT_EQ(lake.primary.kind, vocabulary::ElementKind::data_lake);
    EXPECT_TRUE(lake.supporting.empty());

    EndpointFinding api{.host = "api.partner.io", .kind = EndpointKind::http_api};
    const auto external = endpoint_element(api);
    EXPECT_EQ(external.primary.kind, vocabulary::ElementKind::software_system);
    EXPECT_EQ(external.primary.technology, "HTTP API");
    EXPECT_EQ(external.primary.tags, std::vector<std::string>{"external"});
}

} // namespace
} // namespace quav::core::scan
