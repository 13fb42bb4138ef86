// How names are written: splitting a name into its lower-case words and writing the words again
// in one of the five case styles a model's naming standard can ask for. The derivations, the
// naming operation, the DDL writer and the identifier checks of validation all rename through
// these functions, so a name they produce is the name the checks expect.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::naming {

// One byte; a value above `title` behaves as `keep`.
enum class CaseStyle : std::uint8_t {
    keep,        // no rule: names stay as written
    snake,       // customer_order_id
    upper_snake, // CUSTOMER_ORDER_ID
    pascal,      // CustomerOrderId
    camel,       // customerOrderId
    title,       // Customer Order Id
};

// A setting text: trimmed, A to Z lowered, blanks and hyphens made underscores, then matched
// against the accepted spellings ("snake", "snake_case", "upper", "pascalcase", ...); anything
// else, the empty text included, is keep.
[[nodiscard]] CaseStyle parse_case_style(std::string_view text);

// The label messages use: "snake_case", "UPPER_SNAKE", "PascalCase", "camelCase", "Title Case",
// and "any case" for keep.
[[nodiscard]] std::string_view case_style_label(CaseStyle style);

// The lower-case words of a name. Letters and digits (in the Unicode sense) make words, every
// other character separates them, and a word also ends before a capital that follows a small
// letter (orderDate), before the last capital of an acronym followed by a small letter
// (XMLParser) and before a capital that follows an ASCII digit (v2Name). Never an empty word.
[[nodiscard]] std::vector<std::string> split_words(std::string_view name);

// The word with its first character upper-cased by the full mapping (ß gives Ss); the rest as is.
[[nodiscard]] std::string capitalize_word(std::string_view word);

// The name written in the style; keep, and a name without words ("__", ""), come back unchanged.
[[nodiscard]] std::string apply_case_style(std::string_view name, CaseStyle style);

} // namespace quav::core::naming
