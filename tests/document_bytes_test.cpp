// The document texts of the built-in models, and of a synced Databricks workspace, after a run of
// edits, held against the digests the tree wrote before the model's records were made compact:
// the records changed their layout in memory, and the document file must not change by one byte.
//
// A mismatch prints the new digest; replace the recorded one only for a change that means to
// change the document form.
#include "app/connectors/databricks/dbx_sync.hpp"
#include "app/connectors/databricks/jobs_stage.hpp"
#include "core/databricks/known_tables.hpp"
#include "core/draft/document_state.hpp"
#include "core/draft/import_step.hpp"
#include "core/model/document.hpp"
#include "core/sample/hr_sample.hpp"
#include "core/sample/sample_model.hpp"
#include "core/sample/stress_model.hpp"

#include "support/databricks_stress_workspace.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quav {
namespace {

namespace draft = core::draft;
namespace edit = core::edit;
namespace model = core::model;

std::uint64_t fnv1a(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

// One edit of a mix that reaches every part of an element's record: names, properties set and
// removed, columns changed (keys, nullability, details), tags, and relationship properties.
edit::Op edit_at(const model::Model& m, std::size_t step) {
    const model::Element& element = *m.elements[(step * 7919) % m.elements.size()];
    edit::ElementPatch patch;
    switch (step % 5) {
    case 0: patch.name = fmt::format("renamed {}", step); break;
    case 1: patch.properties = base::json::TextMap{{fmt::format("edit.step{}", step), "set"}, {"zz.last", "x"}}; break;
    case 2: patch.properties = base::json::TextMap{{"zz.last", ""}}; break;
    case 3: {
        std::vector<model::Column> columns = element.columns;
        model::Column added;
        added.name = fmt::format("added_{}", step);
        added.data_type = step % 2 ? "STRING" : "BIGINT";
        added.nullable = step % 3 != 0;
        // A mark this system never makes still travels as its text.
        added.key = step % 4 == 3   ? model::ColumnKey::foreign
                    : step % 4 == 1 ? model::ColumnKey::from_text("uk")
                                    : model::ColumnKey::none;
        added.details = {{"edit.step", std::to_string(step)}};
        columns.push_back(std::move(added));
        if (!columns.empty() && columns.front().key == model::ColumnKey::none)
            columns.front().key = model::ColumnKey::primary;
        patch.columns = std::move(columns);
        break;
    }
    default: {
        if (!m.relationships.empty() && step % 2 == 0) {
            const model::Relationship& line = *m.relationships[(step * 104729) % m.relationships.size()];
            edit::RelationshipPatch relationship;
            relationship.label = fmt::format("edited {}", step);
            relationship.properties = base::json::TextMap{{"edit.step", std::to_string(step)}};
            return edit::Op{edit::Op::UpdateRelationship{line.id, std::move(relationship)}};
        }
        std::vector<std::string> tags = element.tags;
        tags.push_back(fmt::format("tag{}", step % 7));
        patch.tags = std::move(tags);
    }
    }
    return edit::Op{edit::Op::UpdateElement{element.id, std::move(patch)}};
}

void edit_in(draft::DocumentState& document, std::size_t steps) {
    for (std::size_t step = 0; step < steps; ++step) {
        auto outcome = edit::apply_with_history(document, edit_at(document.model, step));
        EXPECT_TRUE(outcome.has_value()) << "step " << step << ": "
                                         << (outcome ? "" : model::fmt_core_error(outcome.error()));
    }
}

std::string after_edits(model::Model start, std::size_t steps) {
    draft::DocumentState document;
    document.model = std::move(start);
    edit_in(document, steps);
    return model::model_to_json(document.model);
}

std::string digest_of(std::string_view text) { return fmt::format("{:016x} {}", fnv1a(text), text.size()); }

TEST(DocumentBytes, BuiltInModelsAfterTwoHundredEditsWriteTheTextTheyAlwaysWrote) {
    struct Case {
        std::string_view name;
        std::function<model::Model()> build;
        std::uint64_t digest;
        std::size_t size;
    };
    const std::vector<Case> cases = {
        {"sample", [] { return core::sample::sample_model(); }, 0x672420e0fb3f7cf7ULL, 36638},
        {"HR sample", [] { return core::sample::build_hr_sample(); }, 0x14287a55b72dad16ULL, 355690},
        {"stress:10000:20", [] { return core::sample::stress_model(10000, 20); }, 0x869a8ef0c1800d71ULL, 22178920},
    };
    for (const Case& c : cases) {
        const std::string text = after_edits(c.build(), 200);
        EXPECT_EQ(digest_of(text), fmt::format("{:016x} {}", c.digest, c.size)) << c.name;
    }
}

namespace dbx = app::connectors::databricks;

// The stress workspace at a size that still gives every kind of record the sync makes (catalog,
// schema and table elements, columns with keys, tags and stable ids, flows through jobs, a
// foreign key, health and usage properties, views laid out).
void seed_small_stress(testing::FakeWorkspace& workspace) {
    testing::seed_stress_workspace(workspace, {.catalogs = 2, .schemas = 2, .tables = 10, .columns = 6});
    workspace.key_rows.push_back(
        {"cat00", "sch01", "tbl003", "col02", "FOREIGN KEY", "cat01", "sch00", "tbl007", "col00"});
}

// One sync merged into the document as the sync command does: the known tables from the model
// (so a re-sync reads the columns of changed tables only), the jobs stage, no review.
void sync_into(const dbx::DbxClient& client, draft::DocumentState& document) {
    core::databricks::SyncOptions options;
    options.warehouse_id = "wh1";
    options.scope.catalogs = {testing::stress_catalog_name(0), testing::stress_catalog_name(1)};
    options.known_tables = core::databricks::known_uc_tables(document.model);
    auto synced = dbx::dbx_sync_catalog(client, options, [](std::string_view) {},
                                        dbx::SyncSteps{.jobs_stage = dbx::read_jobs_stage});
    ASSERT_TRUE(synced.has_value()) << model::fmt_core_error(synced.error());
    const auto merged = draft::import_into_document(document, std::move(synced->result), draft::ReviewSyncs::off);
    ASSERT_TRUE(merged.has_value()) << model::fmt_core_error(merged.error());
}

// The sync's records go through every edit and then through the merge of a re-sync that finds
// the user's edits in its way.
TEST(DocumentBytes, ASyncedDatabricksWorkspaceAfterEditsAndAReSyncWritesTheTextItAlwaysWrote) {
    testing::FakeWorkspace workspace;
    seed_small_stress(workspace);
    const dbx::DbxClient client = dbx::databricks_http_client(workspace.host(), base::Secret(std::string("t"))).value();
    draft::DocumentState document;
    struct Case {
        std::string_view stage;
        std::function<void()> run;
        std::string_view digest;
    };
    const std::vector<Case> cases = {
        {"synced", [&] { sync_into(client, document); }, "42e53a4966263d21 77162"},
        {"after 200 edits", [&] { edit_in(document, 200); }, "9826eff990b0b850 79478"},
        {"synced again", [&] { sync_into(client, document); }, "f04e30cef00dc74f 86276"},
    };
    for (const Case& c : cases) {
        c.run();
        EXPECT_EQ(digest_of(model::model_to_json(document.model)), c.digest) << c.stage;
    }
}

} // namespace
} // namespace quav
