// What the one-shot AI commands (descriptions, questions, generation) send about the model: one
// system text and two writers over a private copy of the model, each bounded so that a large
// model still makes a prompt of bounded size. Values are written as they stand, unescaped: the
// reader is a language model, not a parser.
#pragma once

#include "core/interchange/masked_model.hpp"
#include "core/model/model.hpp"
#include "core/secrets/mask_secrets.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace quav::core::assist {

extern const std::string_view kArchitectSystemPrompt;

// One <element> block per id that names an element, in the given order: path, name, current
// description, up to 12 connections and every column.
[[nodiscard]] std::string element_context_xml(const model::Model& model, std::span<const std::string> ids);

// The whole model as compact text: elements (the view's first), relationships, validation issues
// and governance risks, each list capped.
[[nodiscard]] std::string model_context_text(const model::Model& model, const std::optional<std::string>& view);

// Whatever reaches the provider is a third party's to keep: `write` composes the prompt from the
// model with every text masked on its own (as the exports and the assistant's tools read it, so a
// cut at a length limit never splits a secret past the mask), and the finished text, which also
// holds what the user typed, is masked once more. The answer is applied to the real model.
template <class Write>
[[nodiscard]] std::string masked_prompt(const model::Model& model, Write&& write) {
    return secrets::mask_secrets(std::forward<Write>(write)(interchange::masked_model(model)));
}

// The first `most` characters (Unicode scalar values) of `text`.
[[nodiscard]] std::string first_chars(std::string_view text, std::size_t most);

} // namespace quav::core::assist
