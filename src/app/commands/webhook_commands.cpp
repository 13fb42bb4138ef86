#include "app/commands/webhook_commands.hpp"

#include "base/json/writer.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "platform/http_client.hpp"
#include "core/secrets/mask_secrets.hpp"

#include <fmt/format.h>

namespace quav::app::commands {

namespace json = base::json;
using core::model::CoreError;
using core::model::CoreResult;

namespace {

constexpr std::size_t kMostTextCharacters = 3500;
constexpr std::string_view kAddressRefused = "the webhook address must start with https://";

// Whatever kept the message from the channel reads as a service that could not be reached.
CoreError unreachable(const CoreError& error) { return CoreError::http(error.text()); }

struct WebhookRequest {
    std::string url;
    std::string text;
};

const json::RecordDesc& json_record(const WebhookRequest*) {
    static const json::RecordDesc desc =
        json::make_record("WebhookRequest", {
                                                json::field<&WebhookRequest::url>("url", json::Need::required),
                                                json::field<&WebhookRequest::text>("text", json::Need::required),
                                            });
    return desc;
}

std::string_view reason_phrase(long status) {
    switch (status) {
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 103: return "Early Hints";
    default: return "<unknown status code>";
    }
}

} // namespace

CoreResult<std::string> webhook_address(std::string_view url) {
    const std::string_view trimmed = base::trim_white_space(url);
    if (!trimmed.starts_with("https://") || trimmed.size() > kMostWebhookAddressBytes)
        return std::unexpected(CoreError::invalid(std::string(kAddressRefused)));
    // A user name or password before the host would be sent along and could be logged by
    // whoever answers; chat webhooks never need one.
    const std::string_view authority = trimmed.substr(8, trimmed.find_first_of("/?#", 8) - 8);
    if (authority.find('@') != std::string_view::npos)
        return std::unexpected(CoreError::invalid(std::string(kAddressRefused)));
    return std::string(trimmed);
}

std::string webhook_body(std::string_view text) {
    std::size_t at = 0;
    for (std::size_t taken = 0; taken < kMostTextCharacters && at < text.size(); ++taken)
        at += base::decode_char(text, at).length;
    json::Writer writer(json::Layout::compact, at + 16);
    writer.begin_object();
    writer.member("text", text.substr(0, at));
    writer.end_object();
    return writer.take();
}

CoreResult<long> send_webhook(const WebhookPost& post) {
    auto client = TRY_MAP(platform::HttpClient::create({.timeout = post.timeout, .extra_ca_file = post.extra_ca_file}),
                          unreachable);
    const auto answer = TRY_MAP(client.send({.method = platform::HttpMethod::post,
                                             .url = std::string(post.address),
                                             .headers = {{"Content-Type", "application/json"}},
                                             .body = std::string(post.body),
                                             .answer_body = platform::AnswerBody::discard,
                                             .redirects = platform::Redirects::report,
                                             .host_in_messages = platform::HostInMessages::hidden}),
                                unreachable);
    return answer.status;
}

std::string status_line(long status) { return fmt::format("{:03} {}", status, reason_phrase(status)); }

CommandResult post_webhook(CommandCall& call) {
    const auto request = TRY(call.request<WebhookRequest>());
    const std::string address = TRY_MAP(webhook_address(request.url), core::model::fmt_core_error);
    // The text names the model's elements and leaves for a chat channel: masked as every text
    // that leaves, before the cut, which could leave a quoted secret without its closing quote.
    const std::string body = webhook_body(core::secrets::mask_secrets(request.text));
    const long status =
        TRY_MAP(send_webhook({.address = address, .body = body, .extra_ca_file = call.app.webhook_extra_ca()}),
                core::model::fmt_core_error);
    if (status >= 200 && status <= 299) return std::string(kNullReply);
    return std::unexpected("the webhook answered " + status_line(status));
}

} // namespace quav::app::commands
