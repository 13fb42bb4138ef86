/*
 * Turns answers files into checked changes, and accepted changes into one edit batch. One Reader
 * takes the texts in order and passes each file, then each element, then each answer through its
 * own checks; an answer ends as a change, as a problem line, or silently dropped when it is empty
 * or says what the model already holds. The model is only read meanwhile, so two files that answer
 * the same question can both yield a change. Applying is a separate step that takes the `after`
 * texts as given and lets the later of two such changes win.
 */
#include "core/survey/survey_reading.hpp"

#include "base/json/writer.hpp"
#include "base/unicode_text.hpp"
#include "core/model/lookup.hpp"
#include "core/portfolio/normalize_date.hpp"
#include "core/portfolio/property_readers.hpp"
#include "core/survey/answer_text.hpp"
#include "core/survey/answers.hpp"
#include "core/survey/owner_survey.hpp"
#include "core/survey/survey_catalogue.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <set>

namespace quav::core::survey {

namespace json = base::json;

namespace {

// The answer as the model should hold it, or the reason it is refused.
using Checked = model::CoreResult<std::string>;

// `format` needs exactly one {} for the answer. It arrives as a parameter, so fmt checks it at run
// time and throws on a malformed one.
Checked refused(std::string_view format, std::string_view answer) {
    return std::unexpected(model::CoreError::invalid(fmt::format(fmt::runtime(format), answer)));
}

// Rewrites an amount in one plain form, so that equal amounts compare equal as text: "120k"
// becomes "120000" and gives no change where the model already holds "120000".
Checked checked_money(std::string_view answer) {
    const auto amount = portfolio::parse_amount(answer);
    if (!amount) return refused("\u201c{}\u201d is not an amount", answer);
    // Fixed notation with the fewest digits that read back as the same number: 120000, 1200.5.
    std::array<char, 400> digits{};
    // A number too long for the buffer comes back as an error, not an overrun. to_chars adds no
    // terminator, so the text is cut at `ptr`.
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), *amount, std::chars_format::fixed);
    if (written.ec != std::errc()) return refused("\u201c{}\u201d is not an amount", answer);
    return std::string(digits.data(), written.ptr);
}

// Works on the characters and never converts to a number, so a long run of leading zeros cannot
// overflow. "+4" and "04" both give "4"; "4.5" and "++4" fail the digit test.
Checked checked_score(std::string_view answer) {
    std::string_view digits = answer;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    const bool all_digits = !digits.empty() && std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
    if (all_digits) {
        // The first non-zero digit must also be the last character. In "04" it is at 1 and 1 + 1
        // equals the length 2; in "40" it is at 0, so the answer is refused; "0" has none. That
        // rules out zero, leaving only the upper bound to test.
        const auto significant = digits.find_first_not_of('0');
        if (significant != std::string_view::npos && significant + 1 == digits.size() && digits.back() <= '5')
            return std::string(1, digits.back());
    }
    return refused("\u201c{}\u201d is not a score from 1 to 5", answer);
}

// Returns the catalogue's spelling, not the owner's, so "High" becomes "high" and matches a stored
// "high". Only ASCII letters are folded.
Checked checked_choice(const SurveyQuestion& question, std::string_view answer) {
    const std::string lowered = base::ascii_lower(answer);
    for (const std::string& choice : question.choices)
        if (base::ascii_lower(choice) == lowered) return choice;
    std::string listed;
    for (const std::string& choice : question.choices) {
        if (!listed.empty()) listed += ", ";
        listed += choice;
    }
    return std::unexpected(model::CoreError::invalid(fmt::format("\u201c{}\u201d is not one of {}", answer, listed)));
}

// Picks the check by the question's kind. A kind not named here is handled as plain text, so a new
// kind that needs checking must get its own branch.
Checked checked_answer(const SurveyQuestion& question, std::string_view answer) {
    if (question.kind == "date") {
        // The normalised date only proves that the answer can be read. The owner's wording is
        // kept, so "2027-Q2" stays a quarter instead of becoming one day.
        if (!portfolio::normalize_date(answer, portfolio::PeriodDay::first))
            return refused("\u201c{}\u201d is not a date (2027, 2027-06 or 2027-Q2)", answer);
        return std::string(answer);
    }
    if (question.kind == "money") return checked_money(answer);
    if (question.kind == "score") return checked_score(answer);
    if (question.kind == "choice") return checked_choice(question, answer);
    return answer_text_chars(answer);
}

// Where an owned_by link names the owner, the `owner` property an answer would set is never
// read: the change would be applied, counted and shown as done, and change nothing.
const std::string* ruling_owner_link(const portfolio::OwnerIndex& owners, const model::Element& element,
                                     std::string_view key) {
    // Null means that no link stands in the way. Other keys always get null, because only `owner`
    // can be overruled like this.
    if (key != "owner") return nullptr;
    return owners.owned_by_target(element.id);
}

// Falls back to the id, so the message still names something when the link points at an element
// the index does not know.
std::string element_name_or_id(const portfolio::OwnerIndex& owners, const std::string& id) {
    const model::Element* element = owners.element(id);
    return element == nullptr ? id : element->name;
}

// State of one reading. The model and campaign are held by reference, and both sets hold views
// into the campaign's strings, so the two must outlive the reader and stay unchanged.
struct Reader {
    const model::Model& model;
    const Campaign& campaign;
    portfolio::OwnerIndex owners;
    std::set<std::string_view, std::less<>> asked;
    std::set<std::string_view, std::less<>> listed;
    SurveyReading reading;

    Reader(const model::Model& m, const Campaign& c) : model(m), campaign(c), owners(m) {
        asked.insert(campaign.questions.begin(), campaign.questions.end());
        listed.insert(campaign.elements.begin(), campaign.elements.end());
    }

    void problem(std::string text) { reading.problems.push_back(std::move(text)); }

    // Takes one answer through the checks in a fixed order and adds at most one change or one
    // problem. `form_owner` is whose form lists the element, `file.owner` who the file says is
    // answering.
    void read_answer(const Answers& file, const model::Element& element, const std::string& form_owner,
                     const std::string& key, std::string_view text) {
        const SurveyQuestion* question = find_survey_question(key);
        // The catalogue supplies the label and kind, the campaign says what was asked; a key has
        // to be in both.
        if (question == nullptr || !asked.contains(key)) {
            problem(fmt::format("{}: \u201c{}\u201d was not asked; skipped.", file.owner, key));
            return;
        }
        const std::string_view answer = base::trim_white_space(text);
        if (answer.empty()) return; // an empty answer never clears a value
        const auto reason = [&](std::string_view why) {
            problem(fmt::format("{} \u00b7 {} \u00b7 {}: {}", file.owner, element.name, question->label, why));
        };
        // Counted in characters, not bytes, after trimming and before the check by kind, so the
        // limit holds for every kind of question.
        if (base::char_count(answer) > kMaxAnswerChars) return reason("too long");
        Checked after = checked_answer(*question, answer);
        if (!after) return reason(after.error().text());
        // Cleaning may leave nothing of a text. Dropping it here keeps `after` non-empty in every
        // change.
        if (after->empty()) return;
        std::string before = current_answer(owners, element, key);
        // Comes before the link check, so an owner who merely confirms the name the link already
        // gives causes no problem line.
        if (*after == before) return;
        if (const std::string* link = ruling_owner_link(owners, element, key))
            return reason(fmt::format("the owner comes from its owned_by link to {}; change that link instead",
                                      element_name_or_id(owners, *link)));
        // Must run before the push below: the current size is the index the new change is about to
        // get.
        if (form_owner != file.owner) reading.outside.push_back({reading.changes.size(), form_owner});
        reading.changes.push_back(Change{
            .element = element.id,
            .name = element.name,
            .key = key,
            .label = question->label,
            .before = std::move(before),
            .after = std::move(*after),
            .owner = file.owner,
        });
    }

    void read_file(std::size_t number, std::string_view text) {
        auto file = read_answers_text(text);
        if (!file) {
            problem(fmt::format("File {}: not an answers file ({}).", number, file.error().text()));
            return;
        }
        if (file->campaign != campaign.id) {
            problem(fmt::format("File {} ({}): answers to a different survey; skipped.", number, file->owner));
            return;
        }
        for (const auto& [id, answers] : file->answers) {
            const model::Element* element = owners.element(id);
            // An element can be listed yet gone from the model since, or be in the model without
            // being part of this survey. Both end here.
            if (element == nullptr || !listed.contains(id)) {
                problem(
                    fmt::format("{}: an answer about something not in this survey ({}); skipped.", file->owner, id));
                continue;
            }
            // Worked out from the model, not from changes read so far, so a proposed new owner
            // does not alter whose form the element is on.
            const std::string form_owner = survey_owner(owners, *element);
            for (const auto& [key, answer] : answers) read_answer(*file, *element, form_owner, key, answer);
        }
    }
};

} // namespace

// The pointer is never read; its type only selects this overload. The description is built on the
// first call and shared afterwards.
const json::RecordDesc& json_record(const Change*) {
    static const json::RecordDesc desc =
        json::make_record("Change", {
                                        json::field<&Change::element>("element", json::Need::required),
                                        json::field<&Change::name>("name", json::Need::required),
                                        json::field<&Change::key>("key", json::Need::required),
                                        json::field<&Change::label>("label", json::Need::required),
                                        json::field<&Change::before>("before", json::Need::required),
                                        json::field<&Change::after>("after", json::Need::required),
                                        json::field<&Change::owner>("owner", json::Need::required),
                                    });
    return desc;
}

SurveyReading read_survey_answers(const model::Model& model, const Campaign& campaign,
                                  std::span<const std::string> texts) {
    Reader reader(model, campaign);
    for (std::size_t index = 0; index < texts.size(); ++index) reader.read_file(index + 1, texts[index]);
    // The move is written out because a member of a local object is not moved implicitly on
    // return.
    return std::move(reader.reading);
}

// Groups the changes by element, so each element gets one update however many answers it has. The
// map yields ids in byte order, and each group keeps the order of `changes`, which is what makes
// the later one win.
edit::Op apply_survey_answers(const model::Model& model, std::span<const Change> changes, std::string label) {
    std::map<std::string_view, std::vector<const Change*>> groups;
    for (const Change& change : changes) groups[change.element].push_back(&change);

    edit::Op::Batch batch{.ops = {}, .label = std::move(label)};
    for (const auto& [id, group] : groups) {
        const model::Element* element = model::find_element(model, id);
        // An element deleted since the reading is passed over, and the rest still apply.
        if (element == nullptr) continue;
        // The patch carries the whole property map, so it starts from a copy of the current one;
        // otherwise the properties nobody answered about would be missing from it.
        base::json::TextMap properties = element->properties.map();
        std::optional<std::string> description;
        for (const Change* change : group) {
            // The description is a field of the element, not a property, and travels separately in
            // the patch.
            if (change->key == "description") description = change->after;
            else properties.insert_or_assign(change->key, change->after);
        }
        edit::ElementPatch patch;
        patch.description = std::move(description);
        if (properties != element->properties) patch.properties = std::move(properties);
        batch.ops.push_back(edit::Op{.variant = edit::Op::UpdateElement{.id = element->id, .patch = std::move(patch)}});
    }
    return edit::Op{.variant = std::move(batch)};
}

std::string to_json_survey_reading(const SurveyReading& reading) {
    json::Writer writer(json::Layout::compact, 128 + 160 * reading.changes.size());
    writer.begin_object();
    writer.key("changes");
    json::write(writer, reading.changes);
    writer.key("problems");
    json::write(writer, reading.problems);
    writer.key("outside");
    writer.begin_array();
    // Each entry is a pair such as [0,"Finance"], not an object, so readers depend on the
    // position: index first, form owner second.
    for (const OutsideAnswer& answer : reading.outside) {
        writer.begin_array();
        writer.number(static_cast<std::uint64_t>(answer.change));
        writer.string(answer.form_owner);
        writer.end_array();
    }
    writer.end_array();
    writer.end_object();
    return writer.take();
}

} // namespace quav::core::survey
