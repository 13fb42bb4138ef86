// A small record for the fuzzers, with one field of each kind the readers treat differently:
// a required text, an optional float, a range-checked integer, a vocabulary word, a text list,
// a text map, and a list of itself so that nesting goes through the record reader too.
#pragma once

#include "support/valid_utf8.hpp"
#include "base/json/record.hpp"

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

namespace json = quav::base::json;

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

using quav::checks::valid_utf8;

} // namespace quav::fuzz
