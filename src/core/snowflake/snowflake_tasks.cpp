// Tasks, their run health and dynamic tables: what runs inside the warehouse, when, and what it
// reads, writes, calls and waits for.
#include "base/unicode_text.hpp"
#include "core/connectors/pasted_results.hpp"
#include "core/connectors/text_routines.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/model/snowflake_property_keys.hpp"
#include "core/scan/sql_lineage.hpp"
#include "core/schedule/cron.hpp"
#include "core/schedule/schedule.hpp"
#include "core/snowflake/snowflake_stages.hpp"

#include <charconv>

namespace quav::core::snowflake {

namespace {

using model::ElementKind;
using vocabulary::RelKind;

// Splits at white space; runs of blanks give no empty words. The words are views into text, which
// must outlive them. The casts are needed because std::isspace is undefined for negative char
// values.
std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        const std::size_t start = at;
        while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        // Trailing blanks leave at equal to start at the end of the text, and no word is added.
        if (at > start) words.push_back(text.substr(start, at - start));
    }
    return words;
}

// Accepts the text only if all of it is a number that fits 32 bits: "+5" gives 5, while "5x", "-5"
// and 4294967296 give none. The plus sign is removed first because std::from_chars does not accept
// one.
std::optional<std::uint32_t> whole_number(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "SALES.ETL.LOAD" gives "load"; a name without a dot is lower-cased whole.
std::string last_part_lower(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return base::to_lower(dot == std::string_view::npos ? name : name.substr(dot + 1));
}

// Tries the readings in a fixed order: cron, a number with a unit, predecessors, the text as it
// stands, and last a sentence for tasks with neither. A value that fits no pattern therefore gives
// way to predecessors if there are any.
schedule::Schedule task_schedule(std::string_view value, const std::vector<std::string>& predecessors) {
    value = base::trim_white_space(value);
    if (value.size() >= 10 && (value.starts_with("USING CRON") || value.starts_with("using cron"))) {
        // Ten is the length of the prefix. "USING CRON 0 5 * * * UTC" leaves six words: five form
        // the expression "0 5 * * *" and the sixth is passed on beside it. With fewer than five
        // words the later readings get their turn.
        const auto words = words_of(value.substr(10));
        if (words.size() >= 5) {
            std::string expression;
            for (std::size_t at = 0; at < 5; ++at) {
                if (at > 0) expression += ' ';
                expression += words[at];
            }
            if (words.size() > 5) return schedule::describe_cron(expression, words[5]);
            return schedule::describe_cron(expression);
        }
    }
    // "60 MINUTES" becomes "Every 60 minutes" and "1 MINUTE" becomes "Every minute". The plural
    // ending is cut first so that it is not doubled when added back.
    if (const auto words = words_of(value); words.size() == 2) {
        if (const auto number = whole_number(words[0])) {
            std::string unit = base::to_lower(words[1]);
            while (unit.ends_with('s')) unit.pop_back();
            if (*number == 1) return schedule::text_schedule("Every " + unit);
            return schedule::text_schedule("Every " + std::to_string(*number) + " " + unit + "s");
        }
    }
    // Predecessors SALES.ETL.LOAD and SALES.ETL.NEXT give "After load, next".
    if (!predecessors.empty()) {
        std::string sentence = "After ";
        for (std::size_t at = 0; at < predecessors.size(); ++at) {
            if (at > 0) sentence += ", ";
            sentence += last_part_lower(predecessors[at]);
        }
        return schedule::text_schedule(std::move(sentence));
    }
    if (!value.empty()) return schedule::text_schedule(std::string(value));
    return schedule::text_schedule("When started by hand or by another process");
}

// Adds the link and enters both of its ends in lineage_ids. That is a set, so an object linked
// many times is held once.
void link_both(MappingRun& run, RelKind kind, const std::string& source, const std::string& target,
               std::string_view note) {
    add_snowflake_link(run.graph, kind, source, target, note);
    run.lineage_ids.insert(source);
    run.lineage_ids.insert(target);
}

} // namespace

// Turns each task row into a pipeline element with its schedule and state, then links it to what
// its SQL reads, writes and calls and to the tasks it waits for. It also fills task_index, so it
// has to run before map_task_runs.
void map_tasks(MappingRun& run, const SnowflakeMetadata& metadata) {
    for (const StatementRows& block : metadata.tasks) {
        const auto& headers = block.columns;
        for (const ResultRows::Row row : block.rows) {
            const std::string_view name = cell_by_names(headers, row, {"name"});
            // A row without a name cannot be given an element and is skipped.
            if (name.empty()) continue;
            const std::string_view database = cell_by_names(headers, row, {"database_name"});
            const std::string_view schema = cell_by_names(headers, row, {"schema_name"});
            const std::string id =
                ensure_snowflake_object(run.graph, database, schema, name, ElementKind::pipeline, "Snowflake task");
            const std::string task = std::string(database) + "." + std::string(schema) + "." + std::string(name);
            // The key is upper-cased on both sides, here and in map_task_runs, so that the two
            // grids may differ in case. If a task is listed twice, the later row wins.
            run.task_index.insert_or_assign(base::to_upper(task), id);

            // The task's own database and schema are passed along to complete predecessor names
            // that lack them.
            const auto predecessors =
                connectors::qualify_task_predecessors(cell_by_names(headers, row, {"predecessors"}), database, schema);
            schedule::Schedule schedule = task_schedule(cell_by_names(headers, row, {"schedule"}), predecessors);
            const std::string_view state = cell_by_names(headers, row, {"state"});
            // The suffix must be added before the schedule is written to the properties below.
            if (base::ascii_equal_ignoring_case(state, "suspended")) schedule.text += ", suspended";
            {
                // The find is not checked, because ensure_snowflake_object has just returned this
                // id for an element in the graph. The reference is kept to this block; later steps
                // look the element up again.
                auto& properties = run.graph.elements.find(id)->second.properties;
                schedule::write_schedule_properties(schedule, properties);
                // The state is written even when empty, the warehouse only when the cell has text.
                properties.insert_or_assign(std::string(model::kSnowflakeTaskState), base::to_lower(state));
                if (const std::string_view warehouse = cell_by_names(headers, row, {"warehouse"}); !warehouse.empty())
                    properties.insert_or_assign(std::string(model::kSnowflakeWarehouse), std::string(warehouse));
            }

            const scan::SqlLineage lineage = scan::scan_sql(cell_by_names(headers, row, {"definition"}));
            if (!lineage.joins.empty())
                run.graph.elements.find(id)->second.properties.insert_or_assign(
                    std::string(model::kSqlJoins), scan::join_with_semicolon(lineage.joins));
            // The links follow the data: from each table read to the task, and further down from
            // the task to each table written. Names in the SQL are resolved against the task's own
            // database and schema.
            for (const std::string& source : lineage.sources)
                link_both(run, RelKind::data_flow, resolve_snowflake_table(database, schema, run.graph, source), id,
                          "task " + task + " reads");
            for (const std::string& target : lineage.targets)
                link_both(run, RelKind::data_flow, id, resolve_snowflake_table(database, schema, run.graph, target),
                          "task " + task + " writes");
            // A call moves control and not data, so it becomes a trigger from the task to the
            // procedure.
            for (const std::string& callee : lineage.calls)
                link_both(run, RelKind::triggers, id,
                          resolve_snowflake_object(database, schema, run.graph, callee, ElementKind::pipeline,
                                                   "Snowflake procedure"),
                          "task " + task + " calls");
            for (const std::string& predecessor : predecessors) {
                const auto parts = connectors::split_texts(predecessor, '.');
                // Only a full database.schema.name can be linked. Other forms get no link, though
                // they still appear in the schedule sentence.
                if (parts.size() != 3) continue;
                // Ensuring the element here lets a predecessor be linked before its own row has
                // been read, so the order of the rows does not matter.
                const std::string before = ensure_snowflake_object(run.graph, parts[0], parts[1], parts[2],
                                                                   ElementKind::pipeline, "Snowflake task");
                // The predecessor is the source, since its end starts this task.
                link_both(run, RelKind::triggers, before, id, "task " + task + " runs after it");
            }
        }
    }
}

// Adds run figures to tasks that map_tasks has already entered in task_index; it creates no
// elements of its own.
void map_task_runs(MappingRun& run, const SnowflakeMetadata& metadata) {
    if (!metadata.task_runs) return;
    const auto& headers = metadata.task_runs->columns;
    for (const ResultRows::Row row : metadata.task_runs->rows) {
        const std::string key = base::to_upper(std::string(cell_by_names(headers, row, {"database_name"})) + "." +
                                               std::string(cell_by_names(headers, row, {"schema_name"})) + "." +
                                               std::string(cell_by_names(headers, row, {"name"})));
        const auto task = run.task_index.find(key);
        // Runs of a task that is not in the index are left out.
        if (task == run.task_index.end()) continue;
        auto& properties = run.graph.elements.find(task->second)->second.properties;
        // Both figures are stored as the text of their cells, without being parsed as numbers.
        properties.insert_or_assign(std::string(model::kHealthAvgMinutes),
                                    std::string(cell_by_names(headers, row, {"avg_minutes"})));
        properties.insert_or_assign(std::string(model::kHealthRuns),
                                    std::string(cell_by_names(headers, row, {"runs"})));
    }
}

// Gives each dynamic table a table element whose schedule sentence comes from its target lag.
void map_dynamic_tables(MappingRun& run, const SnowflakeMetadata& metadata) {
    for (const StatementRows& block : metadata.dynamic_tables) {
        const auto& headers = block.columns;
        for (const ResultRows::Row row : block.rows) {
            const std::string_view name = cell_by_names(headers, row, {"name"});
            if (name.empty()) continue;
            const std::string id = ensure_snowflake_object(run.graph, cell_by_names(headers, row, {"database_name"}),
                                                           cell_by_names(headers, row, {"schema_name"}), name,
                                                           ElementKind::table, "Snowflake dynamic table");
            const std::string_view lag = cell_by_names(headers, row, {"target_lag"});
            // A lag of DOWNSTREAM names no time and gets its own sentence; "1 HOUR" gives
            // "Refreshes to stay within 1 hour of its sources".
            schedule::Schedule schedule =
                base::ascii_equal_ignoring_case(lag, "downstream")
                    ? schedule::text_schedule("When the dynamic tables that read it refresh")
                    : schedule::text_schedule("Refreshes to stay within " + base::to_lower(lag) + " of its sources");
            if (base::ascii_equal_ignoring_case(cell_by_names(headers, row, {"scheduling_state"}), "suspended"))
                schedule.text += ", suspended";
            model::Element& element = run.graph.elements.find(id)->second;
            // Set outright, so the label also holds when the element was already in the graph.
            element.technology = "Snowflake dynamic table";
            schedule::write_schedule_properties(schedule, element.properties);
        }
    }
}

} // namespace quav::core::snowflake
