/*
 * Sends draft and version commands through the dispatcher as JSON text and checks the replies, the
 * history labels and the refusal texts. Tests build their own App, one per case where they loop,
 * so each starts with an untouched document. `apply` edits whichever model is open, so whether a
 * draft is open when it runs decides where the work lands, and the order of calls matters. Only
 * the review switch outlives an App, and the test that turns it off also turns it back on.
 */
#include "app/commands/draft_commands.hpp"

#include "app/commands/dispatch_test_support.hpp"
#include "app/review_switch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quav::app::commands {
namespace {

using testing::App;
using testing::call;
using testing::call_ok;
using testing::keys_of;
using testing::OrderedJson;

// This one edit touches two records: it adds an element and puts a box for it on view-4. Tests
// that count applied changes rely on that.
constexpr std::string_view kAddLines =
    R"({"op":{"op":"add_element","kind":"table","name":"Lines","view":"view-4","x":600,"y":0}})";

// Patches only the name of tbl-1, which is called "Orders" at the start. Building the text with
// dump keeps it valid JSON whatever characters the name holds.
std::string rename_orders(std::string_view name) {
    return OrderedJson({{"op", {{"op", "update_element"}, {"id", "tbl-1"}, {"patch", {{"name", name}}}}}}).dump();
}

// Keeps the model's own order, so tests can compare whole lists and take position 0 to be tbl-1.
std::vector<std::string> element_names(const OrderedJson& model) {
    std::vector<std::string> names;
    for (const auto& element : model["elements"]) names.push_back(element["name"]);
    return names;
}

// The model leaves out an empty drafts list.
std::vector<std::string> draft_names(const OrderedJson& snapshot) {
    std::vector<std::string> names;
    const OrderedJson& model = snapshot.at("model");
    if (!model.contains("drafts")) return names;
    for (const auto& draft : model.at("drafts")) names.push_back(draft.at("name"));
    return names;
}

// Returns the body even when the command wrongly succeeded: EXPECT_FALSE marks the test as failed
// but does not stop it. A refusal's body is plain text rather than JSON, so it is compared as it
// stands.
std::string failure(App& app, std::string command, std::string args = "{}") {
    const auto reply = call(app.dispatcher, std::move(command), std::move(args));
    EXPECT_FALSE(reply.ok) << reply.body;
    return reply.body;
}

TEST(DraftCommands, NewEditCompareApplyCarriesTheDraftsWorkIntoTheModelAsOneStep) {
    App app;
    // The spaces around the name must be gone in the reply, as the next checks show, and the first
    // draft made gets position 0.
    const OrderedJson made = call_ok(app.dispatcher, "draft_new", R"({"name":"  Ledger split ","note":" why "})");
    EXPECT_EQ(made["draft"], 0);
    EXPECT_EQ(draft_names(made), std::vector<std::string>{"Ledger split"});
    EXPECT_FALSE(made["can_undo"]) << "the draft starts with a history of its own";

    call_ok(app.dispatcher, "apply", std::string(kAddLines));
    // No draft_close has run yet, so the comparison has to take in work that is still being
    // edited, not just what a close has stored.
    const OrderedJson compared = call_ok(app.dispatcher, "draft_compare", R"({"index":0})");
    EXPECT_EQ(keys_of(compared), (std::vector<std::string>{"diff", "preview", "conflicts"}));
    EXPECT_EQ(keys_of(compared["preview"]), (std::vector<std::string>{"applied", "conflicts"}));
    // ASSERT rather than EXPECT, because the next line reads entry 0 and must not run on an empty
    // list.
    ASSERT_EQ(compared["diff"]["added"].size(), 1u);
    EXPECT_EQ(compared["diff"]["added"][0]["name"], "Lines");
    // The new element, and the view that now shows it.
    EXPECT_EQ(compared["preview"]["applied"], 2);
    EXPECT_EQ(compared["preview"]["conflicts"], OrderedJson::array());

    // Comparing changed nothing: the draft is still open with its one step.
    const OrderedJson still = call_ok(app.dispatcher, "snapshot");
    EXPECT_EQ(still["draft"], 0);
    EXPECT_EQ(still["history"]["undo"].size(), 1u);

    // Applied while the draft is still open: the command itself goes back to the main model and
    // takes the draft off the list, so `draft` is null afterwards and no names are left.
    const OrderedJson applied = call_ok(app.dispatcher, "draft_apply", R"({"index":0,"preferDraft":true})");
    EXPECT_EQ(keys_of(applied), (std::vector<std::string>{"snapshot", "report"}));
    const OrderedJson& after = applied["snapshot"];
    EXPECT_TRUE(after["draft"].is_null());
    EXPECT_EQ(element_names(after["model"]), (std::vector<std::string>{"Orders", "Customers", "Lines"}));
    EXPECT_EQ(draft_names(after), std::vector<std::string>{});
    // Entry 0 of the undo list is the newest step. The labels come from the main model's history,
    // which is in force again now that the draft is closed.
    EXPECT_EQ(after["history"]["undo"][0], "Apply draft Ledger split");
    EXPECT_TRUE(after["dirty"]);
    EXPECT_EQ(applied["report"].dump(), R"({"applied":2,"conflicts":[]})");

    // One undo takes the whole draft back out.
    const OrderedJson undone = call_ok(app.dispatcher, "undo");
    EXPECT_EQ(element_names(undone["model"]), (std::vector<std::string>{"Orders", "Customers"}));
    // The draft is listed again because applying removed it within the same step that brought its
    // work in.
    EXPECT_EQ(draft_names(undone), std::vector<std::string>{"Ledger split"});
}

TEST(DraftCommands, ConflictsAreListedWhicheverSideWins) {
    for (const bool prefer_draft : {true, false}) {
        App app;
        call_ok(app.dispatcher, "draft_new", R"({"name":"Rename","note":""})");
        call_ok(app.dispatcher, "apply", rename_orders("Orders (draft)"));
        // The draft must be closed before the second rename, or that rename would go into the
        // draft too and the two sides would not disagree. As it is, both start from "Orders" and
        // change the same field to different names.
        call_ok(app.dispatcher, "draft_close");
        call_ok(app.dispatcher, "apply", rename_orders("Orders (model)"));

        const OrderedJson conflict{{"kind", "element"}, {"id", "tbl-1"}, {"name", "Orders (draft)"}};
        const OrderedJson compared = call_ok(app.dispatcher, "draft_compare", R"({"index":0})");
        ASSERT_EQ(compared["preview"]["conflicts"].size(), 1u) << compared.dump();
        EXPECT_EQ(compared["preview"]["conflicts"][0]["kind"], "element");
        EXPECT_EQ(compared["preview"]["conflicts"][0]["id"], "tbl-1");
        // The review's own list names each side's value and which one each choice drops.
        const OrderedJson detailed = OrderedJson::parse(
            R"json([{"kind":"element","id":"tbl-1","name":"Orders (model)","fields":[{"field":"Name","base":"Orders",)json"
            R"json("draft":"Orders (draft)","model":"Orders (model)","lost_if_draft_kept":true,)json"
            R"json("lost_if_model_kept":true}]}])json");
        EXPECT_EQ(compared["conflicts"], detailed);

        const OrderedJson applied =
            call_ok(app.dispatcher, "draft_apply", OrderedJson({{"index", 0}, {"preferDraft", prefer_draft}}).dump());
        // `preferDraft` only picks whose value is kept. The conflict is reported for true and
        // false alike, so the user hears of the lost name either way.
        EXPECT_EQ(applied["report"]["conflicts"].size(), 1u);
        EXPECT_EQ(element_names(applied["snapshot"]["model"])[0], prefer_draft ? "Orders (draft)" : "Orders (model)");
    }
}

TEST(DraftCommands, OpeningClosingAndDiscardingKeepTheMainHistoryApart) {
    App app;
    call_ok(app.dispatcher, "draft_new", R"({"name":"First","note":""})");
    // This rename belongs to the draft "First" and to its history. The main model must go on
    // saying "Orders".
    call_ok(app.dispatcher, "apply", rename_orders("Orders v2"));
    // A second draft closes the first, keeping its work, and is named by its position.
    const OrderedJson second = call_ok(app.dispatcher, "draft_new", R"({"name":"  ","note":""})");
    // The blank name is replaced by one counted from one: the new draft sits at position 1, so it
    // becomes "Draft 2".
    EXPECT_EQ(second["draft"], 1);
    EXPECT_EQ(draft_names(second), (std::vector<std::string>{"First", "Draft 2"}));
    EXPECT_EQ(element_names(second["model"])[0], "Orders") << "the new draft starts from the model";

    // Draft 1 is open at this point, so opening draft 0 switches straight from one to the other.
    // "Orders v2" shows that the work from before the switch was stored.
    const OrderedJson first = call_ok(app.dispatcher, "draft_open", R"({"index":0})");
    EXPECT_EQ(first["draft"], 0);
    EXPECT_EQ(element_names(first["model"])[0], "Orders v2");
    call_ok(app.dispatcher, "apply", std::string(kAddLines));
    const OrderedJson again = call_ok(app.dispatcher, "draft_open", R"({"index":0})");
    // One step, not two: the rename was made before the draft was closed, and a reopened draft
    // starts a new history. Only the added element counts, and a second open must not clear it.
    EXPECT_EQ(again["history"]["undo"].size(), 1u) << "opening the open draft changes nothing";

    // Two drafts exist, so index 2 is just past the end. The text counts from one, hence "draft 3"
    // for index 2.
    EXPECT_EQ(failure(app, "draft_open", R"({"index":2})"), "draft 3 not found");
    const OrderedJson closed = call_ok(app.dispatcher, "snapshot");
    EXPECT_TRUE(closed["draft"].is_null()) << "a failed open has closed the draft before it";
    // The newest main step is the making of the second draft. Neither the rename nor the added
    // element appears, since both were recorded in the history of "First".
    EXPECT_EQ(closed["history"]["undo"][0], "New draft Draft 2");

    const OrderedJson discarded = call_ok(app.dispatcher, "draft_discard", R"({"index":0})");
    EXPECT_EQ(draft_names(discarded), std::vector<std::string>{"Draft 2"});
    EXPECT_EQ(discarded["history"]["undo"][0], "Discard draft First");
    // Only "Draft 2" is left, now at index 0, so index 1 no longer names a draft.
    EXPECT_EQ(failure(app, "draft_discard", R"({"index":1})"), "draft 2 not found");
    EXPECT_EQ(failure(app, "draft_apply", R"({"index":5,"preferDraft":true})"), "draft 6 not found");
    EXPECT_EQ(failure(app, "draft_compare", R"({"index":1})"), "draft 2 not found");
    // A negative index is refused as a bad argument and not as a missing draft. Requiring the
    // position 0 from find checks how the text begins and leaves its ending open.
    EXPECT_EQ(failure(app, "draft_open", R"({"index":-1})").find("invalid args `index` for command `draft_open`"), 0u);
}

TEST(DraftCommands, ClosingWithNoDraftOpenOrNoEditLeavesTheDocumentAsItWas) {
    App app;
    const OrderedJson before = call_ok(app.dispatcher, "snapshot");
    // The whole reply is compared, so a close with nothing open may not add a step, set `dirty` or
    // alter the model.
    EXPECT_EQ(call_ok(app.dispatcher, "draft_close"), before);

    call_ok(app.dispatcher, "draft_new", R"({"name":"Idle","note":""})");
    call_ok(app.dispatcher, "draft_close");
    // As a save would: the document is clean, then a draft is opened and closed untouched.
    app.states.document.lock()->dirty = false;
    // Opening and closing without an edit stores nothing new, so a document that was just saved
    // must not ask to be saved again.
    call_ok(app.dispatcher, "draft_open", R"({"index":0})");
    EXPECT_FALSE(call_ok(app.dispatcher, "draft_close")["dirty"]);

    call_ok(app.dispatcher, "draft_open", R"({"index":0})");
    call_ok(app.dispatcher, "apply", std::string(kAddLines));
    EXPECT_TRUE(call_ok(app.dispatcher, "draft_close")["dirty"]) << "the draft's stored model changed";
}

TEST(DraftCommands, SetTargetStoresTheDueDateAsTypedAndRecordsOneStepPerChange) {
    // A case is refused when `error` has text. Otherwise it is accepted, and an empty `stored`
    // then means that the draft ends up without a due date.
    struct Case {
        std::string_view target;
        std::optional<std::string> stored; // none: no target
        std::string_view error;            // empty: accepted
    };
    // Outer spaces are dropped but the rest stays as typed: "2027/06" keeps its slash instead of
    // turning into "2027-06". A refusal quotes the trimmed text, so " 2027-Q5" comes back without
    // its leading space. Blank text is not an error, it clears the date.
    const Case cases[] = {
        {" 2027-Q2 ", "2027-Q2", ""},
        {"2027/06", "2027/06", ""},
        {"2027-06-15", "2027-06-15", ""},
        {"2027", "2027", ""},
        {"   ", std::nullopt, ""},
        {"", std::nullopt, ""},
        {"next year", std::nullopt, "\u201cnext year\u201d is not a date (2027, 2027-06 or 2027-Q2)"},
        {" 2027-Q5", std::nullopt, "\u201c2027-Q5\u201d is not a date (2027, 2027-06 or 2027-Q2)"},
    };
    // A new App for each case leaves "New draft Plan" as the newest step beforehand, which is what
    // the check for "nothing recorded" looks for.
    for (const Case& c : cases) {
        App app;
        call_ok(app.dispatcher, "draft_new", R"({"name":"Plan","note":""})");
        // Due dates are set from the main model, so the draft has to be closed first.
        call_ok(app.dispatcher, "draft_close");
        const std::string args = OrderedJson({{"index", 0}, {"target", c.target}}).dump();
        if (!c.error.empty()) {
            // Wrapping the expected text in quotes and parsing it gives a JSON string to compare
            // with. That works as long as no error text in the table holds a plain quote or a
            // backslash.
            EXPECT_EQ(failure(app, "draft_set_target", args), OrderedJson::parse('"' + std::string(c.error) + '"'))
                << c.target;
            continue;
        }
        const OrderedJson set = call_ok(app.dispatcher, "draft_set_target", args);
        const OrderedJson& draft = set["model"]["drafts"][0];
        if (c.stored) {
            EXPECT_EQ(draft["target"], *c.stored) << c.target;
            EXPECT_EQ(set["history"]["undo"][0], "Set draft due date");
        } else {
            EXPECT_FALSE(draft.contains("target")) << c.target;
            EXPECT_EQ(set["history"]["undo"][0], "New draft Plan") << "clearing no target records nothing";
        }
        // The same target again changes nothing, so records nothing.
        const auto steps = set["history"]["undo"].size();
        // Sends the very same arguments again, spaces included. For " 2027-Q2 " the trimmed value
        // equals the stored one, so the number of steps must not grow.
        EXPECT_EQ(call_ok(app.dispatcher, "draft_set_target", args)["history"]["undo"].size(), steps) << c.target;
    }
}

TEST(DraftCommands, SetTargetIsRefusedWhileADraftIsOpenAndForAMissingDraft) {
    App app;
    call_ok(app.dispatcher, "draft_new", R"({"name":"Plan","note":""})");
    // Index and date are both valid here, so the open draft is the only reason for the refusal.
    EXPECT_EQ(failure(app, "draft_set_target", R"({"index":0,"target":"2027"})"),
              "go back to the model to set a draft's due date");
    call_ok(app.dispatcher, "draft_close");
    // A missing index gets a different text here than from draft_open: "that draft is gone"
    // instead of "draft 2 not found".
    EXPECT_EQ(failure(app, "draft_set_target", R"({"index":1,"target":"2027"})"), "that draft is gone");
}

TEST(DraftCommands, CompareVersionDescribesWhatChangedSinceTheVersionWasSaved) {
    App app;
    // The version has to be saved before the element is added, so that the addition is a
    // difference between the two.
    call_ok(app.dispatcher, "apply", R"({"op":{"op":"save_version","name":"v1","saved_at":"2026-01-01T00:00:00Z"}})");
    call_ok(app.dispatcher, "apply", std::string(kAddLines));
    const OrderedJson diff = call_ok(app.dispatcher, "compare_version", R"({"index":0})");
    EXPECT_EQ(keys_of(diff), (std::vector<std::string>{"added", "removed", "changed", "columns", "relationships_added",
                                                       "relationships_removed", "relationship_ids_added", "breaking"}));
    ASSERT_EQ(diff["added"].size(), 1u);
    EXPECT_EQ(diff["added"][0]["name"], "Lines");
    EXPECT_EQ(diff["removed"], OrderedJson::array());

    EXPECT_EQ(failure(app, "compare_version", R"({"index":1})"), "that version no longer exists");
    {
        // A stored text damaged outside the program is reported, not compared as empty.
        auto document = app.states.document.lock();
        // The entry is copied, damaged and put back as a new shared one instead of being changed
        // in place. The block around it matters as well: it lets go of the document lock before
        // the next command asks for it.
        core::model::Version damaged = *document->model.versions[0];
        damaged.snapshot = "{\"format_version\": 1, ";
        document->model.versions[0] = core::model::share(std::move(damaged));
    }
    // Only the start of the text is checked, since what follows depends on where reading the
    // cut-off JSON stopped.
    EXPECT_TRUE(failure(app, "compare_version", R"({"index":0})").starts_with("invalid model file: "));
    // Inside a draft the working model has no versions of its own.
    call_ok(app.dispatcher, "draft_new", R"({"name":"d","note":""})");
    EXPECT_EQ(failure(app, "compare_version", R"({"index":0})"), "that version no longer exists");
}

// A page acts on the draft it painted at an index; when another draft sits there by the time
// the click arrives, nothing is done to it.
TEST(DraftCommands, ACommandNamingAnotherDraftThanTheOneAtItsIndexIsRefused) {
    App app;
    call_ok(app.dispatcher, "draft_new", R"({"name":"First","note":""})");
    call_ok(app.dispatcher, "draft_new", R"({"name":"Second","note":""})");
    call_ok(app.dispatcher, "draft_close");
    const OrderedJson painted = call_ok(app.dispatcher, "snapshot")["model"]["drafts"];
    // The creation time is set when the draft is made, so it is read from the snapshot, just as a
    // page would get it.
    const std::string first_made = painted[0]["created_at"];
    // "First" leaves the list elsewhere; "Second" now sits at 0.
    call_ok(app.dispatcher, "draft_discard", R"({"index":0})");

    struct Case {
        std::string_view command;
        OrderedJson args;
    };
    const OrderedJson first{{"index", 0}, {"name", "First"}, {"created_at", first_made}};
    // Name and time each count on their own: some cases give both, one gives only a wrong name and
    // one only a wrong time. The last names the right draft at index 1, past the end of a list of
    // one, and is told "that draft is gone" rather than "draft 2 not found".
    const Case refused[] = {
        {"draft_open", first},
        {"draft_compare", first},
        {"draft_discard", first},
        {"draft_apply", {{"index", 0}, {"name", "First"}, {"created_at", first_made}, {"preferDraft", true}}},
        {"draft_set_target", {{"index", 0}, {"name", "First"}, {"target", "2027"}}},
        {"draft_open", {{"index", 0}, {"created_at", "2000-01-01T00:00:00Z"}}},
        {"draft_open", {{"index", 1}, {"name", "Second"}}},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(failure(app, std::string(c.command), c.args.dump()), "that draft is gone") << c.args.dump();
    }
    // One snapshot after all the refusals shows that none of them opened, removed or dated the
    // draft that now sits at index 0.
    const OrderedJson after = call_ok(app.dispatcher, "snapshot");
    EXPECT_EQ(draft_names(after), std::vector<std::string>{"Second"});
    EXPECT_TRUE(after["draft"].is_null());
    EXPECT_FALSE(after["model"]["drafts"][0].contains("target"));

    // The draft that is there, named as it is, is acted on; null counts as not given.
    const std::string second_made = after["model"]["drafts"][0]["created_at"];
    const OrderedJson opened =
        call_ok(app.dispatcher, "draft_open",
                OrderedJson({{"index", 0}, {"name", "Second"}, {"created_at", second_made}}).dump());
    EXPECT_EQ(opened["draft"], 0);
    // "Second" was never edited, so applying it would carry over nothing, hence 0.
    EXPECT_EQ(call_ok(app.dispatcher, "draft_compare", R"({"index":0,"name":null})")["preview"]["applied"], 0);
}

// Applying keeps what the model gained after the draft began, so the comparison that shows what
// applying would do does not list it as removed.
TEST(DraftCommands, CompareDoesNotListWhatTheModelGainedSinceTheDraftBeganAsRemoved) {
    App app;
    call_ok(app.dispatcher, "draft_new", R"({"name":"Plan","note":""})");
    call_ok(app.dispatcher, "apply", rename_orders("Orders v2"));
    // Closing here splits the work: the rename stays in the draft, and the element added next goes
    // to the main model, which the draft has never seen.
    call_ok(app.dispatcher, "draft_close");
    call_ok(app.dispatcher, "apply", std::string(kAddLines));

    const OrderedJson diff = call_ok(app.dispatcher, "draft_compare", R"({"index":0})")["diff"];
    EXPECT_EQ(diff["removed"], OrderedJson::array()) << diff.dump();
    EXPECT_EQ(diff["added"], OrderedJson::array()) << diff.dump();
    // The rename is the draft's only work, so it is the single change listed, with "Lines" neither
    // added nor removed.
    ASSERT_EQ(diff["changed"].size(), 1u) << diff.dump();
    EXPECT_EQ(diff["changed"][0]["name"], "Orders v2");

    const OrderedJson applied = call_ok(app.dispatcher, "draft_apply", R"({"index":0,"preferDraft":true})");
    EXPECT_EQ(element_names(applied["snapshot"]["model"]),
              (std::vector<std::string>{"Orders v2", "Customers", "Lines"}));
}

TEST(DraftCommands, SetReviewSyncsTurnsTheProcessWideSwitchAndNeedsOn) {
    App app;
    // Reads a value shared by the whole process, so this holds only if no test run earlier in it
    // has left the switch off.
    EXPECT_EQ(review_switch(), core::draft::ReviewSyncs::on) << "on at start";
    EXPECT_EQ(call(app.dispatcher, "set_review_syncs", R"({"on":false})").body, "null");
    EXPECT_EQ(review_switch(), core::draft::ReviewSyncs::off);
    // Leaving out `on` is an error, not a default: read as false or true, an empty call would
    // silently set the switch.
    EXPECT_EQ(failure(app, "set_review_syncs", "{}"),
              "invalid args `on` for command `set_review_syncs`: command set_review_syncs missing required key on");
    EXPECT_EQ(review_switch(), core::draft::ReviewSyncs::off) << "a refused call keeps the value";
    // Also puts the switch back as it was found, since the value outlives this App.
    call_ok(app.dispatcher, "set_review_syncs", R"({"on":true})");
    EXPECT_EQ(review_switch(), core::draft::ReviewSyncs::on);
}

} // namespace
} // namespace quav::app::commands
