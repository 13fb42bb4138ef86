/*
 * Builds the HTML forms of a campaign, one for each owner. Question keys and element ids are first
 * resolved to pointers, and the elements are grouped by owner. For each group the campaign, its
 * items and the questions are written as JSON, every "<" is escaped, and the result replaces the
 * marker in the page template. The pointers refer to the static catalogue and to the caller's
 * model, so the model must not change while the forms are being built.
 */
#include "core/survey/owner_survey.hpp"

#include "base/json/writer.hpp"
#include "core/portfolio/property_readers.hpp"
#include "core/survey/form_file_name.hpp"
#include "core/survey/survey_catalogue.hpp"

#include <map>

namespace quav::core::survey {

namespace json = base::json;

namespace {

constexpr std::string_view kInsertionPoint = "@FORM_DATA@";

// The caller writes the key first; an empty list still gives an empty array.
void write_texts(json::Writer& writer, const std::vector<std::string>& texts) {
    writer.begin_array();
    for (const std::string& text : texts) writer.string(text);
    writer.end_array();
}

// The members of every object in byte order of their keys, as the form's script expects them
// whatever writes them.
void write_question(json::Writer& writer, const SurveyQuestion& question) {
    writer.begin_object();
    writer.key("choices");
    write_texts(writer, question.choices);
    writer.member("help", question.help);
    writer.member("key", question.key);
    writer.member("kind", question.kind);
    writer.member("label", question.label);
    writer.end_object();
}

void write_item(json::Writer& writer, const portfolio::OwnerIndex& owners, const model::Element& element,
                const std::vector<const SurveyQuestion*>& questions) {
    // The map puts the answers in key order, whatever order the questions were chosen in, and
    // holds a repeated key once, so the object has no duplicate members. A question without an
    // answer keeps its key with an empty text. The keys are views of the catalogue's strings,
    // which outlive the map.
    std::map<std::string_view, std::string> values;
    for (const SurveyQuestion* question : questions)
        values.try_emplace(question->key, current_answer(owners, element, question->key));
    writer.begin_object();
    writer.member("id", element.id);
    writer.member("kind", vocabulary::element_kind_label(element.kind));
    writer.member("name", element.name);
    writer.member("technology", element.technology);
    writer.key("values");
    writer.begin_object();
    for (const auto& [key, value] : values) writer.member(key, value);
    writer.end_object();
    writer.end_object();
}

// Any "<" in the data, not only one before "/": the JSON stays equal, and no text from the
// model can end the script element or open a comment or another tag inside it.
std::string script_safe(std::string_view text) {
    std::string out;
    // An escaped "<" takes six bytes instead of one, so the spare sixteenth covers 20 of them in
    // 1600 bytes; beyond that the string simply grows.
    out.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '<') out += "\\u003c";
        else out.push_back(c);
    }
    return out;
}

std::string form_data(const model::Model& model, const Campaign& campaign, std::string_view owner,
                      const portfolio::OwnerIndex& owners, const std::vector<const model::Element*>& group,
                      const std::vector<const SurveyQuestion*>& questions) {
    json::Writer writer(json::Layout::compact, 1024 + 256 * group.size());
    writer.begin_object();
    // The calls below keep the byte order by hand, so a new member has to go in its sorted place:
    // "kind" would come between "items" and "message".
    writer.member("campaign", campaign.id);
    writer.member("due", campaign.due);
    writer.key("items");
    writer.begin_array();
    for (const model::Element* element : group) write_item(writer, owners, *element, questions);
    writer.end_array();
    writer.member("message", campaign.message);
    writer.member("model", model.name);
    writer.member("owner", owner);
    writer.key("questions");
    writer.begin_array();
    for (const SurveyQuestion* question : questions) write_question(writer, *question);
    writer.end_array();
    writer.member("title", campaign.title);
    writer.end_object();
    // Escaping the finished text is enough, because in JSON a "<" can occur only inside a string,
    // where the escape reads back as the same character.
    return script_safe(writer.take());
}

std::string form_page(std::string_view data) {
    const std::string_view page = survey_form_template();
    // The search runs on the template before the data goes in, so the marker's text inside a title
    // or a description is left as it stands.
    const std::size_t at = page.find(kInsertionPoint);
    std::string html;
    html.reserve(page.size() + data.size());
    html.append(page.substr(0, at));
    html.append(data);
    html.append(page.substr(at + kInsertionPoint.size()));
    return html;
}

} // namespace

std::string survey_owner(const portfolio::OwnerIndex& owners, const model::Element& element) {
    std::string owner = portfolio::element_owner(owners, element);
    if (owner.empty()) return std::string(kNoOwner);
    return owner;
}

model::CoreResult<std::vector<SurveyForm>> build_owner_survey(const model::Model& model, const Campaign& campaign) {
    std::vector<const SurveyQuestion*> questions;
    // Questions keep the campaign's order, not the catalogue's, and keys the catalogue does not
    // know drop out.
    for (const std::string& key : campaign.questions)
        if (const SurveyQuestion* question = find_survey_question(key)) questions.push_back(question);
    // Tested before the elements, so a campaign lacking both reports the questions.
    if (questions.empty()) return std::unexpected(model::CoreError::invalid("choose at least one question"));

    const portfolio::OwnerIndex owners(model);
    // A group comes into being with its first element, so each form asks about at least one.
    // Within a group the elements keep the campaign's order.
    std::map<std::string, std::vector<const model::Element*>> groups;
    for (const std::string& id : campaign.elements)
        if (const model::Element* element = owners.element(id))
            groups[survey_owner(owners, *element)].push_back(element);
    if (groups.empty()) return std::unexpected(model::CoreError::invalid("no elements to ask about"));

    std::vector<std::string> owner_names;
    owner_names.reserve(groups.size());
    for (const auto& entry : groups) owner_names.push_back(entry.first);
    std::vector<std::string> file_names = form_file_names(campaign.title, owner_names);

    std::vector<SurveyForm> forms;
    forms.reserve(groups.size());
    // File names were made from the same map in the same order, so the running index pairs each
    // owner with its own name.
    std::size_t index = 0;
    for (const auto& [owner, group] : groups) {
        forms.push_back(SurveyForm{
            .owner = owner,
            .file_name = std::move(file_names[index++]),
            .html = form_page(form_data(model, campaign, owner, owners, group, questions)),
            .count = group.size(),
        });
    }
    return forms;
}

} // namespace quav::core::survey
