// The one-shot AI commands' requests, the schemas their answers must follow, and the reading of
// those answers: proposed descriptions kept to what was asked, and a generated model turned
// into an import that merges like any connector's.
#pragma once

#include "base/json/record.hpp"
#include "base/json/value.hpp"
#include "core/assist/element_suggestion.hpp"
#include "core/merge/import_result.hpp"
#include "core/model/model.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::assist {

enum class ChatPreset : std::uint8_t { ask, review, impact, document, improve };
[[nodiscard]] std::span<const std::string_view> json_variant_names(const ChatPreset*);

// The pages' key fields are read and then ignored: the key always comes from the key state.
struct ChatRequest {
    std::string api_key;
    std::optional<std::string> model;
    ChatPreset preset = ChatPreset::ask;
    std::string question;
    std::optional<std::string> element;
    std::optional<std::string> view;
};
const base::json::RecordDesc& json_record(const ChatRequest*);

struct GenerateRequest {
    std::string api_key;
    std::optional<std::string> model;
    std::string prompt;
    bool extend = true;
};
const base::json::RecordDesc& json_record(const GenerateRequest*);

struct SuggestRequest {
    std::optional<std::string> model;
    std::vector<std::string> elements;
};
const base::json::RecordDesc& json_record(const SuggestRequest*);

struct SuggestOut {
    std::vector<Suggestion> suggestions;
};
const base::json::RecordDesc& json_record(const SuggestOut*);

struct GenElement {
    std::string id;
    model::ElementKind kind = model::ElementKind::person;
    std::string name;
    std::string description;
    std::string technology;
    std::string parent;
    std::vector<model::Column> columns;
};
const base::json::RecordDesc& json_record(const GenElement*);

struct GenRel {
    std::string source;
    std::string target;
    vocabulary::RelKind kind = vocabulary::RelKind::uses;
    std::string label;
};
const base::json::RecordDesc& json_record(const GenRel*);

struct GenOut {
    std::string summary;
    std::string view_name;
    std::vector<GenElement> elements;
    std::vector<GenRel> relationships;
};
const base::json::RecordDesc& json_record(const GenOut*);

[[nodiscard]] base::json::Value suggestion_schema();
[[nodiscard]] base::json::Value generation_schema();

inline constexpr std::size_t kMostDescribed = 40;

// The user text of a description request for the element blocks given.
[[nodiscard]] std::string suggestion_prompt(std::string_view element_blocks);

// The suggestions for ids that were sent and name an element of the model, each with only the
// column proposals that name one of its columns (ASCII letters compared without case).
[[nodiscard]] std::vector<Suggestion> keep_requested_suggestions(const model::Model& model,
                                                                 std::span<const std::string> sent,
                                                                 std::vector<Suggestion> suggestions);

// The task text of a chat preset; empty (after trimming) only for "ask" with a blank question.
[[nodiscard]] std::string chat_task_text(const model::Model& model, const ChatRequest& request);

// "<model>…</model>", an empty line, then the task.
[[nodiscard]] std::string chat_prompt(const model::Model& model, const ChatRequest& request, std::string_view task);

// The user text of a generation request.
[[nodiscard]] std::string generation_prompt(const model::Model& model, const GenerateRequest& request);

// The answer as an import with source "ai": new elements under "ai:" ids (an "ai:" element made
// earlier is updated, not replaced), one entry per id, no parent that closes a cycle, and one
// view of what was generated.
[[nodiscard]] merge::ImportResult read_generate_output(const model::Model& model, const GenOut& answer);

// "ai:" and the view name in lower case, every character but ASCII letters and digits as "-".
[[nodiscard]] std::string generated_view_id(std::string_view view_name);

} // namespace quav::core::assist
