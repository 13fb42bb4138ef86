/*
 * Sends one HTTP request for a connector and turns the answer into JSON, text or an error that
 * names the service by its label. Control runs in a fixed order: credential check, send, status
 * check, then the body. send_for_answer does the first two steps and does not judge the status;
 * json_of_answer and text_of_answer do the last two. send_for_json and send_for_text join the
 * halves, and a failure at one step returns before the next one starts. Nothing is kept between
 * calls.
 */
#include "app/connectors/send_for_json.hpp"

#include "app/connectors/connector_http_client.hpp"
#include "app/connectors/reply_fields.hpp"
#include "app/connectors/send_for_answer.hpp"
#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"

#include <fmt/format.h>

#include <array>
#include <utility>

namespace quav::app::connectors {
namespace {

using core::model::CoreError;

using core::model::CoreResult;

// Bounds how much of a refused answer's body is quoted, so that a long error page does not swamp
// the message.
constexpr std::size_t kBodyCharsShown = 200;

// Searched from the front by status_text. A code that is not listed, such as 425, is no error
// there; it only gets the fallback phrase.
constexpr auto kReasons = std::to_array<std::pair<std::uint16_t, std::string_view>>({
    {100, "Continue"}, {101, "Switching Protocols"}, {102, "Processing"}, {103, "Early Hints"},
    {200, "OK"}, {201, "Created"}, {202, "Accepted"}, {203, "Non Authoritative Information"},
    {204, "No Content"}, {205, "Reset Content"}, {206, "Partial Content"}, {207, "Multi-Status"},
    {208, "Already Reported"}, {226, "IM Used"}, {300, "Multiple Choices"}, {301, "Moved Permanently"},
    {302, "Found"}, {303, "See Other"}, {304, "Not Modified"}, {305, "Use Proxy"},
    {307, "Temporary Redirect"}, {308, "Permanent Redirect"}, {400, "Bad Request"}, {401, "Unauthorized"},
    {402, "Payment Required"}, {403, "Forbidden"}, {404, "Not Found"}, {405, "Method Not Allowed"},
    {406, "Not Acceptable"}, {407, "Proxy Authentication Required"}, {408, "Request Timeout"},
    {409, "Conflict"}, {410, "Gone"}, {411, "Length Required"}, {412, "Precondition Failed"},
    {413, "Payload Too Large"}, {414, "URI Too Long"}, {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"}, {417, "Expectation Failed"}, {418, "I'm a teapot"},
    {421, "Misdirected Request"}, {422, "Unprocessable Entity"}, {423, "Locked"}, {424, "Failed Dependency"},
    {426, "Upgrade Required"}, {428, "Precondition Required"}, {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"}, {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"},
    {503, "Service Unavailable"}, {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"}, {507, "Insufficient Storage"}, {508, "Loop Detected"},
    {510, "Not Extended"}, {511, "Network Authentication Required"},
});


// Goes by header names alone, so a credential header with an empty value counts too.
bool carries_credentials(const platform::HttpRequest& request) {
    for (const auto& [name, value] : request.headers)
        if (platform::is_credential_header(name)) return true;
    return false;
}

} // namespace

std::string status_text(std::uint16_t status) {
    for (const auto& [code, reason] : kReasons)
        if (code == status) return fmt::format("{} {}", status, reason);
    return fmt::format("{} <unknown status code>", status);
}

// Looks only at the address. Whether the request has credentials at all is for the caller to find
// out first, as send_for_answer does.
CoreResult<void> check_credentials_transport(std::string_view url, std::string_view label) {
    if (platform::may_carry_credentials(url)) return {};
    return std::unexpected(
        CoreError::input(fmt::format("{} credentials are only sent over https (or to 127.0.0.1)", label)));
}

CoreResult<platform::HttpAnswer> send_for_answer(platform::HttpClient& client, platform::HttpRequest request,
                                                 std::string_view label) {
    // Must come before the send, since a refusal afterwards would be too late. A request without
    // credential headers skips the check and may go to a plain http address.
    if (carries_credentials(request)) {
        TRY(check_credentials_transport(request.url, label));
    }
    // Appended to the headers already there. The request was taken by value, so the caller's own
    // copy does not gain this one.
    request.headers.emplace_back("Accept", "application/json");
    // Only a failed send becomes an error here; a 404 is returned as an ordinary answer.
    return TRY_MAP(client.send(request), send_failure);
}

namespace {

// 401 and 403 are tested first because the range test below would also catch them and report a
// general service error instead of a sign-in one.
CoreResult<void> check_status(const platform::HttpAnswer& answer, std::string_view label) {
    if (answer.status == 401 || answer.status == 403)
        return std::unexpected(CoreError::sign_in(
            fmt::format("{} did not accept the credentials ({})", label, status_text(answer.status))));
    // Redirects fail as well: a 302 gives "<label> answered 302 Found: " and the start of the
    // body.
    if (answer.status < 200 || answer.status > 299)
        return std::unexpected(CoreError::api(fmt::format("{} answered {}: {}", label, status_text(answer.status),
                                                          first_chars(answer.body, kBodyCharsShown))));
    return {};
}

} // namespace

// The status is judged before parsing, so an HTML page sent with a 502 is reported as a 502 and
// not as unreadable JSON.
CoreResult<base::json::Value> json_of_answer(const platform::HttpAnswer& answer, std::string_view label) {
    TRY(check_status(answer, label));
    // A body of white space alone counts as empty, so a 204 succeeds instead of failing in the
    // parser.
    if (base::trim_white_space(answer.body).empty()) return base::json::Value();
    return TRY_MAP(base::json::parse(answer.body), CoreError::json);
}

// The text is not parsed, so malformed JSON passes through. The view borrows from the answer,
// which has to outlive it.
CoreResult<std::string_view> text_of_answer(const platform::HttpAnswer& answer, std::string_view label) {
    TRY(check_status(answer, label));
    if (base::trim_white_space(answer.body).empty()) return std::string_view("null");
    return std::string_view(answer.body);
}

CoreResult<std::string> send_for_text(platform::HttpClient& client, platform::HttpRequest request,
                                      std::string_view label) {
    auto answer = TRY(send_for_answer(client, std::move(request), label));
    // The view points into the local answer or at the "null" literal, and comparing the start
    // addresses tells which.
    const std::string_view text = TRY(text_of_answer(answer, label));
    // The body is moved out rather than copied unless it was empty (and reads as "null").
    if (text.data() == answer.body.data()) return std::move(answer.body);
    return std::string(text);
}

CoreResult<base::json::Value> send_for_json(platform::HttpClient& client, platform::HttpRequest request,
                                            std::string_view label) {
    auto answer = TRY(send_for_answer(client, std::move(request), label));
    return json_of_answer(answer, label);
}

} // namespace quav::app::connectors
