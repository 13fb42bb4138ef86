#include "base/json/full_value.hpp"
#include "core/connectors/api_records.hpp"

#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "base/test_source_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quav::core::connectors {
namespace {

using base::json::Value;

Value json(std::string_view text) {
    auto value = base::json::parse(text);
    if (!value) ADD_FAILURE() << value.error().text() << " in " << text;
    return value ? std::move(*value) : Value();
}

TEST(PowerBiDatasources, OneInstancePerKeyAndOneUsagePerItem) {
    const Value items = json(R"([
      {"datasourceType":"Sql","connectionDetails":{"server":"s1","database":"d1"}},
      {"datasourceType":"Sql","connectionDetails":{"server":"s1","database":"d1"},"extra":1},
      {"datasourceId":"ds-1","datasourceType":"File","connectionDetails":{"path":"a"}},
      {"datasourceId":"ds-1","datasourceType":"Web"},
      {"datasourceId":7,"datasourceType":"Web"}
    ])");
    JsonMap instances;
    const auto usages = datasource_usages(items, instances);
    const std::string sql_key = R"("Sql"{"database":"d1","server":"s1"})";
    ASSERT_EQ(usages.size(), 5u);
    EXPECT_EQ(usages[0], usages[1]);
    EXPECT_EQ(usages[0], json(R"({"datasourceInstanceId":)" + Value(sql_key).dump() + "}"));
    EXPECT_EQ(usages[4].at("datasourceInstanceId"), R"("Web"null)") << "a numeric id is no id";
    ASSERT_EQ(instances.size(), 3u);
    EXPECT_EQ(instances.at("ds-1"),
              json(R"({"datasourceId":"ds-1","datasourceType":"File","connectionDetails":{"path":"a"}})"))
        << "the first datasource under a key stays";
    EXPECT_EQ(instances.at(sql_key).at("connectionDetails"), json(R"({"server":"s1","database":"d1"})"));
    EXPECT_TRUE(instances.at(R"("Web"null)").at("connectionDetails").is_null());
}

TEST(ChatEndpoints, ChatTasksAndBareFoundationModelsOnly) {
    const Value reply = json(R"({"endpoints":[
      {"name":"a","task":"llm/v1/chat","state":{"ready":"NOT_READY"}},
      {"name":"b","task":"llm/v1/embeddings"},
      {"name":"c","config":{"served_entities":[{"foundation_model":{"name":"llama"}},{"entity_name":"x"}]},
       "state":{}},
      {"name":"d","config":{"served_entities":[{"entity_name":"main.default.churn"}]}},
      {"name":"e"},
      {"name":"f","task":"llm/v1/chat","config":{"served_entities":[]}},
      {"name":"g","config":{"served_entities":[{"external_model":{"name":"gpt"},"entity_name":"z.y"}]},
       "state":{"ready":"READY"}}
    ]})");
    const std::vector<ChatEndpoint> expected{
        {.name = "a", .task = "llm/v1/chat", .model = "", .ready = false},
        {.name = "c", .task = "", .model = "llama", .ready = true},
        {.name = "f", .task = "llm/v1/chat", .model = "", .ready = true},
        {.name = "g", .task = "", .model = "gpt", .ready = true},
    };
    EXPECT_EQ(collect_chat_endpoints(reply), expected);
    EXPECT_TRUE(collect_chat_endpoints(json("[]")).empty());
    EXPECT_EQ(base::json::to_text(expected.front(), base::json::Layout::compact),
              R"({"name":"a","task":"llm/v1/chat","model":"","ready":false})");
}

TEST(DevOpsProjects, FilterMatchesLowerCasedNamesAndKeepsTheirCase) {
    const Value reply = json(R"({"value":[{"name":"SALES"},{"name":"Finance"},{"name":"HR"},{"id":"x"},7]})");
    EXPECT_EQ(devops_project_names(reply, {"sales", "finance"}), (std::vector<std::string>{"SALES", "Finance"}));
    EXPECT_EQ(devops_project_names(reply, {}), (std::vector<std::string>{"SALES", "Finance", "HR", "", ""}));
    EXPECT_TRUE(devops_project_names(json(R"({"value":{}})"), {}).empty());
}

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The recorded reply of GitHub's repository endpoint, as the octokit project keeps it.
TEST(GitHubRepos, RecordedRepositoryReply) {
    const std::filesystem::path fixture =
        std::string(QUAV_SOURCE_DIR) +
        "/node_modules/@octokit/fixtures/scenarios/api.github.com/get-repository/normalized-fixture.json";
    ASSERT_TRUE(std::filesystem::exists(fixture)) << "npm package @octokit/fixtures is not installed";
    const Value exchanges = json(read_text(fixture));
    ASSERT_TRUE(exchanges.is_array());
    const Value& reply = exchanges.at(0).at("response");
    const std::vector<RemoteRepo> repos = github_repos(Value::array({reply}));
    ASSERT_EQ(repos.size(), 1u);
    EXPECT_EQ(repos[0].name, "hello-world");
    EXPECT_EQ(repos[0].owner, "octokit-fixture-org");
    EXPECT_EQ(repos[0].url, "https://github.com/octokit-fixture-org/hello-world.git");
    EXPECT_EQ(repos[0].default_branch, "master");
    EXPECT_FALSE(repos[0].is_private);
    EXPECT_EQ(repos[0].description, "") << "a null description";
}

TEST(GitHubRepos, FallbacksOfMissingAndMistypedFields) {
    const auto repos = github_repos(json(R"([
      {"name":"a","default_branch":null,"private":"true","owner":{"login":5}},
      {"name":"b","default_branch":"","private":true,"owner":{"login":"me"},"description":"d","clone_url":"u"},
      "not an object"
    ])"));
    ASSERT_EQ(repos.size(), 3u);
    EXPECT_EQ(repos[0], (RemoteRepo{"a", "", "", "main", false, ""}));
    EXPECT_EQ(
        repos[1],
        (RemoteRepo{
            .name = "b", .owner = "me", .url = "u", .default_branch = "", .is_private = true, .description = "d"}));
    EXPECT_EQ(repos[2], (RemoteRepo{"", "", "", "main", false, ""}));
    EXPECT_EQ(base::json::to_text(repos[1], base::json::Layout::compact),
              R"({"name":"b","owner":"me","url":"u","default_branch":"","private":true,"description":"d"})");
}

TEST(ListingMaps, RepeatedIdsHoldTheLastItem) {
    TextMap flows{{"old", "kept"}};
    prefect_flow_names(json(R"([{"id":"f1","name":"etl"},{"id":42,"name":"n"},{"id":"f1","name":"load"},{}])"), flows);
    EXPECT_EQ(flows, (TextMap{{"", ""}, {"42", "n"}, {"f1", "load"}, {"old", "kept"}}));

    RelationRoles roles;
    collect_collibra_relation_types(
        json(R"({"results":[{"id":"r","role":"a","coRole":"b"},{"id":"r","role":"c"},{"id":"s","coRole":1}]})"), roles);
    EXPECT_EQ(roles, (RelationRoles{{"r", {"c", ""}}, {"s", {"", ""}}}));
}

TEST(ListingNames, GlueDatabasesAirflowTagsAndWorkspaces) {
    const std::vector<Value> pages{json(R"({"DatabaseList":[{"Name":"raw"},{"Name":5},{"Name":""},{}]})"),
                                   json(R"({"NextToken":"x"})"), json(R"({"DatabaseList":[{"Name":"gold"}]})")};
    EXPECT_EQ(glue_database_names(pages), (std::vector<std::string>{"raw", "", "gold"}));
    EXPECT_EQ(airflow_tag_names(json(R"({"tags":[{"name":"etl"},{"name":""},"daily",{"name":3}]})")),
              (std::vector<std::string>{"etl"}));
}

TEST(ModelLists, ExistingElementsAndKindLinesForTheAssistant) {
    model::Model model;
    model.elements.push_back(model::share(model::new_element("tbl-1", model::ElementKind::table, "Orders")));
    model.elements.push_back(model::share(model::new_element("app-2", model::ElementKind::application, "Shop")));
    EXPECT_EQ(existing_element_refs(model),
              (std::vector<ExistingElementRef>{{"tbl-1", "Orders", "table"}, {"app-2", "Shop", "application"}}));

    const std::string kinds = element_kind_prompt_lines();
    const std::string relationships = rel_kind_prompt_lines();
    EXPECT_EQ(std::ranges::count(kinds, '\n'), 52);
    EXPECT_EQ(std::ranges::count(relationships, '\n'), 20);
    EXPECT_TRUE(kinds.starts_with("person: "));
    EXPECT_NE(kinds.find("\ntable: A physical table or view in a database.\n"), std::string::npos);
    EXPECT_NE(relationships.find("references: A foreign key from one table to another."), std::string::npos);
    EXPECT_FALSE(kinds.ends_with('\n'));
}

} // namespace
} // namespace quav::core::connectors
