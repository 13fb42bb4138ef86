// Bytes as a language model's answer: a provider's reply body in either dialect, and the text of
// a structured answer (descriptions, generated model content). Reading must never crash, a tool
// call always has an input, and a generated import never repeats an id, never parents an element
// to itself and never names a relationship end it does not hold or the model lacks. The answer was
// written from a masked prompt, so neither kind of answer may put the mask's "***" over a secret
// the model holds ("ai:shop" and "db" hold one in their description and a column).
#include "base/json/parse.hpp"
#include "base/unicode_text.hpp"
#include "core/assist/ai_answers.hpp"
#include "core/assist/llm_wire.hpp"
#include "core/model/lookup.hpp"
#include "core/model/model.hpp"
#include "core/secrets/mask_secrets.hpp"
#include "fuzz_record.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

using quav::fuzz::require;
namespace assist = quav::core::assist;
namespace model = quav::core::model;

namespace {

const model::Model& base_model() {
    static const model::Model shared = [] {
        model::Model m;
        m.name = "Fuzz";
        for (const char* id : {"orders", "ai:shop", "db"}) {
            auto element = model::new_element(id, model::ElementKind::table, id);
            if (std::string_view(id) != "orders") {
                element.description = R"(db_password = "hunter2")";
                element.columns = {model::Column{.name = "token=abc", .data_type = "text", .description = "apikey: k-1"}};
            }
            m.elements.push_back(model::share(std::move(element)));
        }
        return m;
    }();
    return shared;
}

// The mask's stand-in where the real text held a secret, the real text itself being no answer.
bool stand_in_over_secret(std::string_view real, std::string_view answer) {
    return answer != real && quav::core::secrets::answer_hides_kept_secret(real, answer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto value = quav::base::json::parse(text)) {
        for (const auto dialect : {assist::Dialect::messages, assist::Dialect::chat_completions}) {
            const auto reply = assist::llm_read_reply(dialect, *value);
            if (reply) {
                for (const auto& call : reply->tool_calls)
                    require(dialect == assist::Dialect::messages || !call.input.is_null(),
                            "a chat tool call without an input");
            }
        }
    }
    if (auto suggestions = quav::base::json::from_text<assist::SuggestOut>(text)) {
        const std::vector<std::string> sent{"orders", "db"};
        for (const auto& kept : assist::keep_requested_suggestions(base_model(), sent, suggestions->suggestions)) {
            const model::Element* element = model::find_element(base_model(), kept.element);
            require(element != nullptr, "a suggestion for an unknown element");
            require(!stand_in_over_secret(element->description, kept.description), "a description over a secret");
            for (const auto& column : kept.columns)
                for (const model::Column& real : element->columns)
                    if (real.name == column.name)
                        require(!stand_in_over_secret(real.description, column.description), "a note over a secret");
        }
    }
    if (auto answer = quav::base::json::from_text<assist::GenOut>(text)) {
        const auto import = assist::read_generate_output(base_model(), *answer);
        std::set<std::string> ids;
        for (const auto& element : import.elements) {
            require(ids.insert(element.id).second, "an element id given twice");
            require(element.parent != element.id, "an element inside itself");
            if (const model::Element* before = model::find_element(base_model(), element.id)) {
                require(!stand_in_over_secret(before->description, element.description), "a description over a secret");
                const model::Column& real = before->columns.at(0);
                for (const model::Column& column : element.columns) {
                    require(column.name != quav::core::secrets::mask_secrets(real.name), "a column named by the mask");
                    if (quav::base::ascii_equal_ignoring_case(column.name, real.name))
                        require(!stand_in_over_secret(real.description, column.description), "a note over a secret");
                }
            }
        }
        for (const auto& relationship : import.relationships) {
            for (const auto* end : {&relationship.source, &relationship.target})
                require(ids.contains(*end) || model::find_element(base_model(), *end) != nullptr,
                        "a relationship end that names nothing");
            require(relationship.source != relationship.target, "a relationship to itself");
        }
        require(import.views.size() == 1, "a generation without its view");
    }
    return 0;
}
