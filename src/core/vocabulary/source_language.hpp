// The closed set of source languages a code scan understands, the extension rule that gives a
// file its language, and the names a language is shown and counted under. Every per-language
// table of the code room is kept in this enum's order, so the order never changes. It stands
// among the closed word lists, below the code room, so that the endpoint scanners name the same
// languages without the parsers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quav::core::vocabulary {

enum class Language : std::uint8_t {
    python,
    javascript,
    typescript,
    tsx,
    c_sharp,
    java,
    go,
    rust,
    lua,
    luau,
    c,
    cpp,
    php,
    ruby,
    kotlin,
    scala,
    swift,
    r,
    // A file of no supported language; callers test for exactly this value.
    none = 255,
};

inline constexpr std::size_t kLanguageCount = 18;

// Every language in code order, for loops over the per-language tables.
constexpr std::array<Language, kLanguageCount> all_languages() {
    std::array<Language, kLanguageCount> out{};
    for (std::size_t i = 0; i < kLanguageCount; ++i) out[i] = static_cast<Language>(i);
    return out;
}

constexpr std::size_t language_slot(Language language) { return static_cast<std::size_t>(language); }

// Looks only at the extension of the last path part ("/" or "\" between parts); 255 for none.
[[nodiscard]] Language language_from_extension(std::string_view path);

// "Python", "TypeScript" (for both typescript and tsx), "C#", ...
[[nodiscard]] std::string language_display_name(Language language);

// The grammar's own short name ("python", "c_sharp", "tsx"), used in messages and test names.
[[nodiscard]] std::string_view language_key(Language language);

} // namespace quav::core::vocabulary
