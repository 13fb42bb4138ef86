// Marks functions whose code looks like machine-learning work: the role they play (train,
// evaluate, score, features) and the model names they mention. Read from the function's text
// with fixed markers and patterns, never by running anything.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::code {

// Variable name (containing "model") to the quoted model name assigned to it, over a whole file.
[[nodiscard]] std::map<std::string, std::string> model_variables(std::string_view file_text);

// Model names the code mentions, ascending by bytes, without repeats.
[[nodiscard]] std::vector<std::string> find_ml_models_in_code(std::string_view code,
                                                              const std::map<std::string, std::string>& assignments);

// "train", "evaluate", "score" or "features": the first role whose markers the lower-cased code holds.
[[nodiscard]] std::optional<std::string_view> ml_code_role(std::string_view code);

// The cheap test that decides whether a function is worth the two readers above, on the
// lower-cased code. It holds every role marker as well as the marker words, so no role is
// hidden by it.
[[nodiscard]] bool has_ml_marker(std::string_view lowered_code);

} // namespace quav::core::code
