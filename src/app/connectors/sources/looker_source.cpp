/*
 * Signs in to a Looker instance, reads its connections, explores and dashboards, signs out and
 * maps the result. import_looker owns the client, the address and the token and lends them to a
 * LookerSession, through which read_instance sends its requests. Gaps that matter to the mapping
 * are written to a shared list of notes. That list does two jobs at the end: its texts become
 * messages, and a single entry makes the import count as partial.
 */
#include "app/connectors/sources/looker_source.hpp"

#include "app/connectors/connector_http_client.hpp"
#include "app/connectors/reply_fields.hpp"
#include "app/connectors/send_for_json.hpp"
#include "app/connectors/sources/source_requests.hpp"
#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/address_checks.hpp"
#include "core/sources/looker_mapping.hpp"

#include <fmt/format.h>

namespace quav::app::connectors::sources {
namespace {

using base::json::json_text_or_empty;
using base::json::Value;
using core::model::CoreError;
using core::model::CoreResult;

// The cap holds for each model separately, while the dashboard cap below holds for the whole
// instance.
constexpr std::size_t kExploresPerModel = 400;
constexpr std::size_t kDashboards = 500;

// Starts with "?" because it is appended directly to the explore's path. Naming the fields limits
// the answer to what is listed here; of each join only the name is asked for.
constexpr std::string_view kExploreFields =
    "?fields=name,label,description,connection_name,sql_table_name,joins(name),fields(dimensions(name,type,"
    "description,label_short,sql),measures(name,type,description,label_short,sql))";

// Model, explore and dashboard names go into request paths unencoded, so a name with other
// characters is passed over instead of requested.
bool safe_name(std::string_view name) { return only_safe_chars(name, "-_"); }

// Holds references only, so the client, address and token must outlive it. import_looker passes a
// temporary one, which is gone before the logout is sent.
struct LookerSession {
    platform::HttpClient& client;
    const std::string& base;
    const base::Secret& token;

    CoreResult<Value> get(std::string path) const {
        LabelledRequest labelled = looker_request(base, token, std::move(path));
        return send_for_json(client, std::move(labelled.request), labelled.label);
    }
};

// Works from left to right and takes two characters at each match: "a::b" becomes "a-b", and
// "a:::b" becomes "a-:b", whose leftover colon still fails safe_name. At the last character substr
// yields just one, so the comparison fails without reading past the end.
std::string replace_double_colons(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (text.substr(at, 2) == "::") {
            out += '-';
            at += 2;
        } else {
            out += text[at++];
        }
    }
    return out;
}

// Everything after the login; the caller logs out whatever this answers.
CoreResult<core::sources::LookerReadout> read_instance(const LookerSession& session, const Progress& progress,
                                                       std::vector<std::string>& notes) {
    core::sources::LookerReadout readout;
    progress("Reading connections\u2026");
    // Connections are optional: if the request fails or the answer is not an array, the list stays
    // empty and the read goes on.
    if (auto connections = session.get("/connections?fields=name,host,database,schema,dialect_name");
        connections && connections->is_array())
        readout.connections.assign(connections->begin(), connections->end());

    progress("Reading LookML models\u2026");
    // The model list is the one request here whose failure ends the read; the later ones leave a
    // gap instead.
    const Value models = TRY(session.get("/lookml_models?fields=name,explores"));
    std::size_t failed_explores = 0;
    if (models.is_array()) {
        for (const Value& model : models) {
            const std::string model_name = json_text_or_empty(model, "name");
            const Value& explores = array_member(model, "explores");
            // With 450 explores the first 400 are read and one note is left. The note also turns
            // the whole import partial, which is what its words about stale elements rest on.
            if (explores.size() > kExploresPerModel)
                notes.push_back(fmt::format("Read only the first {} of {} explores of the Looker model {}; nothing "
                                            "was marked stale.",
                                            kExploresPerModel, explores.size(), model_name));
            // The cap counts positions in the list, so explores skipped for their name use it up
            // as well.
            for (std::size_t i = 0; i < explores.size() && i < kExploresPerModel; ++i) {
                const std::string explore_name = json_text_or_empty(explores[i], "name");
                if (!safe_name(model_name) || !safe_name(explore_name)) continue;
                progress(fmt::format("Reading explore {}.{}\u2026", model_name, explore_name));
                auto explore =
                    session.get(fmt::format("/lookml_models/{}/explores/{}{}", model_name, explore_name, kExploreFields));
                // Failures are only counted here and reported in one note after the loop, so many
                // unreadable explores do not flood the messages.
                if (!explore) {
                    ++failed_explores;
                    continue;
                }
                readout.explores.emplace_back(model_name, std::move(*explore));
            }
        }
    }
    if (failed_explores > 0)
        notes.push_back(fmt::format("{} Looker explore{} could not be read; nothing was marked stale.",
                                    failed_explores, plural(failed_explores)));

    progress("Reading dashboards\u2026");
    auto dashboards = session.get("/dashboards?fields=id,title,folder(name)");
    // The connections and explores already read are still worth importing, so this returns them
    // with a note, not the error.
    if (!dashboards) {
        notes.push_back(fmt::format("Looker dashboards could not be read ({}); nothing was marked stale.",
                                    core::model::fmt_core_error(dashboards.error())));
        return readout;
    }
    if (!dashboards->is_array()) return readout;
    if (dashboards->size() > kDashboards)
        notes.push_back(fmt::format("Read only the first {} of {} Looker dashboards; nothing was marked stale.",
                                    kDashboards, dashboards->size()));
    for (std::size_t i = 0; i < dashboards->size() && i < kDashboards; ++i) {
        // Taken by non-const reference because the dashboard is moved into the readout below; its
        // id is copied out before that.
        Value& dashboard = (*dashboards)[i];
        const std::string id = base::json::json_value_text(base::json::member_or_null(dashboard, "id"));
        // Dashboards defined in LookML have ids such as "model::name". The colons are replaced
        // only for this check; the request below uses the id unchanged.
        if (!safe_name(replace_double_colons(id))) continue;
        auto tiles = session.get(fmt::format(
            "/dashboards/{}/dashboard_elements?fields=query(model,view),result_maker(query(model,view))", id));
        std::vector<Value> elements;
        // A dashboard whose tiles could not be read is kept with an empty tile list.
        if (tiles && tiles->is_array()) elements.assign(tiles->begin(), tiles->end());
        readout.dashboards.emplace_back(std::move(dashboard), std::move(elements));
    }
    return readout;
}

} // namespace

// Any return before the token is in hand needs no logout. After that point nothing may return
// until the logout has been sent, so keep TRY out of that stretch.
CoreResult<SourceRead> import_looker(const core::sources::Source::Looker& source, const Progress& progress) {
    const std::string url = TRY(core::connectors::check_http_url(source.url, ""));
    platform::HttpClient client = TRY(connector_http_client(std::chrono::seconds(90)));
    progress("Signing in to Looker\u2026");

    platform::HttpRequest login{.method = platform::HttpMethod::post, .url = url + "/api/4.0/login"};
    // The form is the credential itself; it goes nowhere the headers could not.
    TRY(check_credentials_transport(login.url, "Looker"));
    login.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    login.body = form_encode({{"client_id", std::string(base::trim_white_space(source.client_id))},
                              {"client_secret", std::string(base::trim_white_space(source.client_secret.reveal()))}});
    auto logged_in = TRY(send_for_json(client, std::move(login), "Looker"));
    const Value& access = base::json::member_or_null(logged_in, "access_token");
    if (!access.is_string()) return std::unexpected(CoreError::sign_in("Looker did not return a token"));
    const base::Secret token(access.get<std::string>());

    std::vector<std::string> notes;
    // The result is held, not unwrapped with TRY, so that an error inside the read cannot skip the
    // logout.
    auto readout = read_instance(LookerSession{client, url, token}, progress, notes);

    // A session left open stays valid on the instance until it expires; close it on every road.
    platform::HttpRequest logout{.method = platform::HttpMethod::remove, .url = url + "/api/4.0/logout"};
    logout.headers.emplace_back("Authorization", fmt::format("token {}", token.reveal()));
    logout.answer_body = platform::AnswerBody::discard;
    (void)client.send(logout);

    // Only now, with the session closed, is a failed read handed to the caller.
    if (!readout) return std::unexpected(std::move(readout.error()));
    SourceRead read;
    const std::size_t explores = readout->explores.size();
    const std::size_t dashboards = readout->dashboards.size();
    // One note is enough for partial: 300 explores read and 1 failed gives partial, and only an
    // empty list gives whole.
    read.import = core::sources::map_looker(*readout, url,
                                            notes.empty() ? core::sources::SiteRead::whole : core::sources::SiteRead::partial);
    read.messages.push_back(fmt::format("Read {} Looker explore{} and {} dashboard{}.", explores, plural(explores),
                                        dashboards, plural(dashboards)));
    for (std::string& note : notes) read.messages.push_back(std::move(note));
    return read;
}

} // namespace quav::app::connectors::sources
