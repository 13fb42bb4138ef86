/*
 * Checks how replies about models, serving endpoints and Genie messages are read, using small
 * inline JSON texts. The model tests cover file names, served models, aliases and catalog names.
 * The Genie test hands in a callback that stands for fetching a query's result, and records the
 * attachment ids it is called with.
 */
#include "base/json/full_value.hpp"
#include "core/databricks/genie_replies.hpp"
#include "core/databricks/ml_replies.hpp"

#include "base/json/parse.hpp"

#include <gtest/gtest.h>

namespace quav::core::databricks {
namespace {

using Texts = std::vector<std::string>;

base::json::Value parse(std::string_view text) { return *base::json::parse(text); }

TEST(MlReplies, TrainingFileNamesFollowTheLanguage) {
    struct Case {
        const char* path;
        const char* language;
        const char* name;
    };
    // The language decides the extension, not the path: a ".py" path in SQL becomes ".sql".
    // "//a/b.py.py" loses both slashes and both ".py" endings, and an empty language gives ".py".
    const Case cases[] = {{"/Shared/train.py", "PYTHON", "Shared/train.py"}, {"/Shared/train.py", "SQL", "Shared/train.sql"},
                          {"//a/b.py.py", "r", "a/b.r"},                      {"/a/b", "SCALA", "a/b.scala"},
                          {"/a/b", "", "a/b.py"}};
    for (const Case& c : cases) EXPECT_EQ(training_file_name(c.path, c.language), c.name) << c.path << " " << c.language;
}

TEST(MlReplies, AnEndpointServesOnlyTheModelsRead) {
    const auto endpoint = parse(R"({"name": "ep", "config": {"served_models": [
        {"name": "a", "model_name": "Main.ML.M", "model_version": "2"},
        {"name": "b", "model_name": "other.ml.m", "model_version": "1"}]}})");
    const auto served = read_serving_endpoint(endpoint, {"main.ml.m"});
    ASSERT_TRUE(served);
    EXPECT_TRUE(served->ready) << "no state reads as ready";
    // "Main.ML.M" matches the lower-case name asked for, the version text "2" becomes the number
    // 2, and with no traffic configured the share is 100.
    EXPECT_EQ(served->served, (std::vector<ServedModel>{{"main.ml.m", 2, 100}}));
    // An endpoint that serves none of the wanted models gives no record, although
    // `lists_served_models` is still true for it.
    EXPECT_FALSE(read_serving_endpoint(endpoint, {"x.y.z"}));
    EXPECT_TRUE(lists_served_models(endpoint));
    EXPECT_FALSE(lists_served_models(parse(R"({"name": "bare"})")));

    // The alias on 2.5 is dropped, as that is no whole version; "a" and "c" share version 2 and
    // keep their order.
    EXPECT_EQ(read_model_aliases(parse(R"({"aliases": [{"alias_name": "a", "version_num": 2}, {"alias_name": "b", "version_num": 2.5},
                                                       {"alias_name": "c", "version_num": 2}]})")),
              (std::map<std::uint64_t, Texts>{{2, {"a", "c"}}}));
    EXPECT_EQ(listed_model_catalog(parse(R"({"full_name": "Sales.ml.m"})")), "sales");
}

TEST(GenieReplies, TheLastQueryWinsAndTextAccumulates) {
    const auto message = parse(R"({"attachments": [
        {"attachment_id": "q1", "query": {"query": "SELECT 1"}},
        {"text": {"content": "one"}},
        {"query": {"query": "SELECT 2"}},
        {"text": {"content": "two"}}]})");
    Texts fetched;
    // The callback fills the partial answer in place. The columns it sets for "q1" are still there
    // after the second query has replaced the SQL.
    const auto answer = assemble_genie_answer(message, "q", [&](const std::string& id, assist::ContextAnswer& partial) {
        fetched.push_back(id);
        partial.columns = {"c"};
    });
    EXPECT_EQ(fetched, (Texts{"q1"})) << "a query without an attachment id fetches nothing";
    EXPECT_EQ(answer.sql, "SELECT 2");
    EXPECT_EQ(answer.columns, (Texts{"c"}));
    EXPECT_EQ(answer.text, "one\ntwo");
    // With no attachments there is nothing to fetch, so a null callback is enough here.
    EXPECT_EQ(assemble_genie_answer(parse("{}"), "q", nullptr).text, "");
    EXPECT_EQ(genie_failure_reason(parse(R"({"error": 5})")), "no reason given");
}

} // namespace
} // namespace quav::core::databricks
