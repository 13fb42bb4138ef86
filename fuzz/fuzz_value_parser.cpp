// Bytes into the generic value parser, then what is accepted through the writer in both
// layouts and through the record reader over a parsed value and over buffered content.
#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "fuzz_record.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using quav::fuzz::FuzzRecord;
using quav::fuzz::require;
namespace json = quav::base::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto value = json::parse(text);
    if (!value) {
        require(!value.error().message.empty(), "a refusal without a message");
        return 0;
    }

    for (const auto layout : {json::Layout::compact, json::Layout::pretty}) {
        // The first write may replace what is not UTF-8; after that the text is a fixed point.
        const std::string written = json::to_text(*value, layout);
        require(quav::fuzz::valid_utf8(written), "the writer produced invalid UTF-8");
        auto again = json::parse(written);
        require(again.has_value(), "the writer's output does not parse");
        require(json::to_text(*again, layout) == written, "a value changed on its second write");
    }

    if (auto record = json::from_value<FuzzRecord>(*value)) {
        auto again = json::parse(json::to_text(*record, json::Layout::compact));
        require(again.has_value(), "a record written from a parsed value does not parse");
        require(json::from_value<FuzzRecord>(*again).has_value(), "a written record does not read back");
    }
    (void)json::from_content<FuzzRecord>(*value);
    return 0;
}
