// The key-profiling records read from buffered content, as "profile_assessment" carries them.
// Only the outcome of each read is checked here; the operation around them has its own table.
#include "base/json/full_value.hpp"
#include "core/assess/key_check.hpp"

#include "base/json/content.hpp"
#include "base/json/parse.hpp"

#include <gtest/gtest.h>

namespace quav::core::assess {
namespace {

// Turns success and each kind of failure into one string, so a table can hold the expected result
// of a read as plain text. A read that succeeds is written back as JSON, which also shows the
// values the defaulted fields received.
template <class T>
std::string read_content(std::string_view text) {
    auto value = base::json::parse(text);
    if (!value) return "not JSON";
    // Parsing and typed reading are separate steps: text that is not JSON never reaches the
    // record, so an "error: " result comes from the record's own rules.
    auto read = base::json::from_content<T>(*value);
    if (!read) return "error: " + read.error().text();
    return base::json::to_text(*read, base::json::Layout::compact);
}

// Covers the object and the positional form of a check, a missing field, a null in a defaulted
// field and the forms a platform may take.
TEST(KeyProfilingRecords, ChecksNeedTheirQueryFieldsAndTakeOnlyThePlatformNames) {
    struct Case {
        const char* check;
        std::string read;
    };
    // Both ids appear here as empty strings, since writing a record back includes its defaulted
    // fields.
    const std::string complete = R"({"suggestion":"","relationship":"","child":"c","child_column":"cc","parent":"p",)"
                                 R"("parent_column":"pc","platform":"snowflake","sql":"s"})";
    // Defaulted means the field may be absent, not null: a null `suggestion` is refused. Platform
    // names match by exact case, so "Snowflake" fails, while the map form {"databricks":null} is
    // accepted and is written back as the plain name. The array form needs its values in field
    // order, and a ninth value is one too many.
    const Case cases[] = {
        {R"({"child":"c","child_column":"cc","parent":"p","parent_column":"pc","platform":"snowflake","sql":"s"})",
         complete},
        {R"(["","","c","cc","p","pc","snowflake","s"])", complete},
        {R"({"child":"c","child_column":"cc","parent":"p","parent_column":"pc","platform":"snowflake"})",
         "error: missing field `sql`"},
        {R"({"suggestion":null,"child":"c","child_column":"cc","parent":"p","parent_column":"pc","platform":"snowflake","sql":"s"})",
         "error: invalid type: null, expected a string"},
        {R"({"child":"c","child_column":"cc","parent":"p","parent_column":"pc","platform":"Snowflake","sql":"s"})",
         "error: unknown variant `Snowflake`, expected `databricks` or `snowflake`"},
        {R"({"child":"c","child_column":"cc","parent":"p","parent_column":"pc","platform":1,"sql":"s"})",
         "error: invalid type: integer `1`, expected string or map"},
        {R"({"child":"c","child_column":"cc","parent":"p","parent_column":"pc","platform":{"databricks":null},"sql":"s"})",
         R"({"suggestion":"","relationship":"","child":"c","child_column":"cc","parent":"p","parent_column":"pc",)"
         R"("platform":"databricks","sql":"s"})"},
        {R"(["","","c","cc","p","pc","snowflake","s","more"])",
         "error: invalid length 9, expected 8 elements in sequence"},
    };
    for (const Case& c : cases) EXPECT_EQ(read_content<Check>(c.check), c.read) << c.check;
}

// Counts must be whole and not negative, and a number in quotes is not converted. `error` may be
// left out but may not be null.
TEST(KeyProfilingRecords, OutcomeCountsAreUnsignedIntegersAndTheErrorTextIsOptional) {
    struct Case {
        const char* outcome;
        std::string read;
    };
    // The bad value sits in the third place, `orphans`, so the two counts before it have already
    // been read. Six values suffice because only `error` is missing; five leave out a required
    // count, and eight exceed the seven fields.
    const Case cases[] = {
        {"[1,1,0,1,1,0]",
         R"({"child_rows":1,"child_values":1,"orphans":0,"parent_rows":1,"parent_distinct":1,"parent_nulls":0,"error":""})"},
        {R"([1,1,0,1,1,0,"timeout"])",
         R"({"child_rows":1,"child_values":1,"orphans":0,"parent_rows":1,"parent_distinct":1,"parent_nulls":0,"error":"timeout"})"},
        {"[1,1,2.5,1,1,0]", "error: invalid type: floating point `2.5`, expected u64"},
        {"[1,1,-1,1,1,0]", "error: invalid value: integer `-1`, expected u64"},
        {R"([1,1,"2",1,1,0])", R"(error: invalid type: string "2", expected u64)"},
        {"[1,1,null,1,1,0]", "error: invalid type: null, expected u64"},
        {"[1,1,0,1,1]", "error: invalid length 5, expected struct Outcome with 7 elements"},
        {R"([1,1,0,1,1,0,"",""])", "error: invalid length 8, expected 7 elements in sequence"},
        {R"({"child_rows":1,"child_values":1,"orphans":0,"parent_rows":1,"parent_distinct":1,"parent_nulls":0,"error":null})",
         "error: invalid type: null, expected a string"},
    };
    // The input is printed on a mismatch, as the loop would otherwise not show which case failed.
    for (const Case& c : cases) EXPECT_EQ(read_content<Outcome>(c.outcome), c.read) << c.outcome;
}

} // namespace
} // namespace quav::core::assess
