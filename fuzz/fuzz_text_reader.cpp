// Bytes into the text reader: a record read straight from text, and the generic value parser
// over the same bytes. Refusals are fine; a crash, a hang or a broken round trip is not.
#include "base/json/parse.hpp"
#include "base/json/source.hpp"
#include "fuzz_record.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

using quav::fuzz::FuzzRecord;
using quav::fuzz::require;
namespace json = quav::base::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    auto record = json::from_text<FuzzRecord>(text);
    if (record) {
        // What the writer makes of a record must read back and write the same again.
        const std::string written = json::to_text(*record, json::Layout::compact);
        require(quav::fuzz::valid_utf8(written), "a written record is not valid UTF-8");
        auto again = json::from_text<FuzzRecord>(written);
        require(again.has_value(), "a written record does not read back");
        require(json::to_text(*again, json::Layout::compact) == written, "a record changed on its second write");
        require(json::to_text(*again, json::Layout::pretty) == json::to_text(*record, json::Layout::pretty),
                "a record's pretty form changed on its second write");
    } else {
        require(!record.error().message.empty(), "a record refusal without a message");
        require(record.error().line >= 1, "a record refusal from text without a position");
    }

    auto value = json::parse(text);
    if (!value) require(value.error().line >= 1, "a parse refusal without a position");

    // Passing over the whole text must agree with reading it, but for the nesting limit, which
    // only reading counts.
    json::TextSource source(text);
    auto skipped = source.skip();
    if (skipped) skipped = source.finish();
    if (value) require(skipped.has_value(), "a text that parses is refused when passed over");
    if (skipped && !value)
        require(value.error().message == "recursion limit exceeded", "a text passed over does not parse");
    if (!skipped) require(skipped.error().line >= 1, "a refusal of a text passed over without a position");
    return 0;
}
