/*
 * Checks how model versions, their lineage, training code and serving endpoints become elements,
 * relationships and a view. Most tests build a small set of assets in memory, run map_ml_assets
 * and compare ids, properties and relationships, the latter as rendered text lines. Those
 * comparisons are on whole lists, so they fix the order of the output as well as its content. One
 * test goes on to merge the result into a model, because joining two labels on one flow only shows
 * there, and another calls ensure_uc_path directly. The tests share no state: each builds its own
 * assets or element map.
 */
#include "core/databricks/ml_mapping.hpp"

#include "core/merge/merge_model.hpp"
#include "core/model/model.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace quav::core::databricks {
namespace {

using model::Element;
using model::ElementKind;

// Fields not set here keep their defaults. A version left without a source gets no training-code
// relationships, which the last test relies on.
MlVersion version(std::int64_t number, std::string source = {}) {
    MlVersion made;
    made.version = number;
    made.source = std::move(source);
    return made;
}

// main.sales.churn with versions 7, 6 (aliased "champion") and 5; 6 and 7 from the same notebook,
// once reached with the "/Workspace" prefix; an endpoint splits traffic 80/20 and also serves a
// version that was not read.
MlAssets churn_assets() {
    MlVersion v7 = version(7, "/Workspace/Users/ana/churn/train");
    // The flavor and the estimator class are set apart so the test can see them joined: v6 has
    // only the flavor, v5 neither.
    v7.flavor = "sklearn";
    v7.estimator_class = "sklearn.ensemble.RandomForestClassifier";
    v7.training_tables = {"main.sales.customers"};
    v7.feature_tables = {"main.features.usage"};
    v7.functions = {"main.features.tenure_days"};
    v7.inputs = {{"age", "long"}, {"plan", "string"}};
    v7.outputs = {{"churn", "double"}};
    v7.metrics = {{"auc", "0.91"}};
    v7.params = {{"max_depth", ""}};
    v7.comment = "weekly retrain";
    MlVersion v6 = version(6, "/Users/ana/churn/train");
    v6.flavor = "sklearn";
    v6.training_tables = {"main.sales.customers"};
    MlVersion v5 = version(5, "/Users/ana/churn/old_train");
    // This table and the old_train notebook belong to v5 alone, so if either turned up as an
    // element, a brief version would have been drawn in full.
    v5.training_tables = {"main.sales.customers_2023"};
    v5.feature_tables = {"main.features.usage"};

    MlAssets assets;
    // The mixed case is deliberate: the endpoint below names the same model in lower case, and the
    // two must still meet. Versions are listed newest first.
    assets.models.push_back({.full_name = "Main.Sales.Churn",
                             .comment = "Who leaves",
                             .owner = "ana",
                             .versions = {v7, v6, v5},
                             .aliases = {{6, {"champion"}}}});
    // Version 3 is not among the model's versions, so its link has to fall back to the model
    // element itself.
    assets.endpoints.push_back({.name = "Churn-Serving",
                                .served = {{"main.sales.churn", 6, 80}, {"main.sales.churn", 7, 20},
                                           {"main.sales.churn", 3, 100}},
                                .ready = false});
    return assets;
}

// An empty label still prints its brackets, so a relationship without one ends in "[]".
std::string described(const ImportRelationship& relationship) {
    return fmt::format("{} -{}-> {} [{}]", relationship.source, vocabulary::name(relationship.kind),
                       relationship.target, relationship.label);
}

// Keeps the order of the input, so comparing the result also checks the order in which the
// relationships were made.
std::vector<std::string> described(const std::vector<ImportRelationship>& relationships) {
    std::vector<std::string> out;
    for (const auto& relationship : relationships) out.push_back(described(relationship));
    return out;
}

// Throws instead of using an ASSERT macro, since those need a function returning void; GoogleTest
// reports the exception as a failure of the running test. The reference points into `result`,
// which must outlive it.
const Element& element_of(const merge::ImportResult& result, std::string_view id) {
    const auto found = std::ranges::find(result.elements, id, &Element::id);
    if (found == result.elements.end()) throw std::runtime_error("no element " + std::string(id));
    return *found;
}

TEST(MlMapping, DrawsLatestAliasedAndServedVersionsInFullAndOlderOnesBriefly) {
    const merge::ImportResult result = map_ml_assets(churn_assets(), std::nullopt);
    EXPECT_EQ(result.source, "databricks-ml");
    EXPECT_TRUE(result.scope_ids.empty());

    std::vector<std::string> ids;
    for (const Element& element : result.elements) ids.push_back(element.id);
    // The ids come out sorted and in lower case. v6 and v7 share one notebook element because the
    // "/Workspace" prefix and the letter case are dropped from its id. v5 has an element of its
    // own, but its table customers_2023 and its notebook do not.
    EXPECT_EQ(ids, (std::vector<std::string>{
                       "dbx:mlsource:/users/ana/churn/train", "dbx:serving:churn-serving", "uc:main",
                       "uc:main.features", "uc:main.features.tenure_days", "uc:main.features.usage", "uc:main.sales",
                       "uc:main.sales.customers", "ucmodel:main.sales.churn", "ucmodel:main.sales.churn/v5",
                       "ucmodel:main.sales.churn/v6", "ucmodel:main.sales.churn/v7"}));

    // Versions come in their listed order: tables and functions flowing in, then the code that
    // trains the version, then what that code reads. Endpoints follow after all versions. The
    // notebook's read of customers appears twice, once for v7 and once for v6, because the mapping
    // does not fold repeats. The function gets a flow into v7 but no read from the notebook.
    EXPECT_EQ(described(result.relationships),
              (std::vector<std::string>{
                  "uc:main.sales.customers -data_flow-> ucmodel:main.sales.churn/v7 [trained on]",
                  "uc:main.features.usage -data_flow-> ucmodel:main.sales.churn/v7 [feature lookup]",
                  "uc:main.features.tenure_days -data_flow-> ucmodel:main.sales.churn/v7 [on-demand feature]",
                  "dbx:mlsource:/users/ana/churn/train -writes-> ucmodel:main.sales.churn/v7 [trains]",
                  "dbx:mlsource:/users/ana/churn/train -reads-> uc:main.sales.customers [training data]",
                  "dbx:mlsource:/users/ana/churn/train -reads-> uc:main.features.usage [training data]",
                  "uc:main.sales.customers -data_flow-> ucmodel:main.sales.churn/v6 [trained on]",
                  "dbx:mlsource:/users/ana/churn/train -writes-> ucmodel:main.sales.churn/v6 [trains]",
                  "dbx:mlsource:/users/ana/churn/train -reads-> uc:main.sales.customers [training data]",
                  "dbx:serving:churn-serving -serves-> ucmodel:main.sales.churn/v6 [80% of traffic]",
                  "dbx:serving:churn-serving -serves-> ucmodel:main.sales.churn/v7 [20% of traffic]",
                  "dbx:serving:churn-serving -serves-> ucmodel:main.sales.churn [v3]",
              }));

    const Element& model = element_of(result, "ucmodel:main.sales.churn");
    EXPECT_EQ(model.name, "Churn");
    EXPECT_EQ(model.parent, "uc:main.sales");
    // The whole map is compared, so any property added to the model element has to be added here
    // too. The key is in lower case while uc.full_name keeps the spelling that was read.
    EXPECT_EQ(model.properties, (base::json::TextMap{{"key.ucmodel", "main.sales.churn"},
                                                     {"ml.flavor", "sklearn"},
                                                     {"ml.latest_version", "7"},
                                                     {"owner", "ana"},
                                                     {"uc.full_name", "Main.Sales.Churn"}}));

    const Element& v7 = element_of(result, "ucmodel:main.sales.churn/v7");
    EXPECT_EQ(v7.name, "v7");
    // Only the last part of the estimator class is kept: "sklearn.ensemble.RandomForestClassifier"
    // gives "RandomForestClassifier".
    EXPECT_EQ(v7.technology, "sklearn · RandomForestClassifier");
    EXPECT_EQ(v7.description, "weekly retrain");
    EXPECT_EQ(v7.properties.at("ml.outputs"), "churn double");
    EXPECT_EQ(v7.properties.at("metric.auc"), "0.91");
    // A parameter with an empty value still gets its property, so its name is not lost.
    EXPECT_EQ(v7.properties.at("param.max_depth"), "");
    EXPECT_EQ(v7.properties.at("ml.source"), "/Workspace/Users/ana/churn/train");
    // The model's inputs become columns, in order, while its outputs are one text property. The
    // inputs here give just a name and a type, and the column comes out nullable.
    ASSERT_EQ(v7.columns.size(), 2U);
    EXPECT_EQ(v7.columns[1].name, "plan");
    EXPECT_TRUE(v7.columns[1].nullable);

    const Element& v6 = element_of(result, "ucmodel:main.sales.churn/v6");
    EXPECT_EQ(v6.name, "v6 (champion)");
    EXPECT_EQ(v6.properties.at("ml.aliases"), "champion");
    EXPECT_EQ(v6.technology, "sklearn");
    // A full version shows its tables as relationships, so it does not repeat them as text; the
    // brief v5 below does the opposite.
    EXPECT_FALSE(v6.properties.contains("ml.trained_on"));

    const Element& v5 = element_of(result, "ucmodel:main.sales.churn/v5");
    EXPECT_EQ(v5.technology, "");
    // Training tables come first, then feature tables, joined with a comma.
    EXPECT_EQ(v5.properties.at("ml.trained_on"), "main.sales.customers_2023, main.features.usage");
    EXPECT_EQ(v5.properties.at("ml.source"), "/Users/ana/churn/old_train");

    // The first version to reach the shared notebook names it.
    const Element& source = element_of(result, "dbx:mlsource:/users/ana/churn/train");
    EXPECT_EQ(source.name, "churn/train");
    EXPECT_EQ(source.technology, "Databricks notebook");
    EXPECT_EQ(source.properties.at("databricks.path"), "/Workspace/Users/ana/churn/train");
    // The key is the folded path, the same for v6 and v7, while databricks.path keeps the prefix
    // as v7 wrote it.
    EXPECT_EQ(source.properties.at("key.dbxpath"), "/users/ana/churn/train");

    EXPECT_EQ(element_of(result, "dbx:serving:churn-serving").properties.at("serving.ready"), "false");

    ASSERT_EQ(result.views.size(), 1U);
    const merge::ImportViewSpec& view = result.views[0];
    EXPECT_EQ(view.id, "view-ml-models");
    EXPECT_EQ(view.name, "ML models: data, code and serving");
    EXPECT_EQ(view.viewpoint, vocabulary::Viewpoint::data_lineage);
    EXPECT_EQ(std::ranges::count_if(view.element_ids, [](const std::string& id) { return id == "uc:main"; }), 0);
    // Of the 12 elements, 9 remain: the model, three versions, two tables, one function, the
    // notebook and the endpoint.
    EXPECT_EQ(view.element_ids.size(), ids.size() - 3); // one catalog and two schemas left out
}

// The model keeps one flow per table and version, so a table that is both trained on and looked
// up must say both on that one flow once merged.
TEST(MlMapping, ATableTrainedOnAndLookedUpKeepsBothWordsInTheModel) {
    struct Case {
        const char* what;
        std::vector<std::string> training;
        std::vector<std::string> features;
        std::vector<std::string> flows; // "table [label]" into the version, in the merged model
    };
    const std::vector<Case> cases{
        {"apart", {"m.s.a"}, {"m.s.b"}, {"uc:m.s.a [trained on]", "uc:m.s.b [feature lookup]"}},
        {"the same table", {"m.s.a"}, {"m.s.a"}, {"uc:m.s.a [trained on, feature lookup]"}},
        {"the same table in two cases",
         {"m.s.A", "m.s.c"},
         {"M.s.a", "m.s.b"},
         {"uc:m.s.a [trained on, feature lookup]", "uc:m.s.c [trained on]", "uc:m.s.b [feature lookup]"}},
    };
    // Ids ignore case, so in the last case m.s.A and M.s.a are one table. Its joined flow stays
    // where the table first appeared, ahead of m.s.c, and the new m.s.b comes last.
    for (const Case& c : cases) {
        MlVersion only = version(1);
        only.training_tables = c.training;
        only.feature_tables = c.features;
        MlAssets assets;
        // With no alias and no endpoint, the version is full just because it is the latest; a
        // brief one would have no flows to compare.
        assets.models.push_back({.full_name = "m.s.model", .versions = {only}});
        model::Model model;
        // Each case merges into a fresh model, so labels cannot carry over from the case before.
        ASSERT_TRUE(merge::merge_model(model, map_ml_assets(assets, std::nullopt), {})) << c.what;
        std::vector<std::string> flows;
        for (const auto& line : model.relationships)
            if (line->target == "ucmodel:m.s.model/v1" && line->kind == vocabulary::RelKind::data_flow)
                flows.push_back(fmt::format("{} [{}]", line->source, line->label));
        EXPECT_EQ(flows, c.flows) << c.what;
    }
}

TEST(MlMapping, GitCodeIsLinkedByRepositoryAndTheServedVersionIsFull) {
    // The latest version has no source, so the Git code can only come from version 1, which is
    // neither latest nor aliased and is full only because the endpoint serves it.
    MlVersion latest = version(2);
    MlVersion served = version(1, "train.py");
    served.git_url = "https://git.example/ml";
    MlAssets assets;
    assets.models.push_back({.full_name = "m.s.model", .versions = {latest, served}});
    assets.endpoints.push_back({.name = "e", .served = {{"m.s.model", 1, 100}}});
    const merge::ImportResult result = map_ml_assets(assets, std::nullopt);
    // The id drops the ".py" ending and does not hold the repository address; the element's name
    // keeps the ending.
    const Element& source = element_of(result, "dbx:mlsource:train");
    EXPECT_EQ(source.technology, "Training code (Git)");
    EXPECT_EQ(source.properties.at("git.url"), "https://git.example/ml");
    // The code lives in a repository, so it gets no key for a workspace path.
    EXPECT_FALSE(source.properties.contains("key.dbxpath"));
    EXPECT_EQ(source.name, "train.py");
    const auto serves = std::ranges::find(result.relationships, vocabulary::RelKind::serves, &ImportRelationship::kind);
    ASSERT_NE(serves, result.relationships.end());
    // A version that takes all the traffic gets no percentage, so the label is empty.
    EXPECT_EQ(described(*serves), "dbx:serving:e -serves-> ucmodel:m.s.model/v1 []");
}

TEST(MlMapping, NothingReadGivesNothingAndNoView) {
    // The scan is present but empty, which is a different input from std::nullopt and must add
    // nothing either.
    const merge::ImportResult result = map_ml_assets({}, merge::ImportResult{});
    EXPECT_TRUE(result.elements.empty());
    EXPECT_TRUE(result.relationships.empty());
    EXPECT_TRUE(result.views.empty());
}

TEST(MlMapping, UnityCatalogPathsStopAtTheDepthTheNameHas) {
    struct Case {
        std::string_view name;
        std::optional<ElementKind> kind;
        std::string_view id;
        std::string_view technology;
    };
    // One or two parts stop at the catalog or schema even when a kind is given. Three parts reach
    // the object only with a kind; without one they stop at the schema. Four parts fit no object,
    // so just the first two are used: "a.b.c.d" ends at "uc:a.b".
    const Case cases[] = {
        {"Main", ElementKind::table, "uc:main", "Unity Catalog"},
        {"Main.Sales", ElementKind::table, "uc:main.sales", "Unity Catalog schema"},
        {"Main.Sales.Orders", ElementKind::table, "uc:main.sales.orders", "Delta table"},
        {"Main.Sales.Orders", std::nullopt, "uc:main.sales", "Unity Catalog schema"},
        {"main.fx.tenure", ElementKind::code_function, "uc:main.fx.tenure", "Unity Catalog function"},
        {"a.b.c.d", ElementKind::table, "uc:a.b", "Unity Catalog schema"},
    };
    for (const Case& c : cases) {
        ElementMap elements;
        const std::string id = ensure_uc_path(elements, c.name, c.kind);
        EXPECT_EQ(id, c.id) << c.name;
        EXPECT_EQ(elements.at(id).technology, c.technology) << c.name;
        EXPECT_EQ(elements.begin()->second.icon, "brand:databricks") << c.name; // the catalog sorts first
    }
    ElementMap elements;
    ensure_uc_path(elements, "Main.Sales.Orders", ElementKind::table);
    // The name keeps the case it was written in, while the ids and parent links are in lower case.
    EXPECT_EQ(elements.at("uc:main.sales.orders").name, "Orders");
    EXPECT_EQ(elements.at("uc:main.sales.orders").parent, "uc:main.sales");
    EXPECT_EQ(elements.at("uc:main.sales").parent, "uc:main");
    EXPECT_TRUE(elements.at("uc:main.sales.orders").properties.empty());
}

// Line numbers are text, as the scan gives them, so odd values such as "+4" or "-1" can be tried.
// An empty one leaves its property out altogether, as for a module.
Element code_element(std::string id, ElementKind kind, std::string path, std::string first, std::string last) {
    Element element = model::new_element(std::move(id), kind, "f");
    element.properties["code.path"] = std::move(path);
    if (!first.empty()) element.properties["code.line"] = std::move(first);
    if (!last.empty()) element.properties["code.end_line"] = std::move(last);
    return element;
}

TEST(MlMapping, TrainingFunctionsTakeTheirRoleAndLinkToFullVersionsOnly) {
    // Lines 1-3 fit and log a metric (train wins over evaluate), 4-5 score, 6 evaluates.
    const std::string notebook = "def fit_model(df):\n"
                                 "    model.fit(df)\n"
                                 "    mlflow.log_metric('auc', 0.9)\n"
                                 "def score(df):\n"
                                 "    return model.predict(df)\n"
                                 "print(roc_auc)\n"
                                 "def plain():\n"
                                 "    return 1";
    MlAssets assets;
    // Both versions come from one notebook, but version 3 is neither latest, aliased nor served,
    // so no function may link to it.
    assets.models.push_back(
        {.full_name = "m.s.churn", .versions = {version(4, "/Users/a/train"), version(3, "/Users/a/train")}});
    // The first field is matched with an element's code.path, the second is the text its line
    // numbers point into, and the third ties the file to the versions with that source. Two files
    // share the source here, yet only functions scanned from a matching file get a role.
    assets.training = {{"Users/a/old.py", "model.fit(x)", "/Users/a/train"},
                       {"Users/a/train.py", notebook, "/Users/a/train"}};

    merge::ImportResult scanned;
    scanned.elements = {
        code_element("code:fit", ElementKind::code_function, "Users/a/train.py", "1", "3"),
        code_element("code:score", ElementKind::code_function, "Users/a/train.py", "+4", "5"),
        code_element("code:backwards", ElementKind::code_function, "Users/a/train.py", "6", "2"),
        code_element("code:plain", ElementKind::code_function, "Users/a/train.py", "7", "8"),
        code_element("code:bad-line", ElementKind::code_function, "Users/a/train.py", "-1", "3"),
        code_element("code:elsewhere", ElementKind::code_function, "other.py", "1", "3"),
        code_element("code:module", ElementKind::code_module, "Users/a/train.py", "", ""),
    };
    scanned.relationships = {{.source = "code:fit", .target = "code:score", .kind = vocabulary::RelKind::calls}};
    const merge::ImportResult result = map_ml_assets(assets, std::move(scanned));

    std::vector<std::string> roles;
    std::vector<std::string> code_ids;
    for (const Element& element : result.elements) {
        if (!element.id.starts_with("code:")) continue;
        code_ids.push_back(element.id);
        const auto role = element.properties.find("ml.role");
        // A dash stands for a missing role, which keeps this list in step with code_ids.
        roles.push_back(role == element.properties.end() ? "-" : std::string(role->second));
    }
    EXPECT_EQ(code_ids, (std::vector<std::string>{"code:fit", "code:score", "code:backwards", "code:plain",
                                                  "code:bad-line", "code:elsewhere", "code:module"}));
    EXPECT_EQ(roles, (std::vector<std::string>{"train", "score", "evaluate", "-", "-", "-", "-"}));

    // The mapping's own relationships come first, then the function links in scan order, then the
    // notebook's link to its module, and the scan's own call last. Training writes to the version,
    // while scoring and evaluating read from it.
    EXPECT_EQ(described(result.relationships),
              (std::vector<std::string>{
                  "dbx:mlsource:/users/a/train -writes-> ucmodel:m.s.churn/v4 [trains]",
                  "code:fit -writes-> ucmodel:m.s.churn/v4 [trains]",
                  "code:score -reads-> ucmodel:m.s.churn/v4 [scores with]",
                  "code:backwards -reads-> ucmodel:m.s.churn/v4 [evaluates]",
                  "dbx:mlsource:/users/a/train -uses-> code:module [source code]",
                  "code:fit -calls-> code:score []",
              }));
    ASSERT_EQ(result.views.size(), 1U);
    const auto& nodes = result.views[0].element_ids;
    // The view ends with the functions that have a role, although the result's elements go on with
    // four more that have none.
    EXPECT_EQ(std::vector<std::string>(nodes.end() - 3, nodes.end()),
              (std::vector<std::string>{"code:fit", "code:score", "code:backwards"}));
}

// Version 3 is brief, so its notebook gets no element that a link to the module could start from.
// The function still takes its role, since that comes from the file's text and not from which
// version it trained.
TEST(MlMapping, ANotebookThatTrainedOnlyBriefVersionsGetsNoSourceLink) {
    MlAssets assets;
    assets.models.push_back({.full_name = "m.s.churn", .versions = {version(4), version(3, "/Users/a/old")}});
    assets.training = {{"Users/a/old.py", "model.fit(x)", "/Users/a/old"}};
    merge::ImportResult scanned;
    scanned.elements = {code_element("code:fit", ElementKind::code_function, "Users/a/old.py", "1", "1"),
                        code_element("code:module", ElementKind::code_module, "Users/a/old.py", "", "")};
    const merge::ImportResult result = map_ml_assets(assets, std::move(scanned));
    EXPECT_TRUE(result.relationships.empty());
    EXPECT_EQ(element_of(result, "code:fit").properties.at("ml.role"), "train");
}

} // namespace
} // namespace quav::core::databricks
