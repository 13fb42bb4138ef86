/*
 * Carries requests to the Power BI REST interface and turns the answers into JSON values or
 * errors. `powerbi_connect` must come first, since it supplies the token and client that the other
 * calls use. Listings go through `powerbi_list` and `powerbi_get_json` down to `powerbi_send`,
 * which alone decides about renewing a token, judging the status and parsing the body. The
 * connection is changed along the way: a renewed token replaces the old one in it, so later
 * requests on the same connection use the new one.
 */
#include "app/connectors/powerbi/powerbi_client.hpp"

#include "app/connectors/connector_http_client.hpp"
#include "app/connectors/entra/entra_token.hpp"
#include "app/connectors/reply_fields.hpp"
#include "app/connectors/send_for_json.hpp"
#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/json/parse.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "base/utf8_lossy.hpp"
#include "core/connectors/page_guard.hpp"
#include "core/connectors/shared_routines.hpp"

#include <fmt/format.h>

namespace quav::app::connectors::powerbi {
namespace {

using base::json::Value;

constexpr auto kTimeout = std::chrono::seconds(120);
constexpr std::size_t kDetailChars = 300;
// Both the page size asked for and the test for the last page: an answer with fewer items ends the
// listing.
constexpr std::size_t kWorkspacePage = 5000;
// A service that keeps answering full pages would otherwise be asked forever.
constexpr std::size_t kMostWorkspacePages = 200;

std::string base_address() { return powerbi_rest_endpoint() + "/v1.0/myorg"; }

// Invalid bytes become U+FFFD so a body cut for a message never splits or carries them.
std::string valid_text(std::string_view body) { return base::utf8_lossy(body); }

// A kept client: a scan after another, and each of a scan's workers, finds its connection to
// the service already open instead of shaking hands again.
CoreResult<std::shared_ptr<platform::HttpClient>> new_client() {
    // The returned pointer addresses the client but shares ownership of the loan, so the loan
    // lasts until the last copy of the pointer is gone. The raw address is taken before `lent` is
    // moved away.
    auto lent = std::make_shared<LentHttpClient>(TRY(lend_connector_http_client(powerbi_rest_endpoint(), kTimeout)));
    platform::HttpClient* client = &**lent;
    return std::shared_ptr<platform::HttpClient>(std::move(lent), client);
}

// The request is taken by value, so the header is added to this call's own copy. A repeat from
// `powerbi_send` therefore starts without the old Authorization header instead of carrying two.
CoreResult<platform::HttpAnswer> send_once(const PowerBiConnection& connection, platform::HttpRequest request) {
    request.headers.emplace_back("Authorization", fmt::format("Bearer {}", connection.token.reveal()));
    // Has to come before the send: when it reports an error, the token has not left the process.
    TRY(check_credentials_transport(request.url, "Power BI"));
    return TRY_MAP(connection.client->send(request), send_failure);
}

} // namespace

std::string powerbi_rest_endpoint() { return platform::service_base_url("POWERBI", "https://api.powerbi.com"); }

// The copy points to the same sign-in data, which must outlive both connections. Replacing the
// token in one leaves the other's token as it was.
CoreResult<PowerBiConnection> PowerBiConnection::for_another_thread() const {
    PowerBiConnection copy{.token = token.copy(), .client = TRY(new_client()), .entra = entra};
    return copy;
}

CoreResult<PowerBiConnection> powerbi_connect(const core::powerbi::Auth& auth) {
    PowerBiConnection connection;
    // With a pasted token `entra` stays null, which tells `powerbi_send` that there is nothing to
    // renew it with.
    if (auto pasted = auth.bearer()) {
        connection.token = std::move(*pasted);
    } else {
        connection.token = TRY(entra_access_token(auth.entra, kPowerBiResource));
        connection.entra = &auth.entra;
    }
    connection.client = TRY(new_client());
    return connection;
}

// The detail is the error's "message" if that is text, else its "code", else the whole body. So
// {"error": {"code": "X"}} gives "X", while a body that is not JSON is quoted as it came, up to
// the length limit.
CoreError powerbi_error_answer(std::uint16_t status, std::string_view body) {
    const std::string text = valid_text(body);
    auto parsed = base::json::parse(text);
    const Value error = parsed ? base::json::member_or_null(*parsed, "error") : Value();
    std::string detail = base::json::json_text_or_empty(error, "message");
    if (!base::json::member_or_null(error, "message").is_string()) {
        detail = base::json::member_or_null(error, "code").is_string() ? base::json::json_text_or_empty(error, "code")
                                                                       : text;
    }
    detail = first_chars(detail, kDetailChars);
    const std::string status_words = status_text(status);
    if (status == 401 || status == 403)
        return CoreError::sign_in(fmt::format("Power BI refused access ({}): {}", status_words, detail));
    return CoreError::api(fmt::format("Power BI {}: {}", status_words, detail));
}

CoreResult<Value> powerbi_send(PowerBiConnection& connection, platform::HttpRequest request) {
    platform::HttpAnswer answer = TRY(send_once(connection, request));
    // A non-null `entra` also stands for the right to renew, which is used up below by setting it
    // to null.
    if (answer.status == 401 && connection.entra != nullptr) {
        // Dropped first, so that the sign-in on the next line does not hand back the token just
        // refused.
        forget_entra_access_token(*connection.entra, kPowerBiResource);
        connection.token = TRY(entra_access_token(*connection.entra, kPowerBiResource));
        // Asked once more with the new token only; a second refusal is the answer.
        connection.entra = nullptr;
        answer = TRY(send_once(connection, std::move(request)));
    }
    if (answer.status < 200 || answer.status > 299)
        return std::unexpected(powerbi_error_answer(answer.status, answer.body));
    // A success without a body is a null value, not a parse error; `powerbi_list` then reads it as
    // no items.
    if (base::trim_white_space(answer.body).empty()) return Value();
    // A valid body, as nearly every one is, is read where it lies; only a broken one is repaired first.
    auto value = base::is_valid_utf8(answer.body) ? base::json::parse(answer.body)
                                                  : base::json::parse(valid_text(answer.body));
    if (!value) return std::unexpected(CoreError::json(value.error().text()));
    return std::move(*value);
}

CoreResult<Value> powerbi_get_json(PowerBiConnection& connection, std::string_view path) {
    return powerbi_send(connection, {.url = base_address() + std::string(path)});
}

CoreResult<std::vector<Value>> powerbi_list(PowerBiConnection& connection, std::string_view path) {
    const Value answer = TRY(powerbi_get_json(connection, path));
    const Value& items = base::json::member_or_null(answer, "value");
    if (!items.is_array()) return std::vector<Value>{};
    return std::vector<Value>(items.begin(), items.end());
}

// With 6,200 workspaces the first request has no $skip and returns 5,000, the second has
// $skip=5000 and returns 1,200, which ends the loop. The page limit caps the listing at 200 ×
// 5,000 = 1,000,000 rows. An error on a later page discards the pages already read.
CoreResult<std::vector<Value>> powerbi_workspaces(PowerBiConnection& connection) {
    std::vector<Value> workspaces;
    core::connectors::PageGuard pages("Power BI workspaces");
    for (std::size_t page = 0; page < kMostWorkspacePages; ++page) {
        const std::string path = page == 0
                                     ? fmt::format("/groups?$top={}", kWorkspacePage)
                                     : fmt::format("/groups?$top={}&$skip={}", kWorkspacePage, page * kWorkspacePage);
        std::vector<Value> items = TRY(powerbi_list(connection, path));
        const std::size_t count = items.size();
        for (Value& item : items) workspaces.push_back(std::move(item));
        // The guard is asked only after a full page; a short page ends the listing without it.
        if (count < kWorkspacePage || !pages.follow(count)) break;
    }
    return workspaces;
}

std::string path_segment(std::string_view id) { return core::connectors::percent_encode(id); }

} // namespace quav::app::connectors::powerbi
