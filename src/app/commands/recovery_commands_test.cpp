#include "app/commands/recovery_commands.hpp"

#include "app/app_test_support.hpp"
#include "app/commands/dispatch_test_support.hpp"
#include "app/commands/document_commands.hpp"
#include "app/commands/document_test_support.hpp"
#include "app/recovery_files.hpp"
#include "app/recovery_slot.hpp"
#include "core/draft/draft_operations.hpp"
#include "core/model/document.hpp"
#include "core/sample/stress_model.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quav::app::commands {
namespace {

namespace fs = std::filesystem;
using app::testing::DataHome;
using testing::App;
using testing::call;
using testing::call_ok;
using testing::make_dirty;
using testing::read_file;

// "2025-03-07T14:05:09Z": digits everywhere but at the fixed separators.
bool is_timestamp(std::string_view text) {
    constexpr std::string_view shape = "0000-00-00T00:00:00Z";
    if (text.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == '0' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != shape[i]) return false;
    }
    return true;
}

// The record an offer shows, without the id its answer names it by (the offer's last member).
std::string offered_record(const std::string& body) {
    const auto id = body.rfind(R"(,"id":")");
    return id == std::string::npos ? body : body.substr(0, id) + "}";
}

// The program starting again: this process lets go of its recovery folder, as an ended one does.
void restart() { release_recovery_claim(); }

// What a session that ended without warning leaves behind.
void leave_earlier_copy(const DataHome& home, const std::string& model_text, const std::string& record) {
    fs::create_directories(home.recovery());
    std::ofstream(home.recovery() / "autosave.quav.json", std::ios::binary) << model_text;
    std::ofstream(home.recovery() / "autosave.meta.json", std::ios::binary) << record;
}

TEST(Autosave, WritesTheCopyWhileDirtyAndRestoreBringsItBackDirty) {
    DataHome home;
    App app;
    EXPECT_EQ(call_ok(app.dispatcher, "autosave"), false) << "a clean document with no copy is no failure";
    EXPECT_EQ(call_ok(app.dispatcher, "recovery_info"), nullptr);

    make_dirty(app);
    EXPECT_EQ(call_ok(app.dispatcher, "autosave"), true);
    const std::string model_text = read_file(home.recovery() / "autosave.quav.json");
    {
        const auto document = app.states.document.lock();
        EXPECT_EQ(model_text, core::model::model_to_json(document->model));
    }
    // The record file: fixed member order, two-space indentation, no final line break, and the
    // digest of the copy it belongs to.
    const std::string record = read_file(home.recovery() / "autosave.meta.json");
    const std::string head = "{\n  \"name\": \"Shop\",\n  \"saved_at\": \"";
    const std::string middle = "\",\n  \"path\": null,\n  \"digest\": \"sha256:";
    ASSERT_EQ(record.size(), head.size() + 20 + middle.size() + 64 + 3) << record;
    EXPECT_EQ(record.substr(0, head.size()), head);
    EXPECT_TRUE(is_timestamp(std::string_view(record).substr(head.size(), 20))) << record;
    EXPECT_EQ(record.substr(head.size() + 20, middle.size()), middle);
    EXPECT_EQ(record.substr(record.size() - 3), "\"\n}");
    EXPECT_FALSE(fs::exists(home.recovery() / "autosave.pending.meta.json"));
    const std::string saved_at = record.substr(head.size(), 20);
    // A reload of the running program's pages is offered nothing: the copy is its own work.
    EXPECT_EQ(offered_record(call(app.dispatcher, "recovery_info").body), "null");

    restart();
    App restarted;
    EXPECT_EQ(offered_record(call(restarted.dispatcher, "recovery_info").body),
              fmt::format(R"({{"name":"Shop","saved_at":"{}","path":null}})", saved_at));
    const auto restored = call_ok(restarted.dispatcher, "recovery_restore");
    EXPECT_TRUE(restored["dirty"].get<bool>());
    EXPECT_FALSE(restored["can_undo"].get<bool>());
    EXPECT_FALSE(restored["can_redo"].get<bool>());
    EXPECT_TRUE(restored["path"].is_null());
    EXPECT_EQ(core::model::model_to_json(restarted.states.document.lock()->model), model_text);

    app.states.document.lock()->dirty = false;
    EXPECT_EQ(call_ok(app.dispatcher, "autosave"), false);
    EXPECT_FALSE(fs::exists(home.recovery() / "autosave.quav.json"));
    EXPECT_FALSE(fs::exists(home.recovery() / "autosave.meta.json"));
    EXPECT_TRUE(fs::exists(home.recovery())) << "the folder stays";
}

TEST(Autosave, RecordsThePathOfASavedDocument) {
    DataHome home;
    App app;
    const fs::path file = home.recovery().parent_path() / "shop.quav.json";
    ASSERT_TRUE(save_model_to(app.states, file).has_value());
    make_dirty(app);
    EXPECT_EQ(call_ok(app.dispatcher, "autosave"), true);
    restart();
    App restarted;
    EXPECT_EQ(call_ok(restarted.dispatcher, "recovery_info")["path"], file.string());
    EXPECT_EQ(call_ok(restarted.dispatcher, "recovery_restore")["path"], file.string());
}

// While a draft is open the copy must be what a save would write: the main model, carrying the
// draft's latest work inside its draft record, never the draft's model in the main model's place.
TEST(Autosave, WhileADraftIsOpenWritesTheMainModelWithTheDraftsWorkInside) {
    DataHome home;
    App app;
    {
        auto document = app.states.document.lock();
        ASSERT_TRUE(core::draft::new_draft(*document, "Try", "").has_value());
    }
    make_dirty(app, "Only in the draft");
    EXPECT_EQ(call_ok(app.dispatcher, "autosave"), true);

    auto saved = core::model::read_model_json(read_file(home.recovery() / "autosave.quav.json"));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->name, "Shop");
    EXPECT_EQ(saved->elements.size(), testing::two_table_model().elements.size());
    ASSERT_EQ(saved->drafts.size(), 1U);
    EXPECT_NE(saved->drafts[0]->model.find("Only in the draft"), std::string::npos);
    restart();
    EXPECT_EQ(call_ok(app.dispatcher, "recovery_info")["name"], "Shop");
}

// Each copy is taken where its autosave stands among the edits and written while the edits
// behind it go on: every edit is answered, in the order sent, both autosaves answer true, and
// the copy left is the model that the edit just before the later autosave produced, and opens
// as such.
TEST(Autosave, AmidAStreamOfEditsTakesTheModelAtItsTurnWhileEveryEditIsAnsweredInOrder) {
    DataHome home;
    const core::model::Model start = core::sample::stress_model(300, 8);
    const std::string id = start.elements.front()->id;
    const auto rename = [&id](int edit) {
        return fmt::format(R"({{"op":{{"op":"update_element","id":"{}","patch":{{"name":"Edit {}"}}}}}})", id, edit);
    };
    constexpr int kEdits = 40;
    const std::vector<int> autosave_after{12, 27};

    // The model after each edit, made one call at a time on a document of its own.
    std::vector<std::string> produced;
    {
        App reference(start);
        for (int edit = 0; edit < kEdits; ++edit) {
            call_ok(reference.dispatcher, "apply_delta", rename(edit));
            produced.push_back(core::model::model_to_json(reference.states.document.lock()->model));
        }
    }

    App app(start);
    std::mutex mutex;
    std::condition_variable all_answered;
    std::vector<std::string> edits_answered;
    std::vector<std::string> autosaves_answered;
    const auto note = [&](std::string what, const platform::CommandReply& reply) {
        std::lock_guard lock(mutex);
        auto& answers = what.starts_with("autosave") ? autosaves_answered : edits_answered;
        answers.push_back(reply.ok ? fmt::format("{} {}", what, reply.body)
                                   : fmt::format("{} failed: {}", what, reply.body));
        all_answered.notify_all();
    };
    for (int edit = 0; edit < kEdits; ++edit) {
        app.dispatcher.invoke("apply_delta", rename(edit), [&note, edit](platform::CommandReply reply) {
            note(fmt::format("edit {}", edit), reply);
        });
        if (std::ranges::find(autosave_after, edit) != autosave_after.end()) {
            app.dispatcher.invoke("autosave", "{}", [&note, edit](platform::CommandReply reply) {
                note(fmt::format("autosave {}", edit), reply);
            });
        }
    }
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(all_answered.wait_for(lock, std::chrono::seconds(60), [&] {
            return edits_answered.size() + autosaves_answered.size() == kEdits + autosave_after.size();
        }));
    }

    ASSERT_EQ(edits_answered.size(), std::size_t{kEdits});
    for (int edit = 0; edit < kEdits; ++edit) {
        EXPECT_TRUE(edits_answered[edit].starts_with(fmt::format("edit {} {{", edit))) << edits_answered[edit];
    }
    EXPECT_EQ(autosaves_answered, (std::vector<std::string>{"autosave 12 true", "autosave 27 true"}));

    const std::string copy = read_file(home.recovery() / "autosave.quav.json");
    EXPECT_TRUE(copy == produced[autosave_after.back()]) << "the copy is not the model the last autosave followed";
    restart();
    App restarted;
    call_ok(restarted.dispatcher, "recovery_restore");
    EXPECT_TRUE(core::model::model_to_json(restarted.states.document.lock()->model) == produced[autosave_after.back()]);
}

TEST(RecoveryRestore, TakesOnlyAModelFilePathFromTheRecord) {
    struct Case {
        const char* recorded;
        const char* restored; // null: the document has no path
    };
    const std::vector<Case> cases{
        {"/home/u/shop.quav.json", "/home/u/shop.quav.json"},
        {"/home/u/.bashrc", nullptr},
        {"/home/u/.json", nullptr},
        {"shop.quav.json", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        DataHome home;
        leave_earlier_copy(home, core::model::model_to_json(testing::two_table_model()),
                           fmt::format(R"({{"name":"Shop","saved_at":"t","path":"{}"}})", c.recorded));
        App app;
        const auto restored = call_ok(app.dispatcher, "recovery_restore");
        if (c.restored == nullptr) {
            EXPECT_TRUE(restored["path"].is_null()) << c.recorded;
        } else {
            EXPECT_EQ(restored["path"], c.restored) << c.recorded;
        }
    }
}

// A restored document knows of its file only when its copy was made: a file written after that
// (by a second copy of the program, saving the same document while this one lay crashed) is asked
// about before the first save replaces it, where that work was dropped unasked; a file no newer
// than the copy is saved over without a question, and a change made to it after the restore is
// asked about in turn.
TEST(RecoveryRestore, TheFirstSaveAsksWhenTheFileWasWrittenAfterItsCopy) {
    struct Case {
        const char* label;
        const char* saved_at;  // the copy's record
        bool changed_after;    // the file written again after the restore
        bool asked;
    };
    const Case cases[] = {
        {"written after the copy", "2020-01-01T00:00:00Z", false, true},
        {"no newer than the copy", "2999-01-01T00:00:00Z", false, false},
        {"no newer than the copy, changed after the restore", "2999-01-01T00:00:00Z", true, true},
        {"a copy whose time cannot be read", "t", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DataHome home;
        const fs::path file = home.recovery().parent_path() / "shop.quav.json";
        fs::create_directories(file.parent_path());
        std::ofstream(file) << core::model::model_to_json(core::model::empty_model());
        leave_earlier_copy(home, core::model::model_to_json(testing::two_table_model()),
                           fmt::format(R"({{"name":"Shop","saved_at":"{}","path":"{}"}})", c.saved_at, file.string()));
        App app;
        EXPECT_EQ(call_ok(app.dispatcher, "recovery_restore")["path"], file.string());
        if (c.changed_after) std::ofstream(file) << core::model::model_to_json(testing::two_table_model()) << "\n";
        const auto saved = call_ok(app.dispatcher, "save_model", R"({"saveAs":false})");
        EXPECT_EQ(saved.contains("changed_on_disk"), c.asked) << saved.dump().substr(0, 200);
        if (c.asked) {
            EXPECT_TRUE(app.states.document.lock()->dirty);
            EXPECT_FALSE(
                call_ok(app.dispatcher, "save_model", R"({"saveAs":false,"overwrite":true})").contains("changed_on_disk"));
        }
        EXPECT_FALSE(app.states.document.lock()->dirty);
    }
}

// A copy is offered whether or not its record can be read: without one, under its model's name,
// the time of its file and no path.
TEST(RecoveryInfo, OffersTheRecordOrWhatTheCopyTellsOfItself) {
    struct Case {
        const char* name;
        bool model_file;
        std::optional<std::string> record; // none: no record file
        std::string expected;              // "copy": the copy's own name, no path
    };
    const std::vector<Case> cases{
        {"no record", true, std::nullopt, "copy"},
        {"no model", false, R"({"name":"A","saved_at":"t","path":null})", "null"},
        {"no saved_at", true, R"({"name":"A","path":null})", "copy"},
        {"null name", true, R"({"name":null,"saved_at":"t"})", "copy"},
        {"twice", true, R"({"name":"A","name":"B","saved_at":"t"})", "copy"},
        {"trailing", true, R"({"name":"A","saved_at":"t"} x)", "copy"},
        {"short array", true, R"(["A","t"])", "copy"},
        {"extra members", true, "{\"saved_at\":\"t\",\"x\":[1],\"name\":\"A\",\"path\":\"/d/a.json\"}\n ",
         R"({"name":"A","saved_at":"t","path":"/d/a.json"})"},
        {"no path", true, R"({"name":"A","saved_at":"t"})", R"({"name":"A","saved_at":"t","path":null})"},
        {"array", true, R"(["A","t",null])", R"({"name":"A","saved_at":"t","path":null})"},
    };
    for (const auto& c : cases) {
        DataHome home;
        if (c.model_file)
            std::ofstream(home.recovery() / "autosave.quav.json")
                << core::model::model_to_json(testing::two_table_model());
        if (c.record) std::ofstream(home.recovery() / "autosave.meta.json") << *c.record;
        App app;
        auto reply = call(app.dispatcher, "recovery_info");
        EXPECT_TRUE(reply.ok) << c.name;
        if (c.expected != "copy") {
            EXPECT_EQ(offered_record(reply.body), c.expected) << c.name;
            continue;
        }
        const auto offer = nlohmann::json::parse(reply.body);
        EXPECT_EQ(offer["name"], "Shop") << c.name;
        EXPECT_TRUE(offer["path"].is_null()) << c.name;
        EXPECT_TRUE(is_timestamp(offer["saved_at"].get<std::string>())) << c.name;
    }
}

TEST(RecoveryRestore, LeavesTheDocumentAsItWasWhenTheCopyCannotBeRead) {
    struct Case {
        const char* name;
        std::optional<std::string> model; // none: no model file
        std::string expected;
    };
    const std::string newer = R"({"format_version": 2, "name": "Future", "next_id": 0})";
    const std::vector<Case> cases{
        {"missing", std::nullopt, std::string(kNothingToRestore)},
        {"newer format", newer, core::model::fmt_core_error(core::model::read_model_json(newer).error())},
    };
    for (const auto& c : cases) {
        DataHome home;
        if (c.model) leave_earlier_copy(home, *c.model, R"({"name":"Future","saved_at":"t"})");
        App app;
        make_dirty(app);
        const auto before = call(app.dispatcher, "snapshot").body;
        auto reply = call(app.dispatcher, "recovery_restore");
        EXPECT_FALSE(reply.ok) << c.name;
        EXPECT_EQ(offered_record(reply.body), c.expected) << c.name;
        EXPECT_EQ(call(app.dispatcher, "snapshot").body, before) << c.name;
    }
}

// The copy a crashed session left must survive everything this session does until the user
// answers the offer.
TEST(RecoveryOffer, SurvivesAutosaveSaveAndQuitUntilTheUserAnswers) {
    DataHome home;
    const std::string earlier = core::model::model_to_json(testing::two_table_model());
    leave_earlier_copy(home, earlier, R"({"name":"Crashed","saved_at":"2026-01-02T03:04:05Z","path":null})");
    const std::string offer = R"({"name":"Crashed","saved_at":"2026-01-02T03:04:05Z","path":null})";

    App app(core::model::empty_model());
    EXPECT_EQ(offered_record(call(app.dispatcher, "recovery_info").body), offer);
    make_dirty(app);
    EXPECT_EQ(call_ok(app.dispatcher, "autosave"), true);
    EXPECT_EQ(offered_record(call(app.dispatcher, "recovery_info").body), offer) << "autosave overwrote the offer";
    ASSERT_TRUE(save_model_to(app.states, home.recovery().parent_path() / "new.quav.json").has_value());
    EXPECT_EQ(offered_record(call(app.dispatcher, "recovery_info").body), offer) << "saving deleted the offer";
    EXPECT_TRUE(call(app.dispatcher, "quit_app", R"({"discard":true})").ok);
    EXPECT_EQ(offered_record(call(app.dispatcher, "recovery_info").body), offer) << "discarding this session deleted the offer";

    // Restoring makes the offer this session's own copy, which the next autosave replaces.
    App answered;
    EXPECT_EQ(call_ok(answered.dispatcher, "recovery_restore")["model"]["name"], "Shop");
    EXPECT_EQ(offered_record(call(answered.dispatcher, "recovery_info").body), "null") << "the restored copy is offered again";
    EXPECT_EQ(read_file(home.recovery() / "autosave.quav.json"), earlier);
    make_dirty(answered, "After restore");
    EXPECT_EQ(call_ok(answered.dispatcher, "autosave"), true);
    restart();
    EXPECT_TRUE(is_timestamp(call_ok(answered.dispatcher, "recovery_info")["saved_at"].get<std::string>()));
    EXPECT_NE(offered_record(call(answered.dispatcher, "recovery_info").body), offer);

    EXPECT_EQ(call(answered.dispatcher, "recovery_clear").body, "null");
    EXPECT_EQ(offered_record(call(answered.dispatcher, "recovery_info").body), "null");
    EXPECT_TRUE(fs::is_empty(home.recovery()));
}

// Every copy left by a session that is no longer running is offered, each in turn: an offer
// that was never answered before the program crashed again, the crashed session's own copy, the
// folder of a second running copy that was killed, and a copy whose record was never written.
TEST(RecoveryOffer, EveryCopyLeftBehindIsOfferedInTurn) {
    DataHome home;
    core::model::Model first = testing::two_table_model();
    first.name = "First crash";
    leave_earlier_copy(home, core::model::model_to_json(first),
                       R"({"name":"First crash","saved_at":"2026-01-02T03:04:05Z","path":null})");
    {
        App app(core::model::empty_model());
        EXPECT_EQ(call_ok(app.dispatcher, "recovery_info")["name"], "First crash");
        // Worked on without answering, autosaved, crashed.
        call_ok(app.dispatcher, "apply", R"({"op":{"op":"update_model","name":"Second crash"}})");
        EXPECT_EQ(call_ok(app.dispatcher, "autosave"), true);
    }
    restart();
    // A second program's folder: it was killed, and its lock is free.
    const fs::path second = home.recovery().parent_path() / "recovery-2";
    fs::create_directories(second);
    core::model::Model other = core::model::empty_model();
    other.name = "Second program";
    std::ofstream(second / "autosave.quav.json") << core::model::model_to_json(other);
    // A first autosave cut short after its copy: no record.
    core::model::Model recordless = core::model::empty_model();
    recordless.name = "No record";
    std::ofstream(second / "offered.quav.json") << core::model::model_to_json(recordless);

    App app(core::model::empty_model());
    std::vector<std::string> offered;
    for (int answer = 0; answer < 6; ++answer) {
        const auto offer = call_ok(app.dispatcher, "recovery_info");
        if (offer.is_null()) break;
        offered.push_back(offer["name"].get<std::string>());
        if (answer % 2 == 0) {
            EXPECT_EQ(call_ok(app.dispatcher, "recovery_restore")["model"]["name"], offer["name"]);
        } else {
            EXPECT_EQ(call(app.dispatcher, "recovery_clear").body, "null");
        }
    }
    EXPECT_EQ(offered, (std::vector<std::string>{"First crash", "Second crash", "No record", "Second program"}));
    EXPECT_FALSE(fs::exists(second / "autosave.quav.json"));
}

// What is no regular file where an offered copy or its record belongs is passed over: a named
// pipe held the recovery thread (and `snapshot` and `apply` behind it) for a writer that never
// came, and a folder made every look and every answer fail for good.
TEST(RecoveryOffer, WhatIsNoRegularFileIsPassedOverForTheNextOffer) {
    // A link is followed: to a device it is no copy either, and a link to nothing holds none.
    enum class Stands { pipe, folder, device_link, dangling_link };
    struct Case {
        const char* label;
        const char* file; // in the recovery folder
        Stands stands;
        const char* offered;
    };
    const Case cases[] = {
        {"a pipe for the copy", "offered.quav.json", Stands::pipe, "Behind it"},
        {"a folder for the copy", "offered.quav.json", Stands::folder, "Behind it"},
        {"a link to /dev/zero for the copy", "offered.quav.json", Stands::device_link, "Behind it"},
        {"a dangling link for the copy", "offered.quav.json", Stands::dangling_link, "Behind it"},
        {"a pipe for the record", "offered.meta.json", Stands::pipe, "Own name"},
        {"a folder for the record", "offered.meta.json", Stands::folder, "Own name"},
        {"a link to /dev/zero for the record", "offered.meta.json", Stands::device_link, "Own name"},
        {"a dangling link for the record", "offered.meta.json", Stands::dangling_link, "Own name"},
        // A crashed session's own copy is set aside when the folder is claimed, pipe and all.
        {"a pipe for a crashed session's copy", "autosave.quav.json", Stands::pipe, "Behind it"},
        {"a link to /dev/zero for a crashed session's copy", "autosave.quav.json", Stands::device_link, "Behind it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DataHome home;
        fs::create_directories(home.recovery());
        core::model::Model own = core::model::empty_model();
        own.name = "Own name";
        if (std::string_view(c.file).ends_with(".meta.json"))
            std::ofstream(home.recovery() / "offered.quav.json") << core::model::model_to_json(own);
        const fs::path at = home.recovery() / c.file;
        switch (c.stands) {
        case Stands::pipe: ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); break;
        case Stands::folder: fs::create_directories(at / "inside"); break;
        case Stands::device_link: fs::create_symlink("/dev/zero", at); break;
        case Stands::dangling_link: fs::create_symlink(home.recovery() / "gone.quav.json", at); break;
        }
        core::model::Model behind = core::model::empty_model();
        behind.name = "Behind it";
        std::ofstream(home.recovery() / "offered-2.quav.json") << core::model::model_to_json(behind);

        App app(core::model::empty_model());
        EXPECT_EQ(call_ok(app.dispatcher, "recovery_info")["name"], c.offered);
        call_ok(app.dispatcher, "apply", R"({"op":{"op":"update_model","name":"Edited meanwhile"}})");
        EXPECT_EQ(call_ok(app.dispatcher, "snapshot")["model"]["name"], "Edited meanwhile");
        EXPECT_EQ(call(app.dispatcher, "recovery_clear").body, "null");
        EXPECT_TRUE(call(app.dispatcher, "recovery_info").ok);
        EXPECT_EQ(call_ok(app.dispatcher, "autosave"), true);
        EXPECT_EQ(call(app.dispatcher, "recovery_clear", R"({"keep_offer":true})").body, "null");
        // A clean close removes the folder once no copy is left on offer: what holds no work is no
        // offer to keep it for.
        remove_recovery_folder();
        EXPECT_EQ(fs::exists(home.recovery()), std::string_view(c.file).ends_with(".meta.json"))
            << "only the copy behind a damaged record is still on offer";
        restart();
    }
}

TEST(RecoveryOffer, ClearDiscardsTheOfferWithoutRestoring) {
    DataHome home;
    leave_earlier_copy(home, core::model::model_to_json(testing::two_table_model()),
                       R"({"name":"Crashed","saved_at":"t"})");
    App app(core::model::empty_model());
    EXPECT_NE(offered_record(call(app.dispatcher, "recovery_info").body), "null");
    EXPECT_EQ(call(app.dispatcher, "recovery_clear").body, "null");
    EXPECT_EQ(offered_record(call(app.dispatcher, "recovery_info").body), "null");
    EXPECT_EQ(app.states.document.lock()->model.name, core::model::empty_model().name);
}

// A reset of the preferences clears this session's copy; the crashed session's work stays on
// offer until the user answers the card.
TEST(RecoveryOffer, ClearKeepingTheOfferDeletesOnlyThisSessionsCopy) {
    DataHome home;
    const std::string offer = R"({"name":"Crashed","saved_at":"2026-01-02T03:04:05Z","path":null})";
    leave_earlier_copy(home, core::model::model_to_json(testing::two_table_model()), offer);
    App app(core::model::empty_model());
    make_dirty(app);
    EXPECT_EQ(call_ok(app.dispatcher, "autosave"), true);
    ASSERT_TRUE(fs::exists(home.recovery() / "autosave.quav.json"));

    EXPECT_EQ(call(app.dispatcher, "recovery_clear", R"({"keep_offer":true})").body, "null");
    EXPECT_FALSE(fs::exists(home.recovery() / "autosave.quav.json"));
    EXPECT_EQ(offered_record(call(app.dispatcher, "recovery_info").body), offer);

    EXPECT_EQ(call(app.dispatcher, "recovery_clear", R"({"keep_offer":false})").body, "null");
    EXPECT_EQ(offered_record(call(app.dispatcher, "recovery_info").body), "null");
}

// A reload or a second tab of the running program asks again: it is offered only what a
// session that ended left, never the copy this session has just written of its own work.
TEST(RecoveryOffer, ThePagesOfTheRunningProgramAreNeverOfferedItsOwnCopy) {
    DataHome home;
    App app(core::model::empty_model());
    EXPECT_EQ(offered_record(call(app.dispatcher, "recovery_info").body), "null");
    for (int autosave = 0; autosave < 2; ++autosave) {
        make_dirty(app, fmt::format("Edit {}", autosave));
        EXPECT_EQ(call_ok(app.dispatcher, "autosave"), true);
        EXPECT_EQ(offered_record(call(app.dispatcher, "recovery_info").body), "null") << autosave;
    }
    EXPECT_FALSE(call(app.dispatcher, "recovery_restore").ok);
    EXPECT_TRUE(fs::exists(home.recovery() / "autosave.quav.json"));
}

// Another running copy holds the first folder: this one must write beside it, not over it.
TEST(RecoveryFolder, TwoRunningProgramsNeverShareOneFolder) {
    DataHome home;
    const fs::path base = home.recovery().parent_path();
    leave_earlier_copy(home, "other program's model", R"({"name":"Other","saved_at":"t"})");
    const int other = ::open((base / "recovery.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

    App app;
    make_dirty(app);
    EXPECT_EQ(call_ok(app.dispatcher, "autosave"), true);
    EXPECT_TRUE(fs::exists(base / "recovery-2" / "autosave.quav.json"));
    EXPECT_EQ(read_file(home.recovery() / "autosave.quav.json"), "other program's model");
    EXPECT_EQ(call(app.dispatcher, "recovery_clear").body, "null");
    EXPECT_EQ(read_file(home.recovery() / "autosave.quav.json"), "other program's model");
    ::close(other);
}

// A second running copy is killed, then the first one quits cleanly and takes its folder with
// it: the next start claims that folder afresh and still finds the second copy's work.
TEST(RecoveryFolder, AKilledSecondCopysWorkIsOfferedAfterTheFirstQuitsCleanly) {
    DataHome home;
    const fs::path base = home.recovery().parent_path();
    {
        App first(core::model::empty_model());
        EXPECT_EQ(offered_record(call(first.dispatcher, "recovery_info").body), "null");
        // The second copy holds the next folder, autosaves and is killed: its lock goes with it.
        const int second = ::open((base / "recovery-2.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(second, 0);
        ASSERT_EQ(::flock(second, LOCK_EX | LOCK_NB), 0);
        fs::create_directories(base / "recovery-2");
        core::model::Model work = core::model::empty_model();
        work.name = "Second instance";
        std::ofstream(base / "recovery-2" / "autosave.quav.json") << core::model::model_to_json(work);
        ::close(second);
        remove_recovery_folder();
        ASSERT_FALSE(fs::exists(home.recovery())) << "the clean quit left its folder";
    }
    restart();
    App next(core::model::empty_model());
    EXPECT_EQ(call_ok(next.dispatcher, "recovery_info")["name"], "Second instance");
    EXPECT_FALSE(fs::exists(base / "recovery-2" / "autosave.quav.json"));
    EXPECT_EQ(call_ok(next.dispatcher, "recovery_restore")["model"]["name"], "Second instance");
}

// Two tabs show the same offer. Each answers the offer it was shown, by its id: the second
// Discard removes neither the next offer nor this session's own copy, the second Restore leaves
// the work restored and edited since, and every page hears that the offer was answered.
TEST(RecoveryOffer, EachTabsAnswerActsOnlyOnTheOfferItWasShown) {
    DataHome home;
    core::model::Model first = testing::two_table_model();
    first.name = "First crash";
    leave_earlier_copy(home, core::model::model_to_json(first), R"({"name":"First crash","saved_at":"t"})");
    {
        App crashed(core::model::empty_model());
        call_ok(crashed.dispatcher, "apply", R"({"op":{"op":"update_model","name":"Second crash"}})");
        EXPECT_EQ(call_ok(crashed.dispatcher, "autosave"), true);
    }
    restart();
    App app(core::model::empty_model());
    app::testing::RecordingDoor door;
    app.app.attach(door);
    make_dirty(app, "This session");
    EXPECT_EQ(call_ok(app.dispatcher, "autosave"), true);
    const fs::path own = home.recovery() / "autosave.quav.json";
    ASSERT_TRUE(fs::exists(own));

    const auto shown = call_ok(app.dispatcher, "recovery_info");
    ASSERT_EQ(shown["name"], "First crash");
    const std::string first_id = shown["id"].get<std::string>();
    const std::string answer_first = fmt::format(R"({{"id":"{}"}})", first_id);
    // The first tab discards; the second tab's Discard of the same card does nothing.
    EXPECT_EQ(call(app.dispatcher, "recovery_clear", answer_first).body, "null");
    EXPECT_EQ(call(app.dispatcher, "recovery_clear", answer_first).body, "null");
    EXPECT_TRUE(fs::exists(own)) << "the second Discard deleted this session's own copy";
    const auto next = call_ok(app.dispatcher, "recovery_info");
    ASSERT_EQ(next["name"], "Second crash") << "the second Discard took the next offer";
    const std::string second_id = next["id"].get<std::string>();
    EXPECT_NE(second_id, first_id);

    // The first tab restores and edits; the second tab's Restore of the same card does nothing.
    const std::string answer_second = fmt::format(R"({{"id":"{}"}})", second_id);
    EXPECT_EQ(call_ok(app.dispatcher, "recovery_restore", answer_second)["model"]["name"], "Second crash");
    call_ok(app.dispatcher, "apply", R"({"op":{"op":"update_model","name":"Edited after the restore"}})");
    EXPECT_EQ(call(app.dispatcher, "recovery_restore", answer_second).body, "null");
    EXPECT_EQ(app.states.document.lock()->model.name, "Edited after the restore");
    EXPECT_EQ(call(app.dispatcher, "recovery_clear", answer_second).body, "null");
    EXPECT_TRUE(fs::exists(own)) << "a Discard of the restored offer deleted its work";
    // Without an id and with nothing on offer, the reply says so in words.
    EXPECT_EQ(call(app.dispatcher, "recovery_restore").body, kNothingToRestore);

    std::vector<std::string> heard;
    for (const std::string& line : door.log())
        if (line.starts_with("event recovery-answered ")) heard.push_back(line);
    EXPECT_EQ(heard, (std::vector<std::string>{fmt::format("event recovery-answered {}", answer_first),
                                               fmt::format("event recovery-answered {}", answer_second)}));
    app.app.detach();
}

} // namespace
} // namespace quav::app::commands
