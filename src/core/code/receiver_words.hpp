// The words that name the object a method runs on ("self", "this", "$this", ...), per language,
// and the languages in which a bare call inside a class is first looked up among its members.
#pragma once

#include "core/code/language.hpp"

#include <span>
#include <string_view>

namespace quav::core::code {

[[nodiscard]] std::span<const std::string_view> receiver_words(Language language);
// Exact, case-sensitive: "Self" only in rust and swift, "cls" only in python.
[[nodiscard]] bool is_receiver(Language language, std::string_view text);
[[nodiscard]] bool has_implicit_receiver(Language language);

} // namespace quav::core::code
