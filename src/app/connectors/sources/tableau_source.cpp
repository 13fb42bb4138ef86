#include "app/connectors/sources/tableau_source.hpp"

#include "app/connectors/connector_http_client.hpp"
#include "app/connectors/send_for_answer.hpp"
#include "app/connectors/send_for_json.hpp"
#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/address_checks.hpp"
#include "core/sources/tableau_mapping.hpp"

#include <fmt/format.h>

namespace quav::app::connectors::sources {
namespace {

using base::json::json_text_or_empty;
using base::json::member_or_null;
using base::json::Value;
using core::model::CoreError;

std::size_t list_size(const Value& data, std::string_view key) {
    const Value& list = member_or_null(data, key);
    return list.is_array() ? list.size() : 0;
}

std::string first_error_message(const Value& errors) {
    return json_text_or_empty(errors.front(), "message");
}

} // namespace

CoreResult<SourceRead> import_tableau(const core::sources::Source::Tableau& source, const Progress& progress) {
    const std::string url = TRY(core::connectors::check_http_url(source.url, ""));
    platform::HttpClient client = TRY(connector_http_client(std::chrono::seconds(120)));
    progress("Signing in to Tableau\u2026");

    platform::HttpRequest sign_in{.method = platform::HttpMethod::post, .url = url + "/api/3.19/auth/signin"};
    // The body is the credential itself; it goes nowhere the headers could not.
    TRY(check_credentials_transport(sign_in.url, "Tableau"));
    sign_in.headers.emplace_back("Content-Type", "application/json");
    Value credentials = Value::object();
    credentials["personalAccessTokenName"] = std::string(base::trim_white_space(source.token_name));
    credentials["personalAccessTokenSecret"] = std::string(base::trim_white_space(source.token.reveal()));
    credentials["site"] = Value{{"contentUrl", std::string(base::trim_white_space(source.site))}};
    sign_in.body = Value{{"credentials", std::move(credentials)}}.dump();
    auto signed_in = TRY(send_for_json(client, std::move(sign_in), "Tableau"));
    const Value& token_value = member_or_null(member_or_null(signed_in, "credentials"), "token");
    if (!token_value.is_string()) return std::unexpected(CoreError::sign_in("Tableau did not return a session"));
    base::Secret token(token_value.get<std::string>());

    progress("Reading workbooks, data sources and lineage\u2026");
    platform::HttpRequest query{.method = platform::HttpMethod::post, .url = url + "/api/metadata/graphql"};
    query.headers.emplace_back("X-Tableau-Auth", std::string(token.reveal()));
    query.headers.emplace_back("Content-Type", "application/json");
    query.body = Value{{"query", core::sources::TABLEAU_METADATA_QUERY}}.dump();
    auto reply = send_for_answer(client, std::move(query), "Tableau Metadata API");

    // Signed out before the site's answer is read: reading a large site takes long enough for the
    // server to drop the idle connection, and the sign-out would shake hands again.
    platform::HttpRequest sign_out{.method = platform::HttpMethod::post, .url = url + "/api/3.19/auth/signout"};
    sign_out.headers.emplace_back("X-Tableau-Auth", std::string(token.reveal()));
    sign_out.answer_body = platform::AnswerBody::discard;
    (void)client.send(sign_out);

    if (!reply) return std::unexpected(std::move(reply.error()));
    auto answer = json_of_answer(*reply, "Tableau Metadata API");
    // The text is let go before the mapping, as the tree is let go item by item.
    reply->body = std::string();
    if (!answer) return std::unexpected(std::move(answer.error()));
    // Taken out of the answer, so that the mapping can let each item go as it maps it.
    Value data;
    if (answer->is_object())
        if (const auto found = answer->find("data"); found != answer->end()) data = std::move(*found);
    const Value& errors = member_or_null(*answer, "errors");
    const bool has_errors = errors.is_array() && !errors.empty();
    if (has_errors && data.is_null())
        return std::unexpected(CoreError::api(fmt::format("Tableau Metadata API: {}", first_error_message(errors))));

    const std::size_t workbooks = list_size(data, "workbooks");
    const std::size_t data_sources = list_size(data, "publishedDatasources");
    SourceRead read;
    read.import = core::sources::map_tableau(std::move(data), url,
                                             has_errors ? core::sources::SiteRead::partial : core::sources::SiteRead::whole);
    read.messages.push_back(fmt::format("Read {} Tableau workbook{} and {} published data source{}.", workbooks,
                                        plural(workbooks), data_sources, plural(data_sources)));
    // A time limit or a failing resolver leaves out part of the site; the rest is kept, but what
    // is missing must not count as gone.
    if (has_errors)
        read.messages.push_back(fmt::format("Tableau answered only in part: {}; nothing was marked stale.",
                                            first_error_message(errors)));
    return read;
}

} // namespace quav::app::connectors::sources
