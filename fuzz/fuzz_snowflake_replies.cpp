// Bytes as a Snowflake account answers a statement: the reader of the answer's column names and
// rows, and the mapping of those rows filed as every kind of block a scan reads. Any answer must
// give rows whose cells are strings or nothing, and a model whose references all resolve.
#include "base/json/parse.hpp"
#include "core/snowflake/snowflake_mapping.hpp"
#include "core/snowflake/snowflake_metadata.hpp"
#include "core/snowflake/result_set_reader.hpp"
#include "fuzz_record.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

using quav::fuzz::require;
namespace snowflake = quav::core::snowflake;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The scan reads answers as they are parsed, never as trees: it must read what the tree gives.
    snowflake::ResultRows streamed;
    streamed.push_back({"kept"});
    const snowflake::ResultSetHead head = snowflake::read_result_set(text, streamed);
    auto answer = quav::base::json::parse(text);
    if (!answer) {
        // Values nested past the limit are refused by the tree but only passed over by a reader
        // that skips them, as every record reader does.
        if (answer.error().message.find("recursion limit") != std::string::npos) return 0;
        require(streamed.size() == 1 && head.columns.empty() && head.partitions == 1 && head.handle.empty(),
                "text that is no JSON read as an answer");
        return 0;
    }
    const quav::base::json::Value null;
    const auto member = [&](const quav::base::json::Value& object, const char* name) -> const quav::base::json::Value& {
        if (!object.is_object() || !object.contains(name)) return null;
        return object.at(name);
    };
    snowflake::StatementRows rows{
        .columns = snowflake::collect_json_names(member(member(*answer, "resultSetMetaData"), "rowType"))};
    snowflake::collect_result_rows(member(*answer, "data"), rows.rows);
    const auto& answer_rows = member(*answer, "data");
    require(rows.rows.size() == (answer_rows.is_array() ? answer_rows.size() : 0), "a row lost or made up");
    snowflake::ResultRows expected{{"kept"}};
    for (const auto row : rows.rows) expected.push_back(row.cells());
    require(streamed == expected, "the streamed rows differ from the tree's");
    require(head.columns == rows.columns, "the streamed column names differ from the tree's");
    const auto& partitions = member(member(*answer, "resultSetMetaData"), "partitionInfo");
    require(head.partitions == (partitions.is_array() ? partitions.size() : 1), "the partition count differs");
    const auto& handle = member(*answer, "statementHandle");
    require(head.handle == (handle.is_string() ? handle.get<std::string>() : std::string()), "the handle differs");
    snowflake::collect_result_rows(answer_rows, rows.rows);

    snowflake::SnowflakeMetadata metadata{.account = "xy12345.snowflakecomputing.com"};
    for (auto* list : {&metadata.tables, &metadata.columns, &metadata.keys, &metadata.procedures, &metadata.tasks,
                       &metadata.dynamic_tables})
        list->push_back(rows);
    for (auto* single : {&metadata.object_dependencies, &metadata.access_history, &metadata.column_ids,
                         &metadata.task_runs, &metadata.table_usage})
        *single = rows;
    metadata.usage_days = 30;
    for (const auto& name : snowflake::user_snowflake_databases(rows)) require(!name.empty(), "a blank database kept");

    const auto result = snowflake::map_snowflake_metadata(metadata);
    std::set<std::string_view> ids;
    for (const auto& element : result.elements) ids.insert(element.id);
    for (const auto& relationship : result.relationships)
        require(ids.contains(relationship.source) && ids.contains(relationship.target), "a link to nothing");
    for (const auto& view : result.views)
        for (const auto& id : view.element_ids) require(ids.contains(id), "a view member without its element");
    return 0;
}
