/*
 * Checks how Databricks JSON, lineage rows and job definitions are read, and how flows, keys and
 * roll-up counts become relationship records. The tests of cells, jobs and schedules send a table
 * of JSON literals through parse and one reader, and stream the literal so that a failing case
 * shows its input. The others build rows, jobs or maps in place and compare what comes back. No
 * state passes between the tests, and several expected values rest on the sorted order of std::set
 * and std::map.
 */
#include "base/json/full_value.hpp"
#include "core/databricks/lineage_readers.hpp"

#include "base/json/parse.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace quav::core::databricks {
namespace {

namespace json = base::json;

// The result is dereferenced unchecked, so each literal passed in has to be well-formed JSON.
json::Value parse(std::string_view text) { return *json::parse(text); }

TEST(DatabricksReaders, CellsAndRowsFromJson) {
    struct Case {
        const char* json;
        std::optional<std::string> text;
    };
    // A JSON null and an empty string must stay apart: the first gives no value, the second a
    // value that is empty. Everything that is not a string comes back as its JSON text.
    const Case cases[] = {{"null", std::nullopt}, {R"("x")", "x"},  {R"("")", ""},      {"42", "42"},
                          {"1.5", "1.5"},         {"true", "true"}, {"[1,2]", "[1,2]"}, {R"({"a":1})", R"({"a":1})"}};
    for (const Case& c : cases) EXPECT_EQ(cell_text(parse(c.json)), c.text) << c.json;

    const auto rows = rows_from_data_array(parse(R"([["a", null, 3], {"a": 1}, []])"));
    // Asserted, not expected, because the lines below index into rows. The object in second place
    // still counts as a row.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (OptionalCells{"a", std::nullopt, "3"}));
    EXPECT_TRUE(rows[1].empty());
    // Cells follow the column list, not the object's keys: a, c, b gives x, nothing, 2, with the
    // missing c holding its place.
    EXPECT_EQ(row_from_object(parse(R"({"b": 2, "a": "x"})"), {"a", "c", "b"}),
              (OptionalCells{"x", std::nullopt, "2"}));
}

TEST(DatabricksReaders, FirstTextAtTakesTheFirstNonEmptyString) {
    const json::Value reply = parse(R"({"message_id": "", "id": "m1", "conversation": {"id": "c1"}, "n": 5})");
    EXPECT_EQ(first_text_at(reply, {"message_id", "id"}), "m1");
    // The first path has no dot, so it is looked up as one key and misses; the second is split at
    // its dot and walks two levels to c1.
    EXPECT_EQ(first_text_at(reply, {"conversation_id", "conversation.id"}), "c1");
    // Each path fails differently: n is a number, id.x tries to step into a string, and missing is
    // no key at all.
    EXPECT_EQ(first_text_at(reply, {"n", "id.x", "missing"}), "");
    EXPECT_EQ(first_text_at(parse("[1]"), {"id"}), "");
}

TEST(DatabricksReaders, WritersAndNamesOfLineageEntities) {
    // A path alone counts as a target, so the notebook is a writer. The second row has no target
    // and the third no id, so both are skipped, and the last shows the type being upper-cased.
    const Rows lineage{{"target_table_full_name", "target_path", "entity_type", "entity_id"},
                       {{std::nullopt, "s3://x", "notebook", "9"},
                        {std::nullopt, std::nullopt, "JOB", "1"},
                        {"a.b.c", std::nullopt, "JOB", std::nullopt},
                        {"a.b.c", std::nullopt, "job", "2"}}};
    const EntitySet writers = entities_with_targets(lineage);
    EXPECT_EQ(writers, (EntitySet{{"NOTEBOOK", "9"}, {"JOB", "2"}}));

    // The first two rows fold to one key, where the later name wins. The text NULL counts as no
    // name, which is why one entry is left.
    const Rows names{{"entity_type", "entity_id", "name"},
                     {{"job", "1", "first"}, {"JOB", "1", "second"}, {"JOB", "2", "NULL"}}};
    const EntityNames read = entity_names(names);
    EXPECT_EQ(read.size(), 1u);
    EXPECT_EQ(read.at({"JOB", "1"}), "second");
}

TEST(DatabricksReaders, JobsReadTheirCodePipelinesAndStartedJobs) {
    struct Case {
        const char* job;
        std::vector<std::string> code;
        std::vector<std::string> warnings;
        const char* id;
        const char* name;
    };
    // An empty git_source is enough to make a job's code come from Git, unless a task says
    // WORKSPACE. Only notebooks warn; Python and SQL files from Git drop out silently, as do those
    // whose path lacks a leading slash. A missing name leaves the default Job, while an empty one
    // replaces it.
    const Case cases[] = {
        {R"({"job_id": 123, "settings": {"name": "n", "tasks": [{"notebook_task": {"notebook_path": "/a"}}]}})",
         {"/a"},
         {},
         "123",
         "n"},
        {R"({"job_id": "123", "settings": {"tasks": [{"notebook_task": {"notebook_path": "/a", "source": "GIT"}}]}})",
         {},
         {"Job 'Job' runs /a from Git; scan the repository with the code connector instead."},
         "123",
         "Job"},
        {R"({"settings": {"name": "g", "git_source": {}, "tasks": [
            {"notebook_task": {"notebook_path": "nb/x"}},
            {"notebook_task": {"notebook_path": "/ws", "source": "WORKSPACE"}},
            {"spark_python_task": {"python_file": "/f.py"}},
            {"sql_task": {"file": {"path": "/q.sql"}}},
            {"sql_task": {"file": {"path": "/q2.sql", "source": "WORKSPACE"}}}]}})",
         {"/ws", "/q2.sql"},
         {"Job 'g' runs nb/x from Git; scan the repository with the code connector instead."},
         "",
         "g"},
        {R"({"job_id": 1, "settings": {"name": "", "tasks": [
            {"spark_python_task": {"python_file": "dbfs:/x.py"}},
            {"spark_python_task": {"python_file": ""}},
            {"sql_task": {"file": {"path": "relative.sql"}}},
            {"sql_task": {"file": {"path": "/shared/q.sql", "source": "GIT"}}},
            {"for_each_task": {"task": {"notebook_task": {"notebook_path": "/inner"}}}}]}})",
         {"/inner"},
         {},
         "1",
         ""},
        {R"({"job_id": 5, "settings": {"tasks": {"not": "a list"}}})", {}, {}, "5", "Job"},
        {R"([1, 2])", {}, {}, "", "Job"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, since job_from_json appends to the list it is given.
        std::vector<std::string> warnings;
        const JobInfo job = job_from_json(parse(c.job), warnings);
        EXPECT_EQ(job.code_paths, c.code) << c.job;
        EXPECT_EQ(warnings, c.warnings) << c.job;
        EXPECT_EQ(job.id, c.id) << c.job;
        EXPECT_EQ(job.name, c.name) << c.job;
    }
    std::vector<std::string> warnings;
    const JobInfo linked =
        job_from_json(parse(R"({"job_id": 1, "settings": {"tasks": [{"pipeline_task": {"pipeline_id": "p"}},
                                                       {"run_job_task": {"job_id": 77}},
                                                       {"run_job_task": {"job_id": "78"}}]}})"),
                      warnings);
    EXPECT_EQ(linked.pipeline_ids, std::vector<std::string>{"p"});
    EXPECT_EQ(linked.run_job_ids, (std::vector<std::string>{"77", "78"}));
    // The same job passed twice yields one id, because the ids are gathered in a set.
    EXPECT_EQ(job_pipeline_ids({linked, linked}), std::set<std::string>{"p"});
}

TEST(DatabricksReaders, JobCodePathsKeepJobOrderAndRepeats) {
    const std::vector<JobInfo> jobs = {{.id = "1", .code_paths = {"/etl/load", "/etl/shared"}},
                                       {.id = "2"},
                                       {.id = "3", .code_paths = {"/etl/shared"}}};
    EXPECT_EQ(job_code_paths(jobs), (std::vector<std::string>{"/etl/load", "/etl/shared", "/etl/shared"}));
}

TEST(DatabricksReaders, JobSchedulesFromCronContinuousAndTriggers) {
    struct Case {
        const char* settings;
        std::optional<std::string> text;
    };
    // A schedule without a cron expression ends the search, so the continuous key beside it is not
    // used. The pause status must be exactly PAUSED and sit inside the object it pauses. An
    // interval that is not a number leaves 1 and a missing unit means HOURS, which at 1 loses its
    // plural: Every 1 hour.
    const Case cases[] = {
        {R"({"continuous": {}})", "Continuous"},
        {R"({"continuous": {"pause_status": "PAUSED"}})", "Continuous, paused"},
        {R"({"continuous": {"pause_status": "paused"}})", "Continuous"},
        {R"({"schedule": {"timezone_id": "UTC"}, "continuous": {}})", std::nullopt},
        {R"({"trigger": {"file_arrival": {"url": "s3://x"}}})", "When files arrive"},
        {R"({"trigger": {"table_update": {}}, "pause_status": "PAUSED"})", "When its source tables update"},
        {R"({"trigger": {"periodic": {"interval": 12, "unit": "HOURS"}}})", "Every 12 hours"},
        {R"({"trigger": {"periodic": {"interval": 1, "unit": "DAYS"}, "pause_status": "PAUSED"}})",
         "Every 1 day, paused"},
        {R"({"trigger": {"periodic": {"interval": -2, "unit": "WEEKS"}}})", "Every -2 weeks"},
        {R"({"trigger": {"periodic": {"interval": "x"}}})", "Every 1 hour"},
        {R"({"trigger": {}})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto schedule = job_schedule(parse(c.settings));
        EXPECT_EQ(schedule ? std::optional<std::string>(schedule->text) : std::nullopt, c.text) << c.settings;
    }
    const auto cron = job_schedule(parse(R"({"schedule": {"quartz_cron_expression": "0 0 2 * * ?",
                                                          "timezone_id": "Europe/Oslo", "pause_status": "PAUSED"}})"));
    ASSERT_TRUE(cron);
    EXPECT_EQ(cron->cron, "0 0 2 * * ?");
    EXPECT_EQ(cron->tz, "Europe/Oslo");
    // Only the ending is compared, as the wording before it comes from describe_cron_times.
    EXPECT_TRUE(cron->text.ends_with(", paused")) << cron->text;
}

TEST(DatabricksReaders, EdgesBecomeRelationshipsWithTheirLineageProperties) {
    EdgeMap edges;
    LineageEdge& many = edges[{"uc:a", "uc:b"}];
    // Inserted backwards to show that the set sorts them. The zero padding makes text order match
    // number order; without it Job 10 would come before Job 2.
    for (int index = 12; index >= 1; --index) many.via.insert(fmt::format("Job {:02}", index));
    many.events = 0;
    LineageEdge& both = edges[{"uc:a", "dbx:job:1"}];
    both.from_system_tables = true;
    both.events = 3;
    both.last_seen = "2024-04-30";
    // Six places against a limit of five: f:6 sorts last and is the one left out.
    for (const char* at : {"f:6", "f:5", "f:4", "f:3", "f:2", "f:1"}) both.evidence.insert(at);
    edges[{"dbx:job:1", "uc:c"}].evidence.insert("f:9");
    edges[{"uc:x", "uc:y"}];
    // Joined by input, uc:a led to uc:c,uc:d; joined by output, uc:c came from uc:a,uc:z. The edge
    // into the job takes the first text as its outputs, the edge out of it the second as its
    // inputs.
    const ThroughMap through{{"dbx:job:1", {{"uc:a", "uc:c"}, {"uc:a", "uc:d"}, {"uc:z", "uc:c"}}}};
    const auto records = lineage_relationships(std::move(edges), through);
    ASSERT_EQ(records.size(), 4u);
    // Key order: the job's edge sorts before the tables' ones.
    EXPECT_EQ(records[0].source, "dbx:job:1");
    EXPECT_EQ(records[0].properties.at("lineage.source"), "code");
    EXPECT_EQ(records[0].properties.at("lineage.inputs"), "uc:a,uc:z");
    EXPECT_EQ(records[1].target, "dbx:job:1");
    EXPECT_EQ(records[1].properties.at("lineage.source"), "system tables + code");
    EXPECT_EQ(records[1].properties.at("lineage.evidence"), "f:1; f:2; f:3; f:4; f:5");
    EXPECT_EQ(records[1].properties.at("lineage.outputs"), "uc:c,uc:d");
    EXPECT_EQ(records[1].properties.at("lineage.events"), "3");
    // The label counts all twelve names, the first plus 11 more, while the property below stops at
    // ten.
    EXPECT_EQ(records[2].label, "Job 01 +11");
    EXPECT_EQ(records[2].properties.at("lineage.via"),
              "Job 01, Job 02, Job 03, Job 04, Job 05, Job 06, Job 07, Job 08, Job 09, Job 10");
    EXPECT_FALSE(records[2].properties.contains("lineage.events"));
    // Comparing the whole map proves that an edge left at its defaults gets no other property.
    EXPECT_EQ(records[3].properties, (json::TextMap{{"lineage.source", "system tables"}}));
    for (const auto& record : records) EXPECT_EQ(record.kind, vocabulary::RelKind::data_flow);

    const auto keys = key_relationships({{{"uc:o", "uc:c"}, {"region>region", "customer_id>id"}}});
    ASSERT_EQ(keys.size(), 1u);
    // Both column pairs of the key share one record, joined in sorted order and not as written
    // above.
    EXPECT_EQ(keys[0].properties.at("columns"), "customer_id>id,region>region");
    EXPECT_EQ(keys[0].kind, vocabulary::RelKind::references);

    const auto rolled = rollup_relationships({{{"uc:a", "uc:b"}, 1}, {{"uc:a", "uc:c"}, 2}});
    EXPECT_EQ(rolled[0].label, "1 table flow");
    EXPECT_EQ(rolled[1].label, "2 table flows");
}

} // namespace
} // namespace quav::core::databricks
