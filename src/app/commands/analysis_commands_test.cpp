/*
 * Drives the trace and preview commands through the dispatcher with JSON text and checks the
 * replies down to key order and error wording. The tests share one small model, a table that feeds
 * a report. Each test builds its own App around it, so the edit made in one does not reach the
 * next.
 */
#include "app/commands/analysis_commands.hpp"

#include "app/commands/dispatch_test_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quav::app::commands {
namespace {

using testing::App;
using testing::call;
using testing::call_ok;
using testing::keys_of;

// One data flow runs from table o1 to report r1, and the property on r1 maps o1's column
// `order_id` to the report's `order`. If the text cannot be read, the expectation fails and an
// empty model is returned, so the failed result is not dereferenced.
core::model::Model orders_model() {
    auto model = core::model::read_model_json(R"({
      "format_version": 1, "name": "Shop", "next_id": 10,
      "elements": [
        {"id": "o1", "kind": "table", "name": "Orders"},
        {"id": "r1", "kind": "report", "name": "Sales", "properties": {"lineage.columns.o1": "order_id>order"}}
      ],
      "relationships": [{"id": "rel-1", "kind": "data_flow", "source": "o1", "target": "r1"}]
    })");
    EXPECT_TRUE(model.has_value());
    return model ? std::move(*model) : core::model::Model{};
}

TEST(TraceCommand, AnswersTheReportWithItsKeysInOrder) {
    App app(orders_model());
    const auto report = call_ok(app.dispatcher, "trace", R"({"element":"o1","options":{}})");
    EXPECT_EQ(keys_of(report),
              (std::vector<std::string>{"root", "column", "upstream", "downstream", "impact", "summary", "critical"}));
    EXPECT_EQ(report["downstream"][0]["element"], "r1");
    EXPECT_EQ(keys_of(report["downstream"][0]),
              (std::vector<std::string>{"element", "depth", "from", "relationship", "reason"}));
    EXPECT_EQ(report["critical"], testing::OrderedJson::parse(R"(["r1"])"));

    // With a column given, the step to r1 also names the columns reached: `order_id` becomes
    // `order` by the mapping in the model. A null depth is accepted here.
    const auto column =
        call_ok(app.dispatcher, "trace", R"({"element":"o1","options":{"column":"order_id","depth":null}})");
    EXPECT_EQ(column["column"], "order_id");
    EXPECT_EQ(column["downstream"][0]["columns"], testing::OrderedJson::parse(R"(["order"])"));
}

// The unknown key `colour` is passed over without an error. The whole reply is compared as text,
// so the null column and the empty lists are part of what is fixed.
TEST(TraceCommand, AnUnknownElementIsAnEmptyTraceNotAFailure) {
    App app(orders_model());
    const auto report = call_ok(app.dispatcher, "trace", R"({"element":"nope","options":{"colour":"red"}})");
    EXPECT_EQ(report.dump(),
              R"({"root":"nope","column":null,"upstream":[],"downstream":[],"impact":[],"summary":{},"critical":[]})");
}

// The message names the argument, not the field within it: a wrong `depth` is reported against
// `options`. A depth has to be written as an unsigned integer, so 2.0 is refused although its
// value is whole.
TEST(TraceCommand, RefusesArgumentsByTheRecordRules) {
    const struct {
        std::string args;
        std::string error;
    } cases[] = {
        {R"({"element":"o1","options":{"depth":-1}})",
         "invalid args `options` for command `trace`: invalid value: integer `-1`, expected u64"},
        {R"({"element":"o1","options":{"depth":2.0}})",
         "invalid args `options` for command `trace`: invalid type: floating point `2.0`, expected u64"},
        {R"({"element":"o1","options":{"column":7}})",
         "invalid args `options` for command `trace`: invalid type: integer `7`, expected a string"},
        {R"({"element":"o1"})",
         "invalid args `options` for command `trace`: command trace missing required key options"},
        {R"({"options":{}})", "invalid args `element` for command `trace`: command trace missing required key element"},
    };
    App app(orders_model());
    for (const auto& c : cases) {
        const auto reply = call(app.dispatcher, "trace", c.args);
        EXPECT_FALSE(reply.ok) << c.args;
        EXPECT_EQ(reply.body, c.error) << c.args;
    }
}

// The panel's "Open as view" runs the trace_view edit with the trace it shows.
TEST(TraceCommand, ItsTraceOpensAsAViewThroughApplyDelta) {
    App app(orders_model());
    const auto first =
        call_ok(app.dispatcher, "apply_delta", R"({"op":{"op":"trace_view","element":"o1","column":"order_id"}})");
    EXPECT_EQ(first["created"], "trace:o1:order_id:0");
    ASSERT_EQ(first["delta"]["views"].size(), 1U);
    EXPECT_EQ(first["delta"]["views"][0]["name"], "Impact · Orders.order_id");
    EXPECT_TRUE(first["can_undo"]);

    // The same trace again gives the same id and adds nothing: the delta holds no views and the
    // undo list still has the one entry from the first call.
    const auto again =
        call_ok(app.dispatcher, "apply_delta", R"({"op":{"op":"trace_view","element":"o1","column":"order_id"}})");
    EXPECT_EQ(again["created"], "trace:o1:order_id:0");
    EXPECT_EQ(again["delta"]["views"], testing::OrderedJson::array());
    EXPECT_EQ(again["history"]["undo"].size(), 1U);
}

// The orders table is no lakehouse data, so it is a source; the report reads it in analysis.
TEST(ReferencePreviewCommand, AnswersRowsAndLeftOutOrTheMissingView) {
    App app(orders_model());
    const auto preview = call_ok(app.dispatcher, "reference_preview", R"({"options":{}})");
    EXPECT_EQ(keys_of(preview), (std::vector<std::string>{"lanes", "left_out", "left_out_count"}));
    EXPECT_EQ(preview["lanes"].dump(),
              R"([{"lane":"source","label":"Source","boxes":1,"elements":1,"names":["Orders"]},)"
              R"({"lane":"analysis","label":"Analysis","boxes":1,"elements":1,"names":["Sales"]}])");
    EXPECT_EQ(preview["left_out_count"], 0);

    // Options may also come as an array read by position. Here the first is null and the second
    // lists o1, and one lane comes back where the object form gave two.
    const auto by_position = call_ok(app.dispatcher, "reference_preview", R"({"options":[null,["o1"]]})");
    EXPECT_EQ(by_position["lanes"].size(), 1U);

    struct Case {
        const char* args;
        const char* error;
    };
    // The errors come from different stages: the missing view is the planner's own message, while
    // a null `bands` fails as an argument and so carries the `invalid args` prefix.
    const Case cases[] = {
        {R"({"options":{"from_view":"nope"}})", "view 'nope' not found"},
        {R"({"options":{"bands":null}})",
         "invalid args `options` for command `reference_preview`: invalid type: null, expected a boolean"},
    };
    for (const auto& c : cases) {
        const auto reply = call(app.dispatcher, "reference_preview", c.args);
        EXPECT_FALSE(reply.ok) << c.args;
        EXPECT_EQ(reply.body, c.error) << c.args;
    }
}

} // namespace
} // namespace quav::app::commands
