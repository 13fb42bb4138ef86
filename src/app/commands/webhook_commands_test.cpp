#include "app/commands/webhook_commands.hpp"

#include "app/commands/dispatch_test_support.hpp"
#include "base/test_source_dir.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quav::app::commands {
namespace {

using testing::App;
using testing::call;

TEST(WebhookAddress, TakesTrimmedHttpsAddressesOnly) {
    const std::string refused = "the webhook address must start with https://";
    const std::string long_tail(2000 - std::string_view("https://x/").size(), 'a');
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"  https://hooks.example/T1/abc \n", "https://hooks.example/T1/abc"},
        {"https://x/" + long_tail, "https://x/" + long_tail},
        {"https://x/" + long_tail + "a", std::nullopt},
        {"http://hooks.example/T1", std::nullopt},
        {"HTTPS://hooks.example/T1", std::nullopt},
        {"https://user:secret@hooks.example/T1", std::nullopt},
        {"https://hooks.example/T1?who=a@b", "https://hooks.example/T1?who=a@b"},
        {"", std::nullopt},
    };
    for (const auto& [url, accepted] : cases) {
        const auto address = webhook_address(url);
        ASSERT_EQ(address.has_value(), accepted.has_value()) << url.substr(0, 60);
        if (accepted) EXPECT_EQ(*address, *accepted);
        else EXPECT_EQ(core::model::fmt_core_error(address.error()), refused);
    }
}

TEST(WebhookBody, SendsTheFirst3500CharactersWhole) {
    EXPECT_EQ(webhook_body(""), R"({"text":""})");
    EXPECT_EQ(webhook_body("a \"quoted\" </script>"), R"({"text":"a \"quoted\" </script>"})");
    std::string long_text;
    for (int at = 0; at < 4000; ++at) long_text += at % 2 == 0 ? "\u00e9" : "x";
    std::string expected_text;
    for (int at = 0; at < 3500; ++at) expected_text += at % 2 == 0 ? "\u00e9" : "x";
    EXPECT_EQ(webhook_body(long_text), R"({"text":")" + expected_text + R"("})");
}

TEST(WebhookStatusLine, NamesTheStandardPhrase) {
    const std::pair<long, std::string_view> cases[] = {
        {400, "400 Bad Request"},           {404, "404 Not Found"},           {302, "302 Found"},
        {599, "599 <unknown status code>"}, {503, "503 Service Unavailable"},
    };
    for (const auto& [status, line] : cases) EXPECT_EQ(status_line(status), line);
}

// The receiver of tests/fixtures/webhook, with a certificate for 127.0.0.1 made here.
class WebhookReceiver : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder of each test's own: the client keeps what it read of a trusted file by the
        // file's name, and each test makes its certificate anew.
        folder_ = std::filesystem::temp_directory_path() /
                  fmt::format("quav-webhook-{}-{}", ::getpid(),
                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
        const std::string make_certificate =
            fmt::format("openssl req -x509 -newkey rsa:2048 -nodes -keyout '{0}/key.pem' -out '{0}/cert.pem' -days 1 "
                        "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1",
                        folder_.string());
        ASSERT_EQ(std::system(make_certificate.c_str()), 0);
        const std::string start =
            fmt::format("node '{}/tests/fixtures/webhook/receiver.mjs' '{}/cert.pem' '{}/key.pem' '{}/log'",
                        QUAV_SOURCE_DIR, folder_.string(), folder_.string(), folder_.string());
        receiver_ = ::popen(start.c_str(), "r");
        ASSERT_NE(receiver_, nullptr);
        char line[32] = {};
        ASSERT_NE(std::fgets(line, sizeof line, receiver_), nullptr);
        port_ = std::atoi(line);
        ASSERT_GT(port_, 0);
    }

    void TearDown() override {
        if (receiver_ != nullptr) {
            const std::string quit = url("/quit");
            (void)send_webhook({.address = quit, .body = "{}", .extra_ca_file = certificate()});
            ::pclose(receiver_);
        }
        std::filesystem::remove_all(folder_);
    }

    [[nodiscard]] std::string url(std::string_view path) const {
        return fmt::format("https://127.0.0.1:{}{}", port_, path);
    }
    [[nodiscard]] std::string certificate() const { return (folder_ / "cert.pem").string(); }

    [[nodiscard]] std::vector<std::string> received() const {
        std::ifstream log(folder_ / "log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(log, line);) lines.push_back(line);
        return lines;
    }

    std::filesystem::path folder_;
    FILE* receiver_ = nullptr;
    int port_ = 0;
};

TEST_F(WebhookReceiver, PostsTheTextAndReportsTheAnswer) {
    App app;
    app.app.set_webhook_extra_ca(certificate());
    const auto post = [&](std::string path, std::string text) {
        return call(app.dispatcher, "post_webhook", fmt::format(R"({{"url":" {} ","text":"{}"}})", url(path), text));
    };
    const auto accepted = post("/204", "Crit: the last run failed.");
    EXPECT_TRUE(accepted.ok) << accepted.body;
    EXPECT_EQ(accepted.body, "null");
    struct Case {
        std::string path;
        std::string error;
    };
    const Case cases[] = {
        {"/400", "the webhook answered 400 Bad Request"},
        {"/599", "the webhook answered 599 <unknown status code>"},
        // A redirect is reported, never followed: the address's secret stays with its own host.
        {"/302", "the webhook answered 302 Found"},
    };
    for (const Case& c : cases) {
        const auto reply = post(c.path, "x");
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.body, c.error);
    }
    const auto lines = received();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0],
              R"({"path":"/204","type":"application/json","body":"{\"text\":\"Crit: the last run failed.\"}"})");

    // Refused addresses never reach the receiver.
    const auto plain =
        call(app.dispatcher, "post_webhook", fmt::format(R"({{"url":"http://127.0.0.1:{}/204","text":"x"}})", port_));
    EXPECT_EQ(plain.body, "the webhook address must start with https://");
    const auto too_long =
        call(app.dispatcher, "post_webhook",
             fmt::format(R"({{"url":"{}","text":"x"}})", url("/" + std::string(2001, 'a')).substr(0, 2001)));
    EXPECT_EQ(too_long.body, "the webhook address must start with https://");
    EXPECT_EQ(received().size(), 4u);
}

// The channel is outside the program: a secret pasted into an element's name or note leaves masked.
TEST_F(WebhookReceiver, ThePostedTextLeavesMasked) {
    App app;
    app.app.set_webhook_extra_ca(certificate());
    const auto reply = call(app.dispatcher, "post_webhook",
                            fmt::format(R"({{"url":"{}","text":"Crit: orders (db_password=hunter2; retry) failed"}})", url("/204")));
    ASSERT_TRUE(reply.ok) << reply.body;
    const auto lines = received();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], R"({"path":"/204","type":"application/json","body":"{\"text\":\"Crit: orders (db_password=***; retry) failed\"}"})");
}

TEST_F(WebhookReceiver, AnUntrustedCertificateOrAStallIsUnreachableWithoutTheAddress) {
    App app;
    const auto untrusted =
        call(app.dispatcher, "post_webhook", fmt::format(R"({{"url":"{}","text":"x"}})", url("/204")));
    EXPECT_FALSE(untrusted.ok);
    EXPECT_TRUE(untrusted.body.starts_with("could not reach the service: ")) << untrusted.body;
    EXPECT_EQ(untrusted.body.find("127.0.0.1"), std::string::npos) << untrusted.body;

    const std::string stall = url("/stall");
    const auto stalled = send_webhook(
        {.address = stall, .body = "{}", .timeout = std::chrono::milliseconds(500), .extra_ca_file = certificate()});
    ASSERT_FALSE(stalled.has_value());
    const std::string text = core::model::fmt_core_error(stalled.error());
    EXPECT_TRUE(text.starts_with("could not reach the service: ")) << text;
    EXPECT_EQ(text.find("127.0.0.1"), std::string::npos) << text;
}

} // namespace
} // namespace quav::app::commands
