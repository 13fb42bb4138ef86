/*
 * Reads Format values from JSON text and compares either the enumerator's number or the whole
 * error message, so a change of wording or of the order of names fails here.
 */
#include "base/json/full_value.hpp"
#include "core/connectors/model_text_format.hpp"

#include "base/json/parse.hpp"
#include "base/json/record.hpp"

#include <gtest/gtest.h>

namespace quav::core::connectors {
namespace {

namespace json = base::json;

// Names read alone or as a one-key object holding null.
TEST(ConnectorVocabularies, NameOrOneKeyObject) {
    struct Case {
        const char* json;
        // The enumerator's number as text when the read succeeds, otherwise the error message.
        const char* outcome;
    };
    // Names match by exact case, so SQL is refused although sql is known. An object needs exactly
    // one key: none and two give the same message.
    const Case cases[] = {
        {R"("auto")", "0"},
        {R"({"mermaid":null})", "7"},
        {R"("SQL")", "unknown variant `SQL`, expected one of `auto`, `sql`, `dbml`, `json`, `yaml`, `csv`, "
                     "`python`, `mermaid`"},
        {R"({"sql":1})", "invalid type: integer `1`, expected unit"},
        {R"({})", "invalid value: map, expected map with a single key"},
        {R"({"sql":null,"csv":null})", "invalid value: map, expected map with a single key"},
        {R"(1)", "invalid type: integer `1`, expected string or map"},
        {R"(null)", "invalid type: null, expected string or map"},
    };
    for (const Case& c : cases) {
        // The text must be valid JSON, as the parse result is dereferenced unchecked; only the
        // reading of the value is under test.
        auto read = json::from_value<Format>(*json::parse(c.json));
        EXPECT_EQ(read ? std::to_string(static_cast<int>(*read)) : read.error().message, c.outcome) << c.json;
    }
}

} // namespace
} // namespace quav::core::connectors
