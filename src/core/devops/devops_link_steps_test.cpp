/*
 * Checks the linking steps on small hand-made lookups, JSON definitions and elements. The element
 * ids are short labels that the steps under test pass through unread. The test of copied keys runs
 * the steps as a chain, where the groups found first feed the store and view checks after them.
 */
#include "base/json/full_value.hpp"
#include "core/devops/devops_link_steps.hpp"

#include <gtest/gtest.h>

namespace quav::core::devops {
namespace {

using base::json::Value;
using Texts = std::vector<std::string>;

TEST(GroupElementIds, ResolveNamesAndIntegerIdsOnly) {
    const GroupNameLookup names{{"shared-secrets", "g/shared"}};
    // The set holds both spellings, and each is lower-cased and found, so one id comes back twice.
    EXPECT_EQ(yaml_group_element_ids({"Shared-Secrets", "missing", "shared-secrets"}, names),
              (Texts{"g/shared", "g/shared"}));
    EXPECT_TRUE(yaml_group_element_ids({"x"}, {}).empty());

    const GroupIdLookup ids{{7, "g/7"}, {8, "g/8"}};
    // Only 7 and 8 resolve: text, a fraction, a number beyond the signed range and a missing id
    // give nothing, and 9 is not in the lookup.
    EXPECT_EQ(definition_group_element_ids(Value::parse(R"({"variableGroups": [{"id": 7}, {"id": "7"}, {"id": 7.5},
      {"id": 18446744073709551615}, {}, {"id": 9}, {"id": 8}]})"), ids),
              (Texts{"g/7", "g/8"}));
    EXPECT_TRUE(definition_group_element_ids(Value::parse(R"({"variableGroups": {"id": 7}})"), ids).empty());
    // The release gives g/8, the first environment g/7 and g/8 again; the text "7", null and a
    // missing list add nothing.
    EXPECT_EQ(release_group_element_ids(Value::parse(R"({"variableGroups": [8, "7"],
      "environments": [{"variableGroups": [7, 8]}, {"variableGroups": null}, {}]})"), ids),
              (Texts{"g/8", "g/7", "g/8"}));
}

TEST(ReleaseVariableSets, OnePairPerStageAfterTheReleaseOwn) {
    // The first stage has no variables and still gets its pair, with null; the second has a number
    // for a name, which reads as empty.
    const auto sets = release_variable_sets(Value::parse(R"({"variables": {"a": {}},
      "environments": [{"name": "Prod"}, {"name": 4, "variables": {"b": {}}}]})"));
    ASSERT_EQ(sets.size(), 3U);
    EXPECT_EQ(sets[0].second, "");
    EXPECT_TRUE(sets[0].first.contains("a"));
    EXPECT_EQ(sets[1].second, " (stage Prod)");
    EXPECT_TRUE(sets[1].first.is_null());
    EXPECT_EQ(sets[2].second, " (stage )");
    // A release with nothing in it still gives its own pair.
    EXPECT_EQ(release_variable_sets(Value::object()).size(), 1U);
}

TEST(SecretCompareKey, KeepsAsciiLettersAndDigits) {
    struct Case {
        std::string name;
        std::string key;
    };
    // The accented letter is outside ASCII and is dropped, not turned into "e".
    const std::vector<Case> cases{{"DB-Password", "dbpassword"}, {"db_password", "dbpassword"},
                                  {"API key (v2)", "apikeyv2"},  {"x-y", "xy"},
                                  {"Café", "caf"},               {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(secret_compare_key(c.name), c.key) << c.name;
}

TEST(CopiesOfOneKey, GroupsStoresAndUsage) {
    ElementMap elements;
    const auto add = [&](std::string id, std::string name, std::optional<std::string> store) {
        auto element = model::new_element(id, vocabulary::ElementKind::secret, std::move(name));
        if (store) element.properties["secret.store"] = *store;
        elements.emplace(std::move(id), std::move(element));
    };
    add("a", "DB_Password", "Azure DevOps variable group G");
    add("b", "db-password", "Azure Key Vault kv");
    add("c", "DBPASSWORD", std::nullopt);
    // "single" has one id, so it is no duplicate.
    const auto groups = duplicate_key_groups({{"dbpassword", {"a", "b", "c"}}, {"single", {"d"}}});
    ASSERT_EQ(groups, (std::vector<Texts>{{"a", "b", "c"}}));
    // A missing store reads as empty rather than failing.
    EXPECT_EQ(group_secret_stores(groups[0], elements), (Texts{"Azure DevOps variable group G", "Azure Key Vault kv", ""}));
    EXPECT_EQ(other_secret_stores(groups[0], "b", elements), (Texts{"Azure DevOps variable group G", ""}));

    // "c" has no user and "e" one, so neither reaches the two that are needed; "b" with three goes
    // before "a" with two, though its id is later.
    UsageMap usage{{"a", {"p1", "p2"}}, {"b", {"p2", "p3", "p4"}}, {"c", {}}, {"e", {"p1"}}};
    const auto widely = widely_used_entries(usage);
    EXPECT_EQ(widely, (std::vector<std::pair<std::string, std::size_t>>{{"b", 3}, {"a", 2}}));
    EXPECT_EQ(widely_used_labels(widely, 1, elements), (Texts{"db-password (3 pipelines)"}));
    // "p1" gets in through "a", since "e" is in no group; "p2" uses two copies and is held once.
    EXPECT_EQ(copies_view_ids(groups, usage), (IdSet{"a", "b", "c", "p1", "p2", "p3", "p4"}));
}

TEST(CopiesOfOneKey, JoinedExceptLeavesOutOneStoreAsTheReportJoins) {
    struct Case {
        Texts stores;
        std::size_t skipped;
        std::string joined;
    };
    // Empty stores (a secret without one) add no separator before the first text, as the
    // report's own joining does; the ends of the list get no stray separator either.
    const std::vector<Case> cases{
        {{"a", "b", "c"}, 0, "b; c"}, {{"a", "b", "c"}, 1, "a; c"}, {{"a", "b", "c"}, 2, "a; b"},
        {{"a"}, 0, ""},               {{"", "b"}, 1, ""},          {{"", "b", "c"}, 1, "c"},
        {{"a", "", "c"}, 0, "c"},     {{"a", "", "c"}, 2, "a; "},  {{"a", "b"}, 5, "a; b"},
        {{"ab", "c", "de", "f"}, 2, "ab; c; f"}};
    // Position 5 of two texts leaves nothing out, and the row with texts of unequal length would
    // show a start that is off by one.
    for (const Case& c : cases) {
        EXPECT_EQ(joined_except(c.stores, c.skipped, "; "), c.joined) << c.stores.size() << " " << c.skipped;
        // Cut from the group's one joined list, each member's text is the same.
        EXPECT_EQ(JoinedExcept(c.stores, "; ")(c.skipped), c.joined) << c.stores.size() << " " << c.skipped;
    }
}

} // namespace
} // namespace quav::core::devops
