// bench/run connectors, HTTP half: 200 HTTPS pages of 100 repository items each, read through
// the program's one HTTP client and parsed, beside Debian's curl reading the same pages over one
// connection (URL globbing) and nlohmann parsing them. Prints the best of three runs of each, the
// ratio, the TLS handshakes each side needed and how much the client's run grew the process.
#include "platform/http_client.hpp"
#include "platform/replay_server_test_support.hpp"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/resource.h>

namespace {

using quav::platform::HttpClient;
using quav::platform::testing::ReplayServer;
using quav::platform::testing::ScriptedReply;
using quav::platform::testing::TestCertificates;
using Clock = std::chrono::steady_clock;

constexpr int kPages = 200;
constexpr int kItemsPerPage = 100;

// One page shaped like GitHub's /users/{owner}/repos answer, members trimmed to the common ones.
std::string repository_page(int page) {
    nlohmann::json items = nlohmann::json::array();
    for (int item = 0; item < kItemsPerPage; ++item) {
        const int id = page * kItemsPerPage + item;
        const std::string name = fmt::format("repository-{}", id);
        items.push_back({
            {"id", 1296269 + id},
            {"node_id", fmt::format("MDEwOlJlcG9zaXRvcnkx{}", id)},
            {"name", name},
            {"full_name", "octocat/" + name},
            {"private", id % 3 == 0},
            {"owner", {{"login", "octocat"}, {"id", 1}, {"type", "User"}, {"site_admin", false}}},
            {"html_url", "https://github.com/octocat/" + name},
            {"description", id % 2 == 0 ? nlohmann::json("This your first repo!") : nlohmann::json(nullptr)},
            {"fork", false},
            {"url", "https://api.github.com/repos/octocat/" + name},
            {"clone_url", "https://github.com/octocat/" + name + ".git"},
            {"ssh_url", "git@github.com:octocat/" + name + ".git"},
            {"default_branch", id % 5 == 0 ? "master" : "main"},
            {"language", "C++"},
            {"stargazers_count", id % 97},
            {"open_issues_count", id % 13},
            {"topics", {"octocat", "atom", "electron", "api"}},
            {"pushed_at", "2011-01-26T19:06:43Z"},
            {"created_at", "2011-01-26T19:01:12Z"},
            {"updated_at", "2011-01-26T19:14:43Z"},
        });
    }
    return items.dump();
}

long peak_kilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Run {
    double seconds = 0;
    std::size_t items = 0;
    int handshakes = 0;
};

Run client_run(ReplayServer& server, const TestCertificates& certificates) {
    server.clear_log();
    const auto started = Clock::now();
    auto client = HttpClient::create({.extra_ca_file = certificates.ca_file()});
    Run run;
    std::optional<std::string> next = server.url("/repos?page=1");
    while (next) {
        const auto answer = client->get(*next, {{"Accept", "application/vnd.github+json"}});
        if (!answer || answer->status != 200) {
            std::fprintf(stderr, "client: %s\n", answer ? "unexpected status" : answer.error().text().c_str());
            std::exit(1);
        }
        run.items += nlohmann::json::parse(answer->body).size();
        next = quav::platform::next_page_from_link(*answer);
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    run.handshakes = server.handshakes();
    return run;
}

Run curl_run(ReplayServer& server, const TestCertificates& certificates) {
    server.clear_log();
    const auto pages = certificates.folder() / "pages";
    std::filesystem::remove_all(pages);
    std::filesystem::create_directories(pages);
    const auto started = Clock::now();
    // One curl process, one connection for the globbed range, bodies into one file per page.
    const std::string command = fmt::format(
        "curl -s --compressed --cacert '{}' -H 'Accept: application/vnd.github+json' '{}' -o '{}/page#1.json'",
        certificates.ca_file(), server.url(fmt::format("/repos?page=[1-{}]", kPages)), pages.string());
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "curl failed\n");
        std::exit(1);
    }
    Run run;
    for (int page = 1; page <= kPages; ++page) {
        std::ifstream in(pages / fmt::format("page{}.json", page), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        run.items += nlohmann::json::parse(text.str()).size();
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    run.handshakes = server.handshakes();
    return run;
}

} // namespace

int main() {
    const TestCertificates certificates;
    if (!certificates.valid()) {
        std::fprintf(stderr, "openssl could not make the certificates\n");
        return 1;
    }
    ReplayServer server(ReplayServer::Scheme::https, &certificates);
    std::size_t page_bytes = 0;
    for (int page = 1; page <= kPages; ++page) {
        // Packed once here, as a service sends it: the server's own packing per request would
        // be timed on both sides and drown what is compared.
        const std::string body = repository_page(page);
        page_bytes = std::max(page_bytes, body.size());
        ScriptedReply reply{.body = quav::platform::testing::gzip_text(body), .gzip = true};
        if (page < kPages) reply.headers.emplace_back("Link", fmt::format(R"(</repos?page={}>; rel="next")", page + 1));
        server.script(fmt::format("/repos?page={}", page), std::move(reply));
    }
    // Warm both sides once (page cache, the server's threads), then the best of three.
    (void)curl_run(server, certificates);
    const long before = peak_kilobytes();
    Run client{.seconds = 1e9};
    Run curl{.seconds = 1e9};
    for (int round = 0; round < 3; ++round) {
        const Run mine = client_run(server, certificates);
        if (mine.seconds < client.seconds) client = mine;
        const Run theirs = curl_run(server, certificates);
        if (theirs.seconds < curl.seconds) curl = theirs;
    }
    const long grown = peak_kilobytes() - before;
    std::filesystem::remove_all(certificates.folder() / "pages");
    std::printf("%-34s%10s%10s%12s\n", "200 HTTPS pages x 100 repositories", "ms", "items", "handshakes");
    std::printf("%-34s%10.1f%10zu%12d\n", "HttpClient + nlohmann", client.seconds * 1000, client.items,
                client.handshakes);
    std::printf("%-34s%10.1f%10zu%12d\n", "curl (one process) + nlohmann", curl.seconds * 1000, curl.items,
                curl.handshakes);
    std::printf("client / curl: %.2fx (target <= 1.3x); one page %.0f KB, peak grew %ld KB during the runs\n",
                client.seconds / curl.seconds, page_bytes / 1024.0, grown);
    return 0;
}
