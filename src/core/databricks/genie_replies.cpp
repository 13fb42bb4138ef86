/*
 * Walks Genie's JSON by chained lookups in which a missing step yields a shared null, so a reader
 * tests only the type of the last step. The answer is built in attachment order: texts accumulate,
 * while a later query or suggestion list replaces the earlier one. read_genie_result appends to
 * whatever table the answer holds, so a table must be emptied before another is read into it.
 */
#include "core/databricks/genie_replies.hpp"

#include "base/json/full_value.hpp"
#include "core/databricks/lineage_readers.hpp"

namespace quav::core::databricks {

namespace {

using base::json::Value;

// The reference points into `object` or at the static null, so it is valid only while `object`
// lives. Null is no object either, which lets lookups nest.
const Value& member(const Value& object, std::string_view key) {
    static const Value kNull;
    if (!object.is_object()) return kNull;
    const auto found = object.find(key);
    return found == object.end() ? kNull : *found;
}

} // namespace

// Both {"error": {"error": "x"}} and {"error": "x"} give "x": looking inside a plain string yields
// null, and the second test takes over.
std::string genie_failure_reason(const Value& message) {
    const Value& error = member(message, "error");
    if (const Value& inner = member(error, "error"); inner.is_string()) return inner.get<std::string>();
    if (error.is_string()) return error.get<std::string>();
    return "no reason given";
}

void read_genie_result(const Value& result, assist::ContextAnswer& answer) {
    const Value& statement = member(result, "statement_response");
    if (const Value& columns = member(member(member(statement, "manifest"), "schema"), "columns"); columns.is_array())
        for (const Value& column : columns)
            if (const Value& name = member(column, "name"); name.is_string()) answer.columns.push_back(name.get<std::string>());
    const Value& data = member(member(statement, "result"), "data_array");
    if (!data.is_array()) return;
    for (const Value& row : data) {
        // Counts rows already in the answer too, so the limit holds across repeated calls.
        if (answer.rows.size() >= kGenieRows) break;
        // Added before the type test: a row that is no array stays as an empty row.
        auto& cells = answer.rows.emplace_back();
        if (!row.is_array()) continue;
        for (const Value& cell : row) cells.push_back(cell_text(cell));
    }
}

assist::ContextAnswer assemble_genie_answer(const Value& message, const std::string& question,
                                            const GenieResultFetch& fetch) {
    assist::ContextAnswer answer{.source = "Genie", .question = question};
    if (const Value& attachments = member(message, "attachments"); attachments.is_array()) {
        for (const Value& attachment : attachments) {
            if (const Value& content = member(member(attachment, "text"), "content"); content.is_string()) {
                if (!answer.text.empty()) answer.text += '\n';
                answer.text += content.get<std::string>();
            }
            if (const Value& query = member(member(attachment, "query"), "query"); query.is_string()) {
                answer.sql = query.get<std::string>();
                const std::string id = first_text_at(attachment, {"attachment_id", "id"});
                if (!id.empty()) {
                    // Emptied even when `fetch` is unset, so no earlier query's table stands
                    // beside this SQL.
                    answer.columns.clear();
                    answer.rows.clear();
                    if (fetch) fetch(id, answer);
                }
            }
            if (const Value& questions = member(member(attachment, "suggested_questions"), "questions");
                questions.is_array()) {
                answer.suggestions.clear();
                for (const Value& suggestion : questions)
                    if (suggestion.is_string()) answer.suggestions.push_back(suggestion.get<std::string>());
            }
        }
    }
    if (answer.text.empty() && answer.sql.empty() && member(message, "content").is_string())
        answer.text = "Genie returned no answer.";
    return answer;
}

} // namespace quav::core::databricks
