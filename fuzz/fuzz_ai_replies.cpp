// Bytes as a language model's answer: a provider's reply body in either dialect, and the text of
// a structured answer (descriptions, generated model content). Reading must never crash, a tool
// call always has an input, and a generated import never repeats an id, never parents an element
// to itself and never names a relationship end it does not hold or the model lacks.
#include "base/json/parse.hpp"
#include "core/assist/ai_answers.hpp"
#include "core/assist/llm_wire.hpp"
#include "core/model/lookup.hpp"
#include "core/model/model.hpp"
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
            m.elements.push_back(model::share(model::new_element(id, model::ElementKind::table, id)));
        }
        return m;
    }();
    return shared;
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
        for (const auto& kept : assist::keep_requested_suggestions(base_model(), sent, suggestions->suggestions))
            require(model::find_element(base_model(), kept.element) != nullptr, "a suggestion for an unknown element");
    }
    if (auto answer = quav::base::json::from_text<assist::GenOut>(text)) {
        const auto import = assist::read_generate_output(base_model(), *answer);
        std::set<std::string> ids;
        for (const auto& element : import.elements) {
            require(ids.insert(element.id).second, "an element id given twice");
            require(element.parent != element.id, "an element inside itself");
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
