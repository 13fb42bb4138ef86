#include "platform/request_framing.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quav::platform {
namespace {

// Each shape of a body in chunks, read whole, a byte at a time and in two pieces split at every
// place: the same answer at the same end, and never "whole" before the last byte.
TEST(RequestFraming, ABodyInChunksIsWholeOnlyAtItsEnd) {
    const std::string next = "GET / HTTP/1.1\r\n\r\n";
    const struct Case {
        const char* what;
        std::string body;
        Chunks whole;
        std::size_t end = 0; // of a whole body followed by more; else the whole text
    } cases[] = {
        {"one chunk", "5\r\nhello\r\n0\r\n\r\n", Chunks::whole},
        {"two chunks, hex sizes", "a\r\n0123456789\r\nA\r\n0123456789\r\n0\r\n\r\n", Chunks::whole},
        {"an extension", "5;name=value\r\nhello\r\n0\r\n\r\n", Chunks::whole},
        {"blanks before an extension", "5 \t;x\r\nhello\r\n0;last\r\n\r\n", Chunks::whole},
        {"trailers", "0\r\nX-One: 1\r\nX-Two: 2\r\n\r\n", Chunks::whole},
        {"no chunk but the last", "0\r\n\r\n", Chunks::whole},
        {"the next request after it", "1\r\nx\r\n0\r\n\r\n" + next, Chunks::whole, 11},
        {"data without its line break", "5\r\nhelloXX0\r\n\r\n", Chunks::malformed},
        {"data and junk before its line break", "1\r\n5XX0\r\n\r\n", Chunks::malformed},
        {"no size", "\r\n", Chunks::malformed},
        {"a size that is no number", "x5\r\nhello\r\n0\r\n\r\n", Chunks::malformed},
        {"a size written as in C", "0x5\r\nhello\r\n0\r\n\r\n", Chunks::malformed},
        {"a size with words after it", "5 and more\r\nhello\r\n0\r\n\r\n", Chunks::malformed},
        {"a size line ended by a line feed alone", "5\nhello\r\n0\r\n\r\n", Chunks::malformed},
        {"a line feed alone in an extension", "5;a\nb\r\nhello\r\n0\r\n\r\n", Chunks::malformed},
        {"a carriage return alone after a size", "5\rhello\r\n0\r\n\r\n", Chunks::malformed},
        {"a trailer ended by a line feed alone", "0\r\nX-One: 1\n\r\n", Chunks::malformed},
        {"the last line ended by a carriage return alone", "0\r\n\rX", Chunks::malformed},
        {"a size of sixteen digits", "1000000000000000\r\n", Chunks::malformed},
        {"a chunk line never ended", "5;" + std::string(100, 'x'), Chunks::partial},
        {"a chunk larger than what came", "100000\r\nabc", Chunks::partial},
        {"the last chunk without its empty line", "0\r\nX-One: 1\r\n", Chunks::partial},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t whole_end = c.end == 0 ? c.body.size() : c.end;
        ChunkedBody whole;
        std::size_t used = 0;
        EXPECT_EQ(whole.feed(c.body, used), c.whole);
        if (c.whole == Chunks::whole) {
            EXPECT_EQ(used, whole_end);
        }
        ChunkedBody arriving;
        std::size_t taken = 0;
        while (arriving.state() == Chunks::partial && taken < c.body.size()) {
            (void)arriving.feed(std::string_view(c.body).substr(taken, 1), used);
            ++taken;
        }
        EXPECT_EQ(arriving.state(), c.whole);
        if (c.whole == Chunks::whole) {
            EXPECT_EQ(taken, whole_end) << "whole before its last byte";
        }
        for (std::size_t split = 1; split < c.body.size(); ++split) {
            ChunkedBody halves;
            std::size_t first = 0;
            std::size_t second = 0;
            if (halves.feed(std::string_view(c.body).substr(0, split), first) == Chunks::partial)
                (void)halves.feed(std::string_view(c.body).substr(split), second);
            ASSERT_EQ(halves.state(), c.whole) << "split at " << split;
            if (c.whole == Chunks::whole) {
                EXPECT_EQ(split < whole_end ? split + second : first, whole_end) << "split at " << split;
            }
        }
    }
}

// A request frames its body one way or is refused: a length and chunks at once, another coding
// than chunks alone, or a length that is not one plain number.
TEST(RequestFraming, ARequestFramesItsBodyOneWayOrIsRefused) {
    using Kind = Framing::Kind;
    const struct Case {
        const char* headers;
        Kind kind;
        std::size_t length = 0;
    } cases[] = {
        {"", Kind::length, 0},
        {"Content-Length: 12\r\n", Kind::length, 12},
        {"content-length: 12\r\nContent-Length: 12\r\n", Kind::length, 12},
        {"Transfer-Encoding: chunked\r\n", Kind::chunks},
        {"transfer-encoding: Chunked \r\n", Kind::chunks},
        {"Transfer-Encoding: chunked\r\nContent-Length: 12\r\n", Kind::refused},
        {"Content-Length: 0\r\nTransfer-Encoding: chunked\r\n", Kind::refused},
        {"Transfer-Encoding: gzip, chunked\r\n", Kind::refused},
        {"Transfer-Encoding: chunked, gzip\r\n", Kind::refused},
        {"Transfer-Encoding: identity\r\n", Kind::refused},
        {"Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", Kind::refused},
        {"Transfer-Encoding:\r\n", Kind::refused},
        {"Content-Length: 12\r\nContent-Length: 13\r\n", Kind::refused},
        {"Content-Length: 1, 1\r\n", Kind::refused},
        {"Content-Length: -1\r\n", Kind::refused},
        {"Content-Length: 0x10\r\n", Kind::refused},
        {"Content-Length:\r\n", Kind::refused},
        {"Content-Length: 1000000000000000\r\n", Kind::refused},
    };
    for (const Case& c : cases) {
        const Framing framing = framing_of(request_of_head(std::string("POST / HTTP/1.1\r\n") + c.headers + "\r\n"));
        EXPECT_EQ(framing.kind, c.kind) << c.headers;
        EXPECT_EQ(framing.length, c.length) << c.headers;
    }
}

// A field line is a name, its colon and a value: one folded onto the line before it (begun with
// a space or a tab), or with a blank or nothing before its colon, is refused; blanks inside a
// value, or around it, and a line with no colon at all are a reader's own business.
TEST(RequestFraming, AFieldFoldedOrPaddedBeforeItsColonIsRefused) {
    const struct Case {
        const char* headers;
        bool plain;
    } cases[] = {
        {"", true},
        {"Content-Length: 5\r\nX-Note:  a  b \t\r\n", true},
        {"X-Empty:\r\nno colon at all\r\n", true},
        {"Content-Length: 5\r\n Transfer-Encoding: chunked\r\n", false},
        {"X-Note: a\r\n\tb\r\n", false},
        {"Transfer-Encoding : chunked\r\n", false},
        {"Content-Length\t: 5\r\n", false},
        {": chunked\r\n", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fields_are_plain(std::string("POST / HTTP/1.1\r\n") + c.headers + "\r\nbody: after\r\n : it"),
                  c.plain)
            << c.headers;
    }
}

// Only a 100-continue expectation is taken out of the head, however it is written, with its line
// break, and the head's end moves back by as much; every other field and the body stay as sent.
TEST(RequestFraming, AnExpectationToGoOnIsTakenOutOfTheHead) {
    const struct Case {
        const char* headers;
        const char* left;
        bool asked;
    } cases[] = {
        {"Content-Length: 1\r\n", "Content-Length: 1\r\n", false},
        {"Expect: 100-continue\r\nContent-Length: 1\r\n", "Content-Length: 1\r\n", true},
        {"Content-Length: 1\r\nexpect:\t100-Continue \r\nX-After: 2\r\n", "Content-Length: 1\r\nX-After: 2\r\n", true},
        {"Expect: 100-continue\r\nEXPECT: 100-CONTINUE\r\n", "", true},
        {"Expect: 200-ok\r\nX-Expect: 100-continue\r\n", "Expect: 200-ok\r\nX-Expect: 100-continue\r\n", false},
    };
    for (const Case& c : cases) {
        const std::string line = "POST / HTTP/1.1\r\n";
        const std::string body = "Expect: 100-continue\r\n\r\n";
        std::string bytes = line + c.headers + "\r\n" + body;
        std::size_t head_end = bytes.size() - body.size();
        EXPECT_EQ(take_continue_expectation(bytes, head_end), c.asked) << c.headers;
        EXPECT_EQ(bytes, line + c.left + "\r\n" + body) << c.headers;
        EXPECT_EQ(head_end, bytes.size() - body.size()) << c.headers;
    }
}

} // namespace
} // namespace quav::platform
