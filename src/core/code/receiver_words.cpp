/*
 * Maps each language to a fixed word list by a switch, which the receiver test then searches; a
 * separate switch decides on implicit receivers, so a new language has to be considered in both.
 */
#include "core/code/receiver_words.hpp"

#include <algorithm>

namespace quav::core::code {
namespace {
constexpr std::string_view kPython[] = {"self", "cls"};
constexpr std::string_view kRust[] = {"self", "Self"};
constexpr std::string_view kSelf[] = {"self"};
constexpr std::string_view kPhp[] = {"$this", "this", "self", "static", "parent"};
constexpr std::string_view kSwift[] = {"self", "super", "Self"};
constexpr std::string_view kThis[] = {"this", "base", "super"};
} // namespace

std::span<const std::string_view> receiver_words(Language language) {
    switch (language) {
    case Language::python: return kPython;
    case Language::rust: return kRust;
    case Language::lua:
    case Language::luau:
    case Language::ruby: return kSelf;
    case Language::php: return kPhp;
    case Language::swift: return kSwift;
    case Language::c:
    // An empty span, so is_receiver is false for every text in these two languages.
    case Language::r: return {};
    // A language without a case of its own gets "this", "base" and "super".
    default: return kThis;
    }
}

bool is_receiver(Language language, std::string_view text) {
    // Both calls return a view of the same static array, so the two iterators may be compared.
    return std::ranges::find(receiver_words(language), text) != receiver_words(language).end();
}

bool has_implicit_receiver(Language language) {
    switch (language) {
    case Language::c_sharp:
    case Language::java:
    case Language::cpp:
    case Language::ruby:
    case Language::kotlin:
    case Language::scala:
    case Language::swift: return true;
    default: return false;
    }
}

} // namespace quav::core::code
