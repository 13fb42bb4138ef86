/*
 * Exercises scan_pipeline_yaml and key_vault_task_filters on literal or generated text, without
 * files or fixtures. The tests cover what is picked out of a pipeline, what `not_read` says when
 * something is skipped, and that repeated aliases cannot make the walk run on without end. Several
 * loop over small tables or lists of cases, so a new case is usually one more entry.
 */
#include "core/devops/pipeline_yaml_scan.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace quav::core::devops {
namespace {

using Names = std::set<std::string, std::less<>>;
using Texts = std::vector<std::string>;

TEST(ScanPipelineYaml, FindsGroupsConnectionsVaultTasksAndTemplates) {
    // The text mixes hits with near misses: padded names, keys in other casing, a longer key
    // (azureSubscriptionName) and a connection input that holds a list.
    const auto findings = scan_pipeline_yaml(R"(
variables:
  - group: ' Shared-Secrets '
  - name: plain
    value: x
  - group: alpha
stages:
  - template: stages/build.yml
  - stage: Deploy
    template: t.yml
    jobs:
      - job: A
        steps:
          - task: AzureKeyVault@2
            inputs:
              azureSubscription: conn-a
              KeyVaultName: ' kv-1 '
              SecretsFilter: 'db-pass, api-key,*, '
          - task: AzureKeyVault@1
            inputs:
              AZURESUBSCRIPTION: conn-b
              azureSubscriptionName: not-this
          - task: AzureKeyVault@2
            inputs: {keyVaultName: '', secretsFilter: '*'}
          - task: AzureCLI@2
            inputs:
              connectedServiceName: $(connection)
              kubernetesServiceConnection: [not, text]
          - template: steps.yml
          - - - template: deep.yml
extends:
  template: base.yml
)");
    EXPECT_EQ(findings.group_names, (Names{"Shared-Secrets", "alpha"}));
    // conn-b shows that input keys match in any case, and `$(connection)` that a variable stays
    // unresolved.
    EXPECT_EQ(findings.connection_names, (Names{"$(connection)", "conn-a", "conn-b"}));
    // Three AzureKeyVault tasks stand in the text, but the second has no vault name and is not
    // recorded. ASSERT stops here on a wrong size, before the indexing below.
    ASSERT_EQ(findings.key_vault_tasks.size(), 2U);
    EXPECT_EQ(findings.key_vault_tasks[0].vault, "kv-1");
    EXPECT_EQ(findings.key_vault_tasks[0].secret_filters, (Texts{"db-pass", "api-key"}));
    // An empty vault name that is present is still recorded, unlike a missing one.
    EXPECT_EQ(findings.key_vault_tasks[1].vault, "");
    EXPECT_TRUE(findings.key_vault_tasks[1].secret_filters.empty());
    // The stage list's entry, the stage (once, beside its other keys), the step, the deep one, extends.
    EXPECT_EQ(findings.template_refs, 5U);
}

TEST(ScanPipelineYaml, TextThatIsNoYamlOrNoMappingGivesNothing) {
    // Mixes texts the parser refuses with valid ones that hold no mapping; both must leave the
    // findings empty.
    for (const std::string text : {"", "[unclosed", "just text", "- 1\n- 2\n", "{a: [}"}) {
        const auto findings = scan_pipeline_yaml(text);
        EXPECT_TRUE(findings.group_names.empty() && findings.connection_names.empty() &&
                    findings.key_vault_tasks.empty() && findings.template_refs == 0)
            << text;
    }
}

// What is not read says so: a pipeline whose file linked nothing because it could not be parsed
// looked like one that names nothing.
TEST(ScanPipelineYaml, SaysWhyTextWasNotRead) {
    // 200 nested mappings are more than the walk's 128 levels but few enough to parse, so this
    // case reaches the walk's limit. The 600 brackets below fail earlier, in the parser.
    std::string deep;
    for (int i = 0; i < 200; ++i) deep += std::string(static_cast<std::size_t>(i) * 2, ' ') + "a:\n";
    deep += std::string(400, ' ') + "group: far\n";
    const std::string nested_flow = std::string(600, '[') + std::string(600, ']');
    struct Case {
        std::string_view what;
        std::string text;
        std::string said; // the start of `not_read`; empty when everything was read
    };
    const std::vector<Case> cases{
        {"an unclosed flow sequence", "[unclosed", "not valid YAML: error at line 1, column 1: end of sequence flow not found"},
        {"a flow mapping closed by a bracket", "{a: [}", "not valid YAML: "},
        {"a tab where indentation belongs", "steps:\n- task: A@1\n\tinputs: {}\n", "not valid YAML: "},
        {"flow sequences nested past the parser's depth", nested_flow, "not valid YAML: recursion limit exceeded"},
        {"mappings nested past the walk's depth", deep, "nested deeper than 128 levels"},
        {"no text", "", ""},
        {"a scalar", "just text", ""},
        {"a plain pipeline", "variables:\n- group: shared\n", ""},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, as all of them share the same checks.
        SCOPED_TRACE(c.what);
        const auto findings = scan_pipeline_yaml(c.text);
        // The empty case needs its own exact check: every string starts with "", so starts_with
        // would pass whatever was said.
        if (c.said.empty()) {
            EXPECT_EQ(findings.not_read, "");
        } else {
            EXPECT_TRUE(findings.not_read.starts_with(c.said)) << findings.not_read;
        }
    }
}

TEST(ScanPipelineYaml, AliasesAreWalkedOnlyWithinTheBudget) {
    // Each level names the one below nine times: fully expanded, 9^9 mappings with a template.
    std::string text = "a0: &a0 {template: x}\n";
    // a1 lists a0 nine times, a2 lists a1 nine times, and so on up to a9. The whole text is 508
    // bytes, which gives a budget of 508 * 4 + 10000 = 12,032 visits. Nesting stays far below 128
    // levels, so the budget is the limit that is hit.
    for (int level = 1; level < 10; ++level) {
        text += fmt::format("a{}: &a{} [", level, level);
        for (int i = 0; i < 9; ++i) text += (i ? ", *a" : "*a") + std::to_string(level - 1);
        text += "]\n";
    }
    const auto findings = scan_pipeline_yaml(text);
    // Templates counted before the budget ran out are kept. The upper bound is loose: the count
    // cannot exceed the 12,032 visits.
    EXPECT_GT(findings.template_refs, 0U);
    EXPECT_LT(findings.template_refs, 1'000'000U);
    EXPECT_EQ(findings.not_read, "its aliases repeat more nodes than are walked: what lies past them was not read");
}

TEST(KeyVaultTaskFilters, KeepsNamedSecretsOnly) {
    struct Case {
        std::string filter;
        Texts names;
    };
    // "*" is dropped only when it is the whole piece, so "*x" stays as a name. An empty filter and
    // "*" give the same empty list.
    const std::vector<Case> cases{
        {" a , , * ,b", {"a", "b"}}, {"*", {}}, {"", {}}, {"*x,a,a", {"*x", "a", "a"}},
    };
    for (const Case& c : cases) EXPECT_EQ(key_vault_task_filters(c.filter), c.names) << c.filter;
}

} // namespace
} // namespace quav::core::devops
