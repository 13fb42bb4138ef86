// No property key written as a literal where a map of properties is read or written: every key
// has its name in core/model/*property_keys.hpp, and a literal beside the names is a second
// spelling that can drift from the first (a document then reads one key and writes another).
// Tests may spell keys out: they check the texts the names stand for.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The calls of a properties map that take a key first.
constexpr std::array<std::string_view, 11> kKeyedCalls = {
    "find",    "contains",    "count",       "at",          "erase",      "insert_or_assign",
    "emplace", "try_emplace", "lower_bound", "upper_bound", "equal_range"};

// The cast matters because `isalnum` is undefined for negative values, which bytes of non-ASCII
// text can have where `char` is signed. The underscore counts as part of a name, which keeps
// `extra_properties` and `properties_of` from matching as the bare word.
bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Line breaks are skipped too, so a key on the line after its call is still found. The result may
// equal `code.size()`, so callers check it before indexing.
std::size_t skip_spaces(std::string_view code, std::size_t at) {
    while (at < code.size() && is_space(code[at])) ++at;
    return at;
}

// The text with its comments blanked out (line breaks kept, so line numbers hold); a `//` inside
// a string or character literal stays.
std::string without_comments(std::string_view text) {
    // Comments are overwritten in place and nothing is removed, so each offset in the copy is the
    // same offset in the source.
    std::string code(text);
    // The quote character that opened the current literal, or 0 outside one.
    char quote = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (quote != 0) {
            // The character after a backslash is passed over, so `\"` does not end the string. A
            // line break does end it, so a lone quote, such as the one in `100'000`, does not hide
            // comments on later lines.
            if (c == '\\') ++i;
            else if (c == quote || c == '\n') quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '/' && i + 1 < code.size() && code[i + 1] == '/') {
            while (i < code.size() && code[i] != '\n') code[i++] = ' ';
        } else if (c == '/' && i + 1 < code.size() && code[i + 1] == '*') {
            const auto close = code.find("*/", i + 2);
            const std::size_t end = close == std::string::npos ? code.size() : close + 2;
            for (; i < end; ++i) {
                if (code[i] != '\n') code[i] = ' ';
            }
            // The outer loop adds one again; without this step the character right after the
            // comment would be missed, and it may open a string.
            --i;
        }
    }
    return code;
}

// The lines (from 1) where a properties map is given a literal key: `properties["k"]`,
// `properties.find("k")`, `properties.insert_or_assign("k", ...)` and the other keyed calls, a
// literal prefix too (`properties["tag." + name]`), the key on the next line or not.
std::vector<std::size_t> literal_key_lines(std::string_view text) {
    const std::string code = without_comments(text);
    constexpr std::string_view kWord = "properties";
    std::vector<std::size_t> lines;
    for (auto at = code.find(kWord); at != std::string::npos; at = code.find(kWord, at + 1)) {
        // Together with the check after the word, this accepts `properties` only as a whole name.
        if (at > 0 && is_name_char(code[at - 1])) continue;
        std::size_t next = at + kWord.size();
        if (next < code.size() && is_name_char(code[next])) continue;
        next = skip_spaces(code, next);
        if (next >= code.size()) continue;
        if (code[next] == '[') {
            next = skip_spaces(code, next + 1);
        } else if (code[next] == '.') {
            std::size_t end = next + 1;
            while (end < code.size() && is_name_char(code[end])) ++end;
            // In `properties.find("owner")` the word starts at 0, the dot is at 10 and `end` is
            // 15, so the call is the 4 characters from 11, `find`. The key is then looked for at
            // 16, after the parenthesis.
            const std::string_view call = std::string_view(code).substr(next + 1, end - next - 1);
            // A call outside the list, such as `size`, ends only this occurrence; a later
            // `properties` on the same line is still examined.
            if (std::find(kKeyedCalls.begin(), kKeyedCalls.end(), call) == kKeyedCalls.end()) continue;
            next = skip_spaces(code, end);
            if (next >= code.size() || code[next] != '(') continue;
            next = skip_spaces(code, next + 1);
        } else {
            continue;
        }
        // Only the first character of the key is tested, which is why `"tag." + key` counts as a
        // literal.
        if (next < code.size() && code[next] == '"') {
            lines.push_back(1 + static_cast<std::size_t>(
                                    std::count(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(at), '\n')));
        }
    }
    return lines;
}

bool gives_literal_key(std::string_view text) { return !literal_key_lines(text).empty(); }

TEST(PropertyKeyLiterals, TheScanFindsEachFormOfALiteralKeyAndPassesNamedOnes) {
    struct Case {
        std::string_view line;
        bool literal;
    };
    // Rows marked false cover named keys, commented-out code, longer names that contain the word,
    // and `json["properties"]`, where a quote follows the word instead of a bracket or dot.
    const Case cases[] = {
        {R"(element.properties["owner"] = owner;)", true},
        {R"(view->properties[ "lanes" ] = text;)", true},
        {R"(if (properties.find("health.status") != properties.end()) {)", true},
        {R"(return line.properties.contains( "derived");)", true},
        {R"(properties.insert_or_assign("adr.date", "2026-03-02");)", true},
        {R"(properties.emplace("lanes", lanes);)", true},
        {R"(properties.try_emplace("usage.reads", "0");)", true},
        {R"(properties.erase("style.color");)", true},
        {R"(const auto& value = properties.at("code.line");)", true},
        {R"(element.properties["tag." + key] = value;)", true},
        {R"(x = a.properties.size(); b.properties.count("rows");)", true},
        {R"(element.properties[std::string(model::kOwner)] = owner;)", false},
        {R"(properties.find(model::kHealthStatus);)", false},
        {R"(properties.insert_or_assign(std::string(kUsageReads), "0");)", false},
        {R"(properties.emplace(key, "1");)", false},
        {R"(// an old form: properties["owner"])", false},
        {R"(x = 1; // properties.find("owner"))", false},
        {R"(write_usage_properties(properties, "7");)", false},
        {R"(item.extra_properties["owner"] = x;)", false},
        {R"(auto found = properties_of("owner");)", false},
        {R"(log("a // b"); properties["owner"] = x;)", true},
        {R"(json["properties"]["type"] = "object";)", false},
        {"properties.insert_or_assign(\n    \"owner\", x);", true},
        {"/* properties[\"owner\"] */ x = 1;", false},
        {"x = 1; /* a\n properties.find(\"owner\") */", false},
    };
    for (const Case& c : cases) EXPECT_EQ(gives_literal_key(c.line), c.literal) << c.line;
}

// Without the variable, the working directory has to be the root of the tree, as `src` is looked
// up directly beneath it.
std::filesystem::path source_tree() {
    if (const char* tree = std::getenv("QUAV_SOURCE_DIR")) return tree;
    return std::filesystem::current_path();
}

// Only the file name is examined, so a directory's name does not exempt the sources in it.
bool is_test_file(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    return name.find("_test.") != std::string::npos || name.find("test_support") != std::string::npos;
}

TEST(PropertyKeyLiterals, NoSourceOutsideTheTestsGivesAPropertiesMapALiteralKey) {
    const std::filesystem::path src = source_tree() / "src";
    // Stops here with a hint, since the directory iterator would throw on a missing path.
    ASSERT_TRUE(std::filesystem::is_directory(src))
        << src << " is not the source tree (outside ctest, run from the source tree or set QUAV_SOURCE_DIR)";
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
        const std::filesystem::path& path = entry.path();
        if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".hpp")) continue;
        if (is_test_file(path)) continue;
        // Counted after the filters, so the check at the end fails if the loop scanned no file at
        // all.
        ++files;
        std::ifstream file(path, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        for (const std::size_t line : literal_key_lines(text)) {
            // Does not end the test, so one run lists the hits of all files.
            ADD_FAILURE() << std::filesystem::relative(path, src).string() << ":" << line
                          << " gives a properties map a literal key; use its name from "
                             "core/model/*property_keys.hpp";
        }
    }
    EXPECT_GT(files, 0U) << "no sources found under " << src;
}

} // namespace
