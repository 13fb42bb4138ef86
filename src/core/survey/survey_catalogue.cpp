/*
 * Holds the fixed list of survey questions and works out what elements answer today. Forms and
 * scopes both read answers through the same function, so an answer that counts as a gap is also
 * the one a form shows as empty. The owner look-ups are built from the whole model, so the scope
 * builds them once and passes them along for each element and key.
 */
#include "core/survey/survey_catalogue.hpp"

#include "core/model/lookup.hpp"
#include "core/model/portfolio_property_keys.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/model/sources_property_keys.hpp"
#include "core/portfolio/property_readers.hpp"

#include <algorithm>

namespace quav::core::survey {

namespace {

using vocabulary::ElementKind;

// Kinds not listed here, such as teams and reports, are left out of the default scope; a new kind
// stays out until it is added.
bool is_surveyed_kind(ElementKind kind) {
    switch (kind) {
    case ElementKind::software_system:
    case ElementKind::application:
    case ElementKind::service:
    case ElementKind::user_interface:
    case ElementKind::dataset:
    case ElementKind::table:
    case ElementKind::pipeline:
    case ElementKind::data_product:
    case ElementKind::model_endpoint: return true;
    default: return false;
    }
}

} // namespace

std::string current_answer(const portfolio::OwnerIndex& owners, const model::Element& element, std::string_view key) {
    // An owner need not be the element's own property: it can also come from an "owned by" link or
    // from the parent element, so the plain look-up below would miss some.
    if (key == model::kOwner) return portfolio::element_owner(owners, element);
    if (key == "description") return element.description;
    // The stored text is returned untouched, so a single space is an answer and not a gap.
    const auto found = element.properties.find(key);
    return found == element.properties.end() ? std::string() : found->second;
}

std::span<const SurveyQuestion> survey_questions() {
    // Built on the first call and kept from then on. Other code holds pointers and views into it,
    // so it must stay unchanged once built.
    static const std::vector<SurveyQuestion> catalogue{
        {"description", "What it is for", "long", {}, "One or two sentences anyone can understand."},
        {std::string(model::kOwner), "Owner (team)", "text", {}, "The team accountable for it."},
        {std::string(model::kLifecycle),
         "Lifecycle",
         "choice",
         {"plan", "build", "live", "sunset", "retired"},
         "Where it is in its life."},
        {std::string(model::kLifecycleLive), "Live since", "date", {}, "Year or month, e.g. 2021 or 2021-06."},
        {std::string(model::kLifecycleRetire),
         "Retire by",
         "date",
         {},
         "Leave empty if there is no plan to retire it."},
        {std::string(model::kApmBusinessFit),
         "Business fit",
         "score",
         {},
         "1 = hardly needed, 5 = essential and does the job well."},
        {std::string(model::kApmTechnicalFit),
         "Technical fit",
         "score",
         {},
         "1 = fragile or unsupported, 5 = modern and sound."},
        {std::string(model::kApmTime),
         "TIME",
         "choice",
         {"tolerate", "invest", "migrate", "eliminate"},
         "What should happen to it."},
        {std::string(model::kApmCriticality),
         "Criticality",
         "choice",
         {"low", "medium", "high", "mission critical"},
         "Impact on the business if it stops."},
        {std::string(model::kCostAnnual), "Yearly cost", "money", {}, "Licences, hosting and support per year."},
        {std::string(model::kCertification),
         "Certification",
         "choice",
         {"certified", "warning", "deprecated"},
         "Can people trust it for reporting?"},
        {std::string(model::kClassification),
         "Data classification",
         "choice",
         {"public", "internal", "confidential", "restricted"},
         "The most sensitive data it holds."},
    };
    return catalogue;
}

const SurveyQuestion* find_survey_question(std::string_view key) {
    const auto questions = survey_questions();
    const auto found = std::ranges::find(questions, key, &SurveyQuestion::key);
    // The match is exact, so "Owner" finds nothing. The pointer refers to the static list and
    // stays valid after the call.
    return found == questions.end() ? nullptr : &*found;
}

std::vector<std::string> survey_scope(const model::Model& model, std::span<const std::string> keys,
                                      OnlyGaps only_gaps) {
    const portfolio::OwnerIndex owners(model);
    std::vector<std::string> scope;
    for (const auto& element : model.elements) {
        if (!is_surveyed_kind(element->kind)) continue;
        // Tags are compared exactly too: "External" does not exclude an element.
        if (std::ranges::find(element->tags, "external") != element->tags.end()) continue;
        // One empty answer keeps the element: asked for description and owner, one that has an
        // owner but no description stays in. With no keys there can be no gap, so the scope comes
        // out empty.
        if (only_gaps == OnlyGaps::yes && std::ranges::none_of(keys, [&](const std::string& key) {
                return current_answer(owners, *element, key).empty();
            }))
            continue;
        scope.push_back(element->id);
    }
    return scope;
}

std::string current_answer(const model::Model& model, std::string_view element_id, std::string_view key) {
    const model::Element* element = model::find_element(model, element_id);
    // An unknown id gives the same empty text as a question without an answer.
    if (element == nullptr) return {};
    // Builds the owner look-ups for this single answer, which is costly in a loop over elements.
    return current_answer(portfolio::OwnerIndex(model), *element, key);
}

} // namespace quav::core::survey
