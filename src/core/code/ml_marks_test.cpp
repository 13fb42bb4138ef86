/*
 * Checks the role, filter and model-name readers on short code strings. The larger tests are
 * tables that run one reader over every case and print the case's code on failure, so a new marker
 * or pattern is covered by adding a row. Expected name lists are in byte order, because they are
 * compared with the result element by element.
 */
#include "core/code/ml_marks.hpp"

#include "base/unicode_text.hpp"

#include <gtest/gtest.h>

namespace quav::core::code {
namespace {

using Names = std::vector<std::string>;

// "XGB.Train(params)" shows that the reader lower-cases its input itself, and the row with both
// fit and predict that the earlier role wins. "return feature" holds a marker word of the
// pre-filter but no role marker, so it has no role.
TEST(MlCodeRole, EveryMarkerGivesItsRoleInRoleOrder) {
    struct Case {
        std::string code;
        std::optional<std::string_view> role;
    };
    const Case cases[] = {
        {"model.fit(X, y)", "train"},
        {"mlflow.sklearn.log_model(m, 'm')", "train"},
        {"XGB.Train(params)", "train"},
        {"enc.fit_transform(x)", "train"},
        {"mlflow.evaluate(m, data)", "evaluate"},
        {"mlflow.log_metric('a', 1)", "evaluate"},
        {"accuracy_score(y, p)", "evaluate"},
        {"roc_auc_score(y, p)", "evaluate"},
        {"f1_score(y, p)", "evaluate"},
        {"mean_squared_error(y, p)", "evaluate"},
        {"mean_absolute_error(y, p)", "evaluate"},
        {"r2_score(y, p)", "evaluate"},
        {"classification_report(y, p)", "evaluate"},
        {"confusion_matrix(y, p)", "evaluate"},
        {"clf.score(X, y)", "evaluate"},
        {"m.predict(X)", "score"},
        {"m.predict_proba(X)", "score"},
        {"fs.score_batch(uri, df)", "score"},
        {"mlflow.pyfunc.spark_udf(s, u)", "score"},
        {"mlflow.pyfunc.load_model(u)", "score"},
        {"post('/serving-endpoints/x')", "score"},
        {"url + '/x.invocations'", "score"},
        {"FeatureLookup(table_name=t)", "features"},
        {"fe.create_training_set(df)", "features"},
        {"FeatureEngineeringClient()", "features"},
        {"FeatureStoreClient()", "features"},
        {"fs.write_table(name=t)", "features"},
        {"fs.create_table(name=t)", "features"},
        {"FeatureFunction(udf_name=u)", "features"},
        {"m.fit(X); m.predict(X)", "train"},
        {"return feature", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ml_code_role(c.code), c.role) << c.code;
}

// The pre-filter used to hold only the marker words, so a function that only evaluated
// (accuracy_score, log_metric, roc_auc) never reached the role test.
TEST(HasMlMarker, LetsEveryRoleMarkerThrough) {
    for (const std::string code :
         {"accuracy_score(y, p)", "mlflow.log_metric('a', 1)", "roc_auc(y, p)", "r2_score(y, p)",
          "confusion_matrix(y, p)", "clf.score(x, y)", "score_batch(u, d)", "spark_udf(s)", "load_model(u)",
          "/serving-endpoints/", "x.invocations", "fs.write_table(t)", "create_table(t)", "fit_transform(x)"}) {
        // has_ml_marker searches the text as given, while ml_code_role lower-cases its own copy,
        // so only the filter is handed the lowered string.
        const std::string lowered = base::to_lower(code);
        EXPECT_TRUE(has_ml_marker(lowered)) << code;
        EXPECT_TRUE(ml_code_role(code).has_value()) << code;
    }
    // A marker word alone passes the filter, although it gives no role.
    EXPECT_TRUE(has_ml_marker("the model"));
    EXPECT_FALSE(has_ml_marker("return total + 1"));
}

// "other" is left out because the variable's name lacks "model". The two entries kept show that
// case is ignored and that a type may stand between variable and value.
TEST(ModelVariables, MapsModelVariablesToQuotedNames) {
    const auto found = model_variables("MODEL_NAME = \"churn.prod.classifier\"\n"
                                         "const baseModel: str = 'ranker'\n"
                                         "other = 'x'\n");
    EXPECT_EQ(found,
              (std::map<std::string, std::string>{{"MODEL_NAME", "churn.prod.classifier"}, {"baseModel", "ranker"}}));
    // A 512 KB one-line file completes.
    EXPECT_TRUE(model_variables("model=" + std::string(512 * 1024 - 6, 'a')).empty());
}

TEST(FindMlModelsInCode, CollectsNamesFromEveryPatternSortedWithoutRepeats) {
    struct Case {
        std::string code;
        Names expected;
    };
    // Every case sees both variables. A case gains "x.y" where "model" stands alone, as in
    // "use(model)", but not from "register_model" or "models:/", where "_" or a letter touches the
    // word.
    const std::map<std::string, std::string> assignments{{"MODEL_NAME", "churn"}, {"model", "x.y"}};
    // In the "ranker" case the bare name= is dropped, since the text holds neither "mlflow" nor
    // "register"; the name comes from the get_latest_versions pattern instead. The spark.table
    // case has no such second way and gives nothing.
    const Case cases[] = {
        {"mlflow.register_model(uri, \"fraud\")\nload('models:/fraud/Production')", {"fraud"}},
        {"client.get_latest_versions(name='ranker')", {"ranker"}},
        {"log_model(m, registered_model_name='b.c')", {"b.c"}},
        {"spark.table(name = 'orders')", {}},
        {"mlflow.log(name = 'orders')", {"orders"}},
        {"use(MODEL_NAME)", {"churn"}},
        {"use(MODEL_NAME_2)", {}},
        {"use(model) and model_name = 'z'", {"x.y", "z"}},
        // A name= that ends a longer keyword or an attribute is not the registry's name.
        {"mlflow.start_run(run_name='nightly')", {}},
        {"mlflow.set_tag(obj.name='x')", {}},
        {"mlflow.log(display_name = 'y', name = 'q')", {"q"}},
        // The registry test is case-sensitive, and the generic word "model" is no model's name
        // (here "x.y" comes from the variable `model` of the file).
        {"MLflow.log(name = 'orders')", {}},
        {"mlflow.log(name = 'model')\nmodel_name = 'Model'", {"Model", "x.y"}},
    };
    for (const auto& c : cases) EXPECT_EQ(find_ml_models_in_code(c.code, assignments), c.expected) << c.code;
}

} // namespace
} // namespace quav::core::code
