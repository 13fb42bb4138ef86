/*
 * Runs reading and applying against one small model whose stored values the cases are built
 * around. Answers go in as JSON text, so parsing is covered along with the checks. Problem lines
 * are compared whole, which means that rewording a message or a catalogue label also needs a
 * change here. The apply test goes on through the edit history, to show that a batch touching
 * several elements is undone in one step.
 */
#include "core/survey/survey_reading.hpp"

#include "core/draft/document_state.hpp"
#include "core/model/lookup.hpp"
#include "core/portfolio/portfolio_test_support.hpp"
#include "core/survey/survey_catalogue.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace quav::core::survey {
namespace {

using portfolio::testing::ModelBuilder;
using vocabulary::ElementKind;
using vocabulary::RelKind;

// The fixture asks all of these, so a "was not asked" problem can only appear where a test narrows
// the list.
const std::vector<std::string> kAllKeys{
    "description",       "owner",    "lifecycle",       "lifecycle.live", "lifecycle.retire", "apm.business_fit",
    "apm.technical_fit", "apm.time", "apm.criticality", "cost.annual",    "certification",    "classification"};

// "app" and "ops" name their owner in a property, while "linked" gets its owner from a link to
// "team". "other" is in the model but not in the campaign, and "gone", which some tests use, is in
// neither.
struct Fixture {
    ModelBuilder builder;
    Campaign campaign{"s1", "Q1", "", "", kAllKeys, {"app", "ops", "linked"}};

    Fixture() {
        model::Element app = model::new_element("app", ElementKind::application, "Ledger");
        app.description = "Books";
        // The cases below depend on these values: answers that normalise to "high" or "120000"
        // must give no change. No lifecycle is set, so a lifecycle change has an empty `before`.
        app.properties = {{"owner", "Finance"}, {"apm.criticality", "high"}, {"cost.annual", "120000"}};
        builder.add(app);
        builder.element("ops", ElementKind::service, "Runner", {{"owner", "Ops"}})
            .element("team", ElementKind::team, "Platform team")
            .element("linked", ElementKind::pipeline, "Loader")
            .element("other", ElementKind::pipeline, "Other", {{"owner", "Finance"}})
            .link(RelKind::owned_by, "linked", "team");
    }

    SurveyReading read(std::vector<std::string> texts) const {
        return read_survey_answers(builder.model, campaign, texts);
    }
};

// `answers` is pasted in as raw JSON members without escaping, so callers must pass text that is
// already valid JSON. The campaign id is the fixture's "s1".
std::string file_of(std::string_view owner, std::string_view element, std::string_view answers) {
    return fmt::format(R"({{"campaign":"s1","owner":"{}","answers":{{"{}":{{{}}}}}}})", owner, element, answers);
}

TEST(ReadSurveyAnswers, NormalisesEachKindAndRefusesWhatDoesNotFit) {
    struct Case {
        std::string_view key;
        std::string_view answer;
        std::string_view after;  // empty: no change
        std::string_view reason; // empty: no problem
    };
    // One character over the limit, and below it a text exactly at the limit.
    const std::string long_text(2001, 'x');
    const std::string just_fits(2000, 'y');
    // "High" and "120k" expect neither a change nor a problem, because they normalise to what
    // "app" already holds. The doubled backslashes in the last case put JSON escapes into the
    // file, so the control character and the line break only appear once it is parsed.
    const Case cases[] = {
        {"apm.criticality", "High", "", ""},
        {"apm.criticality", "MEDIUM", "medium", ""},
        {"apm.criticality", "mission-critical", "",
         "“mission-critical” is not one of low, medium, high, mission critical"},
        {"lifecycle.live", "2021", "2021", ""},
        {"lifecycle.live", "2027-Q2", "2027-Q2", ""},
        {"lifecycle.live", "2021-13", "", "“2021-13” is not a date (2027, 2027-06 or 2027-Q2)"},
        {"cost.annual", "120k", "", ""},
        {"cost.annual", "$1,200.50", "1200.5", ""},
        {"cost.annual", "about 100", "", "“about 100” is not an amount"},
        {"apm.business_fit", "+4", "4", ""},
        {"apm.business_fit", "04", "4", ""},
        {"apm.business_fit", "0", "", "“0” is not a score from 1 to 5"},
        {"apm.business_fit", "6", "", "“6” is not a score from 1 to 5"},
        {"apm.business_fit", "4.5", "", "“4.5” is not a score from 1 to 5"},
        {"apm.business_fit", "five", "", "“five” is not a score from 1 to 5"},
        {"apm.business_fit", "00000000000000000000003", "3", ""},
        {"description", "   ", "", ""},
        {"description", "", "", ""},
        {"description", long_text, "", "too long"},
        {"description", just_fits, just_fits, ""},
        {"description", "  Keeps \\u0007the books\\r\\n  ", "Keeps the books", ""},
    };
    for (const Case& c : cases) {
        const Fixture fixture;
        const auto reading = fixture.read({file_of("Finance", "app", fmt::format(R"("{}":"{}")", c.key, c.answer))});
        // Cut to 40 characters so that the 2000-character cases do not flood a failure message.
        SCOPED_TRACE(fmt::format("{} = {}", c.key, c.answer.substr(0, 40)));
        if (c.after.empty()) {
            EXPECT_TRUE(reading.changes.empty());
        } else {
            ASSERT_EQ(reading.changes.size(), 1u);
            EXPECT_EQ(reading.changes[0].after, c.after);
            EXPECT_EQ(reading.changes[0].owner, "Finance");
        }
        // front() is only evaluated when the expectation fails, that is when there is a problem to
        // show, so it never runs on an empty list.
        if (c.reason.empty()) EXPECT_TRUE(reading.problems.empty()) << reading.problems.front();
        else
            EXPECT_EQ(reading.problems,
                      (std::vector<std::string>{
                          fmt::format("Finance · Ledger · {}: {}", find_survey_question(c.key)->label, c.reason)}));
    }
}

TEST(ReadSurveyAnswers, TurnsUnusableFilesElementsAndKeysIntoProblemsAndReadsOn) {
    Fixture fixture;
    // Narrowed so that "apm.time", a real catalogue key, counts as not asked. "made.up" is in no
    // catalogue and must read the same to the user.
    fixture.campaign.questions = {"owner", "lifecycle"};
    // Five files, since the two adjacent literals join into the fourth: valid JSON of the wrong
    // type, a text that breaks off, another campaign's answers, a mix of good and bad answers, and
    // a file without an owner.
    const auto reading = fixture.read({
        "12",
        R"({"campaign":"s1","answers":)",
        R"({"campaign":"s9","owner":"Ops","answers":{"ops":{"lifecycle":"live"}}})",
        R"({"campaign":"s1","owner":"Ops","answers":{"ops":{"lifecycle":"build","apm.time":"invest","made.up":"x"},)"
        R"("other":{"lifecycle":"live"},"gone":{"lifecycle":"live"}}})",
        R"({"campaign":"s1","answers":{"other":{}}})",
    });
    // Ids and keys are reported in byte order, not as written: "gone" comes before "ops" and
    // "other". The last line starts with a colon because that file names no owner, and it appears
    // although "other" has no answers, since the element is checked first.
    EXPECT_EQ(
        reading.problems,
        (std::vector<std::string>{
            "File 1: not an answers file (invalid type: integer `12`, expected struct Answers at line 1 column 2).",
            "File 2: not an answers file (EOF while parsing a value at line 1 column 27).",
            "File 3 (Ops): answers to a different survey; skipped.",
            "Ops: an answer about something not in this survey (gone); skipped.",
            "Ops: “apm.time” was not asked; skipped.",
            "Ops: “made.up” was not asked; skipped.",
            "Ops: an answer about something not in this survey (other); skipped.",
            ": an answer about something not in this survey (other); skipped.",
        }));
    // The one usable answer survives beside the bad ones in its file, and the "live" from the
    // other campaign's file leaves no trace.
    ASSERT_EQ(reading.changes.size(), 1u);
    EXPECT_EQ(reading.changes[0], (Change{"ops", "Runner", "lifecycle", "Lifecycle", "", "build", "Ops"}));
    EXPECT_TRUE(reading.outside.empty());
}

TEST(ReadSurveyAnswers, AnOwnerThatAnOwnedByLinkSetsIsAProblemNotAChange) {
    // The first file asks for a new owner and is refused. The second repeats the owner the link
    // gives, so it is dropped without a word and only one problem remains.
    const Fixture fixture;
    const auto reading = fixture.read({file_of("Platform team", "linked", R"("owner":"Data team")"),
                                       file_of("Platform team", "linked", R"("owner":"Platform team")")});
    EXPECT_TRUE(reading.changes.empty());
    EXPECT_EQ(reading.problems,
              (std::vector<std::string>{"Platform team · Loader · Owner (team): the owner comes from its owned_by link "
                                        "to Platform team; change that link instead"}));
}

TEST(ReadSurveyAnswers, FlagsAnswersAboutElementsOnAnotherOwnersForm) {
    // "app" is on Finance's form. Both answers from the Ops file are flagged, at indexes 0 and 1,
    // and Finance's own at index 2 is not. The form owner stays Finance even after the proposal to
    // make it Ops.
    const Fixture fixture;
    const auto reading = fixture.read({file_of("Ops", "app", R"("lifecycle":"retired","owner":"Ops")"),
                                       file_of("Finance", "app", R"("lifecycle":"live")")});
    ASSERT_EQ(reading.changes.size(), 3u);
    EXPECT_EQ(reading.outside, (std::vector<OutsideAnswer>{{0, "Finance"}, {1, "Finance"}}));
    EXPECT_EQ(to_json_survey_reading(reading).substr(to_json_survey_reading(reading).find("\"outside\"")),
              R"("outside":[[0,"Finance"],[1,"Finance"]]})");
}

TEST(ApplySurveyAnswers, MakesOneUndoableStepWithOneUpdatePerElement) {
    const Fixture fixture;
    // Deliberately unsorted, with two lifecycle values for "app" and one change for an element
    // that does not exist.
    const std::vector<Change> changes{
        {"ops", "Runner", "lifecycle", "Lifecycle", "", "build", "Ops"},
        {"app", "Ledger", "description", "What it is for", "Books", "Keeps the books", "Finance"},
        {"app", "Ledger", "lifecycle", "Lifecycle", "", "sunset", "Finance"},
        {"app", "Ledger", "lifecycle", "Lifecycle", "", "retired", "Finance"},
        {"app", "Ledger", "owner", "Owner (team)", "Finance", "Accounts", "Finance"},
        {"gone", "Gone", "lifecycle", "Lifecycle", "", "live", "Finance"},
    };
    edit::Op op = apply_survey_answers(fixture.builder.model, changes, "Survey answers: Q1");
    const auto& batch = std::get<edit::Op::Batch>(op.variant);
    EXPECT_EQ(batch.label, "Survey answers: Q1");
    // Six changes become two updates: four merge into "app", one is for "ops", and "gone" is
    // skipped. "app" comes first although "ops" was listed first.
    ASSERT_EQ(batch.ops.size(), 2u);
    const auto& app = std::get<edit::Op::UpdateElement>(batch.ops[0].variant);
    EXPECT_EQ(app.id, "app");
    EXPECT_EQ(app.patch.description, "Keeps the books");
    // "retired" beats the earlier "sunset", and the two properties that no change mentions are
    // still in the map.
    EXPECT_EQ(
        app.patch.properties,
        (base::json::TextMap{
            {"apm.criticality", "high"}, {"cost.annual", "120000"}, {"lifecycle", "retired"}, {"owner", "Accounts"}}));
    EXPECT_FALSE(app.patch.name.has_value());

    draft::DocumentState document;
    document.model = fixture.builder.model;
    ASSERT_TRUE(edit::apply_with_history(document, std::move(op)).has_value());
    EXPECT_EQ(model::find_element(document.model, "ops")->properties.at("lifecycle"), "build");
    EXPECT_EQ(edit::history_labels(document).undo, (std::vector<std::string>{"Survey answers: Q1"}));
    // A single undo has to restore both elements, including removing a property that did not exist
    // before.
    ASSERT_TRUE(edit::undo_edit(document));
    EXPECT_EQ(model::find_element(document.model, "app")->description, "Books");
    EXPECT_FALSE(model::find_element(document.model, "ops")->properties.contains("lifecycle"));

    // A description alone leaves the property map out of the patch.
    const Change described{"app", "Ledger", "description", "What it is for", "Books", "New", "Finance"};
    const auto only = apply_survey_answers(fixture.builder.model, std::span(&described, 1), "L");
    EXPECT_FALSE(std::get<edit::Op::UpdateElement>(std::get<edit::Op::Batch>(only.variant).ops[0].variant)
                     .patch.properties.has_value());
}

} // namespace
} // namespace quav::core::survey
