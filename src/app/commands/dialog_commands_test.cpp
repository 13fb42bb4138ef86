/*
 * Sends the file-picking, saving and drawing commands through a dispatcher by name, with JSON
 * arguments, and compares the reply text, the files on disk and the logged dialog requests with
 * literal expectations. A test first scripts a queue of dialog answers and then makes its calls in
 * the same order, since each dialog takes the next answer. A path is a choice, `std::nullopt` a
 * cancel. Files and the dialog log share one folder per test, so an empty folder or log shows that
 * nothing was written or asked. The two groups at the end call the file name functions directly
 * and need neither dispatcher nor folder.
 */
#include "app/commands/dialog_commands.hpp"

#include "app/commands/dialog_test_support.hpp"
#include "app/commands/dispatch_test_support.hpp"
#include "base/base64.hpp"
#include "base/test_source_dir.hpp"
#include "platform/dialogs.hpp"
#include "platform/pdf_test_support.hpp"
#include "platform/scripted_dialogs.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/resource.h>
#include <unistd.h>

namespace quav::app::commands {
namespace {

namespace fs = std::filesystem;
using platform::DialogAnswer;
using testing::App;
using testing::call;
using testing::call_ok;
using testing::OrderedJson;

using testing::chosen;
using testing::read_file;
using DialogCommands = testing::DialogScriptTest;

TEST_F(DialogCommands, PickPathsRepliesTheLocalPathsChosenInOrderAndAnEmptyListOnCancel) {
    // `answer` is what the scripted dialog gives, `reply` the whole reply body, and `request` the
    // one line the dialog must log.
    struct Case {
        std::string_view args;
        DialogAnswer answer;
        std::string_view reply;
        std::string_view request;
    };
    // The second case passes an empty filter name and no extensions: both reach the dialog as they
    // are. In all three the "All files" filter follows the caller's own.
    const Case cases[] = {
        {R"({"title":"Import files","filterName":"CSV","extensions":["csv","txt"],"multiple":true})",
         chosen({"/data/b.csv", "https://example.com/x.csv", "file:///data/a%20b.csv"}),
         R"(["/data/b.csv","/data/a b.csv"])",
         R"({"kind":"open_files","title":"Import files","default_name":null,"filters":[{"name":"CSV","extensions":["csv","txt"]},{"name":"All files","extensions":["*"]}]})"},
        {R"({"title":"Key file","filterName":"","extensions":[],"multiple":false})", chosen({"/keys/id.pem"}),
         R"(["/keys/id.pem"])",
         R"({"kind":"open_file","title":"Key file","default_name":null,"filters":[{"name":"","extensions":[]},{"name":"All files","extensions":["*"]}]})"},
        {R"({"title":"Import","filterName":"JSON","extensions":["json"],"multiple":true})", std::nullopt, "[]",
         R"({"kind":"open_files","title":"Import","default_name":null,"filters":[{"name":"JSON","extensions":["json"]},{"name":"All files","extensions":["*"]}]})"},
    };
    for (const Case& c : cases) {
        // The log is read back whole, so the last round's request has to go before this round is
        // compared with a single line.
        fs::remove(folder_ / "dialogs.log");
        script({c.answer});
        const auto reply = call(app_.dispatcher, "pick_paths", std::string(c.args));
        ASSERT_TRUE(reply.ok) << reply.body;
        EXPECT_EQ(reply.body, c.reply) << c.args;
        EXPECT_EQ(log_lines(), std::vector<std::string>{std::string(c.request)}) << c.args;
    }
}

// The picked text goes on to a reader that never sees the file's bytes, so a byte that is no
// UTF-8 is refused here, naming the file and the place, as the readers refuse it: read as U+FFFD,
// "Caf\xE9" came in as "Caf\uFFFD" and a UTF-16 file as marks and zero bytes, without a word.
TEST_F(DialogCommands, PickTextFileReadsUtf8AndRefusesOtherBytesNamingTheFileAndThePlace) {
    // A byte order mark, a four-byte character and a CRLF line end: three things a text reader
    // might alter, all expected back byte for byte.
    const fs::path file = write("notes.md", "\xEF\xBB\xBFsurvey \xF0\x9F\x98\x80 answers\r\n");
    // `bytes` is a std::string because the UTF-16 sample holds zero bytes, at which a C string
    // would end. `refusal` is only the start of the reply.
    struct Refused {
        const char* file;
        std::string bytes;
        const char* refusal;
    };
    // Places count from 1: "CREATE TABLE caf" is 16 characters, so the bad byte is at column 17.
    // For a sequence cut short, the place is that of its first byte. The explicit length 6 keeps
    // the zero bytes of the UTF-16 text, where the plain constructor would stop after three bytes.
    const Refused refused[] = {
        {"latin1.sql", "CREATE TABLE caf\xE9 (id INT);", "latin1.sql is not UTF-8: the byte 0xE9 at line 1, column 17 is no UTF-8 "
                                                         "character (a Latin-1 or Windows-1252 text?); save it as UTF-8 and try again"},
        {"cut.md", "survey\n\xF0\x9F\x98", "cut.md is not UTF-8: the byte 0xF0 at line 2, column 1 is no UTF-8 character"},
        {"wide.json", std::string("\xFF\xFE{\0}\0", 6),
         "wide.json is in UTF-16 (little-endian), and Ruvek reads it in UTF-8; save it as UTF-8 and try again"},
    };
    // Seven answers, in the order of the calls below: the good file, the three refused ones, a
    // cancel, a URL and a missing file. Adding a call in between shifts every answer after it.
    std::deque<testing::DialogAnswer> answers{chosen({file.string()})};
    for (const Refused& r : refused) answers.push_back(chosen({write(r.file, r.bytes).string()}));
    answers.insert(answers.end(), {std::nullopt, chosen({"https://example.com/notes.md"}), chosen({path("missing.md").string()})});
    script(std::move(answers));
    constexpr std::string_view kArgs = R"({"title":"Answers","filterName":"Markdown","extensions":["md"]})";

    // UTF-8 comes as it stands, a mark ahead of it kept for the reader to pass over.
    const OrderedJson picked = call_ok(app_.dispatcher, "pick_text_file", std::string(kArgs));
    EXPECT_EQ(picked.dump(),
              OrderedJson({{"name", "notes.md"}, {"content", "\xEF\xBB\xBFsurvey \xF0\x9F\x98\x80 answers\r\n"}}).dump());
    // Walks the same array that queued the answers, so the n-th reply belongs to the n-th refused
    // file.
    for (const Refused& r : refused) {
        const auto reply = call(app_.dispatcher, "pick_text_file", std::string(kArgs));
        EXPECT_FALSE(reply.ok) << r.file;
        EXPECT_TRUE(reply.body.starts_with(r.refusal)) << reply.body;
    }
    // The cancel is answered with JSON null, where `pick_paths` answers an empty list.
    EXPECT_EQ(call(app_.dispatcher, "pick_text_file", std::string(kArgs)).body, "null");

    const auto url = call(app_.dispatcher, "pick_text_file", std::string(kArgs));
    // A URL fails this call, while `pick_paths` leaves such an entry out and succeeds.
    EXPECT_FALSE(url.ok);
    EXPECT_EQ(url.body, "URL is not a valid path");
    const auto missing = call(app_.dispatcher, "pick_text_file", std::string(kArgs));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.body, "could not read " + path("missing.md").string() + ": No such file or directory");

    EXPECT_EQ(
        log_lines().at(0),
        R"({"kind":"open_file","title":"Answers","default_name":null,"filters":[{"name":"Markdown","extensions":["md"]},{"name":"All files","extensions":["*"]}]})");
}

// The limit is inclusive: a file of exactly `kPickedTextLimit` bytes is read, and the first byte
// beyond it is refused.
TEST_F(DialogCommands, PickTextFileTakesAFileOfExactlyFiftyMegabytesAndRefusesOneByteMore) {
    const fs::path exact = path("exact.txt");
    {
        // The inner block closes the stream, so the last buffered bytes are in the file before its
        // size is taken.
        std::ofstream out(exact, std::ios::binary);
        const std::string block(1024 * 1024, 'a');
        for (int i = 0; i < 50; ++i) out << block;
    }
    // Ties the constant to 50 × 1024 × 1024 = 52,428,800 bytes; a limit counted in millions would
    // fail here.
    ASSERT_EQ(fs::file_size(exact), kPickedTextLimit);
    // One byte more, as a sparse file: refused from its size alone.
    const fs::path over = path("over.txt");
    // `resize_file` needs a file that exists, so an empty one is made first.
    std::ofstream(over).close();
    fs::resize_file(over, kPickedTextLimit + 1);
    script({chosen({exact.string()}), chosen({over.string()})});
    constexpr std::string_view kArgs = R"({"title":"t","filterName":"Text","extensions":["txt"]})";

    const auto accepted = call(app_.dispatcher, "pick_text_file", std::string(kArgs));
    // Only the first 200 characters are printed, as the body may hold 50 MB.
    ASSERT_TRUE(accepted.ok) << accepted.body.substr(0, 200);
    // The letter "a" needs no escape in JSON, so the reply is the content plus the 33 characters
    // of the frame around it: 52,428,833 in all.
    EXPECT_EQ(accepted.body.size(), kPickedTextLimit + std::string_view(R"({"name":"exact.txt","content":""})").size());
    const auto refused = call(app_.dispatcher, "pick_text_file", std::string(kArgs));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.body, "that file is over 50 MB");
}

// No arguments are sent, so the title in the log is the command's own. A remote folder is answered
// like a cancel, with success and null, unlike the URL given to `pick_text_file`.
TEST_F(DialogCommands, PickFolderAsksWithItsOwnTitleAndNeverFails) {
    script({chosen({"/src/repo"}), std::nullopt, chosen({"sftp://host/repo"})});
    EXPECT_EQ(call(app_.dispatcher, "pick_folder").body, R"("/src/repo")");
    EXPECT_EQ(call(app_.dispatcher, "pick_folder").body, "null");
    const auto remote = call(app_.dispatcher, "pick_folder");
    EXPECT_TRUE(remote.ok);
    EXPECT_EQ(remote.body, "null");
    EXPECT_EQ(log_lines().at(0),
              R"({"kind":"choose_folder","title":"Choose a code repository folder","default_name":null,"filters":[]})");
}

TEST_F(DialogCommands, SaveCommandsWriteExactlyWhatTheyWereGivenWhereTheUserChose) {
    const fs::path text_file = path("export.csv");
    const fs::path picture = path("view.png");
    const fs::path empty = path("empty.bin");
    // The second choice comes as a file URL, yet the reply to that save has to be the plain path.
    script({chosen({text_file.string()}), chosen({"file://" + picture.string()}), chosen({empty.string()})});

    // Holds a CRLF, a bare line feed and a two-byte character, so any newline or encoding
    // conversion on the way to the file shows up.
    const std::string content = "name;note\r\nOrders;caf\xC3\xA9\n";
    const auto saved_text = call(
        app_.dispatcher, "save_text",
        OrderedJson({{"content", content}, {"fileName", "a/b:c?.csv"}, {"filterName", "CSV"}, {"extension", "csv"}})
            .dump());
    ASSERT_TRUE(saved_text.ok) << saved_text.body;
    // The file name sent is only a suggestion for the dialog: the bytes go to the path chosen
    // there, and that path is the reply.
    EXPECT_EQ(saved_text.body, quoted(text_file.string()));
    EXPECT_EQ(read_file(text_file), content);

    // A picture from a canvas comes as a data URL; only what follows the comma is Base64.
    const auto saved_png = call(
        app_.dispatcher, "save_binary",
        R"({"base64":"data:image/png;base64,  iVBORw0KGgo=\n","fileName":"View 1.png","filterName":"PNG","extension":"png"})");
    // The Base64 came with two spaces ahead and a line break behind, which are passed over. A line
    // break between symbols is refused, as the conversion cases further down show.
    ASSERT_TRUE(saved_png.ok) << saved_png.body;
    EXPECT_EQ(saved_png.body, quoted(picture.string()));
    EXPECT_EQ(read_file(picture), "\x89PNG\r\n\x1A\n");

    // Nothing follows the comma, which is valid input for an empty file and no error.
    const auto saved_empty = call(app_.dispatcher, "save_binary",
                                  R"({"base64":"data:,","fileName":"   ","filterName":"Any","extension":"bin"})");
    ASSERT_TRUE(saved_empty.ok) << saved_empty.body;
    EXPECT_TRUE(fs::exists(empty));
    EXPECT_EQ(fs::file_size(empty), 0u);

    // A save dialog gets no title and only its own format as filter, without the "All files" entry
    // of the open dialogs. The blank third name becomes "architecture" and then takes the
    // extension: "architecture.bin".
    EXPECT_EQ(
        log_lines(),
        (std::vector<std::string>{
            R"({"kind":"save_file","title":null,"default_name":"a_b_c_.csv","filters":[{"name":"CSV","extensions":["csv"]}]})",
            R"({"kind":"save_file","title":null,"default_name":"View 1.png","filters":[{"name":"PNG","extensions":["png"]}]})",
            R"({"kind":"save_file","title":null,"default_name":"architecture.bin","filters":[{"name":"Any","extensions":["bin"]}]})",
        }));
}

// A cancel is a success with null and a remote target is an error; neither may leave a file.
TEST_F(DialogCommands, ACancelledOrRefusedSaveWritesNothing) {
    script({std::nullopt, std::nullopt, chosen({"https://example.com/out.txt"})});
    constexpr std::string_view kText = R"({"content":"x","fileName":"out.txt","filterName":"Text","extension":"txt"})";
    EXPECT_EQ(call(app_.dispatcher, "save_text", std::string(kText)).body, "null");
    EXPECT_EQ(call(app_.dispatcher, "save_binary",
                   R"({"base64":"eA==","fileName":"out.bin","filterName":"Any","extension":"bin"})")
                  .body,
              "null");
    const auto remote = call(app_.dispatcher, "save_text", std::string(kText));
    EXPECT_FALSE(remote.ok);
    EXPECT_EQ(remote.body, "URL is not a valid path");
    EXPECT_EQ(files(), std::vector<std::string>{});
}

// Arguments and content are checked before the user is asked anything. An answer is scripted all
// the same, so a dialog opened by mistake would go through and leave both a log line and
// `never.bin`.
TEST_F(DialogCommands, ContentThatCannotBeConvertedNeverOpensADialog) {
    script({chosen({path("never.bin").string()})});
    // `error_start` is compared as a prefix, because some messages go on with detail from the
    // parser.
    struct Case {
        std::string_view command;
        std::string args;
        std::string_view error_start;
    };
    // "eA" lacks its two padding signs. In the next case the JSON escape becomes a real line feed,
    // symbol 10, right after the four symbols "eA==", so at offset 4 counted from behind the
    // comma. Sizes that fit no unsigned 32-bit number are reported as 0: both -4 and 5000000000,
    // which would have wrapped to 705032704 in a plain cast.
    const Case cases[] = {
        {"save_binary", R"({"base64":"eA","fileName":"x","filterName":"Any","extension":"bin"})", "Invalid padding"},
        {"save_binary",
         R"({"base64":"data:image/png;base64,eA==\neA==","fileName":"x","filterName":"Any","extension":"bin"})",
         "Invalid symbol 10, offset 4."},
        {"save_pdf", R"({"svg":"this is not a drawing","fileName":"x"})", "could not read the diagram: "},
        {"save_pdf", R"({"fileName":"x"})",
         "invalid args `svg` for command `save_pdf`: command save_pdf missing required key svg"},
        {"save_text", R"({"content":"x","fileName":"x","filterName":"Text"})",
         "invalid args `extension` for command `save_text`: command save_text missing required key extension"},
        {"pick_paths", R"({"title":"t","filterName":"f","extensions":"csv","multiple":true})",
         "invalid args `extensions` for command `pick_paths`: "},
        {"render_png", R"({"svg":"this is not a drawing","width":10,"height":10})", "could not read the diagram: "},
        {"render_png",
         R"({"svg":"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"/>","width":-4,"height":10})",
         "could not draw the picture: 0 × 10 pixels is more than one picture holds"},
        {"render_png",
         R"({"svg":"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"/>","width":5000000000,"height":1})",
         "could not draw the picture: 0 × 1 pixels"},
        {"render_png", R"({"svg":"<svg/>","width":10})",
         "invalid args `height` for command `render_png`: command render_png missing required key height"},
    };
    for (const Case& c : cases) {
        const auto reply = call(app_.dispatcher, std::string(c.command), c.args);
        EXPECT_FALSE(reply.ok) << c.args;
        EXPECT_TRUE(reply.body.starts_with(c.error_start)) << c.args << " gave " << reply.body;
    }
    // Checked once after the loop, which is enough: a dialog or file from any of the ten cases
    // would still be there.
    EXPECT_EQ(log_lines(), std::vector<std::string>{});
    EXPECT_EQ(files(), std::vector<std::string>{});
}

// The width and height a PNG's header gives.
std::pair<std::uint32_t, std::uint32_t> png_size(std::string_view png) {
    // Joins four bytes, highest first, as PNG stores its numbers: 00 00 05 00 is 1280. The cast to
    // unsigned char comes first because a negative char would be sign-extended and fill the upper
    // bits.
    auto word = [&](std::size_t at) {
        return std::uint32_t{static_cast<unsigned char>(png[at])} << 24 |
               std::uint32_t{static_cast<unsigned char>(png[at + 1])} << 16 |
               std::uint32_t{static_cast<unsigned char>(png[at + 2])} << 8 |
               std::uint32_t{static_cast<unsigned char>(png[at + 3])};
    };
    // The signature takes 8 bytes and the first chunk's length and type another 8, so the width
    // starts at 16 and the height at 20. The size test of 24 covers the last byte read; anything
    // else gives 0 × 0, which matches no expected size.
    return png.size() >= 24 && png.starts_with("\x89PNG") ? std::pair{word(16), word(20)} : std::pair{0u, 0u};
}

// Draws the same diagram twice, once answered directly and once through `text_pieces_keep`, which
// runs the named command and replies a reference to its result. The reference then stands as the
// `base64` argument until the dispatcher joins the text back in, just before the save runs. The
// final comparison relies on both drawings giving the same bytes.
TEST_F(DialogCommands, RenderPngAnswersThePictureAsADataUrlOrKeepsItForTheSave) {
    const std::string svg = read_file(fs::path(QUAV_SOURCE_DIR) / "tests/fixtures/dialogs/diagram.svg");
    const std::string args = OrderedJson({{"svg", svg}, {"width", 1280}, {"height", 720}}).dump();

    const auto drawn = call(app_.dispatcher, "render_png", args);
    ASSERT_TRUE(drawn.ok) << drawn.body;
    const std::string url = OrderedJson::parse(drawn.body).get<std::string>();
    constexpr std::string_view kHeader = "data:image/png;base64,";
    // Has to stop the test on failure: cutting the header off a shorter text would throw.
    ASSERT_TRUE(url.starts_with(kHeader)) << url.substr(0, 40);
    const auto png = base::decode_base64(std::string_view(url).substr(kHeader.size()));
    ASSERT_TRUE(png);
    EXPECT_EQ(png_size(*png), std::pair(1280u, 720u));

    // Kept in the back end, the picture goes to the save by its reference alone: the file is the
    // PNG it answered.
    const OrderedJson kept =
        call_ok(app_.dispatcher, "text_pieces_keep",
                OrderedJson({{"command", "render_png"}, {"args", OrderedJson::parse(args)}}).dump());
    ASSERT_TRUE(kept.contains("ruvekPieces")) << kept.dump();
    const fs::path file = path("view.png");
    script({chosen({file.string()})});
    const auto saved =
        call(app_.dispatcher, "save_binary",
             OrderedJson({{"base64", kept}, {"fileName", "view"}, {"filterName", "PNG image"}, {"extension", "png"}})
                 .dump());
    ASSERT_TRUE(saved.ok) << saved.body;
    EXPECT_EQ(read_file(file), *png);
}

// Reads the PDF back with the Poppler tools, so it checks what a reader finds in the file and not
// just that one was written.
TEST_F(DialogCommands, SavePdfStoresTheDiagramAsASearchablePdf) {
    const std::string svg = read_file(fs::path(QUAV_SOURCE_DIR) / "tests/fixtures/dialogs/diagram.svg");
    const fs::path pdf = path("diagram.pdf");
    script({chosen({pdf.string()}), std::nullopt});
    const std::string args = OrderedJson({{"svg", svg}, {"fileName", "Shop: context view"}}).dump();

    const auto saved = call(app_.dispatcher, "save_pdf", args);
    ASSERT_TRUE(saved.ok) << saved.body;
    EXPECT_EQ(saved.body, quoted(pdf.string()));
    const std::string text = platform::testing::poppler_output("pdftotext", pdf);
    // The labels are found only if they are stored as text; letters drawn as outlines would leave
    // nothing to search.
    for (const std::string_view label : {"Orders Service", "Customer Ledger", "reads from"})
        EXPECT_NE(text.find(label), std::string::npos) << label << " not in:\n" << text;
    // An embedded subset is listed under a tag and a plus sign ahead of the font's name, which is
    // why the names are searched with "+".
    const std::string fonts = platform::testing::poppler_output("pdffonts", pdf);
    // Set in the pages' own face, not the system's nearest one.
    EXPECT_NE(fonts.find("+DMSans9pt-"), std::string::npos) << fonts;
    // `pdffonts` prints yes or no in its columns for embedded, subset and Unicode map, so one " no
    // " anywhere means that some font lacks one of them.
    EXPECT_EQ(fonts.find(" no "), std::string::npos) << "every font embedded as a subset:\n" << fonts;

    // Cancelled, the converted PDF is dropped.
    fs::remove(pdf);
    // The first PDF was removed just before, so a file at that path now could only come from this
    // cancelled call.
    EXPECT_EQ(call(app_.dispatcher, "save_pdf", args).body, "null");
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_EQ(
        log_lines().at(0),
        R"({"kind":"save_file","title":null,"default_name":"Shop_ context view.pdf","filters":[{"name":"PDF","extensions":["pdf"]}]})");
}

TEST_F(DialogCommands, SavePdfNamesTheFontsItSetTheTextInWhenThePagesFontsCannotBeWritten) {
    // A folder under a regular file cannot be made, not even by root.
    const fs::path cache = write("not-a-folder", "") / "cache";
    // Copied into a string because `setenv` may invalidate the pointer `getenv` gave. The optional
    // keeps a variable that was not set apart from one set to an empty text.
    const std::optional<std::string> old_cache = std::getenv("XDG_CACHE_HOME") != nullptr
                                                     ? std::optional<std::string>(std::getenv("XDG_CACHE_HOME"))
                                                     : std::nullopt;
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    const std::string svg = read_file(fs::path(QUAV_SOURCE_DIR) / "tests/fixtures/dialogs/diagram.svg");
    const std::string args = OrderedJson({{"svg", svg}, {"fileName", "Shop"}}).dump();
    const fs::path pdf = path("Shop.pdf");
    script({chosen({pdf.string()}), chosen({pdf.string()})});

    const OrderedJson saved = call_ok(app_.dispatcher, "save_pdf", args);
    // Put back before the first ASSERT, since a failed ASSERT leaves the test at once and later
    // tests in this process would inherit the unusable folder.
    if (old_cache) ::setenv("XDG_CACHE_HOME", old_cache->c_str(), 1);
    else ::unsetenv("XDG_CACHE_HOME");
    // With something to tell, the reply is an object of path and notes; without notes it is the
    // bare path, as the second save shows.
    ASSERT_TRUE(saved.is_object()) << saved.dump();
    EXPECT_EQ(saved.at("path"), pdf.string());
    ASSERT_EQ(saved.at("notes").size(), 1U) << saved.dump();
    const std::string note = saved.at("notes").at(0);
    const std::string reason = fmt::format(": could not make the font folder {}: Not a directory",
                                           (cache / "com.zelquor.quavstudio" / "fonts").string());
    EXPECT_TRUE(note.starts_with("set in ")) << note;
    EXPECT_TRUE(note.ends_with(reason)) << note;
    // The stand-ins the note names are the faces the PDF holds.
    const std::string fonts = platform::testing::poppler_output("pdffonts", pdf);
    EXPECT_EQ(fonts.find("DMSans"), std::string::npos) << fonts;
    // 7 is the length of "set in ". With the reason cut off the end too, what stays is a list such
    // as "Some Sans instead of DM Sans, Some Mono instead of JetBrains Mono".
    std::string swaps = note.substr(7, note.size() - 7 - reason.size());
    for (const std::string_view family : {"DM Sans", "JetBrains Mono"}) {
        const auto instead = swaps.find(fmt::format(" instead of {}", family));
        ASSERT_NE(instead, std::string::npos) << family << " not in: " << note;
        const auto start = swaps.rfind(", ", instead);
        std::string stand_in = swaps.substr(start == std::string::npos ? 0 : start + 2,
                                            instead - (start == std::string::npos ? 0 : start + 2));
        // Font names in a PDF carry no spaces: "Some Sans" is looked up as "+SomeSans".
        std::erase(stand_in, ' ');
        EXPECT_NE(fonts.find("+" + stand_in), std::string::npos) << stand_in << " not in:\n" << fonts;
    }

    // With a folder it can write again, the next PDF is set in the page's faces with no note.
    EXPECT_EQ(call(app_.dispatcher, "save_pdf", args).body, quoted(pdf.string()));
    // The first PDF had no DM Sans at all, so finding it here also proves that the file was
    // replaced.
    EXPECT_NE(platform::testing::poppler_output("pdffonts", pdf).find("+DMSans9pt-"), std::string::npos);
}

// Lowers the largest file this process may write, for as long as it lives.
class FileSizeLimit {
public:
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write fail with an error the command can report, so it is ignored before the limit drops.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = old_;
        // Only the soft limit is lowered. The hard one stays, so the destructor can raise the soft
        // limit again without privileges.
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Undone in reverse: the limit goes up before the signal gets its old handler back, so no
    // write can meet the low limit with the default action in place.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }
    // A copy would restore the limit and the handler a second time, and sooner than the original.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

// Both failures concern the same file: first a write that breaks off, then a target below it as if
// it were a folder. The old content is checked after each.
TEST_F(DialogCommands, AFailedExportLeavesTheFileThatWasThereWhole) {
    const std::string old_content = "the user's only copy\n";
    const fs::path target = write("report.txt", old_content);
    script({chosen({target.string()}), chosen({(path("report.txt") / "inside").string()})});
    // 64 KiB against a limit of 4096 bytes, so the write cannot complete.
    const std::string big(64 * 1024, 'x');
    {
        // The disk fills up part way: the write fails after the first bytes reached the disk.
        const FileSizeLimit limit(4096);
        // The limit holds for the whole process and so reaches whichever thread does the writing.
        // The reply is awaited inside the block, so the limit is lifted only after the save has
        // ended.
        const auto reply = call(
            app_.dispatcher, "save_text",
            OrderedJson({{"content", big}, {"fileName", "report.txt"}, {"filterName", "Text"}, {"extension", "txt"}})
                .dump());
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.body, "File too large");
    }
    EXPECT_EQ(read_file(target), old_content);
    EXPECT_EQ(files(), std::vector<std::string>{"report.txt"}) << "no temporary file is left behind";

    // A path below a plain file cannot be written at all.
    const auto below_file = call(app_.dispatcher, "save_text",
                                 R"({"content":"x","fileName":"inside","filterName":"Text","extension":"txt"})");
    EXPECT_FALSE(below_file.ok);
    EXPECT_EQ(below_file.body, "Not a directory");
    EXPECT_EQ(read_file(target), old_content);
}

// A read-only file chosen for an export is refused in words naming it, as a read-only document
// is, also for the superuser the tests run as (whose rename replaced it whatever its mode); the
// next choice of another file saves.
TEST_F(DialogCommands, AReadOnlyFileChosenForAnExportIsRefusedInWords) {
    struct Case {
        const char* command;
        const char* args;
    };
    // "bmV3" is Base64 for "new", so both commands must leave the same content in the other file.
    const Case cases[] = {
        {"save_text", R"({"content":"new","fileName":"kept.txt","filterName":"Text","extension":"txt"})"},
        {"save_binary", R"({"base64":"bmV3","fileName":"kept.txt","filterName":"Any","extension":"txt"})"},
    };
    const fs::path kept = write("kept.txt", "the user's only copy\n");
    const fs::path link = path("link.txt");
    fs::permissions(kept, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_symlink(kept, link);
    for (const Case& c : cases) {
        // The file is chosen directly and through a symbolic link. The refusal names the path the
        // user chose, so the link's name and not its target's.
        for (const fs::path& chosen_path : {kept, link}) {
            SCOPED_TRACE(fmt::format("{} over {}", c.command, chosen_path.filename().string()));
            // Two answers for each round: the read-only file, then another one that has to save.
            script({chosen({chosen_path.string()}), chosen({path("other.txt").string()})});
            const auto refused = call(app_.dispatcher, c.command, c.args);
            EXPECT_FALSE(refused.ok);
            EXPECT_EQ(refused.body, chosen_path.string() + " is read-only: it was not replaced (save under another "
                                                           "name, or make it writable first)");
            EXPECT_EQ(read_file(kept), "the user's only copy\n");
            // A rename over the chosen path would have put a regular file in the link's place.
            EXPECT_TRUE(fs::is_symlink(link));
            EXPECT_TRUE(call(app_.dispatcher, c.command, c.args).ok);
            EXPECT_EQ(read_file(path("other.txt")), "new");
            // Removed so that the next round's content check cannot pass on this round's file.
            fs::remove(path("other.txt"));
        }
    }
}

// Each reserved character becomes one underscore, so nine of them give nine. White space goes only
// at the ends: a tab inside a name stays. A name with nothing left becomes "architecture".
TEST(SafeFileName, ReplacesTheNineReservedCharactersAndTrims) {
    struct Case {
        std::string_view name;
        std::string_view cleaned;
    };
    const Case cases[] = {
        {"a/b:c?.png", "a_b_c_.png"},
        {"<>:\"/\\|?*", "_________"},
        {"  Shop model.quav.json \t", "Shop model.quav.json"},
        {"   ", "architecture"},
        {"", "architecture"},
        {"\u2003Caf\u00e9\u2003", "Caf\u00e9"}, // an em space is white space too
        {"tab\tinside", "tab\tinside"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(safe_file_name(c.name), c.cleaned) << c.name;
        // A cleaned name must pass through unchanged, so it does no harm when a name is cleaned
        // more than once on its way to the dialog.
        EXPECT_EQ(safe_file_name(safe_file_name(c.name)), c.cleaned) << "cleaning twice changes " << c.name;
    }
}

// The name is cleaned first, then gets an extension only if it ends in none of those listed,
// whatever the case: "PHOTO.PNG" stays. "v1.2" becomes "v1.2.svg", as ".2" is not a listed
// extension. With "*" or an empty list there is nothing to add.
TEST(OfferedSaveName, EndsInTheFilesExtension) {
    struct Case {
        std::string_view name;
        std::vector<std::string> extensions;
        std::string_view offered;
    };
    const Case cases[] = {
        {"Context view", {"drawio"}, "Context view.drawio"},
        {"Q1/Q2", {"pptx"}, "Q1_Q2.pptx"},
        {"   ", {"pdf"}, "architecture.pdf"},
        {"View 1.png", {"png"}, "View 1.png"},
        {"PHOTO.PNG", {"png"}, "PHOTO.PNG"},
        {"Shop.quav.json", {"json"}, "Shop.quav.json"},
        {"notes.md", {"txt", "md"}, "notes.md"},
        {"v1.2", {"svg"}, "v1.2.svg"},
        {"anything", {"*"}, "anything"},
        {"anything", {}, "anything"},
    };
    for (const Case& c : cases) EXPECT_EQ(offered_save_name(c.name, c.extensions), c.offered) << c.name;
}

} // namespace
} // namespace quav::app::commands
