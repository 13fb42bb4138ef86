// Bytes as what a local process sends a loopback door: a head, then a body. The framing the
// head gives is one kind, and a body in chunks read as it arrives, a byte at a time or in pieces,
// ends where the whole read says it ends, never before its last byte and never past the bytes
// given.
#include "base/unicode_text.hpp"
#include "platform/request_framing.hpp"
#include "fuzz_record.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using quav::fuzz::require;
using quav::platform::Chunks;
using quav::platform::Framing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto head_end = bytes.find("\r\n\r\n");
    std::size_t from = 0;
    if (head_end != std::string_view::npos) {
        const auto head = bytes.substr(0, head_end + 4);
        const auto request = quav::platform::request_of_head(head);
        // A field the check passes is one the head's reading kept under its own name.
        if (quav::platform::fields_are_plain(head))
            for (const auto& [name, value] : request.headers)
                require(!name.empty() && name.front() != ' ' && name.front() != '\t' && name.back() != ' ' &&
                            name.back() != '\t',
                        "a folded or padded field passed");
        // Taking a 100-continue expectation out leaves every other field and the body as they were.
        std::string taken(bytes);
        std::size_t taken_end = head_end + 4;
        const bool asked = quav::platform::take_continue_expectation(taken, taken_end);
        require(taken_end <= head_end + 4 && taken.substr(taken_end) == bytes.substr(head_end + 4),
                "the body moved with the expectation");
        require(asked == (taken_end < head_end + 4), "an expectation taken that moved nothing");
        const auto left = quav::platform::request_of_head(std::string_view(taken).substr(0, taken_end));
        require(left.headers.size() <= request.headers.size(), "a field gained");
        for (const auto& [name, value] : left.headers)
            require(!quav::base::ascii_equal_ignoring_case(name, "Expect") ||
                        !quav::base::ascii_equal_ignoring_case(value, "100-continue"),
                    "the expectation left in place");
        const Framing framing = quav::platform::framing_of(request);
        if (framing.kind == Framing::Kind::chunks)
            require(!request.has_header("Content-Length"), "chunks and a length at once");
        if (framing.length > 0) require(framing.kind == Framing::Kind::length, "a length beside another framing");
        from = head_end + 4;
    }
    // The body read whole, a byte at a time, and in pieces whose sizes the bytes themselves give.
    const std::string_view body = bytes.substr(from);
    quav::platform::ChunkedBody whole;
    std::size_t end = 0;
    const Chunks read = whole.feed(body, end);
    if (read == Chunks::whole) require(end > 0 && end <= body.size(), "a body ending outside the bytes");
    else require(end == body.size() || read == Chunks::malformed, "a body not whole that left bytes unread");
    quav::platform::ChunkedBody arriving;
    std::size_t taken = 0;
    std::size_t used = 0;
    while (arriving.state() == Chunks::partial && taken < body.size()) {
        (void)arriving.feed(body.substr(taken, 1), used);
        ++taken;
    }
    require(arriving.state() == read, "read as it arrived, another answer");
    if (read == Chunks::whole) require(taken == end && used == 1, "whole at another place as it arrived");
    quav::platform::ChunkedBody pieces;
    std::size_t at = 0;
    for (std::size_t piece = 1; pieces.state() == Chunks::partial && at < body.size(); piece = piece * 7 % 4099 + 1) {
        const std::size_t length = std::min(piece, body.size() - at);
        (void)pieces.feed(body.substr(at, length), used);
        at += pieces.state() == Chunks::whole ? used : length;
    }
    require(pieces.state() == read, "read in pieces, another answer");
    if (read == Chunks::whole) require(at == end, "whole at another place in pieces");
    return 0;
}
