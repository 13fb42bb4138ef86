/*
 * Posts the question, takes the conversation and message ids from the reply, then polls that
 * message until its status is final or time runs out. A completed message goes to the answer
 * assembler with a callback that fetches a result table, so tables are requested only after
 * polling has ended. A missing connection, missing ids and a failed or overdue message come back
 * as a CoreError.
 */
#include "app/connectors/databricks/genie.hpp"

#include "base/json/full_value.hpp"
#include "base/json/writer.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/databricks/genie_replies.hpp"
#include "core/databricks/lineage_readers.hpp"

#include <fmt/format.h>

namespace quav::app::connectors::databricks {

namespace {

namespace assist = core::assist;
using base::json::Value;
using core::databricks::first_text_at;

constexpr std::chrono::seconds kPostLimit{120};

// A missing or non-text status gives an empty string, which matches no final state, so genie_ask
// goes on polling.
std::string status_of(const Value& message) {
    if (!message.is_object()) return {};
    const auto found = message.find("status");
    return found != message.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The query's result table. One that cannot be fetched leaves the answer's words and SQL, which
// are worth more than the failure, and says why the table is missing.
core::databricks::GenieResultFetch result_fetch(const DbxClient& client, const std::string& message_path) {
    // Both captures are references, so the callback must not outlive the client or the path;
    // genie_ask uses it within one expression.
    return [&client, &message_path](const std::string& attachment_id, assist::ContextAnswer& answer) {
        auto result = dbx_get(client, fmt::format("{}/attachments/{}/query-result", message_path, path_segment(attachment_id)));
        if (result) return core::databricks::read_genie_result(*result, answer);
        if (!answer.text.empty()) answer.text += '\n';
        answer.text += fmt::format("(The result table could not be read: {})", fmt_core_error(result.error()));
    };
}

} // namespace

CoreResult<GenieReply> genie_ask(const std::optional<DbxClient>& connection, std::string_view space,
                                 const std::string& question, const std::optional<std::string>& conversation) {
    if (!connection) return std::unexpected(CoreError::invalid("connect to Databricks first (Connect → Databricks)"));
    const DbxClient& client = *connection;
    // Trimmed before it becomes a path segment, so "  sp1 " asks space sp1. The question itself
    // goes out untouched.
    const std::string space_id = path_segment(base::trim_white_space(space));
    const Value body = {{"content", question}};

    std::string conversation_id;
    std::string message_id;
    if (!conversation || conversation->empty()) {
        const auto started = TRY(
            dbx_post(client, fmt::format("/api/2.0/genie/spaces/{}/start-conversation", space_id), body, kPostLimit));
        // The ids may stand at the top level or in a nested object, so several paths are tried.
        conversation_id = first_text_at(started, {"conversation_id", "conversation.id", "message.conversation_id"});
        message_id = first_text_at(started, {"message_id", "message.message_id", "message.id"});
    } else {
        const auto sent = TRY(dbx_post(
            client,
            fmt::format("/api/2.0/genie/spaces/{}/conversations/{}/messages", space_id, path_segment(*conversation)),
            body, kPostLimit));
        // The caller's id is kept, whatever the reply says about it.
        conversation_id = *conversation;
        message_id = first_text_at(sent, {"message_id", "id"});
    }
    if (conversation_id.empty() || message_id.empty())
        return std::unexpected(CoreError::invalid("Genie did not return a conversation"));

    const std::string message_path = fmt::format("/api/2.0/genie/spaces/{}/conversations/{}/messages/{}", space_id,
                                                 path_segment(conversation_id), path_segment(message_id));
    // The waits and the limit share this clock, so a substitute clock moves both together.
    const std::shared_ptr<DbxClock> clock = client.clock ? client.clock : steady_dbx_clock();
    const auto started_at = clock->now();
    std::chrono::milliseconds interval = kGenieFirstPoll;
    while (true) {
        const auto message = TRY(dbx_get(client, message_path));
        const std::string status = status_of(message);
        if (status == "COMPLETED")
            return GenieReply{
                core::databricks::assemble_genie_answer(message, question, result_fetch(client, message_path)),
                conversation_id};
        if (status == "FAILED" || status == "CANCELLED" || status == "QUERY_RESULT_EXPIRED")
            return std::unexpected(CoreError::invalid(
                fmt::format("Genie could not answer ({})", core::databricks::genie_failure_reason(message))));
        // Checked after the status, so an answer found by the last poll counts even past the
        // limit.
        if (clock->now() - started_at > kGenieLimit)
            return std::unexpected(CoreError::invalid("Genie took too long to answer"));
        clock->sleep_for(interval);
        // Half as long again each time: 800, 1200, 1800, 2700, then 4050 cut to 4000 ms.
        interval = std::min(interval * 3 / 2, kGeniePollCap);
    }
}

} // namespace quav::app::connectors::databricks
