/*
 * Checks how dbt Cloud jobs are added to an import, with jobs written as JSON in place, so nothing
 * is fetched. The mapping tests take an import, mostly one made by read_dbt_manifest, pass it to
 * map_dbt_cloud_jobs, which changes it in place, and then look up elements and links by ids of the
 * form "dbtcloud:{account}/job/{id}". The remaining tests call the smaller helpers directly: the
 * account address, the dropping of deleted jobs, names by id and the filter on links.
 */
#include "base/json/full_value.hpp"
#include "core/dbt/dbt_cloud_jobs.hpp"

#include "core/dbt/dbt_artifacts.hpp"
#include "base/test_source_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace quav::core::dbt {
namespace {

using base::json::Value;
using Strings = std::vector<std::string>;

merge::ImportResult jaffle_shop() {
    std::ifstream in(std::string(QUAV_SOURCE_DIR) + "/tests/fixtures/dbt/manifest_1.12.json");
    return read_dbt_manifest(Value::parse(in), nullptr, DbtOptions{});
}

// A small project with every resource type and tags, for the command and tag cases.
merge::ImportResult tagged_project() {
    // The nodes name no dependencies, so selectors here are told apart by name, tag and resource
    // type alone. "other" carries no tag, which lets a tag selector be seen to leave it out.
    const Value manifest = {
        {"metadata", {{"project_name", "p"}}},
        {"nodes",
         {{"model.p.daily_fast", {{"resource_type", "model"}, {"name", "daily_fast"}, {"tags", {"daily"}}}},
          {"model.p.daily_slow", {{"resource_type", "model"}, {"name", "daily_slow"}, {"tags", {"daily", "slow"}}}},
          {"seed.p.daily_seed", {{"resource_type", "seed"}, {"name", "daily_seed"}, {"tags", {"daily"}}}},
          {"snapshot.p.daily_snap", {{"resource_type", "snapshot"}, {"name", "daily_snap"}, {"tags", {"daily"}}}},
          {"model.p.other", {{"resource_type", "model"}, {"name", "other"}}}}}};
    return read_dbt_manifest(manifest, nullptr, DbtOptions{});
}

// The element id expected for a node of tagged_project: table("other") gives
// "sqlobj:dbt-sql/default..other".
std::string table(std::string_view name) { return "sqlobj:dbt-sql/default.." + std::string(name); }

// Null when no element has the id, which the tests use to show that a job was left out. The
// pointer leads into result.elements, so it must not be kept across a call that adds elements.
const model::Element* element(const merge::ImportResult& result, std::string_view id) {
    const auto found = std::ranges::find(result.elements, id, &model::Element::id);
    return found == result.elements.end() ? nullptr : &*found;
}

// The targets of one job's links with that label, in link order.
Strings targets(const merge::ImportResult& result, std::string_view source, std::string_view label) {
    // Repeated targets are kept, so a link made twice would show up as a longer list than
    // expected.
    Strings out;
    for (const auto& link : result.relationships)
        if (link.source == source && link.label == label) out.push_back(link.target);
    return out;
}

// The id is a JSON value because jobs may give it as a number or as text. Triggers, job type and
// project are set afterwards by the tests that need them.
Value job(Value id, std::string name, Strings steps) {
    return {{"id", std::move(id)}, {"name", std::move(name)}, {"execute_steps", std::move(steps)}};
}

TEST(DbtCloudJobs, StepsSelectTheNodesTheirCommandsBuild) {
    auto result = tagged_project();
    // Job 1 adds up its two steps: the seed, then the three models, but not the snapshot, which
    // neither command builds. Job 2 starts from the four nodes tagged daily and loses daily_slow
    // to the exclusion. Job 3 has the same tag in quotes, but "run" keeps models only, so the seed
    // and snapshot fall out. In job 4 the "x" after --vars is not taken for a selector, and both
    // --select options count.
    const std::vector<Value> jobs = {
        job(1, "seed and run", {"dbt seed", "dbt run"}),
        job(2, "tags", {"dbt build --select tag:daily --exclude tag:slow"}),
        job(3, "quoted", {"dbt run --select 'tag:daily'"}),
        job(4, "options",
            {"dbt run --full-refresh --select other", "dbt run --vars x --select daily_fast --select daily_slow"}),
        job(5, "tests", {"dbt test", "echo hi", "dbt source freshness"}),
        job(6, "twice", {"dbt run -s other", "dbt build -m other"}),
    };
    EXPECT_EQ(map_dbt_cloud_jobs(result, jobs, "12"), 6U);
    // The targets come in order of id, not of step: daily_fast stands before daily_seed although
    // "dbt seed" runs first.
    EXPECT_EQ(targets(result, "dbtcloud:12/job/1", "builds"),
              (Strings{table("daily_fast"), table("daily_seed"), table("daily_slow"), table("other")}));
    EXPECT_EQ(targets(result, "dbtcloud:12/job/2", "builds"),
              (Strings{table("daily_fast"), table("daily_seed"), table("daily_snap")}));
    EXPECT_EQ(targets(result, "dbtcloud:12/job/3", "builds"), (Strings{table("daily_fast"), table("daily_slow")}));
    EXPECT_EQ(targets(result, "dbtcloud:12/job/4", "builds"),
              (Strings{table("daily_fast"), table("daily_slow"), table("other")}));
    // None of these steps builds a node, yet the job keeps its element and the full text of its
    // steps, one per line.
    EXPECT_TRUE(targets(result, "dbtcloud:12/job/5", "builds").empty());
    EXPECT_EQ(element(result, "dbtcloud:12/job/5")->properties.at("dbt_cloud.steps"),
              "dbt test\necho hi\ndbt source freshness");
    // Both steps pick the same node, by -s and by -m, and one link is expected.
    EXPECT_EQ(targets(result, "dbtcloud:12/job/6", "builds"), (Strings{table("other")}));
    for (const auto& link : result.relationships)
        if (link.label == "builds") {
            // The kind matters beyond display: build_dbt_node_graph follows data_flow links only,
            // so "builds" links never count as lineage.
            EXPECT_EQ(link.kind, vocabulary::RelKind::triggers);
        }
}

TEST(DbtCloudJobs, RunLeavesSeedsOutOfTheAncestors) {
    auto result = jaffle_shop();
    EXPECT_EQ(map_dbt_cloud_jobs(
                  result, {job(7, "orders", {"dbt run -s +orders"}), job(8, "b", {"dbt build -s +orders"})}, "1"),
              2U);
    // Both jobs pick the same ten nodes, orders and its ancestors. "run" then keeps the six models
    // among them, while "build" keeps all ten.
    EXPECT_EQ(targets(result, "dbtcloud:1/job/7", "builds").size(), 6U);
    EXPECT_EQ(targets(result, "dbtcloud:1/job/8", "builds").size(), 10U);
    // The jobs are expected at the end of the first view, in job order, after the nodes already
    // shown there.
    const auto& lineage = result.views.front();
    ASSERT_TRUE(lineage.id.starts_with("dbt-lineage:"));
    EXPECT_EQ((Strings{lineage.element_ids.end() - 2, lineage.element_ids.end()}),
              (Strings{"dbtcloud:1/job/7", "dbtcloud:1/job/8"}));
}

TEST(DbtCloudJobs, SchedulesAndJobsThatRunAfterOthers) {
    auto result = tagged_project();
    Value nightly = job(42, "Nightly", {});
    nightly["triggers"] = {{"schedule", true}};
    nightly["schedule"] = {{"cron", " 0 6 * * 1-5 "}};
    // This id is text while the job it waits for is given by number, so ids have to be compared as
    // text for the link to be found.
    Value after = job("43", "After", {});
    after["job_completion_trigger_condition"] = {{"condition", {{"job_id", 42}}}};
    // Waits for the CI job 45, which gets no element: its name is still used in the schedule text,
    // but there is nothing to link from.
    Value after_ci = job(44, "After CI", {});
    after_ci["job_completion_trigger_condition"] = {{"condition", {{"job_id", 45}}}};
    Value ci = job(45, "CI check", {"dbt build"});
    ci["job_type"] = "ci";
    Value merge_job = job(46, "Merge", {"dbt build"});
    merge_job["job_type"] = "merge";
    // The schedule is switched on with only spaces for a cron. No "schedule" property is expected
    // then, not even the "After Nightly finishes" text, but the link from job 42 is still made.
    Value blank = job(47, "Blank cron", {});
    blank["triggers"] = {{"schedule", true}};
    blank["schedule"] = {{"cron", "  "}};
    blank["job_completion_trigger_condition"] = {{"condition", {{"job_id", 42}}}};
    // No job has id 999, so the text falls back to the bare id.
    Value unknown = job(48, "Unknown upstream", {});
    unknown["job_completion_trigger_condition"] = {{"condition", {{"job_id", 999}}}};
    // Neither id nor name: the id becomes the text "null" and the name a general one, so the job
    // is still shown.
    Value nameless = {{"execute_steps", Value::array()}};

    const std::vector<Value> jobs = {nightly, after, after_ci, ci, merge_job, blank, unknown, nameless};
    // Eight jobs go in; the "ci" and "merge" ones are left out, which leaves six.
    EXPECT_EQ(map_dbt_cloud_jobs(result, jobs, "5"), 6U);
    EXPECT_EQ(element(result, "dbtcloud:5/job/45"), nullptr);
    EXPECT_EQ(element(result, "dbtcloud:5/job/46"), nullptr);

    const auto& scheduled = element(result, "dbtcloud:5/job/42")->properties;
    EXPECT_EQ(scheduled.at("schedule.cron"), "0 6 * * 1-5");
    EXPECT_EQ(scheduled.at("schedule.tz"), "UTC");
    EXPECT_EQ(element(result, "dbtcloud:5/job/43")->properties.at("schedule"), "After Nightly finishes");
    EXPECT_EQ(targets(result, "dbtcloud:5/job/42", "then runs"), (Strings{"dbtcloud:5/job/43", "dbtcloud:5/job/47"}));
    EXPECT_EQ(element(result, "dbtcloud:5/job/44")->properties.at("schedule"), "After CI check finishes");
    EXPECT_TRUE(targets(result, "dbtcloud:5/job/45", "then runs").empty());
    EXPECT_FALSE(element(result, "dbtcloud:5/job/47")->properties.contains("schedule"));
    EXPECT_EQ(element(result, "dbtcloud:5/job/48")->properties.at("schedule"), "After job 999 finishes");

    const auto* missing_id = element(result, "dbtcloud:5/job/null");
    ASSERT_NE(missing_id, nullptr);
    EXPECT_EQ(missing_id->name, "dbt Cloud job");
    EXPECT_EQ(missing_id->properties.at("dbt_cloud.job_id"), "null");
    EXPECT_EQ(missing_id->properties.at("dbt_cloud.steps"), "");
    const auto* numeric = element(result, "dbtcloud:5/job/42");
    EXPECT_EQ(numeric->properties.at("dbt_cloud.job_id"), "42");
    EXPECT_EQ(numeric->technology, "dbt Cloud job");
    EXPECT_EQ(numeric->icon, "brand:dbt");
    EXPECT_EQ(numeric->tags, (Strings{"dbt"}));
}

TEST(DbtCloudJobs, AJobOfAnotherProjectBuildsNothingHere) {
    auto result = tagged_project();
    Value mine = job(1, "mine", {"dbt build"});
    mine["project_id"] = 77;
    Value theirs = job(2, "theirs", {"dbt build"});
    theirs["project_id"] = 78;
    Value unsaid = job(3, "unsaid", {"dbt run -s other"});
    // The project is given as text and the jobs hold it as a number, so 77 must match "77". The
    // count is three because the foreign job keeps its element and loses only its "builds" links;
    // a job that names no project is treated as belonging here.
    EXPECT_EQ(map_dbt_cloud_jobs(result, {mine, theirs, unsaid}, "5", std::string("77")), 3U);
    EXPECT_EQ(targets(result, "dbtcloud:5/job/1", "builds").size(), 5U);
    EXPECT_TRUE(targets(result, "dbtcloud:5/job/2", "builds").empty());
    EXPECT_NE(element(result, "dbtcloud:5/job/2"), nullptr);
    EXPECT_EQ(targets(result, "dbtcloud:5/job/3", "builds"), (Strings{table("other")}));
}

TEST(DbtCloudJobs, EmptyListsAndImportsWithoutALineageView) {
    auto result = tagged_project();
    const auto before = result;
    // An empty job list must leave the import equal to what it was, views and links included.
    EXPECT_EQ(map_dbt_cloud_jobs(result, {}, "5"), 0U);
    EXPECT_EQ(result, before);

    // Without nodes or views the job element is still added, but no view is created to hold it.
    merge::ImportResult bare;
    EXPECT_EQ(map_dbt_cloud_jobs(bare, {job(1, "a", {"dbt build"})}, "5"), 1U);
    EXPECT_TRUE(bare.views.empty());
    EXPECT_TRUE(bare.relationships.empty());
}

TEST(DbtCloudJobs, AccountAddress) {
    struct Case {
        std::string host;
        std::string account;
        // Either the address or the error message; the loop compares whichever came back.
        std::string expected;
    };
    const std::string default_origin(kDbtCloudDefaultOrigin);
    const Case cases[] = {
        {"", "12", "https://cloud.getdbt.com/api/v2/accounts/12"},
        {"   ", " 12 ", "https://cloud.getdbt.com/api/v2/accounts/12"},
        {"https://https://ab123.us1.dbt.com//", "7", "https://ab123.us1.dbt.com/api/v2/accounts/7"},
        {"EMEA.dbt.com", "7", "https://EMEA.dbt.com/api/v2/accounts/7"},
        {"http://x", "7", "'http://x' is not a dbt Cloud host name"},
        {"x.com:8443", "7", "'x.com:8443' is not a dbt Cloud host name"},
        {"x.com/path", "7", "'x.com/path' is not a dbt Cloud host name"},
        {"my_host.com", "7", "'my_host.com' is not a dbt Cloud host name"},
        {"localhost", "7", "'localhost' is not a dbt Cloud host name"},
        {"bad host", "12a", "'bad host' is not a dbt Cloud host name"},
        {"", "12a", "the dbt Cloud account id is a number (in the URL after /accounts/)"},
        {"", "-12", "the dbt Cloud account id is a number (in the URL after /accounts/)"},
        {"", "1 2", "the dbt Cloud account id is a number (in the URL after /accounts/)"},
        {"", " ", "the dbt Cloud account id is a number (in the URL after /accounts/)"},
    };
    for (const auto& c : cases) {
        DbtCloud cloud;
        cloud.host = c.host;
        cloud.account = c.account;
        const auto url = dbt_cloud_base_url(cloud, default_origin);
        EXPECT_EQ(url ? *url : url.error().text(), c.expected) << c.host << " / " << c.account;
    }
}

TEST(DbtCloudJobs, DeletedJobsAreDroppedAndNamesKeyedById) {
    std::vector<Value> jobs;
    // Only the whole number 2 means deleted: the text "2", the fraction 2.0 and a job with no
    // state all stay, so four of the five are kept.
    active_dbt_jobs(jobs, Value::parse(R"([{"id":1,"state":1},{"id":2,"state":2},{"id":3,"state":"2"},
                                           {"id":4,"state":2.0},{"id":5}])"));
    // An object instead of a list adds nothing, so the count stays at four.
    active_dbt_jobs(jobs, Value::parse(R"({"id":6})"));
    ASSERT_EQ(jobs.size(), 4U);
    EXPECT_EQ(jobs[1]["id"], 3);

    // The number 7 and the text "7" are one key, and the later name wins. A job without a name is
    // called "job".
    const auto names = job_names_by_id({Value::parse(R"({"id":7,"name":"first"})"),
                                        Value::parse(R"({"id":"7","name":"second"})"), Value::parse(R"({"id":8})")});
    EXPECT_EQ(names.at("7"), "second");
    EXPECT_EQ(names.at("8"), "job");

    // The second link goes because its source is a node, not an element; the fourth because its
    // target is unknown. The first and third remain in their order.
    std::vector<DbtLink> links = {
        {"job", "node", "builds"}, {"node", "job", "x"}, {"job", "job2", "then runs"}, {"job", "gone", "y"}};
    keep_known_links(links, {"job", "job2"}, {"node"});
    ASSERT_EQ(links.size(), 2U);
    EXPECT_EQ(links[1].target, "job2");
}

} // namespace
} // namespace quav::core::dbt
