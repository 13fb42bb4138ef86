/*
 * Builds the texts and schemas sent for the one-shot AI commands and turns the parsed answers into
 * suggestions or an import. On the way out, the prompt builders wrap model context and task text,
 * and the schema builders describe the JSON an answer must have. On the way back, the record
 * descriptions name the same fields, so a field changed in a schema has to change in its record
 * too. The reading functions then check ids against the model, drop what matches nothing and put
 * stored text back where an answer carries masked text. The model is only read; results are
 * returned by value, and what outlives a call is the static name and record tables.
 */
#include "core/assist/ai_answers.hpp"

#include "base/json/full_value.hpp"
#include "base/unicode_text.hpp"
#include "core/assist/prompt_context.hpp"
#include "core/secrets/mask_secrets.hpp"
#include "core/merge/import_builders.hpp"
#include "core/model/lookup.hpp"
#include "core/vocabulary/element_kind.hpp"
#include "core/vocabulary/rel_kind.hpp"

#include <fmt/format.h>

#include <array>
#include <map>
#include <set>

namespace quav::core::assist {

namespace json = base::json;
using json::Need;
using json::Value;

// The names stand in the order of the ChatPreset enumerators, so a preset added to the enum needs
// its name at the same position here. The pointer parameter is unnamed and unused: it only selects
// the overload by type.
std::span<const std::string_view> json_variant_names(const ChatPreset*) {
    static constexpr std::array<std::string_view, 5> names{"ask", "review", "impact", "document", "improve"};
    return names;
}

// Only `preset` has to be present; the other fields may be left out. The description is built on
// the first call and kept for the life of the program, so the returned reference stays valid.
const json::RecordDesc& json_record(const ChatRequest*) {
    static const json::RecordDesc desc =
        json::make_record("ChatRequest", {
                                             json::field<&ChatRequest::api_key>("api_key", Need::defaulted),
                                             json::field<&ChatRequest::model>("model", Need::defaulted),
                                             json::field<&ChatRequest::preset>("preset", Need::required),
                                             json::field<&ChatRequest::question>("question", Need::defaulted),
                                             json::field<&ChatRequest::element>("element", Need::defaulted),
                                             json::field<&ChatRequest::view>("view", Need::defaulted),
                                         });
    return desc;
}

// A request of just {"prompt":"x"} is enough: `extend` then keeps its initial value, true, and the
// generation builds on the open model.
const json::RecordDesc& json_record(const GenerateRequest*) {
    static const json::RecordDesc desc =
        json::make_record("GenerateRequest", {
                                                 json::field<&GenerateRequest::api_key>("api_key", Need::defaulted),
                                                 json::field<&GenerateRequest::model>("model", Need::defaulted),
                                                 json::field<&GenerateRequest::prompt>("prompt", Need::required),
                                                 json::field<&GenerateRequest::extend>("extend", Need::defaulted),
                                             });
    return desc;
}

// `elements` holds the ids to describe and has no default, so a request must name its elements.
const json::RecordDesc& json_record(const SuggestRequest*) {
    static const json::RecordDesc desc =
        json::make_record("SuggestRequest", {
                                                json::field<&SuggestRequest::model>("model", Need::defaulted),
                                                json::field<&SuggestRequest::elements>("elements", Need::required),
                                            });
    return desc;
}

// The list must be present even when there is nothing to propose: {"suggestions":[]} is read, {}
// is refused.
const json::RecordDesc& json_record(const SuggestOut*) {
    static const json::RecordDesc desc =
        json::make_record("Out", {json::field<&SuggestOut::suggestions>("suggestions", Need::required)});
    return desc;
}

// Every field is required, in step with the element object of generation_schema(). An answer with
// nothing to say for a text sends an empty string, which read_generate_output() takes as "no
// change" for description, technology and parent.
const json::RecordDesc& json_record(const GenElement*) {
    static const json::RecordDesc desc =
        json::make_record("GenElement", {
                                            json::field<&GenElement::id>("id", Need::required),
                                            json::field<&GenElement::kind>("kind", Need::required),
                                            json::field<&GenElement::name>("name", Need::required),
                                            json::field<&GenElement::description>("description", Need::required),
                                            json::field<&GenElement::technology>("technology", Need::required),
                                            json::field<&GenElement::parent>("parent", Need::required),
                                            json::field<&GenElement::columns>("columns", Need::required),
                                        });
    return desc;
}

// Source and target hold ids as the answer wrote them; they are mapped to model ids only in
// read_generate_output().
const json::RecordDesc& json_record(const GenRel*) {
    static const json::RecordDesc desc =
        json::make_record("GenRel", {
                                        json::field<&GenRel::source>("source", Need::required),
                                        json::field<&GenRel::target>("target", Need::required),
                                        json::field<&GenRel::kind>("kind", Need::required),
                                        json::field<&GenRel::label>("label", Need::required),
                                    });
    return desc;
}

// The outermost object of a generated answer. A failure in a nested record, such as an element
// kind that does not exist, fails the reading of the whole answer.
const json::RecordDesc& json_record(const GenOut*) {
    static const json::RecordDesc desc =
        json::make_record("GenOut", {
                                        json::field<&GenOut::summary>("summary", Need::required),
                                        json::field<&GenOut::view_name>("view_name", Need::required),
                                        json::field<&GenOut::elements>("elements", Need::required),
                                        json::field<&GenOut::relationships>("relationships", Need::required),
                                    });
    return desc;
}

namespace {

// The model's own text where the answer carries the mask's stand-in over a secret it holds: the
// answer was written from the masked prompt, and taking it would write "***" over the real value.
std::string kept_or_answer(std::string_view kept, std::string_view answer) {
    // The result is a fresh string, so it can be assigned to the very field that `kept` was
    // viewing.
    return std::string(secrets::answer_hides_kept_secret(kept, answer) ? kept : answer);
}

// The in-place form of kept_or_answer(): an answer that hides nothing is left untouched.
void keep_real_text(std::string_view kept, std::string& answer) {
    if (secrets::answer_hides_kept_secret(kept, answer)) answer = kept;
}

// Whether an answer's column name stands for the model's column: the same name (ASCII letters
// compared without case), or the name as the masked prompt showed it ("token=***").
bool names_column(std::string_view real, std::string_view answered) {
    // Folds ASCII letters only, so "Customer_ID" names "customer_id", while an accented capital
    // does not match its small form.
    if (base::ascii_equal_ignoring_case(real, answered)) return true;
    // The whole answered name must equal the masked form of the real one, so a name that merely
    // contains the mask does not match some other column. Both callers stop at the first column
    // that matches.
    return secrets::answer_hides_kept_secret(real, answered) &&
           base::ascii_equal_ignoring_case(secrets::mask_secrets(real), answered);
}

// An object schema in which each listed property is required and no other is allowed. For one
// property "name" it gives `properties` with that member and `required` as ["name"]. Since nothing
// can be left out, the schemas below express "none" as an empty string or an empty list.
Value closed_object(std::initializer_list<std::pair<const char*, Value>> properties) {
    Value object{{"type", "object"}, {"additionalProperties", false}};
    // Created as an array and an object from the start, so that an empty property list still gives
    // [] and {}.
    Value required = Value::array();
    Value members = Value::object();
    for (const auto& [name, schema] : properties) {
        required.push_back(name);
        members[name] = schema;
    }
    object["properties"] = std::move(members);
    object["required"] = std::move(required);
    return object;
}

// Without a description the key is left out of the schema altogether instead of being written as
// null.
Value text_schema(const char* description = nullptr) {
    Value schema{{"type", "string"}};
    if (description != nullptr) schema["description"] = description;
    return schema;
}

Value array_of(Value items) { return Value{{"type", "array"}, {"items", std::move(items)}}; }

} // namespace

// Built from the inside out: column, suggestion, then the object around the list. The property
// names must stay those that SuggestOut and its nested records read.
Value suggestion_schema() {
    Value pii = text_schema();
    // The empty choice comes first because `pii` is required: it is how an answer says that a
    // column holds no personal data.
    pii["enum"] = Value::array(
        {"", "national_id", "contact", "birth_date", "name", "financial", "health", "location", "credential", "other"});
    const Value column = closed_object({
        {"name", text_schema()},
        {"description", text_schema("A short business description; empty when the name says it all.")},
        {"pii", pii},
    });
    const Value suggestion = closed_object({
        {"element", text_schema("The element id, exactly as given.")},
        {"description",
         text_schema("One or two plain sentences: what one row or the element holds, and what it is used for.")},
        {"columns", array_of(column)},
    });
    return closed_object({{"suggestions", array_of(suggestion)}});
}

// The schema side of GenOut. The kinds are listed from the vocabulary at each call, so a kind
// added there is offered without a change here.
Value generation_schema() {
    Value element_kinds = text_schema();
    element_kinds["enum"] = Value::array();
    // The same naming function writes the kind list of generation_prompt(), so the prompt and this
    // enum spell each kind alike.
    for (const auto kind : vocabulary::all_element_kinds()) element_kinds["enum"].push_back(merge::element_kind_name(kind));
    Value rel_kinds = text_schema();
    rel_kinds["enum"] = Value::array();
    for (const auto kind : vocabulary::all_rel_kinds()) rel_kinds["enum"].push_back(merge::rel_kind_name(kind));
    Value key = text_schema();
    // Empty stands for a column that is neither a primary nor a foreign key.
    key["enum"] = Value::array({"", "pk", "fk"});
    const Value column = closed_object({{"name", text_schema()}, {"data_type", text_schema()}, {"key", key}});
    const Value element = closed_object({
        {"id", text_schema("Short snake_case id; reuse an existing id to refer to an existing element.")},
        {"kind", element_kinds},
        {"name", text_schema()},
        {"description", text_schema()},
        {"technology", text_schema()},
        {"parent", text_schema("Id of the containing element, or empty.")},
        {"columns", array_of(column)},
    });
    const Value relationship = closed_object(
        {{"source", text_schema()}, {"target", text_schema()}, {"kind", rel_kinds}, {"label", text_schema()}});
    return closed_object({
        {"summary", text_schema("One or two sentences on what was modelled.")},
        {"view_name", text_schema()},
        {"elements", array_of(element)},
        {"relationships", array_of(relationship)},
    });
}

// The instructions follow the element blocks. The blocks are copied as given, and the newline in
// front of the instructions leaves an empty line after blocks that end with a newline of their
// own.
std::string suggestion_prompt(std::string_view element_blocks) {
    return std::string(element_blocks) +
           "\nFor each element above, write a description and describe its columns for a data dictionary. Keep good "
           "existing descriptions (return them unchanged). Flag columns that hold personal data with a category; "
           "leave pii empty for keys, codes, dates of business events and measures that do not identify a person. "
           "Base everything on the names, types and connections given; do not invent facts.";
}

// Works on its own copy of the suggestions and moves the accepted ones out in their order. Two
// proposals for the same element are both kept; nothing is merged here.
std::vector<Suggestion> keep_requested_suggestions(const model::Model& model, std::span<const std::string> sent,
                                                   std::vector<Suggestion> suggestions) {
    // The set views the strings of `sent` without copying them, which holds because `sent`
    // outlives the call.
    const std::set<std::string_view> asked(sent.begin(), sent.end());
    std::vector<Suggestion> kept;
    for (Suggestion& suggestion : suggestions) {
        if (!asked.contains(suggestion.element)) continue;
        // A proposal for an element that is not in the model has nothing the page could apply
        // it to; keeping it would offer rows that edit nothing.
        const model::Element* element = model::find_element(model, suggestion.element);
        if (element == nullptr) continue;
        // If the proposed description shows the mask in place of a secret, the stored description
        // goes back in whole, so applying the proposal changes nothing there.
        keep_real_text(element->description, suggestion.description);
        std::erase_if(suggestion.columns, [&](ColumnSuggestion& proposal) {
            for (const model::Column& column : element->columns)
                if (names_column(column.name, proposal.name)) {
                    // A name as the masked prompt showed it is given back as the model has it.
                    if (!base::ascii_equal_ignoring_case(column.name, proposal.name)) proposal.name = column.name;
                    keep_real_text(column.description, proposal.description);
                    return false;
                }
            // No column answers to this name, so the proposal goes. For an element without columns
            // this removes every column proposal.
            return true;
        });
        // Kept even when no column proposal is left, since the description alone can still be
        // applied.
        kept.push_back(std::move(suggestion));
    }
    return kept;
}

// Each preset but "ask" brings a fixed task text, to which a question that is not blank is added
// at the end.
std::string chat_task_text(const model::Model& model, const ChatRequest& request) {
    std::string task;
    switch (request.preset) {
    // Returned as typed, blanks included. Going on to the end would append the same question again
    // as additional instructions.
    case ChatPreset::ask: return request.question;
    case ChatPreset::review:
        task = "Review this architecture. Cover: structure and coupling, single points of failure and reliability, "
               "security (identity, secrets, network exposure, data protection), data architecture (ownership, "
               "lineage gaps, modelling quality), operability (monitoring, deployment), and the highest-value fixes. "
               "Rank findings by severity.";
        break;
    case ChatPreset::impact: {
        // Null both when the request names no element and when its id is not in the model; either
        // way the general impact text below is used.
        const model::Element* element =
            request.element ? model::find_element(model, *request.element) : nullptr;
        if (element != nullptr)
            task = fmt::format("Impact analysis: what is affected if `{}` ({}, id {}) changes, degrades or is removed? "
                               "Trace upstream and downstream dependencies and data flows through the relationships, "
                               "group impacts by severity, and recommend mitigations and what to test.",
                               element->name, element->technology, element->id);
        else
            task = "Impact analysis: identify the elements whose failure or change would have the widest blast "
                   "radius, trace their dependants, and recommend mitigations.";
        break;
    }
    case ChatPreset::document:
        task = "Write architecture documentation for this model: purpose and scope, main components and their "
               "responsibilities, key data flows and lineage, integration points, deployment and infrastructure, "
               "decisions recorded, and open risks. Use Markdown suitable for a wiki page.";
        break;
    case ChatPreset::improve:
        task = "Suggest concrete improvements to this model and the architecture it describes: missing elements or "
               "relationships that would make it complete, places to apply well-known patterns, simplifications, "
               "and governance gaps (owners, policies, ADRs). Make each suggestion actionable.";
        break;
    }
    // A question of white space only adds nothing, but one with text is appended untrimmed.
    if (!base::trim_white_space(request.question).empty())
        task += "\n\nAdditional instructions: " + request.question;
    return task;
}

// The task is passed in rather than taken from the request, so the caller can look at the result
// of chat_task_text() before building the much longer prompt.
std::string chat_prompt(const model::Model& model, const ChatRequest& request, std::string_view task) {
    return "<model>\n" + model_context_text(model, request.view) + "\n</model>\n\n" + std::string(task);
}

// Up to four parts in a fixed order: the open model if it is extended, the element kinds, the
// relationship kinds, and the user's request in its own tags at the end.
std::string generation_prompt(const model::Model& model, const GenerateRequest& request) {
    std::string text;
    // An empty model has no ids to connect to, so the context and its instructions are skipped
    // even when `extend` is set.
    if (request.extend && !model.elements.empty())
        text = "<model>\n" + model_context_text(model, std::nullopt) +
               "\n</model>\n\nConnect the new elements to existing ones where it makes sense by using their ids. Do "
               "not repeat existing elements unless you change them.\n\n";
    text += "<element_kinds>\n";
    // Puts the newline between entries only; the closing tag's text brings the newline after the
    // last one.
    bool first = true;
    for (const auto& descriptor : vocabulary::kind_descriptors()) {
        if (!first) text += '\n';
        text += fmt::format("{}: {}", merge::element_kind_name(descriptor.kind), descriptor.description);
        first = false;
    }
    text += "\n</element_kinds>\n<relationship_kinds>\n";
    // Reset for the second list, which would otherwise start with an empty line.
    first = true;
    for (const auto& descriptor : vocabulary::rel_kind_descriptors()) {
        if (!first) text += '\n';
        text += fmt::format("{}: {}", merge::rel_kind_name(descriptor.kind), descriptor.description);
        first = false;
    }
    text += "\n</relationship_kinds>\n\nModel the following as elements and relationships. Use parents for "
            "containment (containers inside a software system, tables inside a schema, resources inside a network). "
            "Give tables their columns with keys. Prefer specific kinds over generic ones.\n\n<request>\n";
    text += request.prompt;
    text += "\n</request>";
    return text;
}

// Works byte by byte and does not join neighbouring dashes: "Order Platform (v2)" gives
// "ai:order-platform--v2-", the space and the bracket making two. A character of several bytes
// gives several dashes, and different names can share an id, as "a b" and "a-b" do. An empty name
// gives "ai:".
std::string generated_view_id(std::string_view view_name) {
    std::string id = "ai:";
    for (const char c : base::to_lower(view_name)) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        id += kept ? c : '-';
    }
    return id;
}

// Elements are read first, then relationships, then the view that lists both. Ids are compared in
// mapped form: with "ai:crm" in the model, the answer's "crm" means that element, while an unknown
// "shop" becomes "ai:shop".
merge::ImportResult read_generate_output(const model::Model& model, const GenOut& answer) {
    // The model element an answer id stands for: the id itself, or the "ai:" element an earlier
    // generation made from the same id, which is updated rather than replaced by a blank one.
    const auto existing = [&](std::string_view id) -> const model::Element* {
        // The exact id wins, so "orders" means the model's own "orders" even if an "ai:orders"
        // exists beside it.
        if (const model::Element* found = model::find_element(model, id)) return found;
        return model::find_element(model, "ai:" + std::string(id));
    };
    std::set<std::string_view> answer_ids;
    // Collected before any element is handled, so that an element may name a parent that the
    // answer lists only later.
    for (const GenElement& element : answer.elements) answer_ids.insert(element.id);
    const auto known = [&](std::string_view id) { return answer_ids.contains(id) || existing(id) != nullptr; };
    const auto mapped = [&](std::string_view id) {
        if (const model::Element* found = existing(id)) return found->id;
        return "ai:" + std::string(id);
    };

    merge::ImportResult import;
    import.source = "ai";
    // Holds mapped ids, because two spellings such as "crm" and "ai:crm" can stand for one
    // element.
    std::set<std::string> placed;
    std::map<std::string, std::string, std::less<>> parents; // mapped id → mapped parent, this import
    // The parent as it will be after this import: what the import has set comes first, then "none"
    // for a placed element without one, and the model's stored parent only for elements not placed
    // yet.
    const auto parent_of = [&](const std::string& id) -> std::optional<std::string> {
        if (const auto found = parents.find(id); found != parents.end()) return found->second;
        if (placed.contains(id)) return std::nullopt;
        if (const model::Element* element = model::find_element(model, id)) return element->parent;
        return std::nullopt;
    };
    // Walks up from the proposed parent and reports a cycle on meeting the child. With a already
    // under b, putting b under a goes a, then b, which is the child, so it is refused. A parent
    // not placed yet is followed only as far as the model knows it; its own turn brings its own
    // check.
    const auto closes_cycle = [&](const std::string& child, std::string parent) {
        // A chain without repeats cannot have more steps than there are elements and new parents
        // together, so this bound ends the walk even if the stored parents already form a loop.
        for (std::size_t steps = 0; steps <= model.elements.size() + parents.size() + 1; ++steps) {
            if (parent == child) return true;
            auto next = parent_of(parent);
            if (!next) return false;
            parent = std::move(*next);
        }
        // Running out of steps means a loop above the child, which counts as a cycle too.
        return true;
    };

    std::size_t tables = 0;
    std::vector<std::string> view_elements;
    for (const GenElement& given : answer.elements) {
        const std::string id = mapped(given.id);
        // The same id twice would merge as two records for one element; the first one stands.
        if (!placed.insert(id).second) continue;
        if (given.kind == model::ElementKind::table) ++tables;
        const model::Element* before = existing(given.id);
        // An existing element is copied whole, so properties, tags and other fields the answer
        // cannot express survive the update.
        model::Element element = before != nullptr ? *before : model::new_element(id, given.kind, given.name);
        element.kind = given.kind;
        element.name = kept_or_answer(element.name, given.name);
        // Empty text means the answer has nothing to say, so the stored text stays.
        if (!given.description.empty()) element.description = kept_or_answer(element.description, given.description);
        if (!given.technology.empty()) element.technology = kept_or_answer(element.technology, given.technology);
        // A parent that is unknown or the element itself is ignored: an existing element keeps its
        // present parent and a new one gets none.
        if (!given.parent.empty() && known(given.parent) && given.parent != given.id) {
            const std::string parent = mapped(given.parent);
            // Also catches a parent that is the same element under another spelling, since both
            // then map to one id and the first step finds it.
            if (!closes_cycle(id, parent)) element.parent = parent;
        }
        // Records an inherited parent as well as a new one, so later cycle checks see the import's
        // state.
        if (element.parent) parents[id] = *element.parent;
        else parents.erase(id);
        // An empty list leaves the stored columns alone. A filled one replaces them, so a column
        // the answer leaves out is missing from the imported element.
        if (!given.columns.empty()) {
            const std::vector<model::Column> earlier = std::move(element.columns);
            // A moved-from vector has no guaranteed content, so it is emptied before being filled
            // again.
            element.columns.clear();
            for (const model::Column& column : given.columns) {
                model::Column copy = column;
                // Derived from the key alone: a primary key is not nullable, any other column is.
                copy.nullable = column.key != model::ColumnKey::primary;
                for (const model::Column& kept : earlier)
                    if (names_column(kept.name, column.name)) {
                        // The answer's spelling replaces the stored one, unless it shows the mask.
                        copy.name = kept_or_answer(kept.name.view(), column.name.view());
                        copy.description = kept_or_answer(kept.description, column.description);
                        copy.data_type = kept_or_answer(kept.data_type.view(), column.data_type.view());
                        break;
                    }
                element.columns.push_back(std::move(copy));
            }
        }
        // Marks new elements only; an updated one keeps its tags as they are.
        if (before == nullptr) element.tags.push_back("ai");
        view_elements.push_back(id);
        import.elements.push_back(std::move(element));
    }
    // A copy of the generated ids, taken before the loop below appends to `view_elements`.
    const std::set<std::string> listed(view_elements.begin(), view_elements.end());
    std::set<std::string> extra;
    for (const GenRel& given : answer.relationships) {
        // Dropped if an end is unknown or both ends are the same id, so no imported relationship
        // points at nothing.
        if (!known(given.source) || !known(given.target) || given.source == given.target) continue;
        merge::ImportRelationship relationship;
        relationship.source = mapped(given.source);
        relationship.target = mapped(given.target);
        relationship.kind = given.kind;
        relationship.label = given.label;
        // An equal relationship in the model, by source, target and kind, serves only to restore a
        // masked label.
        for (const auto& known_relationship : model.relationships)
            if (known_relationship->source == relationship.source && known_relationship->target == relationship.target &&
                known_relationship->kind == given.kind) {
                relationship.label = kept_or_answer(known_relationship->label, given.label);
                break;
            }
        // An end that exists only in the model joins the view after the generated elements, and
        // `extra` lets it in once however many relationships use it.
        for (const model::SharedText* end : {&relationship.source, &relationship.target})
            if (!listed.contains(*end) && extra.insert(*end).second) view_elements.push_back(*end);
        import.relationships.push_back(std::move(relationship));
    }
    merge::ImportViewSpec view;
    // The same view name gives the same id again, so a repeated generation addresses the same
    // view.
    view.id = generated_view_id(answer.view_name);
    view.name = answer.view_name.empty() ? std::string("AI draft") : answer.view_name;
    view.description = answer.summary;
    view.element_ids = std::move(view_elements);
    // More than half must be tables: 3 of 4 gives 6 > 4 and a data model, 2 of 4 gives 4 > 4 and
    // stays custom. The minimum of 1 leaves an empty answer at 0 > 1, so custom.
    view.viewpoint = tables * 2 > std::max<std::size_t>(answer.elements.size(), 1) ? vocabulary::Viewpoint::data_model
                                                                                    : vocabulary::Viewpoint::custom;
    import.views.push_back(std::move(view));
    return import;
}

} // namespace quav::core::assist
