/*
 * Compares frames with their exact text, then drives two streams from a single thread, so each
 * result depends only on the order of the calls.
 */
#include "platform/server_events.hpp"

#include <gtest/gtest.h>

namespace quav::platform {
namespace {

using namespace std::chrono_literals;

TEST(EventStreamFrame, EveryPayloadLineIsItsOwnDataField) {
    struct Case {
        std::string_view event;
        std::string_view payload;
        std::string_view frame;
    };
    const Case cases[] = {
        {"auth-prompt", "\"go to the page\"", "event: auth-prompt\ndata: \"go to the page\"\n\n"},
        {"p", "{\n  \"a\": 1\r\n}", "event: p\ndata: {\ndata:   \"a\": 1\ndata: }\n\n"},
        // A line break in the name cannot start a field of its own.
        {"a\ndata: x", "1", "event: a data: x\ndata: 1\n\n"},
        {"e", "", "event: e\ndata: \n\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(event_stream_frame(c.event, c.payload), c.frame);
}

TEST(EventStreams, EachOpenStreamGetsEveryEventUntilClosed) {
    EventStreams streams;
    const EventStreams::Handle first = streams.open();
    const EventStreams::Handle second = streams.open();
    streams.publish("one");
    streams.close(second);
    streams.publish("two");
    // Frames queued between two reads come back joined, oldest first, in one string.
    EXPECT_EQ(streams.next(first, 0ms), std::optional<std::string>("onetwo"));
    // Closing only takes the stream off the list; the handle keeps its queue alive, so "one" is
    // still there and "two" never arrived.
    EXPECT_EQ(streams.next(second, 0ms), std::optional<std::string>("one"));
    EXPECT_EQ(streams.next(first, 10ms), std::optional<std::string>("")); // nothing new: keep-alive
    streams.close_all();
    // The closed flag is already set, so this returns without using its ten seconds.
    EXPECT_EQ(streams.next(first, 10s), std::nullopt);
}

} // namespace
} // namespace quav::platform
