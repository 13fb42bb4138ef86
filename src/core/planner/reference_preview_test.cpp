/*
 * Checks both JSON directions of the reference preview. Options go from text through parse and
 * read_reference_preview_options and back to compact text, so one string comparison covers all ten
 * fields or the exact error message. The preview itself is built by hand and only written.
 */
#include "base/json/full_value.hpp"
#include "core/planner/reference_preview.hpp"

#include "base/json/parse.hpp"

#include <gtest/gtest.h>

namespace quav::core::planner {
namespace {

// Gives one string for each of three outcomes: text that does not parse, a value the reader
// refuses, and options that were accepted. No case expects "not JSON", so a typing slip in a
// case's input fails the test instead of passing as a refusal.
std::string read_options(std::string_view text) {
    auto value = base::json::parse(text);
    if (!value) return "not JSON";
    auto options = read_reference_preview_options(*value);
    if (!options) return "error: " + options.error().text();
    return base::json::to_text(*options, base::json::Layout::compact);
}

// The compact text of untouched options. The keys stand in field order, which is also the order in
// which an array's values are assigned.
constexpr std::string_view kDefaults =
    R"({"from_view":null,"ids":[],"detail":"overview","bands":true,"route":true,"flows_only":true,)"
    R"("replace":null,"name":"","placeholders":true,"cloud":""})";

TEST(ReferencePreviewOptions, ObjectsAndArraysTakeDefaultsAndOtherValuesAreRefused) {
    struct Case {
        const char* options;
        std::string read;
    };
    // Keys match by exact spelling, and unknown ones such as "Bands" or "flowsOnly" are ignored,
    // leaving the defaults. Null is accepted for from_view and replace but refused for bands,
    // cloud and name. An array fills fields from the front, so ["view-2"] sets just from_view, and
    // an eleventh value is an error. The word in detail is kept as typed, "Detailed" included.
    const Case cases[] = {
        {"{}", std::string(kDefaults)},
        {"[]", std::string(kDefaults)},
        {R"({"Bands":false,"flowsOnly":false,"flows-only":false})", std::string(kDefaults)},
        {R"(["view-2"])",
         R"({"from_view":"view-2","ids":[],"detail":"overview","bands":true,"route":true,"flows_only":true,)"
         R"("replace":null,"name":"","placeholders":true,"cloud":""})"},
        {"[null]", std::string(kDefaults)},
        {R"({"ids":["a","b"],"detail":"Detailed","replace":"view-9","cloud":"gcp","bands":false})",
         R"({"from_view":null,"ids":["a","b"],"detail":"Detailed","bands":false,"route":true,"flows_only":true,)"
         R"("replace":"view-9","name":"","placeholders":true,"cloud":"gcp"})"},
        {R"([null,[],"detailed",false,false,false,null,"Lakehouse",false,"aws"])",
         R"({"from_view":null,"ids":[],"detail":"detailed","bands":false,"route":false,"flows_only":false,)"
         R"("replace":null,"name":"Lakehouse","placeholders":false,"cloud":"aws"})"},
        {R"([null,[],"overview",true,true,true,null,"",true,"aws","extra"])",
         "error: invalid length 11, expected fewer elements in array"},
        {R"({"bands":null})", "error: invalid type: null, expected a boolean"},
        {R"({"bands":1})", "error: invalid type: integer `1`, expected a boolean"},
        {R"({"cloud":null})", "error: invalid type: null, expected a string"},
        {R"("overview")", R"(error: invalid type: string "overview", expected struct PlanOptions)"},
        {"5", "error: invalid type: integer `5`, expected struct PlanOptions"},
        {"null", "error: invalid type: null, expected struct PlanOptions"},
        {R"({"ids":"a"})", R"(error: invalid type: string "a", expected a sequence)"},
        {R"({"name":null})", "error: invalid type: null, expected a string"},
        {R"({"bands":"true"})", R"(error: invalid type: string "true", expected a boolean)"},
        {R"({"Name":"Lanes","view":"v"})", std::string(kDefaults)},
    };
    // EXPECT_EQ does not stop the loop, so one run reports each failing case, with its input
    // printed as the label.
    for (const Case& c : cases) EXPECT_EQ(read_options(c.options), c.read) << c.options;
}

TEST(ReferencePreview, WritesEveryKeyEvenWhenEmpty) {
    ReferencePreview preview;
    // Only lane and label are set, so the counts and names must come out as 0 and [] and not be
    // dropped.
    preview.lanes.push_back(LaneSummary{.lane = ReferenceLane::gold, .label = "Gold"});
    preview.lanes.push_back(LaneSummary{.lane = ReferenceLane::process,
                                        .label = "Query \"&\" Process",
                                        .boxes = 2,
                                        .elements = 5,
                                        .names = {"Warehouse", "Jobs"}});
    // Lanes keep the order in which they were pushed. The quotes in the second label are escaped
    // while the ampersand is written as is.
    EXPECT_EQ(
        base::json::to_text(preview, base::json::Layout::compact),
        R"({"lanes":[{"lane":"gold","label":"Gold","boxes":0,"elements":0,"names":[]},)"
        R"({"lane":"process","label":"Query \"&\" Process","boxes":2,"elements":5,"names":["Warehouse","Jobs"]}],)"
        R"("left_out":[],"left_out_count":0})");
}

} // namespace
} // namespace quav::core::planner
