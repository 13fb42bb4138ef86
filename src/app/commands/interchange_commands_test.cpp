/*
 * Drives the two export commands through the program's dispatcher with scripted answers in place
 * of the save dialog, then reads back the reply, the dialog log and the written file. The helpers
 * at the top build the argument text, and a test scripts its answers before it calls a command. A
 * refusal is proved by what is absent: with an answer ready, there must still be no dialog log.
 * Successful exports are opened again, so the tests see what is inside a file and not just that it
 * exists.
 */
#include "app/commands/interchange_commands.hpp"

#include "app/commands/dialog_test_support.hpp"
#include "base/base64.hpp"
#include "core/interchange/zip_reader.hpp"

#include <gtest/gtest.h>

namespace quav::app::commands {
namespace {

using testing::call;
using testing::chosen;
using testing::OrderedJson;
using testing::read_file;
using ExportCommands = testing::DialogScriptTest;
namespace fs = std::filesystem;

// Just the eight bytes of the PNG signature with no image data after them. The export accepts this
// as a slide's picture, and the size comes from the slide's own width and height.
const std::string kPngUrl = "data:image/png;base64," + base::encode_base64(std::string("\x89PNG\r\n\x1a\n", 8));

// The object form of a slide. It has no subtitle, which may be left out, and its fractional height
// shows that sizes need not be whole numbers.
OrderedJson slide(std::string title, std::string png = kPngUrl) {
    return {{"title", std::move(title)}, {"png", std::move(png)}, {"width", 1600}, {"height", 900.5}};
}

std::string pptx_args(OrderedJson slides, std::string file_name = "Shop deck") {
    return OrderedJson({{"deck", "Shop"}, {"slides", std::move(slides)}, {"fileName", std::move(file_name)}}).dump();
}

std::string diagram_args(std::string format, OrderedJson views, std::string file_name = "Shop") {
    return OrderedJson({{"format", std::move(format)}, {"views", std::move(views)}, {"fileName", std::move(file_name)}})
        .dump();
}

TEST_F(ExportCommands, ExportPptxOffersTheCleanedNameAndWritesTheDeckWhereTheUserChose) {
    // A file already stands at the chosen path, so the export has to replace it; reading the
    // result as a zip further down would fail on the old text.
    const auto target = path("deck.pptx");
    write(target.filename().string(), "an older deck");
    script({chosen({target.string()}), std::nullopt});

    // The second slide uses the array form: title, subtitle, picture, width, height. The file name
    // has outer blanks, a slash and a colon, so the dialog is offered "Q1_Q2_ review.pptx": blanks
    // trimmed at the ends, both signs turned into underscores, the inner space kept.
    const auto saved = call(app_.dispatcher, "export_pptx",
                            pptx_args({slide("Context"), {"Tables", "", kPngUrl, 800, 600}}, " Q1/Q2: review "));
    ASSERT_TRUE(saved.ok) << saved.body;
    EXPECT_EQ(saved.body, quoted(target.string()));
    const std::string deck = read_file(target);
    const auto archive = core::interchange::read_zip(deck);
    ASSERT_TRUE(archive.has_value()) << archive.error().text();
    // Three members for each slide and eleven for the deck as a whole, so 17 for these two slides.
    // A part added to the deck's layout changes this count.
    EXPECT_EQ(archive->members().size(), 3u * 2 + 11);
    EXPECT_NE(archive->read("ppt/slides/slide2.xml")->find("<a:t>Tables</a:t>"), std::string::npos);

    // Cancelled: null, and the file chosen before stays as it was.
    const auto cancelled = call(app_.dispatcher, "export_pptx", pptx_args({slide("Context")}, "   "));
    ASSERT_TRUE(cancelled.ok) << cancelled.body;
    EXPECT_EQ(cancelled.body, "null");
    EXPECT_EQ(read_file(target), deck);
    // The cancelled call is logged too, since its dialog did open. Its name was only blanks, which
    // leaves nothing after trimming, so "architecture" is offered instead.
    EXPECT_EQ(
        log_lines(),
        (std::vector<std::string>{
            R"({"kind":"save_file","title":null,"default_name":"Q1_Q2_ review.pptx","filters":[{"name":"PowerPoint","extensions":["pptx"]}]})",
            R"({"kind":"save_file","title":null,"default_name":"architecture.pptx","filters":[{"name":"PowerPoint","extensions":["pptx"]}]})"}));
}

TEST_F(ExportCommands, ExportPptxRefusesBadSlidesBeforeAnyDialog) {
    script({chosen({path("never.pptx").string()})});
    struct Case {
        std::string args;
        std::string message;
    };
    // The first three are refused by the slide checks, the last three already while the arguments
    // are read. Slides are counted from one and the first bad one is named: slide 2 is reported
    // although slide 3 has an empty picture. The text without a data prefix is 11 characters long,
    // not a multiple of four, hence the padding error. A number given as a string is not
    // converted.
    const Case cases[] = {
        {pptx_args(OrderedJson::array()), "no slides"},
        {pptx_args({slide("One"), slide("Two", "data:image/gif;base64,R0lGODlh"), slide("Three", "")}),
         "slide 2: the picture is not a PNG"},
        {pptx_args({slide("One"), slide("Two", "iVBORw0KGgo")}),
         "slide 2: the picture is not base64 (Invalid padding)"},
        {pptx_args({{{"title", "One"}, {"width", 1}, {"height", 1}}}),
         "invalid args `slides` for command `export_pptx`: missing field `png`"},
        {pptx_args({{{"title", "One"}, {"png", kPngUrl}, {"width", "1600"}, {"height", 900}}}),
         "invalid args `slides` for command `export_pptx`: invalid type: string \"1600\", expected f64"},
        {pptx_args({{"One", "", kPngUrl, 1600}}),
         "invalid args `slides` for command `export_pptx`: invalid length 4, expected struct Slide with 5 elements"},
    };
    for (const Case& c : cases) {
        const auto reply = call(app_.dispatcher, "export_pptx", c.args);
        EXPECT_FALSE(reply.ok) << c.args;
        EXPECT_EQ(reply.body, c.message) << c.args;
    }
    // The log is written when a dialog opens, so its absence shows that each refusal came first.
    EXPECT_FALSE(fs::exists(path("dialogs.log")));
    EXPECT_TRUE(files().empty());
}

// In the object form the keys may come in any order. A slide without a subtitle must get no
// subtitle shape at all, not an empty one.
TEST_F(ExportCommands, ExportPptxReadsSlidesInTheArrayFormWithOrWithoutSubtitle) {
    script({chosen({path("a.pptx").string()})});
    const auto saved = call(app_.dispatcher, "export_pptx",
                            pptx_args({{"With", "a subtitle", kPngUrl, 1600, 900},
                                       {{"png", kPngUrl}, {"height", 1}, {"width", 2}, {"title", "Without"}}}));
    ASSERT_TRUE(saved.ok) << saved.body;
    const std::string deck = read_file(path("a.pptx"));
    const auto archive = core::interchange::read_zip(deck);
    ASSERT_TRUE(archive.has_value()) << archive.error().text();
    EXPECT_NE(archive->read("ppt/slides/slide1.xml")->find("<a:t>a subtitle</a:t>"), std::string::npos);
    EXPECT_EQ(archive->read("ppt/slides/slide2.xml")->find(R"(name="Subtitle")"), std::string::npos);
}

TEST_F(ExportCommands, ExportDiagramWritesTheChosenViewsWithEachFormatsFilter) {
    struct Case {
        std::string format;
        std::string filter;
        std::string extension;
    };
    // For two of the formats the file extension differs from the format's name, so the extension
    // offered cannot simply be the format.
    const Case cases[] = {
        {"drawio", "draw.io diagram", "drawio"},
        {"vsdx", "Visio drawing", "vsdx"},
        {"structurizr", "Structurizr DSL", "dsl"},
        {"plantuml", "PlantUML", "puml"},
    };
    for (const Case& c : cases) {
        const auto target = path("out." + c.extension);
        script({chosen({target.string()})});
        // The log is removed each round so that it holds this format's dialog alone; on the first
        // round there is nothing to remove, which is no error.
        fs::remove(path("dialogs.log"));
        const auto saved =
            call(app_.dispatcher, "export_diagram", diagram_args(c.format, OrderedJson::array(), "Shop: all"));
        ASSERT_TRUE(saved.ok) << c.format << ": " << saved.body;
        EXPECT_EQ(saved.body, quoted(target.string()));
        EXPECT_FALSE(read_file(target).empty()) << c.format;
        EXPECT_EQ(
            log_lines(),
            std::vector<std::string>{fmt::format(
                R"({{"kind":"save_file","title":null,"default_name":"Shop_ all.{}","filters":[{{"name":"{}","extensions":["{}"]}}]}})",
                c.extension, c.filter, c.extension)})
            << c.format;
    }
    // Every view of the model went into the file: the one view's name is in the draw.io page.
    script({chosen({path("one.drawio").string()})});
    ASSERT_TRUE(call(app_.dispatcher, "export_diagram", diagram_args("drawio", {"view-4"})).ok);
    EXPECT_NE(read_file(path("one.drawio")).find(R"(name="Tables")"), std::string::npos);
}

TEST_F(ExportCommands, ExportDiagramPicksTheViewsBeforeTheFormatAndNeverAsksOnFailure) {
    script({chosen({path("never").string()})});
    struct Case {
        std::string args;
        std::string message;
    };
    // The second case is wrong in both view and format and gets the view's message, which fixes
    // the order of the checks. An empty list stands for all views, so the third case gets as far
    // as the format. Formats match exactly, in case and blanks, and the message quotes them
    // unchanged, hence the two spaces in the last one.
    const Case cases[] = {
        {diagram_args("drawio", {"view-missing"}), "no views to export"},
        {diagram_args("DrawIO", {"view-missing"}), "no views to export"},
        {diagram_args("DrawIO", OrderedJson::array()), "unknown export format DrawIO"},
        {diagram_args("pptx", {"view-4"}), "unknown export format pptx"},
        {diagram_args(" drawio", {"view-4"}), "unknown export format  drawio"},
    };
    for (const Case& c : cases) {
        const auto reply = call(app_.dispatcher, "export_diagram", c.args);
        EXPECT_FALSE(reply.ok) << c.args;
        EXPECT_EQ(reply.body, c.message) << c.args;
    }
    EXPECT_FALSE(fs::exists(path("dialogs.log")));
}

TEST_F(ExportCommands, SecretsInSlideTextsAndDiagramFilesLeaveMasked) {
    // The answers are used up in order: the deck first, then the two diagram files in the order of
    // the loop below.
    script({chosen({path("deck.pptx").string()}), chosen({path("views.drawio").string()}),
            chosen({path("views.vsdx").string()})});
    auto secret = slide("Load: password=hunter2;");
    secret["subtitle"] = "Authorization: Bearer eyJhbGciOi.abc";
    ASSERT_TRUE(call(app_.dispatcher, "export_pptx",
                     OrderedJson({{"deck", "token=t0k"}, {"slides", {secret}}, {"fileName", "d"}}).dump())
                    .ok);
    const std::string deck = read_file(path("deck.pptx"));
    const auto archive = core::interchange::read_zip(deck);
    ASSERT_TRUE(archive.has_value()) << archive.error().text();
    const std::string first = *archive->read("ppt/slides/slide1.xml");
    EXPECT_NE(first.find("<a:t>Load: password=***;</a:t>"), std::string::npos) << first;
    EXPECT_NE(first.find("<a:t>Authorization: Bearer ***</a:t>"), std::string::npos) << first;
    // The deck's name reaches the footer of each slide and the document properties as well, so
    // both places are checked.
    EXPECT_NE(first.find("<a:t>token=***   \u00B7   1 / 1</a:t>"), std::string::npos) << first;
    EXPECT_EQ(archive->read("docProps/core.xml")->find("t0k"), std::string::npos);

    // Diagram texts come from the open model and not from the arguments, so the secret has to be
    // put into an element's name first.
    ASSERT_TRUE(call(app_.dispatcher, "apply",
                     R"({"op":{"op":"update_element","id":"tbl-1","patch":{"name":"Server=db;Password=hunter2;"}}})")
                    .ok);
    for (const std::string format : {"drawio", "vsdx"}) {
        const auto saved = call(app_.dispatcher, "export_diagram", diagram_args(format, OrderedJson::array()));
        ASSERT_TRUE(saved.ok) << saved.body;
        const std::string text = testing::diagram_file_text(path("views." + format), format);
        EXPECT_EQ(text.find("hunter2"), std::string::npos) << format;
        // Finding the masked text matters as much as missing the secret: a file that left the name
        // out altogether would pass the check above.
        EXPECT_NE(text.find("Password=***"), std::string::npos) << format;
    }
}

} // namespace
} // namespace quav::app::commands
