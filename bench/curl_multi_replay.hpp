// The floor of a reader that keeps several requests in flight: bare libcurl sending the requests
// the reader sent, in its order, through one multi handle with `in_flight` transfers at a time
// (connections reused between them), over HTTPS to the in-process replay, each answer kept in
// memory. Same encodings asked and the same signing headers sent as the reader's client.
#pragma once

#include "curl_replay.hpp"

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace quav::bench {

struct MultiReplay {
    double seconds = 0;
    std::vector<std::string> bodies;
};

inline std::size_t keep_curl_body(char* data, std::size_t size, std::size_t count, void* into) {
    static_cast<std::string*>(into)->append(data, size * count);
    return size * count;
}

inline MultiReplay curl_multi_replay(const std::vector<platform::testing::LoggedRequest>& log,
                                     const std::string& origin, const std::string& ca_file, std::size_t in_flight) {
    MultiReplay out;
    out.bodies.resize(log.size());
    std::vector<curl_slist*> headers(log.size(), nullptr);
    for (std::size_t i = 0; i < log.size(); ++i)
        for (const char* name : kReplayedHeaders)
            if (const auto found = log[i].headers.find(name); found != log[i].headers.end())
                headers[i] = curl_slist_append(headers[i], fmt::format("{}: {}", name, found->second).c_str());
    std::vector<std::string> urls;
    urls.reserve(log.size());
    for (const auto& entry : log) urls.push_back(origin + entry.target);

    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, static_cast<long>(in_flight));
    std::size_t next = 0, running = 0, failed = 0;
    std::string first_failure;
    std::vector<bool> retried(log.size(), false);
    const auto start = [&](std::size_t index) {
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_PRIVATE, reinterpret_cast<char*>(index));
        curl_easy_setopt(easy, CURLOPT_URL, urls[index].c_str());
        curl_easy_setopt(easy, CURLOPT_CAINFO, ca_file.c_str());
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, keep_curl_body);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &out.bodies[index]);
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers[index]);
        if (log[index].method == "POST") {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, log[index].body.data());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(log[index].body.size()));
        }
        curl_multi_add_handle(multi, easy);
        ++running;
    };
    const auto start_next = [&] { start(next++); };
    const auto started = std::chrono::steady_clock::now();
    while (next < log.size() && running < in_flight) start_next();
    while (running > 0) {
        int still = 0;
        curl_multi_perform(multi, &still);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            CURL* easy = message->easy_handle;
            char* tag = nullptr;
            curl_easy_getinfo(easy, CURLINFO_PRIVATE, &tag);
            const auto index = reinterpret_cast<std::size_t>(tag);
            const CURLcode result = message->data.result;
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
            --running;
            // A kept connection the server closed while a loaded machine left it idle fails the
            // next send; a client asks again on a new one, and so does this floor, once.
            if (result != CURLE_OK && !retried[index]) {
                retried[index] = true;
                out.bodies[index].clear();
                start(index);
                continue;
            }
            if (result != CURLE_OK && failed++ == 0)
                first_failure = fmt::format("{} ({})", curl_easy_strerror(result), urls[index]);
            if (next < log.size()) start_next();
        }
        if (running > 0) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    curl_multi_cleanup(multi);
    for (curl_slist* list : headers) curl_slist_free_all(list);
    if (failed > 0) {
        std::fprintf(stderr, "libcurl failed %zu of the requests, the first: %s\n", failed, first_failure.c_str());
        std::exit(1);
    }
    return out;
}

} // namespace quav::bench
