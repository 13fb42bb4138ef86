/*
 * Runs trigger documents against a map holding a single pipeline and checks the text properties
 * left on it. The tests go through `data_factory_trigger_schedule`, so they cover the parsing, the
 * lookup of the pipeline and the writing of properties together. One table covers recurrences, a
 * second the other trigger types, and the last test covers several triggers on one pipeline.
 */
#include "base/json/full_value.hpp"
#include "core/azure/data_factory_triggers.hpp"

#include <gtest/gtest.h>

namespace quav::core::azure {
namespace {

using Json = nlohmann::json;
using Elements = std::map<std::string, model::Element, std::less<>>;

// Ends in "F1" while the element's id below has "f1", so the tests pass only if the factory key is
// folded before the lookup.
constexpr std::string_view kFactory = "/subscriptions/s1/resourcegroups/rg/providers/microsoft.datafactory/factories/F1";

// The id is spelled out in lower case instead of being built from kFactory, which keeps the
// expected form independent of the code under test.
Elements one_pipeline() {
    Elements elements;
    const std::string id = "adf:/subscriptions/s1/resourcegroups/rg/providers/microsoft.datafactory/factories/f1/"
                           "pipeline/load sales";
    elements.emplace(id, model::new_element(id, model::ElementKind::pipeline, "Load Sales"));
    return elements;
}

// Starts from a fresh pipeline on each call, so cases cannot affect one another. An empty result
// means that no trigger reached the pipeline.
base::json::TextMap properties_after(const std::vector<Json>& triggers) {
    Elements elements = one_pipeline();
    data_factory_trigger_schedule(elements, kFactory, triggers);
    // The map holds one element and triggers add none, so the first is the pipeline.
    return elements.begin()->second.properties.map();
}

// Refers to the pipeline as "LOAD SALES", so every use also checks that names match regardless of
// case. The state defaults to "Started", which adds nothing to the sentence.
Json schedule_trigger(Json recurrence, std::string state = "Started") {
    return {{"name", "Nightly"},
            {"properties",
             {{"type", "ScheduleTrigger"},
              {"runtimeState", state},
              {"typeProperties", {{"recurrence", std::move(recurrence)}}},
              {"pipelines", Json::array({{{"pipelineReference", {{"referenceName", "LOAD SALES"}}}}})}}}};
}

TEST(DataFactoryTriggerSchedule, RecurrencesBecomeSentencesTimesAndZones) {
    // The expected sentence includes the zone in brackets, which is added when the properties are
    // written and is not part of the sentence the trigger reader builds.
    struct Case {
        Json recurrence;
        std::string schedule;
        std::string at;    // empty: no "schedule.at"
        std::string times; // empty: no "schedule.times"
    };
    // The rows go from lists of times to fallbacks. Four times are spelled out, but six are
    // counted. Minute and hour frequencies ignore their time lists, so both time columns are
    // empty. Without listed hours the start time is used: "2024-01-01T06:30:00Z" gives 06:30,
    // whereas "2024-01-01" has no time and "T6:30" is too short. An interval of 1.5 counts as 1
    // and an empty zone as UTC. A sentence without a time of day shows no zone either, as in
    // "Every 2 days".
    const std::vector<Case> cases{
        {{{"frequency", "Day"}, {"interval", 1}, {"timeZone", "UTC"},
          {"schedule", {{"hours", {18, 6}}, {"minutes", {30, 0}}}}},
         "Daily at 06:00, 06:30, 18:00, 18:30 (UTC)", "06:00", "06:00,06:30,18:00,18:30"},
        {{{"frequency", "Day"}, {"schedule", {{"hours", {0, 4, 8, 12, 16, 20}}}}},
         "Daily 6 times a day from 00:00 (UTC)", "00:00", "00:00,04:00,08:00,12:00,16:00,20:00"},
        {{{"frequency", "Minute"}, {"interval", 15}, {"schedule", {{"hours", {6}}}}}, "Every 15 minutes", "", ""},
        {{{"frequency", "Hour"}, {"interval", 1}, {"schedule", {{"minutes", {15}}}}}, "Every hour", "", ""},
        {{{"frequency", "Week"}, {"schedule", {{"hours", {7}}, {"weekDays", {"Monday", "Tuesday", "Wednesday",
                                                                           "Thursday", "Friday"}}}}},
         "Mon\u2013Fri at 07:00 (UTC)", "07:00", ""},
        {{{"frequency", "Week"}, {"schedule", {{"hours", {7}}, {"weekDays", {"Saturday", "Sunday"}}}}},
         "Sat, Sun at 07:00 (UTC)", "07:00", ""},
        {{{"frequency", "Week"}, {"schedule", {{"hours", {7}}, {"weekDays", {"Friday", "Monday", "Tuesday",
                                                                           "Wednesday", "Thursday"}}}}},
         "Fri, Mon, Tue, Wed, Thu at 07:00 (UTC)", "07:00", ""},
        // An interval of weeks or months stays in the sentence.
        {{{"frequency", "Week"}, {"interval", 2}, {"schedule", {{"hours", {7}}, {"weekDays", {"Monday"}}}}},
         "Every 2 weeks on Mon at 07:00 (UTC)", "07:00", ""},
        {{{"frequency", "Month"}, {"interval", 3}, {"schedule", {{"hours", {6}}, {"monthDays", {1}}}}},
         "Every 3 months on day 1 at 06:00 (UTC)", "06:00", ""},
        {{{"frequency", "Week"}, {"interval", 2}, {"startTime", "2024-01-01T06:30:00Z"}},
         "Every 2 weeks at 06:30 (UTC)", "06:30", ""},
        {{{"frequency", "Month"}, {"schedule", {{"hours", {6}}, {"monthDays", {1, 15}}}}},
         "Monthly on day 1, 15 at 06:00 (UTC)", "06:00", ""},
        {{{"frequency", "Month"}, {"schedule", {{"hours", {6}}, {"monthDays", {-1}}}}},
         "Monthly on day -1 at 06:00 (UTC)", "06:00", ""},
        {{{"frequency", "Month"}, {"schedule", {{"hours", {6}}}}}, "Monthly at 06:00 (UTC)", "06:00", ""},
        {{{"frequency", "Day"}, {"interval", 2}, {"startTime", "2024-01-01"}}, "Every 2 days", "", ""},
        {{{"frequency", "Day"}, {"startTime", "2024-01-01T6:30"}}, "Daily", "", ""},
        {{{"interval", 1.5}, {"timeZone", ""}, {"schedule", {{"hours", {6}}}}}, "Daily at 06:00 (UTC)", "06:00", ""},
        {{{"frequency", "Year"}, {"schedule", {{"hours", {6}}}}}, "Daily at 06:00 (UTC)", "06:00", ""},
        {{{"frequency", "Year"}, {"interval", 2}, {"schedule", {{"hours", {6}}}}}, "Every 2 years at 06:00 (UTC)",
         "06:00", ""},
        {{{"frequency", "day"}, {"interval", 3}}, "Every 3 days", "", ""},
        {{{"timeZone", "W. Europe Standard Time"}, {"schedule", {{"hours", {6}}}}},
         "Daily at 06:00 (W. Europe Standard Time)", "06:00", ""},
    };
    for (const Case& c : cases) {
        // Prints the recurrence on failure, since the rows have no names.
        SCOPED_TRACE(c.recurrence.dump());
        const auto properties = properties_after({schedule_trigger(c.recurrence)});
        EXPECT_EQ(properties.at("schedule"), c.schedule);
        // An absent property is compared as empty text, which is how the table marks it.
        EXPECT_EQ(properties.contains("schedule.at") ? properties.at("schedule.at") : "", c.at);
        // The list is expected only when there are at least two times; a single time appears in
        // "schedule.at" alone.
        EXPECT_EQ(properties.contains("schedule.times") ? properties.at("schedule.times") : "", c.times);
        // These schedules are sentences, and no cron expression is to be derived from them, not
        // even for a simple daily time.
        EXPECT_FALSE(properties.contains("schedule.cron"));
        EXPECT_EQ(properties.at("adf.trigger"), "Nightly");
    }
}

TEST(DataFactoryTriggerSchedule, OtherTriggerKindsAndStoppedTriggers) {
    // Uses a third casing of the pipeline's name, again different from the id.
    const auto pipelines = Json::array({{{"pipelineReference", {{"referenceName", "Load Sales"}}}}});
    struct Case {
        Json properties;
        std::string schedule; // empty: the pipeline is left alone
        // Empty for the event triggers, which run at no set time and so have no zone.
        std::string tz;
    };
    // The tumbling-window rows put their reference under "pipeline", the others in a "pipelines"
    // list. The second row has no type properties and falls back to every hour. The last two rows
    // have types that are not read: one differs only in case, the other merely contains the name
    // of a known type.
    const std::vector<Case> cases{
        {{{"type", "TumblingWindowTrigger"},
          {"typeProperties", {{"frequency", "Minute"}, {"interval", 15}}},
          {"pipeline", {{"pipelineReference", {{"referenceName", "load sales"}}}}}},
         "Every 15 minutes (tumbling window)", "UTC"},
        {{{"type", "TumblingWindowTrigger"}, {"pipeline", {{"pipelineReference", {{"referenceName", "Load Sales"}}}}}},
         "Every hour (tumbling window)", "UTC"},
        {{{"type", "BlobEventsTrigger"}, {"pipelines", pipelines}}, "When files arrive", ""},
        {{{"type", "CustomEventsTrigger"}, {"pipelines", pipelines}}, "On an event", ""},
        {{{"type", "scheduletrigger"}, {"pipelines", pipelines}}, "", ""},
        {{{"type", "RerunTumblingWindowTrigger"}, {"pipelines", pipelines}}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.properties.dump());
        const auto properties = properties_after({{{"name", "T"}, {"properties", c.properties}}});
        if (c.schedule.empty()) {
            // The whole map must be empty, so an unread trigger may not leave its name behind
            // either.
            EXPECT_TRUE(properties.empty());
            continue;
        }
        EXPECT_EQ(properties.at("schedule"), c.schedule);
        EXPECT_EQ(properties.contains("schedule.tz") ? properties.at("schedule.tz") : "", c.tz);
    }
    // The list of pipelines sits beside the name here, not under "properties", so the trigger is
    // passed over even though it names the right pipeline.
    EXPECT_TRUE(properties_after({{{"name", "no properties"}, {"pipelines", pipelines}}}).empty());

    // The pipeline keeps its time although the trigger is stopped. The note goes after the time
    // and before the zone.
    const auto stopped = properties_after(
        {schedule_trigger({{"frequency", "Day"}, {"schedule", {{"hours", {6}}}}}, "Stopped")});
    EXPECT_EQ(stopped.at("schedule"), "Daily at 06:00, stopped (UTC)");
}

TEST(DataFactoryTriggerSchedule, LaterTriggersAddTheirSentence) {
    // Only the first of the three references reaches an element. "Missing" has none and 7 is not
    // text, and neither may stop the first from being applied.
    Json event = {{"name", "OnDrop"},
                  {"properties",
                   {{"type", "BlobEventsTrigger"},
                    {"pipelines", Json::array({{{"pipelineReference", {{"referenceName", "Load Sales"}}}},
                                               {{"pipelineReference", {{"referenceName", "Missing"}}}},
                                               {{"pipelineReference", {{"referenceName", 7}}}}})}}}};
    // Order matters: the daily trigger comes first and sets the time and zone, and the event
    // trigger can then only add to the sentence.
    const auto properties =
        properties_after({schedule_trigger({{"frequency", "Day"}, {"schedule", {{"hours", {2}}}}}), event});
    // The zone stays with the first sentence, because it was written before the second was
    // appended.
    EXPECT_EQ(properties.at("schedule"), "Daily at 02:00 (UTC); When files arrive");
    // The event has no time of its own and must not clear the one already set.
    EXPECT_EQ(properties.at("schedule.at"), "02:00");
    EXPECT_EQ(properties.at("schedule.tz"), "UTC");
    // Unlike the sentence, the name is replaced and not joined, so the last trigger to reach the
    // pipeline is the one shown.
    EXPECT_EQ(properties.at("adf.trigger"), "OnDrop");
}

} // namespace
} // namespace quav::core::azure
