// A small record for the fuzzers, with one field of each kind the readers treat differently:
// a required text, an optional float, a range-checked integer, a vocabulary word, a text list,
// a text map, and a list of itself so that nesting goes through the record reader too.
#pragma once

#include "core/json/record.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quav::fuzz {

namespace json = quav::core::json;

enum class Shade : std::uint8_t { light, dark };

inline std::span<const std::string_view> json_variant_names(const Shade*) {
    static constexpr std::array<std::string_view, 2> kNames = {"light", "dark"};
    return kNames;
}

struct FuzzRecord {
    std::string name;
    std::optional<double> weight;
    std::uint32_t count = 0;
    Shade shade = Shade::light;
    std::vector<std::string> tags;
    json::TextMap properties;
    std::vector<FuzzRecord> children;
};

inline const json::RecordDesc& json_record(const FuzzRecord*) {
    static const json::RecordDesc desc = json::make_record(
        "FuzzRecord",
        {
            json::field<&FuzzRecord::name>("name", json::Need::required),
            json::field<&FuzzRecord::weight>("weight", json::Need::optional, json::Omit::when_none),
            json::field<&FuzzRecord::count>("count", json::Need::defaulted),
            json::field<&FuzzRecord::shade>("shade", json::Need::defaulted),
            json::field<&FuzzRecord::tags>("tags", json::Need::defaulted, json::Omit::when_empty),
            json::field<&FuzzRecord::properties>("properties", json::Need::defaulted, json::Omit::when_empty),
            json::field<&FuzzRecord::children>("children", json::Need::defaulted, json::Omit::when_empty),
        });
    return desc;
}

// A broken promise of the JSON layer, as opposed to an input it rightly refuses: the fuzzer
// reports the abort with the input that caused it.
inline void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

inline bool valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t code = 0;
        if (lead < 0x80) length = 1, code = lead;
        else if ((lead & 0xE0) == 0xC0) length = 2, code = lead & 0x1F;
        else if ((lead & 0xF0) == 0xE0) length = 3, code = lead & 0x0F;
        else if ((lead & 0xF8) == 0xF0) length = 4, code = lead & 0x07;
        else return false;
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

} // namespace quav::fuzz
