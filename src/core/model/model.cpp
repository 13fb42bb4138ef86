/*
 * Describes the model's JSON form, makes the starting model, and copies and compares whole models.
 * The JSON description and the comparison each name the fields of Model one by one, so a new field
 * has to be added to both. Copying needs no such list, as it is the struct's own copy.
 */
#include "core/model/model.hpp"

#include "core/model/ids.hpp"

namespace quav::core::model {

const base::json::RecordDesc& json_record(const Model*) {
    using base::json::Need;
    using base::json::Omit;
    // Only the name is required. The three main lists and the counter carry no omit rule, unlike
    // the description, properties, versions, drafts and assessments.
    static const base::json::RecordDesc desc = base::json::make_record(
        "Model", {
                     base::json::field<&Model::format_version>("format_version", Need::defaulted),
                     base::json::field<&Model::name>("name", Need::required),
                     base::json::field<&Model::description>("description", Need::defaulted, Omit::when_empty),
                     base::json::field<&Model::elements>("elements", Need::defaulted),
                     base::json::field<&Model::relationships>("relationships", Need::defaulted),
                     base::json::field<&Model::views>("views", Need::defaulted),
                     base::json::field<&Model::next_id>("next_id", Need::defaulted),
                     base::json::field<&Model::properties>("properties", Need::defaulted, Omit::when_empty),
                     base::json::field<&Model::versions>("versions", Need::defaulted, Omit::when_empty),
                     base::json::field<&Model::drafts>("drafts", Need::defaulted, Omit::when_empty),
                     base::json::field<&Model::assessments>("assessments", Need::defaulted, Omit::when_empty),
                 });
    return desc;
}

Model empty_model() {
    Model model;
    model.name = "Untitled architecture";
    View overview;
    // Taking the id from the counter gives view-1 and leaves next_id at 1, so the next id made
    // starts at 2.
    overview.id = new_id(model, "view");
    overview.name = "Overview";
    overview.viewpoint = Viewpoint::custom;
    // Shared records are read-only, so the view is filled in before it is shared.
    model.views.push_back(share(std::move(overview)));
    return model;
}

Model clone_model(const Model& model) { return model; }

// The counter takes part, so two models with the same records are unequal once one of them has
// handed out a further id.
bool model_eq(const Model& a, const Model& b) {
    // Cheap fields first, so that models that differ in their counter or name are told apart
    // before any list is walked.
    return a.format_version == b.format_version && a.next_id == b.next_id && a.name == b.name &&
           a.description == b.description && a.elements.size() == b.elements.size() &&
           a.relationships.size() == b.relationships.size() && a.views.size() == b.views.size() &&
           same_records(a.elements, b.elements) && same_records(a.relationships, b.relationships) &&
           same_records(a.views, b.views) && a.properties == b.properties && same_records(a.versions, b.versions) &&
           same_records(a.drafts, b.drafts) && a.assessments == b.assessments;
}

} // namespace quav::core::model
