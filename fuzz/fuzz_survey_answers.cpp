// Bytes as an answers file that came back from an owner, read against a small model and a
// campaign that asks every question. Whatever the file holds, the reading must not fail, every
// proposed change must be about an element and a question of the campaign and say something
// new, and every flagged change must exist.
#include "core/survey/answers.hpp"
#include "core/survey/survey_catalogue.hpp"
#include "core/survey/survey_reading.hpp"
#include "fuzz_record.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using quav::fuzz::require;
namespace survey = quav::core::survey;
namespace model = quav::core::model;

namespace {

const model::Model& fuzz_model() {
    static const model::Model built = [] {
        model::Model m;
        model::Element app = model::new_element("a", quav::core::vocabulary::ElementKind::application, "App");
        app.properties = {{"owner", "Ops"}, {"apm.criticality", "high"}};
        m.elements.push_back(model::share(std::move(app)));
        m.elements.push_back(model::share(model::new_element("b", quav::core::vocabulary::ElementKind::table, "B")));
        return m;
    }();
    return built;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)survey::read_answers_text(text);

    survey::Campaign campaign{
        .id = "s1", .title = "T", .message = "", .due = "", .questions = {}, .elements = {"a", "b"}};
    for (const auto& question : survey::survey_questions()) campaign.questions.push_back(question.key);
    const std::vector<std::string> texts{text, text};
    const auto reading = survey::read_survey_answers(fuzz_model(), campaign, texts);
    for (const auto& change : reading.changes) {
        require(change.element == "a" || change.element == "b",
                "a change about an element the survey did not ask about");
        require(survey::find_survey_question(change.key) != nullptr, "a change to a question outside the catalogue");
        require(!change.after.empty(), "a change to nothing");
        require(change.after != change.before, "a change that changes nothing");
    }
    for (const auto& outside : reading.outside) require(outside.change < reading.changes.size(), "a flag on no change");
    (void)survey::to_json_survey_reading(reading);
    (void)survey::apply_survey_answers(fuzz_model(), reading.changes, "Survey answers: T");
    return 0;
}
