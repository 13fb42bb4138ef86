/*
 * Drives the document commands through a dispatcher, as a page would, and checks three things
 * after each call: the reply, the document state and the files on disk. Dialogs are answered from
 * a script installed as the dialog service, so an open or a save runs to its end without a window.
 * Most tests follow one path: open or build a model, make it dirty, run a command, then compare
 * the snapshot or the file with text taken beforehand. The dialog service is shared by the whole
 * process, so a script has to be installed before the command that asks and is taken out again
 * when its fixture ends.
 */
#include "app/commands/document_commands.hpp"

#include "app/app_test_support.hpp"
#include "app/commands/dispatch_test_support.hpp"
#include "app/commands/document_replace.hpp"
#include "app/commands/document_test_support.hpp"
#include "app/commands/model_file_refusal.hpp"
#include "app/commands/recovery_commands.hpp"
#include "app/recovery_files.hpp"
#include "base/base64.hpp"
#include "core/draft/stash.hpp"
#include "core/code/code_text.hpp"
#include "core/code/sample_repositories.hpp"
#include "core/model/document.hpp"
#include "core/sample/examples.hpp"
#include "core/sample/hr_sample.hpp"
#include "core/sample/sample_model.hpp"
#include "core/sample/stress_model.hpp"
#include "platform/dialogs.hpp"

#include "core/model/lookup.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace quav::app::commands {
namespace {

namespace fs = std::filesystem;
using app::testing::DataHome;
using testing::App;
using testing::call;
using testing::call_ok;
using testing::make_dirty;
using testing::read_file;

// Answers dialogs from a list and remembers what each one offered.
class ScriptedAnswers final : public platform::DialogService {
public:
    // The answers are handed out front to back, so a test lists them in the order its commands
    // will ask.
    explicit ScriptedAnswers(std::deque<platform::DialogAnswer> answers) : answers_(std::move(answers)) {}
    // Records the request before looking for an answer, so a dialog beyond the end of the script
    // still shows up in asked(). An empty script answers nullopt, which the commands take as a
    // cancelled dialog.
    platform::DialogAnswer ask(const platform::DialogRequest& request) override {
        std::lock_guard lock(mutex_);
        asked_.push_back(request);
        if (answers_.empty()) return std::nullopt;
        auto answer = std::move(answers_.front());
        answers_.pop_front();
        return answer;
    }
    // Returns a copy made under the lock, so a test can walk the requests without holding the
    // mutex.
    std::vector<platform::DialogRequest> asked() {
        std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    // Guards both lists below: open_model and save_model are registered as Runs::async, so ask()
    // may run on another thread than the test's.
    std::mutex mutex_;
    std::deque<platform::DialogAnswer> answers_;
    std::vector<platform::DialogRequest> asked_;
};

// Installs scripted answers for one test, and a folder of the test's own for its files.
struct DialogFixture {
    // The process id in the folder name keeps test processes that run at the same time apart.
    // Within one process each fixture gets the same name, so the folder is emptied before it is
    // created and two fixtures must not be alive at once.
    explicit DialogFixture(std::deque<platform::DialogAnswer> answers)
        : dialogs(std::make_shared<ScriptedAnswers>(std::move(answers))),
          folder(fs::temp_directory_path() / fmt::format("ruvek-document-test-{}", ::getpid())) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        platform::install_dialog_service(dialogs);
    }
    // Takes the script out of the service first, so that no later test is answered from this one's
    // list.
    ~DialogFixture() {
        platform::install_dialog_service(nullptr);
        fs::remove_all(folder);
    }
    // Shared with the installed service, so a test can read asked() after the commands ran.
    // Assigning a new script here does not install it; that takes a call of install_dialog_service
    // as well.
    std::shared_ptr<ScriptedAnswers> dialogs;
    fs::path folder;
    DataHome home;
};

// A picked file is a list with one path in it; a cancelled dialog is nullopt instead of a list.
platform::DialogAnswer answer(const fs::path& path) { return std::vector<std::string>{path.string()}; }

// Sends the model through fresh_document and build_snapshot, so the expected text is that of a
// document with no path, no history and no unsaved changes. A load that kept any of these from the
// old document would differ from it.
std::string expected_snapshot(core::model::Model model) {
    return document_snapshot_json(build_snapshot(fresh_document(std::move(model))));
}

// Each row gives the raw arguments and the model they must lead to. Unknown names are no error and
// give the online-shop sample; a name that is not a string is the one refusal.
TEST(LoadSample, BuildsTheNamedModelAndRefusesANameOfTheWrongType) {
    struct Case {
        const char* args;
        std::optional<core::model::Model> model; // none: refused with `refusal`
        const char* refusal = "";
    };
    // Names match exactly: another case, a trailing blank or a blank after the colon falls back to
    // the sample. In "stress:A:B" a missing B counts as 8, a number that cannot be read or does
    // not fit counts as 0, and B stops at 60. So "stress:+15:99" gives (15, 60), "stress:" gives
    // (0, 8), and "stress:-3:x:9" gives (0, 0), because "x:9" is there but is no number.
    const std::vector<Case> cases{
        {"{}", core::sample::sample_model()},
        {R"({"name":null})", core::sample::sample_model()},
        {R"({"name":"ex-nothing"})", core::sample::sample_model()},
        {R"({"name":"code:nothing"})", core::sample::sample_model()},
        {R"({"name":"code:Forecast-R"})", core::sample::sample_model()},
        {R"({"name":"code:"})", core::sample::sample_model()},
        {R"({"name":"code:cobol"})", core::sample::sample_model()},
        {R"({"name":"code: forecast-r"})", core::sample::sample_model()},
        {R"({"name":"hr-vault "})", core::sample::sample_model()},
        {R"({"name":"Stress:20"})", core::sample::sample_model()},
        {R"({"name":"stress:20:3"})", core::sample::stress_model(20, 3)},
        {R"({"name":"stress:+15:99"})", core::sample::stress_model(15, 60)},
        {R"({"name":"stress:"})", core::sample::stress_model(0, 8)},
        {R"({"name":"stress:abc:5"})", core::sample::stress_model(0, 5)},
        {R"({"name":"stress:-3:x:9"})", core::sample::stress_model(0, 0)},
        {R"({"name":"stress:18446744073709551616:4"})", core::sample::stress_model(0, 4)},
        {R"({"name":"hr-vault"})", core::sample::build_hr_sample()},
        {R"({"name":"ex-threat"})", core::sample::build_examples("ex-threat")},
        {R"({"name":"ex-capabilities"})", core::sample::build_examples("ex-capabilities")},
        // Only the exact id is an example; anything else under "ex-" is the online-shop sample.
        {R"({"name":"EX-THREAT"})", core::sample::sample_model()},
        {R"({"name":"ex-threats"})", core::sample::sample_model()},
        {R"({"name":"ex-"})", core::sample::sample_model()},
        {R"({"name":"ex-data-model"})", core::sample::build_examples("ex-data-model")},
        {R"({"name":"code"})", sample_for_name("code:order-service").value()},
        {R"({"name":"code:shipments-go"})", sample_for_name("code:shipments-go").value()},
        {R"({"name":"code:thermostat-c"})", sample_for_name("code:thermostat-c").value()},
        {R"({"name":5})", std::nullopt,
         "invalid args `name` for command `load_sample`: invalid type: integer `5`, expected a string"},
    };
    for (const auto& c : cases) {
        App app;
        // Gives the old document an edit, so a refused load has something to lose and a load that
        // succeeds has to drop it.
        make_dirty(app);
        // Taken after the edit, so the comparison below also covers the dirty flag and the
        // history, not just the model.
        const auto before = call(app.dispatcher, "snapshot").body;
        auto reply = call(app.dispatcher, "load_sample", c.args);
        if (!c.model) {
            EXPECT_FALSE(reply.ok) << c.args;
            EXPECT_EQ(reply.body, c.refusal) << c.args;
            EXPECT_EQ(call(app.dispatcher, "snapshot").body, before) << c.args << ": the document changed";
            continue;
        }
        ASSERT_TRUE(reply.ok) << c.args << ": " << reply.body;
        // The row is const and expected_snapshot takes its model by value to move it into a
        // document, hence the clone.
        EXPECT_EQ(reply.body, expected_snapshot(core::model::clone_model(*c.model))) << c.args;
    }
}

TEST(DiagramExamples, AnswersTheSixCatalogueRowsWithTheirKeysInOrder) {
    App app;
    const auto reply = call(app.dispatcher, "diagram_examples", "{}");
    ASSERT_TRUE(reply.ok) << reply.body;
    // Compares the reply with the serializer's own output, which cannot show a mistake both share;
    // the ids, keys and opening text below are therefore written out by hand.
    EXPECT_EQ(reply.body, to_json_example_list(core::sample::list_examples()));
    // OrderedJson keeps the keys as they stand in the text, which the check of the key order
    // depends on.
    const auto rows = testing::OrderedJson::parse(reply.body);
    ASSERT_EQ(rows.size(), 6U);
    const std::vector<std::string> ids = {"ex-data-flow",  "ex-sequence",     "ex-threat",
                                          "ex-data-model", "ex-capabilities", "ex-deployment"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]["id"], ids[i]);
        std::vector<std::string> keys;
        for (const auto& [key, value] : rows[i].items()) keys.push_back(key);
        EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "detail", "diagram", "start"}));
    }
    EXPECT_TRUE(reply.body.starts_with(R"([{"id":"ex-data-flow","name":"Order data flow","detail":"A web shop's)"));
}

// A code sample is scanned in memory and merged into a new model named for it.
TEST(LoadSample, CodeSamplesBecomeModelsNamedForThem) {
    // A bare "code" stands for "code:order-service", so the texts below are those of that sample.
    const auto model = sample_for_name("code");
    ASSERT_TRUE(model.has_value()) << core::model::fmt_core_error(model.error());
    EXPECT_EQ(model->name, "Order service (Python, TypeScript example)");
    EXPECT_TRUE(model->description.starts_with("A Python order back end"));
    // The id is built from the repository's slug, the file's path inside it and the symbol after
    // "#". Finding it shows that the scan reached single classes, not just files.
    EXPECT_NE(core::model::find_element(*model, "src:order-service/orders/models.py#PriorityOrder"), nullptr);
    EXPECT_NE(core::model::find_view(*model, "code-map:order-service"), nullptr);

    // Every sample loads by its id into a model named for its title and languages.
    for (const auto& sample : core::code::sample_repositories()) {
        // The id is a view in the catalogue; it is made a string here so that it can be joined to
        // the prefix.
        const auto loaded = sample_for_name("code:" + std::string(sample.id));
        ASSERT_TRUE(loaded.has_value()) << sample.id << ": " << core::model::fmt_core_error(loaded.error());
        EXPECT_EQ(loaded->name, fmt::format("{} ({} example)", sample.title, sample.languages));
        EXPECT_EQ(loaded->description, sample.description);
        // The root element takes its slug from the title, not from the sample's id. For
        // "forecast-r" the title is "Sales forecast", so looking for "src:forecast-r" would be
        // wrong.
        EXPECT_NE(core::model::find_element(*loaded, "src:" + core::code::code_slug(sample.title)), nullptr)
            << sample.id;
    }
    // One name spelled out in full, since the loop above builds its expected names from the same
    // catalogue the loader reads.
    EXPECT_EQ(sample_for_name("code:forecast-r")->name, "Sales forecast (R example)");
}

TEST(NewModel, StartsAnEmptyCleanDocumentWithoutPathOrHistory) {
    // new_model takes no dialog, so this answer is never used.
    DialogFixture fixture({answer("unused")});
    App app;
    const fs::path file = fixture.folder / "shop.quav.json";
    std::ofstream(file) << core::model::model_to_json(testing::two_table_model());
    // Opening a real file gives the document a path and make_dirty then gives it history, so the
    // nulls and falses below show that new_model cleared them.
    ASSERT_TRUE(open_model_at(app.states, file).has_value());
    make_dirty(app);

    const auto reply = call_ok(app.dispatcher, "new_model");
    // Both sides are parsed and dumped again, so the comparison is of content and key order and
    // not of spacing.
    EXPECT_EQ(reply.dump(), testing::OrderedJson::parse(expected_snapshot(core::model::empty_model())).dump());
    EXPECT_TRUE(reply["path"].is_null());
    EXPECT_FALSE(reply["dirty"].get<bool>());
    EXPECT_FALSE(reply["can_undo"].get<bool>());
}

TEST(OpenAndSave, ReopenedDocumentSavesByteIdenticalUnderANewName) {
    // A folder beside the fixture's own, which this test creates and removes itself.
    const fs::path tmp = fs::temp_directory_path() / fmt::format("ruvek-roundtrip-{}", ::getpid());
    // The first answer goes to open_model, the second to save_model.
    DialogFixture fixture({answer(tmp / "in.quav.json"), answer(tmp / "out.quav.json")});
    fs::create_directories(tmp);
    const std::string original = core::model::model_to_json(core::sample::sample_model());
    // Binary mode keeps the bytes as they are, which the byte comparison after the save needs.
    std::ofstream(tmp / "in.quav.json", std::ios::binary) << original;

    App app;
    const auto opened = call_ok(app.dispatcher, "open_model");
    EXPECT_EQ(opened["path"], (tmp / "in.quav.json").string());
    EXPECT_FALSE(opened["dirty"].get<bool>());
    // The document has a path by now, so without saveAs the save would go back into in.quav.json
    // and the second answer would stay unused.
    const auto saved = call_ok(app.dispatcher, "save_model", R"({"saveAs":true})");
    EXPECT_EQ(saved["path"], (tmp / "out.quav.json").string());
    EXPECT_EQ(read_file(tmp / "out.quav.json"), original);

    const auto asked = fixture.dialogs->asked();
    ASSERT_EQ(asked.size(), 2U);
    EXPECT_EQ(asked[0].kind, platform::DialogKind::open_file);
    EXPECT_EQ(asked[1].kind, platform::DialogKind::save_file);
    for (const auto& request : asked) {
        ASSERT_EQ(request.filters.size(), 1U);
        EXPECT_EQ(request.filters[0].name, "Ruvek model");
        EXPECT_EQ(request.filters[0].extensions, std::vector<std::string>{"json"});
        EXPECT_FALSE(request.title.has_value());
    }
    // The name offered comes from the model's name, not from the opened file, which is called
    // in.quav.json.
    EXPECT_EQ(asked[1].default_name, "Retail Platform.quav.json");
    fs::remove_all(tmp);
}

TEST(OpenModel, RefusesWhatItCannotOpenAndLeavesTheDocumentAsItWas) {
    struct Case {
        const char* name;
        std::optional<std::string> content; // none: no such file
        std::string expected;
    };
    const std::string newer = R"({"format_version": 2, "name": "Future", "next_id": 0})";
    // The three refusals take their words from different places: the reader's own error for a
    // newer format, model_file_refusal for text that is no model, and the system's message for a
    // file that is not there.
    const std::vector<Case> cases{
        {"newer format", newer, core::model::fmt_core_error(core::model::read_model_json(newer).error())},
        {"not a model", "[1, 2]", model_file_refusal("[1, 2]", core::model::read_model_json("[1, 2]").error())},
        {"missing", std::nullopt, "No such file or directory"},
    };
    for (const auto& c : cases) {
        // The fixture starts with an empty script because the answer needs a path inside its
        // folder, which is not known until it exists. The real script replaces it below, in the
        // field and in the service.
        DialogFixture fixture({});
        const fs::path file = fixture.folder / "doc.quav.json";
        if (c.content) std::ofstream(file) << *c.content;
        fixture.dialogs = std::make_shared<ScriptedAnswers>(std::deque<platform::DialogAnswer>{answer(file)});
        platform::install_dialog_service(fixture.dialogs);
        App app;
        make_dirty(app);
        const auto before = call(app.dispatcher, "snapshot").body;
        auto reply = call(app.dispatcher, "open_model");
        EXPECT_FALSE(reply.ok) << c.name;
        EXPECT_EQ(reply.body, c.expected) << c.name;
        EXPECT_EQ(call(app.dispatcher, "snapshot").body, before) << c.name;
    }
}

TEST(OpenModel, AnswersNullWhenCancelledAndRefusesARemoteAddress) {
    // The first call meets a cancelled dialog, the second one an address in place of a path.
    DialogFixture fixture({std::nullopt, std::vector<std::string>{"https://example.com/model.json"}});
    App app;
    const auto before = call(app.dispatcher, "snapshot").body;
    auto cancelled = call(app.dispatcher, "open_model");
    // Cancelling is a success whose body is the JSON text null, so a page can tell it from a
    // failure.
    EXPECT_TRUE(cancelled.ok);
    EXPECT_EQ(cancelled.body, "null");
    auto remote = call(app.dispatcher, "open_model");
    EXPECT_FALSE(remote.ok);
    EXPECT_EQ(remote.body, "URL is not a valid path");
    EXPECT_EQ(call(app.dispatcher, "snapshot").body, before);
}

// The browser mode without a dialog script: no dialog could reach anyone, so the save hands the
// file back for the browser to download, and the page opens a file the browser read.
TEST(WithoutDialogs, SavesComeBackAsDownloadsAndTheFileTextOpens) {
    // Clears the service, yet dialogs can still be shown if the environment names a script. The
    // download path is not taken then, so the test is skipped.
    platform::install_dialog_service(nullptr);
    if (platform::dialogs_shown()) GTEST_SKIP() << "a dialog script is named in the environment";
    DataHome home;
    App app(core::sample::sample_model());
    make_dirty(app);
    // Autosave answers true when it wrote a recovery copy. The copy has to exist first, or the
    // checks on how long it stays would prove nothing.
    ASSERT_EQ(call_ok(app.dispatcher, "autosave"), true);

    const auto saved = call_ok(app.dispatcher, "save_model", R"({"saveAs":false})");
    EXPECT_EQ(saved["ruvekDownload"]["name"], "Retail Platform.quav.json");
    // The browser has not written the file yet: the copy stays until the next autosave finds
    // the document unchanged.
    EXPECT_TRUE(fs::exists(recovery_paths()->model));
    // The save left the document clean, so this autosave has nothing to write; it answers false
    // and removes the copy.
    EXPECT_EQ(call_ok(app.dispatcher, "autosave"), false);
    EXPECT_FALSE(fs::exists(recovery_paths()->model));
    const std::string text = base::decode_base64(saved["ruvekDownload"]["base64"].get<std::string>()).value();
    EXPECT_EQ(saved["reply"]["dirty"], false);
    EXPECT_TRUE(saved["reply"]["path"].is_null());
    {
        // The lock is held for this block alone and let go before the next command is sent.
        const auto document = app.states.document.lock();
        EXPECT_FALSE(document->dirty);
        EXPECT_FALSE(document->path.has_value());
        // The download must equal what model_for_save makes of the document, which is the form
        // meant for a file, so the comparison does not use document->model directly.
        EXPECT_EQ(text, core::model::model_to_json(core::draft::model_for_save(*document)));
    }
    // save_text uses the same download reply. The slash in "Q1/Q2" becomes "_" and the extension
    // is added, giving Q1_Q2.csv; the three bytes "a,b" make exactly four base64 characters, so
    // there is no padding.
    EXPECT_EQ(call(app.dispatcher, "save_text", R"({"content":"a,b","fileName":"Q1/Q2","filterName":"CSV","extension":"csv"})").body,
              R"({"ruvekDownload":{"name":"Q1_Q2.csv","base64":"YSxi"}})");

    App other(core::model::empty_model());
    make_dirty(other);
    // A single "{" is JSON cut short, so the text is refused before any document is replaced.
    const auto refused = call(other.dispatcher, "open_model_text", R"({"name":"broken.quav.json","content":"{"})");
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(other.states.document.lock()->dirty) << "a refused file leaves the document as it was";
    // The arguments are built as JSON and dumped, because the model text is full of quotes and has
    // to be escaped inside a string.
    const auto opened = call_ok(other.dispatcher, "open_model_text", testing::OrderedJson({{"name", "x.quav.json"}, {"content", text}}).dump());
    EXPECT_EQ(opened["model"]["name"], "Retail Platform");
    EXPECT_EQ(opened["dirty"], false);
    // The name sent along is no path: the browser's file cannot be written back, so the next save
    // has to ask.
    EXPECT_TRUE(opened["path"].is_null());
}

TEST(SaveModel, OffersTheModelNameAndDoesNothingWhenCancelled) {
    struct Case {
        const char* model_name;
        const char* offered;
    };
    // Characters that do not belong in a file name each become "_" while blanks stay: "Q1/Q2:
    // plan?" turns into "Q1_Q2_ plan_". A name of blanks alone leaves nothing to use, so
    // "architecture" stands in.
    for (const Case c : {Case{"Untitled architecture", "Untitled architecture.quav.json"},
                         Case{"Q1/Q2: plan?", "Q1_Q2_ plan_.quav.json"}, Case{"   ", "architecture.quav.json"}}) {
        DialogFixture fixture({std::nullopt});
        core::model::Model model = core::model::empty_model();
        model.name = c.model_name;
        App app(std::move(model));
        make_dirty(app);
        // saveAs is false, but a document without a path has nowhere to go, so the dialog opens
        // all the same.
        auto reply = call(app.dispatcher, "save_model", R"({"saveAs":false})");
        EXPECT_TRUE(reply.ok) << c.model_name;
        EXPECT_EQ(reply.body, "null") << c.model_name;
        const auto asked = fixture.dialogs->asked();
        ASSERT_EQ(asked.size(), 1U) << c.model_name;
        EXPECT_EQ(asked[0].default_name, c.offered);
        const auto document = app.states.document.lock();
        EXPECT_TRUE(document->dirty) << c.model_name;
        EXPECT_FALSE(document->path.has_value()) << c.model_name;
    }
}

TEST(SaveModel, SavesToTheKnownPathWithoutADialogAndClearsOnlyThisSessionsRecoveryCopy) {
    // With an empty script a dialog would be recorded and cancelled, so asked() staying empty
    // shows that none was opened.
    DialogFixture fixture({});
    App app;
    const fs::path file = fixture.folder / "shop.quav.json";
    std::ofstream(file) << core::model::model_to_json(testing::two_table_model());
    ASSERT_TRUE(open_model_at(app.states, file).has_value());
    make_dirty(app);
    // Writes the recovery copy, which the save below has to remove once the work is in the file.
    ASSERT_EQ(autosave_document(app.states.document), true);
    auto own = recovery_paths();
    ASSERT_TRUE(own.has_value());
    ASSERT_TRUE(fs::exists(own->model));

    const auto saved = call_ok(app.dispatcher, "save_model", R"({"saveAs":false})");
    EXPECT_TRUE(fixture.dialogs->asked().empty());
    EXPECT_FALSE(saved["dirty"].get<bool>());
    EXPECT_TRUE(saved["can_undo"].get<bool>()) << "saving keeps the history";
    // Both halves of the copy must go, the model and its record.
    EXPECT_FALSE(fs::exists(own->model));
    EXPECT_FALSE(fs::exists(own->record));
    const auto document = app.states.document.lock();
    EXPECT_EQ(read_file(file), core::model::model_to_json(document->model));
}

// A document opened through a link is saved into the file the link points at, by Save and by
// Save as onto the link; the link stays a link. Renamed over the link, the work went into a
// new plain file in its place and the linked file kept the old text.
TEST(SaveModel, WritesThroughALinkToTheFileItPointsAt) {
    // Plain Save takes the path from the document, Save as takes it from the dialog; the link has
    // to survive both.
    for (const bool save_as : {false, true}) {
        SCOPED_TRACE(save_as ? "Save as" : "Save");
        DialogFixture fixture({});
        const fs::path real = fixture.folder / "shared" / "shop.quav.json";
        const fs::path link = fixture.folder / "shop.quav.json";
        fs::create_directories(real.parent_path());
        std::ofstream(real) << core::model::model_to_json(testing::two_table_model());
        fs::create_symlink(real, link);
        App app;
        ASSERT_TRUE(open_model_at(app.states, link).has_value());
        make_dirty(app, "Saved through the link");
        // The dialog answers with the link itself, not its target. Plain Save does not ask and
        // leaves this answer unused.
        platform::install_dialog_service(std::make_shared<ScriptedAnswers>(std::deque{answer(link)}));
        (void)call_ok(app.dispatcher, "save_model", save_as ? R"({"saveAs":true})" : R"({"saveAs":false})");
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_NE(read_file(real).find("Saved through the link"), std::string::npos);
        // The document keeps the path the user chose; following the link is left to the write.
        EXPECT_EQ(app.states.document.lock()->path, link);
    }
}

// Two running copies with one document: the second Save finds the first one's work on disk and
// asks rather than writing over it; both answered success and the first one's work was gone.
TEST(SaveModel, AFileAnotherProgramChangedIsNotWrittenOverUnasked) {
    DialogFixture fixture({});
    const fs::path file = fixture.folder / "shop.quav.json";
    std::ofstream(file) << core::model::model_to_json(testing::two_table_model());
    // Two Apps in one process stand for two running copies: each has its own document and its own
    // memory of what the file held when it last read or wrote it.
    App first;
    App second;
    ASSERT_TRUE(open_model_at(first.states, file).has_value());
    ASSERT_TRUE(open_model_at(second.states, file).has_value());
    make_dirty(first, "First copy's work");
    (void)call_ok(first.dispatcher, "save_model", R"({"saveAs":false})");
    // Saved again by the copy that wrote it last: nothing to ask.
    make_dirty(first, "First copy's second edit");
    // The first save changed the file, but it was this copy's own write, so the second must not
    // take it for someone else's.
    EXPECT_FALSE(call_ok(first.dispatcher, "save_model", R"({"saveAs":false})").contains("changed_on_disk"));
    const std::string firsts = read_file(file);

    make_dirty(second, "Second copy's work");
    // Save as onto the document's own file is checked like a plain Save, so picking the same path
    // is no way around the question.
    for (const char* args : {R"({"saveAs":false})", R"({"saveAs":true})"}) {
        SCOPED_TRACE(args);
        // Installed anew in each round, since a Save as uses up its one answer.
        platform::install_dialog_service(std::make_shared<ScriptedAnswers>(std::deque{answer(file)}));
        // The question comes as a successful reply with its own key, not as a failure, so call_ok
        // accepts it.
        const auto asked = call_ok(second.dispatcher, "save_model", args);
        ASSERT_TRUE(asked.contains("changed_on_disk")) << asked.dump();
        EXPECT_EQ(asked["changed_on_disk"], file.string() + " was changed by another program after this one opened "
                                                            "or saved it; saving now replaces those changes with yours");
        // Asking must leave no trace: the file still holds the first copy's text and the second
        // copy's work stays unsaved.
        EXPECT_EQ(read_file(file), firsts);
        EXPECT_TRUE(second.states.document.lock()->dirty);
    }
    // Touched without a change of its bytes, it is no other program's work.
    const auto touched = fs::last_write_time(file) + std::chrono::seconds(5);
    {
        App third;
        ASSERT_TRUE(open_model_at(third.states, file).has_value());
        // Moves the file's time five seconds on and leaves its bytes alone. A check by time alone
        // would ask here, so the content has to decide.
        fs::last_write_time(file, touched);
        make_dirty(third, "Third copy's work");
        EXPECT_FALSE(call_ok(third.dispatcher, "save_model", R"({"saveAs":false})").contains("changed_on_disk"));
    }
    // The answer "overwrite" writes the second copy's work, and asks no more.
    EXPECT_FALSE(call_ok(second.dispatcher, "save_model", R"({"saveAs":false,"overwrite":true})").contains("changed_on_disk"));
    // The file holds the third copy's work by now; the overwrite replaces it without another
    // question.
    EXPECT_NE(read_file(file).find("Second copy's work"), std::string::npos);
    make_dirty(second, "Second copy's next edit");
    // The overwrite also renewed what this copy remembers of the file. Had it not, each later save
    // would ask again.
    EXPECT_FALSE(call_ok(second.dispatcher, "save_model", R"({"saveAs":false})").contains("changed_on_disk"));
}

// A read-only document is refused in words naming it, as an editor refuses it, also for the
// superuser the tests run as (who may write it anyway, and whose rename replaced it); Save as to
// another file still saves.
TEST(SaveModel, AReadOnlyFileIsRefusedAndSaveAsStaysOpen) {
    DialogFixture fixture({});
    const fs::path file = fixture.folder / "shop.quav.json";
    const fs::path link = fixture.folder / "link.quav.json";
    const std::string old_text = core::model::model_to_json(testing::two_table_model());
    std::ofstream(file) << old_text;
    // The permissions are taken away after the text is written, as the test could not be sure to
    // write it afterwards.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_symlink(file, link);
    // Opened once directly and once through the link. The refusal has to name the path the user
    // opened, so in the second round it names the link and not the file behind it.
    for (const fs::path& opened : {file, link}) {
        SCOPED_TRACE(opened.filename().string());
        App app;
        ASSERT_TRUE(open_model_at(app.states, opened).has_value());
        make_dirty(app, "Work on a read-only file");
        const auto refused = call(app.dispatcher, "save_model", R"({"saveAs":false})");
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.body, "could not save the document to " + opened.string() +
                                    ": the file is read-only (save it as another file, or make it writable first); the "
                                    "changes are still open here, unsaved");
        EXPECT_EQ(read_file(file), old_text);
        // The mode is checked along with the text, since a save that made the file writable or put
        // a new one in its place could change it.
        EXPECT_EQ((fs::status(file).permissions() & fs::perms::all),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        EXPECT_TRUE(app.states.document.lock()->dirty);
        const fs::path elsewhere = fixture.folder / "copy.quav.json";
        platform::install_dialog_service(std::make_shared<ScriptedAnswers>(std::deque{answer(elsewhere)}));
        EXPECT_FALSE(call_ok(app.dispatcher, "save_model", R"({"saveAs":true})")["dirty"].get<bool>());
        EXPECT_NE(read_file(elsewhere).find("Work on a read-only file"), std::string::npos);
        // Removed so that the next round cannot find this round's copy, which holds the same text,
        // and pass on it.
        fs::remove(elsewhere);
    }
}

// A failed save must not cost the user the file they have, nor pretend to have saved.
TEST(SaveModel, FailedWriteKeepsTheOldFileTheDirtyFlagAndTheRecoveryCopy) {
    struct Case {
        const char* name;
        bool existing_target; // write over a file that is there, made to fail midway
    };
    // The first case cannot even create its file, because the parent in its path is a plain file.
    // The second one gets as far as writing and fails there.
    for (const Case c : {Case{"parent is a file", false}, Case{"write cut short", true}}) {
        DialogFixture fixture({});
        App app(core::sample::sample_model());
        const fs::path blocker = fixture.folder / "not-a-folder";
        std::ofstream(blocker) << "x";
        const fs::path target = c.existing_target ? fixture.folder / "shop.quav.json" : blocker / "shop.quav.json";
        const std::string old_text = "{\"format_version\": 1, \"name\": \"Old\", \"next_id\": 0}";
        if (c.existing_target) std::ofstream(target) << old_text;
        make_dirty(app);
        // Leaves a recovery copy behind, which a failed save must not remove: it may be the only
        // stored form of the work.
        ASSERT_EQ(autosave_document(app.states.document), true);

        // Running as root ignores folder permissions, so the write is cut short by a file-size
        // limit instead: the first block of the new text fails with EFBIG.
        rlimit old_limit{};
        ::getrlimit(RLIMIT_FSIZE, &old_limit);
        // Going over the limit raises SIGXFSZ, which by default ends the process. It is ignored
        // before the limit is lowered, so the write returns an error instead.
        auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        if (c.existing_target) {
            // Lowers the soft limit alone. The hard limit stays as it was, so the old value can be
            // set again without special rights.
            rlimit small = old_limit;
            small.rlim_cur = 16;
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
        // Calls the half after the dialog directly, which keeps the time under the limit short.
        // The limit holds for the whole process, so it is lifted before any check could write
        // output.
        auto result = save_model_to(app.states, target);
        ::setrlimit(RLIMIT_FSIZE, &old_limit);
        // Put back after the limit is lifted, so that no write in between can meet the default
        // action.
        std::signal(SIGXFSZ, old_handler);

        EXPECT_FALSE(result.has_value()) << c.name;
        // EXPECT does not stop the test, and reading error() of a result that holds a value is
        // undefined, hence the check.
        if (!result) {
            EXPECT_FALSE(result.error().empty()) << c.name;
        }
        const auto document = app.states.document.lock();
        EXPECT_TRUE(document->dirty) << c.name;
        EXPECT_FALSE(document->path.has_value()) << c.name;
        if (c.existing_target) {
            EXPECT_EQ(read_file(target), old_text) << c.name;
            // The two entries are the blocker, which both cases create, and the target itself; a
            // third would be a leftover of the write.
            EXPECT_EQ(std::distance(fs::directory_iterator(fixture.folder), fs::directory_iterator()), 2)
                << c.name << ": the temporary file was left behind";
        }
        EXPECT_TRUE(fs::exists(recovery_paths()->model)) << c.name;
    }
}

} // namespace
} // namespace quav::app::commands
