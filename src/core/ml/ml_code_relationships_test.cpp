/*
 * Runs the linking on small built models and compares the added links as text lines. One test
 * covers functions that name models, the other covers workspace paths matched with code modules.
 * Both go through links_added, which also checks the returned count and the marker property, so a
 * call that adds nothing must give an empty list.
 */
#include "core/ml/ml_code_relationships.hpp"

#include "core/portfolio/portfolio_test_support.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace quav::core::ml {
namespace {

using portfolio::testing::ModelBuilder;
using vocabulary::ElementKind;
using vocabulary::RelKind;

// "source -kind-> target (label)" for each relationship the call added.
std::vector<std::string> links_added(model::Model& model) {
    // New links are appended at the end, so the entries from the old size onwards are those this
    // call added.
    const std::size_t before = model.relationships.size();
    const std::uint64_t added = ml_code_relationships(model);
    EXPECT_EQ(added, model.relationships.size() - before);
    std::vector<std::string> lines;
    for (std::size_t at = before; at < model.relationships.size(); ++at) {
        const auto& relationship = *model.relationships[at];
        EXPECT_EQ(relationship.properties.at("ml.linked"), "code");
        lines.push_back(fmt::format("{} -{}-> {} ({})", relationship.source, vocabulary::name(relationship.kind),
                                    relationship.target, relationship.label));
    }
    return lines;
}

TEST(MlCodeRelationships, LinksFunctionsToTheModelsTheyNameWithoutDoubt) {
    // churn is found by its full name or, being the only model with that short name, by "churn".
    // The two models ending in "x" make that short name ambiguous. The empty piece between the
    // commas of f-train is passed over, and so is the unknown name of f-feat.
    ModelBuilder builder;
    builder.element("churn", ElementKind::ml_model, "Churn model", {{"uc.full_name", "Prod.ML.Churn"}})
        .element("ax", ElementKind::ml_model, "a.x")
        .element("bx", ElementKind::ml_model, "b.x")
        .element("f-train", ElementKind::code_function, "train",
                 {{"ml.models", "Prod.ML.Churn, , churn"}, {"ml.role", "train"}})
        .element("f-x", ElementKind::code_function, "x", {{"ml.models", "x,a.x"}, {"ml.role", "Score"}})
        .element("f-eval", ElementKind::code_function, "eval", {{"ml.models", "churn"}, {"ml.role", "evaluate"}})
        .element("f-feat", ElementKind::code_function, "feat",
                 {{"ml.models", "unknown,churn"}, {"ml.role", "features"}})
        .element("f-score", ElementKind::code_function, "score", {{"ml.models", "churn"}, {"ml.role", "score"}})
        .element("not-code", ElementKind::application, "app", {{"ml.models", "churn"}})
        .link(RelKind::writes, "f-score", "churn");
    // Lines come in order of source id, not in the order the elements were built. f-score already
    // writes to churn, yet its reads link is added because the kind differs. f-x gets only ax,
    // through the full name "a.x", and its role "Score" with a capital falls back to uses. The
    // application is no code_function, so its names are ignored.
    EXPECT_EQ(links_added(builder.model), (std::vector<std::string>{
                                              "f-eval -reads-> churn (evaluates)",
                                              "f-feat -data_flow-> churn (prepares features for)",
                                              "f-score -reads-> churn (scores with)",
                                              "f-train -writes-> churn (trains)",
                                              "f-x -uses-> ax (uses)",
                                          }));
    // Run again, as every later import merge does: nothing is missing, so nothing is added.
    EXPECT_EQ(links_added(builder.model), std::vector<std::string>{});
    // An existing link of the same kind is kept whatever its label.
    builder.link(RelKind::reads, "f-x", "bx");
    EXPECT_EQ(ml_code_relationships(builder.model), 0u);
}

TEST(MlCodeRelationships, LinksTrainingCodeToTheOneModuleItsPathEndsWith) {
    // The job always has a git.url, so the cases vary only its path, the modules and whether an
    // ml_model exists. Module ids follow list position: the first is mod0.
    const auto model_with = [](std::string databricks_path, std::vector<std::string> module_paths, bool with_model) {
        ModelBuilder builder;
        if (with_model) builder.element("m", ElementKind::ml_model, "m");
        builder.element("job", ElementKind::pipeline, "job",
                        {{"git.url", "https://git/x"}, {"databricks.path", databricks_path}});
        for (std::size_t at = 0; at < module_paths.size(); ++at)
            builder.element(fmt::format("mod{}", at), ElementKind::code_module, "mod",
                            {{"code.path", module_paths[at]}});
        return builder.model;
    };
    struct Case {
        std::string databricks_path;
        std::vector<std::string> modules;
        bool with_model;
        std::vector<std::string> links;
    };
    // The job path of the first case becomes "repos/u/p/src/train", which ends with "src/train"
    // but not with "src/score". Without an ml_model the call returns before it looks at paths.
    // "src/train" and "p/src/train" both fit the third case, so neither is linked. The match also
    // works the other way round, where the module has the longer path. A blank path becomes empty
    // and is skipped.
    const Case cases[] = {
        {"/Repos/u/p/src/train.py", {"src/train.py", "src/score.py"}, true, {"job -uses-> mod0 (source code)"}},
        {"/Repos/u/p/src/train.py", {"src/train.py"}, false, {}},
        {"/Repos/u/p/src/train.py", {"src/train.py", "p/src/train"}, true, {}},
        // Whole path segments only: "pretrain" does not end with the segment "train".
        {"/Repos/u/p/src/pretrain.py", {"train.py"}, true, {}},
        {"/Repos/u/p/src/train.py", {"train.py"}, true, {"job -uses-> mod0 (source code)"}},
        {"train.py", {"/Workspace/Repos/u/p/train.ipynb"}, true, {"job -uses-> mod0 (source code)"}},
        {"  ", {"train.py"}, true, {}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh model, so links added for one cannot count as existing in the
        // next.
        auto model = model_with(c.databricks_path, c.modules, c.with_model);
        EXPECT_EQ(links_added(model), c.links) << c.databricks_path;
    }
    // paths_share_tail does not normalise, so these paths are given without a leading slash or
    // ending.
    EXPECT_TRUE(paths_share_tail("repos/u/p/src/train", "src/train"));
    EXPECT_FALSE(paths_share_tail("src/pretrain", "train"));
    EXPECT_FALSE(paths_share_tail("", "train"));
}

} // namespace
} // namespace quav::core::ml
