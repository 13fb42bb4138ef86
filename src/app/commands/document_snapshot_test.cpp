#include "app/commands/document_snapshot.hpp"

#include "app/commands/dispatch_test_support.hpp"
#include "core/draft/stash.hpp"
#include "core/model/document.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace quav::app::commands {
namespace {

namespace model = core::model;
using testing::OrderedJson;

// A model whose history travels inside it: two versions, a draft and an assessment run, each
// holding whole-model texts or table snapshots that must never reach the pages.
model::Model model_with_history() {
    model::Model model = testing::two_table_model();
    const std::string text = model::model_to_json(model);
    model::Version version;
    version.name = "v1";
    version.snapshot = text;
    model.versions.push_back(model::share(version));
    version.name = "v2";
    model.versions.push_back(model::share(version));
    model::Draft draft;
    draft.name = "Try";
    draft.base = text;
    draft.model = text;
    model.drafts.push_back(model::share(draft));
    core::model::Run run;
    run.id = "assess-1";
    run.snapshot.push_back(core::model::SnapTable{"tbl-1", "Orders", "orders", {}});
    model.assessments.runs.push_back(model::share(run));
    return model;
}

TEST(DocumentSnapshot, LeavesStoredModelTextsOutOfTheReplyButNotOutOfTheDocument) {
    core::draft::DocumentState document;
    document.model = model_with_history();
    const OrderedJson reply = OrderedJson::parse(document_snapshot_json(build_snapshot(document)));

    for (const auto& version : reply["model"]["versions"]) EXPECT_EQ(version["snapshot"], "") << version["name"];
    EXPECT_EQ(reply["model"]["versions"][1]["name"], "v2");
    EXPECT_EQ(reply["model"]["drafts"][0]["base"], "");
    EXPECT_EQ(reply["model"]["drafts"][0]["model"], "");
    EXPECT_EQ(reply["model"]["drafts"][0]["name"], "Try");
    EXPECT_EQ(reply["model"]["assessments"]["runs"][0]["snapshot"], OrderedJson::array());
    EXPECT_EQ(reply["model"]["assessments"]["runs"][0]["id"], "assess-1");

    // The document itself (what a save writes) keeps everything.
    EXPECT_FALSE(document.model.versions[0]->snapshot.empty());
    EXPECT_FALSE(document.model.drafts[0]->model.empty());
    EXPECT_EQ(document.model.assessments.runs[0]->snapshot.size(), 1u);
}

// The model's length as the snapshot writes it, measured a piece of records at a time: with the
// stored texts left out, over more records than one piece, with texts that need escapes or are
// not ASCII, with no elements but lines, and for the empty model.
TEST(DocumentSnapshot, MeasuresTheModelsTextAsTheSnapshotWritesIt) {
    const auto many = [](std::size_t elements, std::size_t relationships) {
        model::Model model = model::empty_model();
        for (std::size_t i = 0; i < elements; ++i)
            model.elements.push_back(model::share(model::new_element(
                fmt::format("e{}", i), model::ElementKind::table, fmt::format("Tab\"le\t{} \u00e9\u2603", i))));
        for (std::size_t i = 0; i < relationships; ++i) {
            model::Relationship line;
            line.id = fmt::format("rel-{}", i);
            line.source = "e0";
            line.target = fmt::format("e{}", i);
            line.label = "reads \"all\"";
            model.relationships.push_back(model::share(line));
        }
        return model;
    };
    struct Case {
        const char* what;
        model::Model model;
    };
    const Case cases[] = {
        {"the empty model", model::empty_model()},
        {"stored texts left out", model_with_history()},
        {"more records than one piece", many(9000, 9001)},
        {"lines and no elements", many(0, 5)},
    };
    for (const auto& c : cases) {
        core::draft::DocumentState document;
        document.model = c.model;
        const std::string written = base::json::to_text(build_snapshot(document).model, base::json::Layout::compact);
        EXPECT_EQ(snapshot_model_size(document.model), written.size()) << c.what;
    }
}

// A large model's text is written a piece of records on each core and joined in order; it must
// be the very text one writer makes of the snapshot, read a piece at a time as the door sends it:
// over the size written in shares, with lines alone, with stored texts left out of the history,
// and with the lists' lengths not a multiple of a piece.
TEST(DocumentSnapshot, WritesALargeModelAsOneWriterWritesIt) {
    struct Case {
        const char* what;
        std::size_t elements;
        std::size_t relationships;
        bool history;
    };
    constexpr Case kCases[] = {
        {"many elements and lines", 30'001, 30'000, false},
        {"lines and one element", 1, 60'000, false},
        {"with stored texts left out", 20'000, 40'961, true},
    };
    for (const Case& c : kCases) {
        core::draft::DocumentState document;
        document.model = c.history ? model_with_history() : model::empty_model();
        for (std::size_t i = 0; i < c.elements; ++i)
            document.model.elements.push_back(model::share(model::new_element(
                fmt::format("e{}", i), model::ElementKind::component, fmt::format("Comp\"onent {} \u00e9", i))));
        for (std::size_t i = 0; i < c.relationships; ++i) {
            model::Relationship line;
            line.id = fmt::format("rel-{}", i);
            line.source = "e0";
            line.target = fmt::format("e{}", i % c.elements);
            line.label = i % 2 == 0 ? "calls" : "reads \"all\"";
            document.model.relationships.push_back(model::share(line));
        }
        const DocumentSnapshot snapshot = build_snapshot(document);
        base::json::Writer whole(base::json::Layout::compact);
        base::json::write(whole, snapshot);

        std::string sent;
        base::json::Writer in_pieces(base::json::Layout::compact, 0);
        in_pieces.drain_into([&sent](std::string_view piece) { sent += piece; }, 4096);
        write_document_snapshot(in_pieces, snapshot);
        in_pieces.flush();
        EXPECT_TRUE(sent == whole.text()) << c.what << ": " << sent.size() << " bytes against " << whole.text().size();
    }
}

TEST(DocumentSnapshot, WithADraftOpenShowsTheDraftModelAndTheMainModelsDrafts) {
    core::draft::DocumentState document;
    document.model = model_with_history();
    ASSERT_TRUE(core::draft::open_draft(document, 0).has_value());
    const OrderedJson reply = OrderedJson::parse(document_snapshot_json(build_snapshot(document)));

    EXPECT_EQ(reply["draft"], 0);
    ASSERT_EQ(reply["model"]["drafts"].size(), 1u);
    EXPECT_EQ(reply["model"]["drafts"][0]["name"], "Try");
    EXPECT_EQ(reply["model"]["drafts"][0]["model"], "");
    EXPECT_FALSE(reply["model"].contains("versions"));
    EXPECT_EQ(reply["model"]["elements"].size(), 2u);
}

TEST(DocumentSnapshot, WritesAPathThatIsNotUnicodeWithReplacementCharacters) {
    core::draft::DocumentState document;
    document.model = testing::two_table_model();
    document.path = std::filesystem::path("/models/caf\xe9.json");
    const OrderedJson reply = OrderedJson::parse(document_snapshot_json(build_snapshot(document)));
    EXPECT_EQ(reply["path"], "/models/caf\xef\xbf\xbd.json");
    // The document keeps the exact bytes to save to.
    EXPECT_EQ(document.path->string(), "/models/caf\xe9.json");
}

TEST(DocumentSnapshot, CarriesTheIssuesOfTheWorkingModel) {
    core::draft::DocumentState document;
    document.model = testing::two_table_model();
    model::View empty;
    empty.id = "view-9";
    empty.name = "Empty";
    document.model.views.push_back(model::share(empty));
    const DocumentSnapshot snapshot = build_snapshot(document);
    const bool empty_view_reported = std::ranges::any_of(snapshot.issues, [](const auto& issue) {
        return issue.rule == "empty-view" && issue.view == std::optional<std::string>("view-9");
    });
    EXPECT_TRUE(empty_view_reported);
}

} // namespace
} // namespace quav::app::commands
