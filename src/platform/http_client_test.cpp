#include "platform/http_client.hpp"

#include "support/closed_port.hpp"
#include "platform/replay_server_test_support.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>

namespace quav::platform {
namespace {

using testing::ReplayServer;
using testing::ScriptedReply;
using testing::TestCertificates;
using namespace std::chrono_literals;

TEST(HttpClientRules, CredentialsTravelOnlyWhereNobodyReadsThemOnTheWay) {
    const std::pair<std::string_view, bool> cases[] = {
        {"https://api.github.com/user", true}, {"HTTPS://dev.azure.com/org", true},
        {"http://127.0.0.1:8080/x", true},     {"http://127.0.0.1", true},
        {"http://127.0.0.2/x", false},         {"http://127.0.0.1.evil.example/", false},
        {"http://api.github.com/user", false}, {"ftp://127.0.0.1/", false},
        {"http://user:pw@127.0.0.2/", false},  {"not an address", false},
    };
    for (const auto& [url, allowed] : cases) EXPECT_EQ(may_carry_credentials(url), allowed) << url;
    for (const std::string_view name : {"Authorization", "proxy-authorization", "Cookie", "X-Api-Key", "PRIVATE-TOKEN",
                                        "X-Client-Secret", "X-Password", "X-Tableau-Auth", "TOKEN"})
        EXPECT_TRUE(is_credential_header(name)) << name;
    for (const std::string_view name : {"Accept", "Content-Type", "User-Agent"})
        EXPECT_FALSE(is_credential_header(name));
}

TEST(HttpClientRules, PagingLinksAreFollowedOnTheBaseOriginOnly) {
    struct Case {
        std::string_view base;
        std::string_view candidate;
        std::optional<std::string_view> followed;
    };
    const Case cases[] = {
        {"https://api.example.com/v1/items?page=1", "https://api.example.com/v1/items?page=2",
         "https://api.example.com/v1/items?page=2"},
        {"https://api.example.com/v1/items", "/api/v2/statements/01b?partition=1",
         "https://api.example.com/api/v2/statements/01b?partition=1"},
        {"https://api.example.com/v1/items", "page2", "https://api.example.com/v1/page2"},
        {"https://API.Example.com/v1", "https://api.example.com:443/v1?x=1", "https://api.example.com:443/v1?x=1"},
        {"https://api.example.com/v1", "https://api.example.com/v1#frag", "https://api.example.com/v1"},
        // Another host, scheme or port is another origin.
        {"https://api.example.com/v1", "https://evil.example/v1", std::nullopt},
        {"https://api.example.com/v1", "http://api.example.com/v1", std::nullopt},
        {"https://api.example.com/v1", "https://api.example.com:8443/v1", std::nullopt},
        {"https://api.example.com/v1", "//evil.example/v1", std::nullopt},
        {"https://api.example.com/v1", "https://api.example.com.evil.example/v1", std::nullopt},
        {"https://api.example.com/v1", "https://user:pw@api.example.com/v1", std::nullopt},
        {"https://api.example.com/v1", "file:///etc/passwd", std::nullopt},
        {"https://api.example.com/v1", "javascript:alert(1)", std::nullopt},
        {"https://api.example.com/v1", "", std::nullopt},
        {"https://api.example.com/v1", "/next page", std::nullopt},
        {"https://api.example.com/v1", "/next\r\nHost: evil", std::nullopt},
        {"not an address", "/v1", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto followed = url_on_origin(c.base, c.candidate);
        EXPECT_EQ(followed, c.followed ? std::optional<std::string>(*c.followed) : std::nullopt) << c.candidate;
    }
}

TEST(HttpClientRules, LinkHeadersGiveTheirNextTarget) {
    const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
        {R"(<https://api.github.com/user/repos?page=2>; rel="next", <https://api.github.com/user/repos?page=5>; rel="last")",
         "https://api.github.com/user/repos?page=2"},
        {R"(<https://x/?page=1>; rel="prev", <https://x/?page=3>; rel="next")", "https://x/?page=3"},
        {R"(</items?cursor=abc>; rel=next)", "/items?cursor=abc"},
        {R"(<https://x/a>; title="a, b; rel=next"; rel="last", <https://x/b>; REL="Next")", "https://x/b"},
        {R"(<https://x/c>; rel="prefetch next")", "https://x/c"},
        {R"(<https://x/?page=5>; rel="last")", std::nullopt},
        {R"(<https://x/?page=5>; rel="nextpage")", std::nullopt},
        {"", std::nullopt},
        {"<unterminated; rel=next", std::nullopt},
        {"garbage, ;;; ,,", std::nullopt},
    };
    for (const auto& [header, next] : cases)
        EXPECT_EQ(link_next(header), next ? std::optional<std::string>(*next) : std::nullopt) << header;
}

TEST(HttpClientRules, OnlyLocalServersReplaceAServiceAddress) {
    const std::pair<std::string_view, bool> cases[] = {
        {"http://127.0.0.1:8080", true},     {"https://127.0.0.1:443/", true},  {"http://127.0.0.1", false},
        {"http://127.0.0.1:0", false},       {"http://127.0.0.1:99999", false}, {"http://127.0.0.1:80/api", false},
        {"http://127.0.0.2:80", false},      {"http://localhost:80", false},    {"https://api.example.com", false},
        {"http://127.0.0.1:80@evil", false}, {"ftp://127.0.0.1:21", false},
    };
    for (const auto& [url, accepted] : cases) EXPECT_EQ(is_local_base_url(url), accepted) << url;
    // A service the environment does not name keeps its own address.
    EXPECT_EQ(service_base_url("NOT_NAMED_BY_ANY_TEST", "https://api.example.com"), "https://api.example.com");
}

// The environment's test switches are asked when they are used. A test program points one suite
// after another at servers of their own, each signed by an authority of its own: a trusted file
// or an address kept from the first use refused the next suite's certificate or sent its requests
// to the public service.
TEST(HttpClientRules, EachClientTrustsAndEachAddressIsWhatTheEnvironmentNamesWhenAsked) {
    struct Unset {
        ~Unset() {
            ::unsetenv("RUVEK_TEST_CA_FILE");
            ::unsetenv("RUVEK_BASE_URL_SWITCHED_SERVICE");
        }
    } unset;
    for (int suite = 0; suite < 3; ++suite) {
        SCOPED_TRACE(suite);
        const TestCertificates certificates;
        ASSERT_TRUE(certificates.valid()) << "openssl could not make the test certificates";
        ReplayServer server(ReplayServer::Scheme::https, &certificates);
        server.script("/ok", {.body = "[]"});
        ::setenv("RUVEK_TEST_CA_FILE", certificates.ca_file().c_str(), 1);
        ::setenv("RUVEK_BASE_URL_SWITCHED_SERVICE", (server.origin() + "/").c_str(), 1);
        const std::string base = service_base_url("SWITCHED_SERVICE", "https://api.example.com");
        EXPECT_EQ(base, server.origin());
        auto client = HttpClient::create();
        ASSERT_TRUE(client);
        const auto answer = client->get(base + "/ok");
        ASSERT_TRUE(answer) << answer.error().text();
        EXPECT_EQ(answer->status, 200);
        EXPECT_EQ(server.requests().size(), 1U);
    }
    ::unsetenv("RUVEK_BASE_URL_SWITCHED_SERVICE");
    EXPECT_EQ(service_base_url("SWITCHED_SERVICE", "https://api.example.com"), "https://api.example.com");
}

// One CA for the suite; each test starts the servers it needs.
class ReplayedService : public ::testing::Test {
protected:
    static void SetUpTestSuite() { certificates_ = new TestCertificates(); }
    static void TearDownTestSuite() {
        delete certificates_;
        certificates_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(certificates_->valid()) << "openssl could not make the test certificates"; }

    static HttpClient trusting_client(std::chrono::milliseconds timeout = 10s) {
        auto client = HttpClient::create({.timeout = timeout, .extra_ca_file = certificates_->ca_file()});
        EXPECT_TRUE(client.has_value());
        return std::move(*client);
    }

    static TestCertificates* certificates_;
};

TestCertificates* ReplayedService::certificates_ = nullptr;

TEST_F(ReplayedService, AnUntrustedCertificateIsRefusedAndTheTestCaIsTrustedBesideTheSystemBundle) {
    ReplayServer server(ReplayServer::Scheme::https, certificates_);
    server.script("/ok", {.body = "[]"});
    auto plain = HttpClient::create();
    ASSERT_TRUE(plain);
    const auto refused = plain->get(server.url("/ok?token=SECRET1"), {{"Authorization", "Bearer SECRET2"}});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().text().find("certificate"), std::string::npos) << refused.error().text();
    EXPECT_TRUE(refused.error().text().starts_with("127.0.0.1")) << refused.error().text();
    EXPECT_EQ(refused.error().text().find("SECRET"), std::string::npos);
    EXPECT_TRUE(server.requests().empty());

    const auto trusted = trusting_client().get(server.url("/ok"));
    ASSERT_TRUE(trusted) << trusted.error().text();
    EXPECT_EQ(trusted->status, 200);
    EXPECT_EQ(trusted->body, "[]");
    EXPECT_EQ(trusted->header("content-type"), "application/json");

    // Trust is shared between clients of the same files only: one that trusts the test CA must
    // not lend it to a client made afterwards without it.
    auto later = HttpClient::create();
    ASSERT_TRUE(later);
    const auto refused_again = later->get(server.url("/ok"));
    ASSERT_FALSE(refused_again);
    EXPECT_NE(refused_again.error().text().find("certificate"), std::string::npos) << refused_again.error().text();
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(ReplayedService, ManyPagesShareOneHandshakeAndFollowLinkNextOnTheirOrigin) {
    ReplayServer server(ReplayServer::Scheme::https, certificates_);
    for (int page = 1; page <= 20; ++page) {
        ScriptedReply reply{.body = fmt::format(R"([{}])", page)};
        // Relative, absolute, and at the end a link to another host that must not be followed.
        if (page < 20) reply.headers.emplace_back("Link", fmt::format(R"(</p{}>; rel="next")", page + 1));
        else reply.headers.emplace_back("Link", R"(<https://127.0.0.2:1/p21>; rel="next")");
        server.script(fmt::format("/p{}", page), std::move(reply));
    }
    HttpClient client = trusting_client();
    std::optional<std::string> next = server.url("/p1");
    std::string bodies;
    while (next) {
        const auto answer = client.get(*next, {{"Authorization", "Bearer T"}});
        ASSERT_TRUE(answer) << answer.error().text();
        bodies += answer->body;
        next = next_page_from_link(*answer);
    }
    EXPECT_EQ(server.requests().size(), 20u);
    EXPECT_EQ(server.handshakes(), 1);
    EXPECT_EQ(bodies.substr(0, 9), "[1][2][3]");
    EXPECT_TRUE(bodies.ends_with("[20]"));
    EXPECT_EQ(server.requests().back().headers.at("authorization"), "Bearer T");
}

TEST_F(ReplayedService, AStallEndsAtTheTimeOutNamingTheHostOnly) {
    ReplayServer server(ReplayServer::Scheme::https, certificates_);
    server.script("/stall", {.body = "[]", .stall = 10s});
    HttpClient client = trusting_client(1s);
    const auto started = std::chrono::steady_clock::now();
    const auto stalled = client.get(server.url("/stall?sig=SECRET"), {{"X-Api-Key", "SECRET"}});
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(stalled);
    // Well short of the ten-second stall, however loaded the machine: the time limit ended it.
    EXPECT_GE(took, 500ms);
    EXPECT_LT(took, 8s);
    EXPECT_TRUE(stalled.error().text().starts_with("127.0.0.1")) << stalled.error().text();
    EXPECT_EQ(stalled.error().text().find("SECRET"), std::string::npos) << stalled.error().text();
    EXPECT_EQ(stalled.error().text().find("/stall"), std::string::npos) << stalled.error().text();
}

TEST_F(ReplayedService, RedirectsAreFollowedFiveTimesOnTheSameOriginAndNeverElsewhere) {
    ReplayServer server(ReplayServer::Scheme::http);
    ReplayServer elsewhere(ReplayServer::Scheme::http, nullptr, "127.0.0.2");
    for (int hop = 0; hop < 7; ++hop)
        server.script(fmt::format("/r{}", hop),
                      {.status = hop % 2 == 0 ? 302 : 307, .headers = {{"Location", fmt::format("/r{}", hop + 1)}}});
    server.script("/end", {.body = "done"});
    server.script("/away", {.status = 302, .headers = {{"Location", elsewhere.url("/x")}}});
    elsewhere.script("/x", {.body = "taken"});
    HttpClient client = trusting_client();

    // Five hops land; a sixth is refused.
    server.script("/r4", {.status = 308, .headers = {{"Location", "/end"}}});
    const auto five = client.get(server.url("/r0"), {{"Authorization", "Bearer T"}});
    ASSERT_TRUE(five) << five.error().text();
    EXPECT_EQ(five->body, "done");
    EXPECT_EQ(five->url, server.url("/end"));
    EXPECT_EQ(server.requests().back().headers.at("authorization"), "Bearer T");
    server.script("/r4", {.status = 302, .headers = {{"Location", "/r5"}}});
    const auto six = client.get(server.url("/r0"));
    ASSERT_FALSE(six);
    EXPECT_EQ(six.error().text(), "127.0.0.1 redirected more than 5 times");

    // A bearer redirected to another host sends nothing there.
    const auto away = client.get(server.url("/away"), {{"Authorization", "Bearer SECRET"}});
    ASSERT_FALSE(away);
    EXPECT_EQ(away.error().text(),
              "127.0.0.1 redirected to another address; only redirects on the same host are followed");
    EXPECT_TRUE(elsewhere.requests().empty());

    // A webhook gets its 3xx back as it came.
    const auto reported = client.send({.url = server.url("/away"), .redirects = Redirects::report});
    ASSERT_TRUE(reported);
    EXPECT_EQ(reported->status, 302);
    EXPECT_TRUE(elsewhere.requests().empty());
}

TEST_F(ReplayedService, CredentialsAreLeftOffPlainHttpToAnotherHost) {
    ReplayServer elsewhere(ReplayServer::Scheme::http, nullptr, "127.0.0.2");
    elsewhere.script("/x", {.body = "[]"});
    HttpClient client = trusting_client();
    const std::string address = elsewhere.url("/x");
    const std::string with_user = "http://user:SECRET@" + address.substr(7);
    ASSERT_TRUE(
        client.get(address, {{"Authorization", "Bearer SECRET"}, {"PRIVATE-TOKEN", "SECRET"}, {"Accept", "a"}}));
    ASSERT_TRUE(client.get(with_user));
    const auto requests = elsewhere.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        EXPECT_FALSE(request.headers.contains("authorization"));
        EXPECT_FALSE(request.headers.contains("private-token"));
    }
    EXPECT_EQ(requests[0].headers.at("accept"), "a");
}

TEST_F(ReplayedService, BodiesAreDecodedAndCappedAfterDecoding) {
    ReplayServer server(ReplayServer::Scheme::https, certificates_);
    server.script("/packed", {.body = testing::gzip_text(R"([{"name":"hello-world"}])"), .gzip = true});
    server.script("/bomb", {.body = testing::gzip_zeros(101), .gzip = true});
    server.script("/large",
                  {.body = std::string((std::size_t{1} << 20) + 1, 'x'), .content_type = "application/octet-stream"});
    HttpClient client = trusting_client();
    const auto packed = client.get(server.url("/packed"));
    ASSERT_TRUE(packed) << packed.error().text();
    EXPECT_EQ(packed->body, R"([{"name":"hello-world"}])");

    const auto bomb = client.get(server.url("/bomb"));
    ASSERT_FALSE(bomb);
    EXPECT_EQ(bomb.error().text(), "the answer is larger than 100 MiB");
    const auto large = client.send({.url = server.url("/large"), .max_body = std::size_t{1} << 20});
    ASSERT_FALSE(large);
    EXPECT_EQ(large.error().text(), "the answer is larger than 1 MiB");
    // The connection is still good for the next request.
    EXPECT_TRUE(client.get(server.url("/packed")));
}

TEST_F(ReplayedService, PostsSendTheirBodyAndA303TurnsIntoAGet) {
    ReplayServer server(ReplayServer::Scheme::https, certificates_);
    server.script("/post", {.status = 303, .headers = {{"Location", "/done"}}});
    server.script("/done", {.body = "{}"});
    HttpClient client = trusting_client();
    const auto answer = client.send({.method = HttpMethod::post,
                                     .url = server.url("/post"),
                                     .headers = {{"Content-Type", "application/json"}},
                                     .body = R"({"text":"x"})"});
    ASSERT_TRUE(answer) << answer.error().text();
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].target, "/done");
}

// Debian's tinyproxy on 127.0.0.1, logging every CONNECT; stopped with the test.
class Tinyproxy {
public:
    explicit Tinyproxy(const std::filesystem::path& folder) : folder_(folder), port_(checks::free_loopback_port()) {
        std::ofstream(folder_ / "tinyproxy.conf")
            << fmt::format("Port {}\nListen 127.0.0.1\nTimeout 30\nLogFile \"{}\"\nLogLevel Connect\nMaxClients 10\n"
                           "Allow 127.0.0.1\n",
                           port_, (folder_ / "tinyproxy.log").string());
        pid_ = ::fork();
        if (pid_ == 0) {
            const std::string config = (folder_ / "tinyproxy.conf").string();
            ::execlp("tinyproxy", "tinyproxy", "-d", "-c", config.c_str(), nullptr);
            ::_exit(127);
        }
        // Ready when it accepts connections.
        for (int attempt = 0; attempt < 200; ++attempt) {
            const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<std::uint16_t>(port_));
            const bool up = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            ::close(probe);
            if (up) return;
            std::this_thread::sleep_for(10ms);
        }
    }
    ~Tinyproxy() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] std::string log() const {
        std::ifstream in(folder_ / "tinyproxy.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::filesystem::path folder_;
    int port_ = 0;
    pid_t pid_ = -1;
};

// libcurl reads these at every request; the test puts back what it found.
class ProxyEnvironment {
public:
    explicit ProxyEnvironment(const std::string& proxy) {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            if (value != nullptr) saved_.emplace_back(name, value);
            ::unsetenv(name);
        }
        ::setenv("https_proxy", proxy.c_str(), 1);
    }
    ~ProxyEnvironment() {
        for (const char* name : kNames) ::unsetenv(name);
        for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    }

private:
    static constexpr const char* kNames[] = {"https_proxy", "HTTPS_PROXY", "all_proxy",
                                             "ALL_PROXY",   "no_proxy",    "NO_PROXY"};
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(ReplayedService, ProxiesComeFromTheEnvironmentAndTheirPasswordStaysOutOfMessages) {
    ReplayServer server(ReplayServer::Scheme::https, certificates_);
    server.script("/ok", {.body = "[]"});
    Tinyproxy proxy(certificates_->folder());
    {
        const ProxyEnvironment environment(fmt::format("http://127.0.0.1:{}", proxy.port()));
        const auto answer = trusting_client().get(server.url("/ok"));
        ASSERT_TRUE(answer) << answer.error().text();
        EXPECT_EQ(answer->body, "[]");
    }
    EXPECT_NE(proxy.log().find(fmt::format("CONNECT 127.0.0.1:{}", server.port())), std::string::npos) << proxy.log();
    {
        // A proxy that is not there: the failure names no password.
        const checks::ClosedPort closed;
        const ProxyEnvironment environment(fmt::format("http://user:PROXYSECRET@127.0.0.1:{}", closed.port()));
        const auto failed = trusting_client().get(server.url("/ok"));
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().text().find("PROXYSECRET"), std::string::npos) << failed.error().text();
        EXPECT_EQ(failed.error().text().find("user"), std::string::npos) << failed.error().text();
    }
}

} // namespace
} // namespace quav::platform
