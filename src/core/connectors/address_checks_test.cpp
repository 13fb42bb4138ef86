#include "base/json/full_value.hpp"
#include "core/connectors/address_checks.hpp"

#include <gtest/gtest.h>

namespace quav::core::connectors {
namespace {

TEST(AddressChecks, HostKeys) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"https://Airflow.ACME.com:8080/home?x=1", "airflow.acme.com:8080"},
        {"Airflow.Acme/api/v1", "airflow.acme"},
        {"http://a.b?q=1", "a.b"},
        {"http://a.b://c.d/e", "a.b"},
        {"", ""},
    };
    for (const auto& [address, key] : cases) EXPECT_EQ(url_host_key(address), key) << address;
}

TEST(AddressChecks, HttpAddresses) {
    struct Case {
        std::string address;
        std::string fallback;
        std::string outcome; // the cleaned address, or the message
    };
    const std::string long_tail(301 - std::string("https://h/").size(), 'a');
    const std::vector<Case> cases{
        {"  https://airflow.acme//  ", "", "https://airflow.acme"},
        {"", "https://api.airbyte.com/v1", "https://api.airbyte.com/v1"},
        {"   ", "", "'' is not an http(s) address"},
        {"ftp://files.acme", "", "'ftp://files.acme' is not an http(s) address"},
        // A scheme in any case is that scheme, handed on in lower case; the rest as written.
        {"HTTP://acme", "", "http://acme"},
        {" HTTPS://Airflow.ACME/Api/ ", "", "https://Airflow.ACME/Api"},
        {"hTtP://acme:8080", "", "http://acme:8080"},
        {"", "HTTPS://api.airbyte.com/v1", "https://api.airbyte.com/v1"},
        {"FTP://files.acme", "", "'FTP://files.acme' is not an http(s) address"},
        {"HTTPX://acme", "", "'HTTPX://acme' is not an http(s) address"},
        {"HTTP ://acme", "", "'HTTP ://acme' is not an http(s) address"},
        {"acme/x?to=HTTP://b", "", "'acme/x?to=HTTP://b' is not an http(s) address"},
        {"HTTPS://admin:s3cret@acme/x", "", "credentials in the address are not accepted: enter it as 'https://acme/x'"},
        {"https://air flow.acme", "", "'https://air flow.acme' is not an http(s) address"},
        {"https://h/" + long_tail, "", "'https://h/" + long_tail + "' is not an http(s) address"},
        {"https://h/" + long_tail.substr(1), "", "https://h/" + long_tail.substr(1)},
        // A user and password in the address are refused and never shown back.
        {"http://u:p@h", "", "credentials in the address are not accepted: enter it as 'http://h'"},
        {"https://admin:s3cret@airflow.acme:8080/x", "",
         "credentials in the address are not accepted: enter it as 'https://airflow.acme:8080/x'"},
        {"https://airflow.acme/path@v2", "", "https://airflow.acme/path@v2"},
    };
    for (const Case& c : cases) {
        const auto checked = check_http_url(c.address, c.fallback);
        const std::string outcome = checked ? *checked : checked.error().detail;
        EXPECT_EQ(outcome, c.outcome) << c.address;
        if (!checked) {
            EXPECT_EQ(checked.error().kind, model::CoreError::Kind::Input);
        }
    }
}

TEST(AddressChecks, CommandLineValues) {
    const std::string message = "Region may only use letters, digits and - _ . : / @";
    const std::vector<std::pair<std::string, std::string>> cases{
        {"  eu-west-1 ", "eu-west-1"},
        {"eu west 1", message},
        {"", message},
        {std::string(120, 'a'), std::string(120, 'a')},
        {std::string(121, 'a'), message},
        {"r\xC3\xA9gion", message},
        {"-x", message},
        {"--endpoint-url=http://evil", message},
        {"arn:aws:iam::123/role@x", "arn:aws:iam::123/role@x"},
    };
    for (const auto& [value, outcome] : cases) {
        const auto checked = check_cli_value(value, "Region");
        EXPECT_EQ(checked ? *checked : checked.error().detail, outcome) << value;
    }
}

TEST(RunStatus, Words) {
    const std::vector<std::pair<base::json::Value, std::string_view>> cases{
        {{{"status", "Completed"}}, "SUCCEEDED"}, {{{"status", "COMPLETED"}}, "SUCCEEDED"},
        {{{"status", "success"}}, "SUCCEEDED"},   {{{"status", "Failed"}}, "FAILED"},
        {{{"status", "error"}}, "FAILED"},        {{{"status", "Canceled"}}, "CANCELLED"},
        {{{"status", "Cancelled"}}, "CANCELLED"}, {{{"status", "Disabled"}}, "DISABLED"},
        {{{"status", "failed "}}, "RUNNING"},     {{{"status", "paused"}}, "RUNNING"},
        {{{"status", ""}}, "RUNNING"},            {{{"status", 3}}, "RUNNING"},
        {base::json::Value::object(), "RUNNING"}, {"failed", "RUNNING"},
        {base::json::Value::array({"failed"}), "RUNNING"},
    };
    for (const auto& [record, word] : cases) EXPECT_EQ(run_status_word(record), word) << record.dump();
}

} // namespace
} // namespace quav::core::connectors
