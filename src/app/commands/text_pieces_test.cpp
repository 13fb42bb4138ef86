#include "app/commands/text_pieces.hpp"

#include "app/commands/dialog_test_support.hpp"
#include "app/commands/dispatch_test_support.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/json/full_value.hpp"

namespace quav::app::commands {
namespace {

using TextPiecesCalls = testing::DialogScriptTest;
using testing::call;
using testing::chosen;
using testing::OrderedJson;
using testing::read_file;

std::string piece_args(std::string_view text, std::uint64_t index, std::string_view piece) {
    return OrderedJson({{"text", std::stoull(std::string(text))}, {"index", index}, {"piece", piece}}).dump();
}

std::string save_args(std::string_view text, std::uint64_t pieces) {
    return OrderedJson({{"content",
                         {{std::string(TextPieces::kReference), std::stoull(std::string(text))}, {"pieces", pieces}}},
                        {"fileName", "view.svg"},
                        {"filterName", "SVG image"},
                        {"extension", "svg"}})
        .dump();
}

TEST_F(TextPiecesCalls, ATextSentInPiecesIsSavedWholeWhereTheUserChose) {
    const auto target = path("view.svg");
    script({chosen({target.string()})});
    const auto begun = call(app_.dispatcher, std::string(TextPieces::kBegin));
    ASSERT_TRUE(begun.ok) << begun.body;
    // Quotation marks, a backslash, characters of several bytes and control characters (a NUL,
    // a tab: escaped in the call) come through as they were.
    const std::vector<std::string> pieces = {"<svg a=\"1\">", "caf\xC3\xA9 \\ \xF0\x9F\x98\x80", "",
                                             std::string("<t>\0\t\x1f</t>", 10), "</svg>"};
    for (std::size_t at = 0; at < pieces.size(); ++at) {
        const auto added = call(app_.dispatcher, std::string(TextPieces::kAdd), piece_args(begun.body, at, pieces[at]));
        ASSERT_TRUE(added.ok) << added.body;
    }
    const auto saved = call(app_.dispatcher, "save_text", save_args(begun.body, pieces.size()));
    ASSERT_TRUE(saved.ok) << saved.body;
    EXPECT_EQ(read_file(target), pieces[0] + pieces[1] + pieces[3] + pieces[4]);
    // Joined once: the same reference again finds nothing to save.
    const auto again = call(app_.dispatcher, "save_text", save_args(begun.body, pieces.size()));
    EXPECT_FALSE(again.ok);
    EXPECT_NE(again.body.find("gone"), std::string::npos) << again.body;
}

TEST_F(TextPiecesCalls, ATextThatDidNotArriveWholeFailsItsCallWithoutADialogOrAFile) {
    script({chosen({path("never.svg").string()})});
    struct Case {
        std::string_view name;
        std::vector<std::uint64_t> indexes; // the pieces sent, in this order
        std::uint64_t pieces;               // as many as the reference names
        std::string_view failure;           // in the failing add's or the save's reply
    };
    const Case cases[] = {
        {"a piece missing in the middle", {0, 2}, 3, "out of order (piece 1 was due)"},
        {"a piece sent twice", {0, 0}, 2, "out of order (piece 1 was due)"},
        {"the last piece missing", {0, 1}, 3, "incomplete: 2 of 3 pieces arrived"},
        {"more pieces than the reference names", {0, 1, 2}, 2, "incomplete: 3 of 2 pieces arrived"},
        {"a text never begun", {}, 0, "gone"},
    };
    for (const Case& c : cases) {
        std::string text = "987654";
        if (!c.indexes.empty()) text = call(app_.dispatcher, std::string(TextPieces::kBegin)).body;
        std::string failure;
        for (const std::uint64_t index : c.indexes) {
            const auto added = call(app_.dispatcher, std::string(TextPieces::kAdd), piece_args(text, index, "<g/>"));
            if (!added.ok && failure.empty()) failure = added.body;
        }
        const auto saved = call(app_.dispatcher, "save_text", save_args(text, c.pieces));
        EXPECT_FALSE(saved.ok) << c.name;
        if (failure.empty()) failure = saved.body;
        EXPECT_NE(failure.find(c.failure), std::string::npos) << c.name << ": " << failure;
        // A text given up on is dropped with its first fault: the save names it gone.
        if (failure != saved.body) {
            EXPECT_NE(saved.body.find("gone"), std::string::npos) << c.name << ": " << saved.body;
        }
    }
    EXPECT_EQ(log_lines(), std::vector<std::string>{});
    EXPECT_EQ(files(), std::vector<std::string>{});
}

TEST_F(TextPiecesCalls, APieceThatIsNotOneIsRefusedInWords) {
    const std::string text = call(app_.dispatcher, std::string(TextPieces::kBegin)).body;
    const std::string_view cases[] = {
        "{\"text\":1,\"index\":0,\"piece\":\"a\"",      // cut short
        "[1,0,\"a\"]",                                  // not an object
        "{\"text\":1,\"index\":-1,\"piece\":\"a\"}",    // a negative index
        "{\"text\":1,\"index\":0.5,\"piece\":\"a\"}",   // not a whole number
        "{\"text\":\"1\",\"index\":0,\"piece\":\"a\"}", // the id as a text
        "{\"text\":1,\"index\":0,\"piece\":[\"a\"]}",   // the piece not a text
        "{\"text\":1,\"index\":0}",                     // no piece
    };
    for (const std::string_view args : cases) {
        const auto added = call(app_.dispatcher, std::string(TextPieces::kAdd), std::string(args));
        EXPECT_FALSE(added.ok) << args;
        EXPECT_TRUE(added.body.starts_with("a piece of a text")) << args << ": " << added.body;
    }
    // None of them counted as a piece.
    EXPECT_TRUE(call(app_.dispatcher, std::string(TextPieces::kAdd), piece_args(text, 0, "a")).ok);
}

TEST_F(TextPiecesCalls, AKeptAnswerIsSavedWithoutComingBackAndOtherAnswersComeAsTheyAre) {
    const auto target = path("report.md");
    script({chosen({target.string()})});
    const auto report = call(app_.dispatcher, "render_export", R"({"format":"markdown"})");
    ASSERT_TRUE(report.ok) << report.body;
    const auto kept = call(app_.dispatcher, std::string(TextPieces::kKeep),
                           R"({"command":"render_export","args":{"format":"markdown"}})");
    ASSERT_TRUE(kept.ok) << kept.body;
    const auto reference = base::json::Value::parse(kept.body);
    ASSERT_TRUE(reference.contains(std::string(TextPieces::kReference))) << kept.body;
    const auto saved =
        call(app_.dispatcher, "save_text",
             OrderedJson(
                 {{"content", reference}, {"fileName", "report.md"}, {"filterName", "Markdown"}, {"extension", "md"}})
                 .dump());
    ASSERT_TRUE(saved.ok) << saved.body;
    EXPECT_EQ(read_file(target), base::json::Value::parse(report.body).get<std::string>());

    struct Case {
        std::string_view args;
        bool ok;
        std::string_view reply; // the whole reply, or the start of the failure
    };
    const Case cases[] = {
        // An answer that is no text is not kept.
        {R"({"command":"diagram_examples","args":{}})", true, "["},
        {R"({"command":"render_export","args":{"format":"nonsense"}})", false, "unknown export format 'nonsense'"},
        {R"({"command":"no_such_command","args":{}})", false, "Command no_such_command not found"},
        {R"({"command":"render_export"})", false, "a call whose answer is kept names"},
        {R"(["render_export",{}])", false, "a call whose answer is kept names"},
    };
    for (const Case& c : cases) {
        const auto answered = call(app_.dispatcher, std::string(TextPieces::kKeep), std::string(c.args));
        EXPECT_EQ(answered.ok, c.ok) << c.args << ": " << answered.body;
        EXPECT_TRUE(answered.body.starts_with(c.reply)) << c.args << ": " << answered.body;
    }
    EXPECT_EQ(files(), std::vector<std::string>{"report.md"});
}

using Value = base::json::Value;

std::string begin(TextPieces& store) { return store.answer(TextPieces::kBegin, "{}").value(); }

TEST(TextPieces, ReferencesAnywhereInTheArgumentsBecomeTheirTexts) {
    TextPieces store;
    const std::string first = begin(store);
    const std::string second = begin(store);
    ASSERT_TRUE(store.answer(TextPieces::kAdd, piece_args(first, 0, "<svg>")).has_value());
    ASSERT_TRUE(store.answer(TextPieces::kAdd, piece_args(first, 1, "</svg>")).has_value());
    ASSERT_TRUE(store.answer(TextPieces::kAdd, piece_args(second, 0, "x")).has_value());
    // The published site's views each carry their picture.
    Value args = Value::parse(fmt::format(R"({{"views":[{{"name":"A","svg":{{"ruvekPieces":{},"pieces":2}}}},)"
                                          R"({{"name":"B","svg":{{"ruvekPieces":{},"pieces":1}}}}],"at":"now"}})",
                                          first, second));
    ASSERT_TRUE(store.join_into(args).has_value());
    EXPECT_EQ(args, Value::parse(R"({"views":[{"name":"A","svg":"<svg></svg>"},{"name":"B","svg":"x"}],"at":"now"})"));
}

// A reply kept is the one string it holds, unescaped, however long; a reply that only begins
// like one (two strings, a string and more, no string at all) comes back as it stands.
TEST(TextPieces, KeepsAReplyThatIsOneStringAndPassesEveryOtherOn) {
    TextPieces store;
    const std::string long_text(3 << 20, 'A');
    const std::vector<std::pair<std::string, std::string>> kept{
        {R"("a \"quoted\" \u00e9 line\nbreak")", "a \"quoted\" \u00e9 line\nbreak"},
        {"\"" + long_text + "\"", long_text},
        {"\"\"", ""},
    };
    for (const auto& [reply, text] : kept) {
        const auto reference = store.keep(reply);
        ASSERT_TRUE(reference.has_value()) << reply.substr(0, 40);
        Value args = Value::array({Value::parse(*reference)});
        ASSERT_TRUE(store.join_into(args).has_value()) << reply.substr(0, 40);
        EXPECT_EQ(args[0], Value(text)) << reply.substr(0, 40);
    }
    for (const std::string reply : {R"("a"],["b")", R"("a" "b")", R"("a",)", R"(["a"])", R"("unclosed)", "null"})
        EXPECT_EQ(store.keep(reply), reply) << reply;
}

TEST(TextPieces, OpenTextsStayWithinTheirBound) {
    TextPieces store(10);
    const std::string first = begin(store);
    const std::string second = begin(store);
    ASSERT_TRUE(store.answer(TextPieces::kAdd, piece_args(first, 0, "123456")).has_value());
    // The bound holds for all open texts together, and the text that would pass it is dropped.
    const auto over = store.answer(TextPieces::kAdd, piece_args(second, 0, "12345"));
    ASSERT_FALSE(over.has_value());
    EXPECT_NE(over.error().find("would pass"), std::string::npos) << over.error();
    EXPECT_NE(store.answer(TextPieces::kAdd, piece_args(second, 1, "1")).error().find("gone"), std::string::npos);
    ASSERT_TRUE(store.answer(TextPieces::kAdd, piece_args(first, 1, "7890")).has_value());
    Value reference = {{std::string(TextPieces::kReference), std::stoull(first)}, {"pieces", 2}};
    ASSERT_TRUE(store.join_into(reference).has_value());
    EXPECT_EQ(reference, "1234567890");
    // Taken, the text frees its share of the bound.
    const std::string third = begin(store);
    EXPECT_TRUE(store.answer(TextPieces::kAdd, piece_args(third, 0, "abcdefghij")).has_value());

    // One call carries a text for each view of a site or a deck, every one of them open until
    // the call takes them all.
    TextPieces site;
    Value views = Value::array();
    for (int at = 0; at < 120; ++at) {
        const std::string id = begin(site);
        ASSERT_TRUE(site.answer(TextPieces::kAdd, piece_args(id, 0, fmt::format("<svg>{}</svg>", at))).has_value());
        Value view = Value::object();
        view["svg"] = Value{{std::string(TextPieces::kReference), std::stoull(id)}, {"pieces", 1}};
        views.push_back(std::move(view));
    }
    ASSERT_TRUE(site.join_into(views).has_value());
    EXPECT_EQ(views.front()["svg"], "<svg>0</svg>");
    EXPECT_EQ(views.back()["svg"], "<svg>119</svg>");

    // Texts left open (a page closed mid-upload) give way to new ones, the oldest first.
    TextPieces many;
    std::vector<std::string> ids;
    for (std::size_t n = 0; n <= TextPieces::kMostOpen; ++n) ids.push_back(begin(many));
    EXPECT_NE(many.answer(TextPieces::kAdd, piece_args(ids.front(), 0, "a")).error().find("gone"), std::string::npos);
    EXPECT_TRUE(many.answer(TextPieces::kAdd, piece_args(ids[1], 0, "a")).has_value());
    EXPECT_TRUE(many.answer(TextPieces::kAdd, piece_args(ids.back(), 0, "a")).has_value());
}

} // namespace
} // namespace quav::app::commands
