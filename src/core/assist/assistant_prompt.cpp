/*
 * Turns the model, the settings and the user's request into the text a language model reads, and
 * turns its proposed changes back into typed records. The system prompt asks assistant_tool_specs
 * for the data tools with the same settings and flags its caller passes, so the tools it names
 * follow the same conditions as those offered. Unusable proposal input comes back as an error
 * value whose message names the part that could not be read. The functions keep no state between
 * calls, so they need no fixed order.
 */
#include "core/assist/assistant_prompt.hpp"

#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "base/unicode_text.hpp"
#include "core/assist/prompt_context.hpp"
#include "core/model/lookup.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace quav::core::assist {

namespace {

using base::json::Value;

constexpr std::size_t kMostSelected = 30;
constexpr std::size_t kMostLabel = 120;

// The tool names and change fields quoted here, such as `ref` and `lane`, are plain text: renaming
// a tool or a key in the Change record needs the same edit here. The data tools are left out
// because they depend on the settings; assistant_system_prompt adds them.
const std::string_view kFixedPrompt =
    "You are the assistant inside Ruvek, a modelling tool for solution and data architects. One model holds "
    "elements (systems, applications, pipelines, databases, schemas, tables, people, policies…) and relationships "
    "(data flows, reads, writes, triggers, calls…); views are diagrams that show some of them.\n"
    "\n"
    "Work like this:\n"
    "- Look before you change anything: use model_overview, search_elements, get_element and get_view to find the "
    "real ids. Never guess an id.\n"
    "- To change the model or a diagram, call propose_changes once with every change for the request. The user sees "
    "a preview and accepts or rejects it; nothing changes until they accept, so never say a change is done before "
    "that.\n"
    "- New elements get a `ref` so later changes in the same proposal can use them. Put tables inside their schema "
    "(parent), containers inside their system. Use data_flow for data moving between things, reads/writes for a "
    "process and a store, triggers for orchestration.\n"
    "- For a diagram of the new work, add a view with add_view; to put things on an existing view use show_on_view. "
    "reference_architecture lays elements out on the Databricks lakehouse lanes (Source, Ingest, Transform, Query & "
    "Process, Serve, Analysis, with bronze/silver/gold storage); `lane` sets an element's lane.\n"
    "- Answer questions about the architecture from the model, citing element names. Keep replies short; use "
    "Markdown lists.\n";

// One schema serves all three data tools: an object with a single text property, `question`, which
// must be present.
Value question_schema() {
    return Value{{"properties", Value{{"question", Value{{"type", "string"}}}}},
                 {"required", Value::array({"question"})},
                 {"type", "object"}};
}

// A setting of nothing but white space counts as not set, so a stray space in a settings field
// offers no tool.
bool is_blank(std::string_view text) { return base::trim_white_space(text).empty(); }

} // namespace

// A tool is offered only when its platform is connected and its own setting is filled. With
// Snowflake connected, `analyst` set to "sales" and `agent` set to "  ", the list holds
// ask_cortex_analyst alone. The row limits in the descriptions are only told to the language
// model; nothing here applies them.
std::vector<ToolSpec> assistant_tool_specs(const Config& config, bool has_databricks, bool has_snowflake) {
    std::vector<ToolSpec> tools;
    if (has_databricks && !is_blank(config.genie_space))
        tools.push_back({"ask_genie",
                         "Asks the Databricks Genie space a question about the data it covers (tables, row counts, "
                         "recent loads, owners, lineage if the space includes system tables). Returns Genie's answer, "
                         "the SQL it ran and up to 50 result rows. Follow-up questions continue the same Genie "
                         "conversation.",
                         question_schema()});
    if (has_snowflake && !is_blank(config.analyst))
        tools.push_back({"ask_cortex_analyst",
                         "Asks Snowflake Cortex Analyst a question over its semantic model; it writes SQL, which is "
                         "run, and returns the explanation, the SQL and up to 50 rows.",
                         question_schema()});
    if (has_snowflake && !is_blank(config.agent))
        tools.push_back({"ask_cortex_agent",
                         "Asks the Snowflake Cortex Agent a question; it can search documents and query data with its "
                         "own tools. Returns its answer text.",
                         question_schema()});
    return tools;
}

std::string assistant_system_prompt(const model::Model& model, const Config& config, bool has_databricks,
                                    bool has_snowflake) {
    std::string prompt(kFixedPrompt);
    const auto tools = assistant_tool_specs(config, has_databricks, has_snowflake);
    // Without this check a setup with no data tools would get a sentence that ends in "ask ." and
    // names nothing.
    if (!tools.empty()) {
        std::vector<std::string_view> names;
        // The names are held as views, so each tool is bound by reference: a view into a loop copy
        // would dangle before the join below reads it. Two tools come out as "ask_genie or
        // ask_cortex_analyst".
        for (const auto& tool : tools) names.push_back(tool.name);
        prompt += fmt::format("- For facts about the live data platform (what tables exist, row counts, when things "
                              "loaded, who uses what), ask {}. Say where an answer came from. Only add what it reports "
                              "to the model if the user asks.\n",
                              fmt::join(names, " or "));
    }
    // The counts are taken on every call, so a prompt built after an edit shows the new numbers; a
    // stored prompt would go stale.
    prompt += fmt::format("\nThe open model is “{}”: {} elements, {} relationships, {} views.", model.name,
                          model.elements.size(), model.relationships.size(), model.views.size());
    return prompt;
}

// Each piece of context gets its own bracketed line and the message follows unchanged, for example
// "[Selected: Orders (t1), Customers (t2)]", a line break, then the user's words. Ids are given
// beside names because the tools work on ids.
std::string view_context_note(const model::Model& model, const Request& request, std::span<const std::string> notes) {
    std::string text;
    for (const std::string& note : notes) text += "[" + note + "]\n";
    if (request.view) {
        // An id that no longer matches a view only loses this line; the error is dropped so that a
        // stale page does not stop the turn.
        if (auto view = model::view_or_error(model, *request.view))
            text += fmt::format("[The user is looking at view “{}” ({}).]\n", (*view)->name, (*view)->id);
    }
    std::vector<std::string> selected;
    for (const std::string& id : request.selection) {
        // The limit counts elements found, not ids read. Of 35 ids with 10 unknown, all 25 known
        // ones are listed; of 40 known ids, the first 30 are.
        if (selected.size() == kMostSelected) break;
        if (const model::Element* element = model::find_element(model, id))
            selected.push_back(fmt::format("{} ({})", element->name, element->id));
    }
    if (!selected.empty()) text += fmt::format("[Selected: {}]\n", fmt::join(selected, ", "));
    text += request.message;
    return text;
}

// Accepts the changes in several shapes: a list under `changes`, a text holding that list as JSON,
// or the whole input as JSON text under `_unparsed`. The shapes can nest, so one call may go
// through two parses before read_change_list sees a list.
model::CoreResult<ProposedChanges> parse_proposed_changes(const Value& input) {
    Value working = input;
    if (input.is_object()) {
        // Text under `_unparsed` replaces the whole input, so any keys beside it are ignored.
        // `found` points into `input`, not into the copy, which is why `working` can be
        // overwritten here.
        if (const auto found = input.find("_unparsed"); found != input.end() && found->is_string()) {
            auto parsed = base::json::parse(found->get_ref<const std::string&>());
            if (!parsed)
                return std::unexpected(model::CoreError::invalid(
                    fmt::format("the tool input was not valid JSON ({})", parsed.error().text())));
            working = std::move(*parsed);
        }
    }
    // The object check is repeated because the parsed text may hold something else, such as a bare
    // list. Then, as with a missing key, a null value goes on to read_change_list.
    const Value changes_value = working.is_object() && working.contains("changes") ? working["changes"] : Value();
    // Both branches below assign this before it is read. Starting as an error means that a new
    // branch which forgot to assign would fail rather than pass as an empty proposal.
    base::json::Result<std::vector<Change>> changes = std::unexpected(base::Error{""});
    if (changes_value.is_string()) {
        auto parsed = base::json::parse(changes_value.get_ref<const std::string&>());
        if (!parsed)
            return std::unexpected(
                model::CoreError::invalid(fmt::format("`changes` was not valid JSON ({})", parsed.error().text())));
        changes = read_change_list(*parsed);
    } else {
        changes = read_change_list(changes_value);
    }
    if (!changes)
        return std::unexpected(
            model::CoreError::invalid(fmt::format("`changes` is not a list of changes ({})", changes.error().text())));
    // The default summary stays when the key is missing or not a text; an empty text given by the
    // caller replaces it.
    ProposedChanges out{"Proposed changes", std::move(*changes)};
    if (working.is_object()) {
        if (const auto summary = working.find("summary"); summary != working.end() && summary->is_string())
            out.summary = summary->get<std::string>();
    }
    return out;
}

// Empty parts are skipped, and rows are shown only when there are columns. A query that found
// nothing still prints "Result (0 rows shown):" and its header, which tells it apart from no
// result table at all.
std::string format_rows_text(const ContextAnswer& answer) {
    std::string text;
    if (!answer.text.empty()) text += answer.text + "\n";
    if (!answer.sql.empty()) text += "SQL:\n" + answer.sql + "\n";
    if (!answer.columns.empty()) {
        text += fmt::format("Result ({} rows shown):\n", answer.rows.size());
        text += fmt::format("| {} |\n", fmt::join(answer.columns, " | "));
        for (const auto& row : answer.rows) {
            std::vector<std::string_view> cells;
            // A missing cell becomes an empty view, so here it looks the same as "", unlike in the
            // JSON form: a missing cell followed by "x" prints as "|  | x |".
            for (const auto& cell : row) cells.push_back(cell ? std::string_view(*cell) : std::string_view());
            text += fmt::format("| {} |\n", fmt::join(cells, " | "));
        }
    }
    if (text.empty()) text = "No answer.";
    return text;
}

// The first listed key that holds a text wins, so {"id":"t1","summary":"Add"} gives "t1". A key
// with another type of value is passed over, and an input with none of them gives an empty label.
std::string tool_call_label(const ToolCall& call) {
    if (!call.input.is_object()) return {};
    for (const char* key : {"question", "query", "id", "summary"}) {
        const auto found = call.input.find(key);
        if (found != call.input.end() && found->is_string())
            return first_chars(found->get_ref<const std::string&>(), kMostLabel);
    }
    return {};
}

} // namespace quav::core::assist
