/*
 * Finds a file's language from its extension and gives a language's names. The path is cut down to
 * its last part, then to the text after the last dot, lower-cased in a fixed buffer and compared
 * with the extension table; a failure at any step gives Language::none. The name functions index a
 * second table by enum value and answer none without touching it.
 */
#include "core/vocabulary/source_language.hpp"

#include <algorithm>

namespace quav::core::vocabulary {
namespace {

struct LanguageRow {
    std::string_view key;
    std::string_view display_name;
};

// Rows carry no enum value, so position alone ties them to Language: slot 3 must be tsx. Its
// display name is shared with typescript, so display names cannot serve as unique keys.
constexpr std::array<LanguageRow, kLanguageCount> kLanguages{{
    {"python", "Python"},   {"javascript", "JavaScript"}, {"typescript", "TypeScript"}, {"tsx", "TypeScript"},
    {"c_sharp", "C#"},      {"java", "Java"},             {"go", "Go"},                 {"rust", "Rust"},
    {"lua", "Lua"},         {"luau", "Luau"},             {"c", "C"},                   {"cpp", "C++"},
    {"php", "PHP"},         {"ruby", "Ruby"},             {"kotlin", "Kotlin"},         {"scala", "Scala"},
    {"swift", "Swift"},     {"r", "R"},
}};

struct ExtensionRow {
    std::string_view extension;
    Language language;
};

// Scanned from the top, one row per extension; an "h" file counts as C++ and only "c" as C.
// Listing an extension longer than five bytes also needs a larger kLongestExtension.
constexpr ExtensionRow kExtensions[] = {
    {"py", Language::python},      {"pyi", Language::python},      {"js", Language::javascript},
    {"jsx", Language::javascript}, {"mjs", Language::javascript},  {"cjs", Language::javascript},
    {"ts", Language::typescript},  {"mts", Language::typescript},  {"cts", Language::typescript},
    {"tsx", Language::tsx},        {"cs", Language::c_sharp},      {"java", Language::java},
    {"go", Language::go},          {"rs", Language::rust},         {"lua", Language::lua},
    {"luau", Language::luau},      {"c", Language::c},             {"h", Language::cpp},
    {"hh", Language::cpp},         {"cc", Language::cpp},          {"cpp", Language::cpp},
    {"cxx", Language::cpp},        {"c++", Language::cpp},         {"hpp", Language::cpp},
    {"hxx", Language::cpp},        {"ipp", Language::cpp},         {"php", Language::php},
    {"rb", Language::ruby},        {"rake", Language::ruby},       {"kt", Language::kotlin},
    {"kts", Language::kotlin},     {"sc", Language::scala},        {"scala", Language::scala},
    {"swift", Language::swift},    {"r", Language::r},
};

// The longest listed extension is five bytes; anything longer cannot match.
constexpr std::size_t kLongestExtension = 5;

} // namespace

Language language_from_extension(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    // A path ending in a separator leaves an empty last part, which has no dot and gives none.
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = last.rfind('.');
    // ".py" and ".bashrc" are names, not extensions; ".." is no file at all.
    if (dot == std::string_view::npos || dot == 0) return Language::none;
    const std::string_view extension = last.substr(dot + 1);
    // Names such as "a." and ".." end here, with nothing after the dot. The length test also keeps
    // the loop below inside the buffer.
    if (extension.empty() || extension.size() > kLongestExtension) return Language::none;
    // Every listed extension is ASCII, so a byte outside ASCII (valid UTF-8 or not) never matches.
    char lowered[kLongestExtension];
    for (std::size_t i = 0; i < extension.size(); ++i) {
        const char ch = extension[i];
        lowered[i] = ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
    }
    // The buffer has no terminator, so the length must be passed.
    const std::string_view wanted(lowered, extension.size());
    for (const auto& row : kExtensions) {
        if (row.extension == wanted) return row.language;
    }
    return Language::none;
}

std::string language_display_name(Language language) {
    // none is slot 255, past the 18 rows, so it must be caught before indexing.
    if (language_slot(language) >= kLanguageCount) return {};
    return std::string(kLanguages[language_slot(language)].display_name);
}

std::string_view language_key(Language language) {
    if (language_slot(language) >= kLanguageCount) return "none";
    return kLanguages[language_slot(language)].key;
}

} // namespace quav::core::vocabulary
