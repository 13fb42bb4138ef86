/*
 * Checks the request builder and the answer parser on byte strings in memory, with no server. A
 * hand-built 26-byte answer serves as the good case; the bad cases alter one byte of it, cut it
 * short, or use an empty string or a bare header.
 */
#include "platform/tds_prelogin.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quav::platform {
namespace {

// A server's answer: the header, then VERSION and ENCRYPTION, the terminator and their values.
std::string answer(char encryption) {
    // The explicit lengths matter: the literals hold zero bytes, at which a plain C string would
    // end.
    const std::string payload = std::string("\x00\x00\x0b\x00\x06\x01\x00\x11\x00\x01\xff", 11) +
                                std::string("\x10\x00\x07\xd0\x00\x00", 6) + std::string(1, encryption);
    const std::size_t total = 8 + payload.size();
    return std::string{'\x04', '\x01', '\0', static_cast<char>(total), '\0', '\0', '\x01', '\0'} + payload;
}

TEST(TdsPrelogin, TheRequestAsksForEncryptionAndReadsBackAsAPrelogin) {
    const std::string request = tds_prelogin_request();
    EXPECT_EQ(tds_packet_length(request), request.size());
    EXPECT_EQ(request[0], '\x12');
    // Read as an answer would be, its own encryption word is ENCRYPT_ON.
    std::string as_answer = request;
    // The parser accepts only type 0x04, so the request's 0x12 is replaced first.
    as_answer[0] = '\x04';
    EXPECT_EQ(tds_prelogin_encryption(as_answer), 1);
}

TEST(TdsPrelogin, OnlyAWholeWellFormedAnswerGivesItsEncryptionWord) {
    EXPECT_EQ(tds_prelogin_encryption(answer('\x02')), kEncryptionNotSupported);
    EXPECT_EQ(tds_prelogin_encryption(answer('\x01')), 1);
    const std::string good = answer('\x02');
    struct Case {
        const char* what;
        std::string reply;
    };
    std::string wrong_type = good;
    wrong_type[0] = '\x12';
    std::string long_length = good;
    long_length[3] = static_cast<char>(good.size() + 1);
    std::string offset_past_end = good;
    // This is the low byte of the ENCRYPTION offset: 17 becomes 127 in an 18-byte payload.
    offset_past_end[8 + 7] = '\x7f';
    std::string size_past_end = good;
    // Nine bytes from offset 17 run past the payload's 18.
    size_past_end[8 + 9] = '\x09';
    std::string no_terminator = good;
    // The terminator becomes a third option, whose offset is read from the version bytes as
    // 0x1000, far past the end.
    no_terminator[8 + 10] = '\x05';
    const Case cases[] = {
        {"empty", ""},
        {"half a header", good.substr(0, 5)},
        {"cut short", good.substr(0, good.size() - 1)},
        {"not an answer", wrong_type},
        {"a longer length than sent", long_length},
        {"an offset past the end", offset_past_end},
        {"a length past the end", size_past_end},
        {"no terminator", no_terminator},
        {"a header alone", std::string{'\x04', '\x01', '\0', '\x08', '\0', '\0', '\x01', '\0'}},
    };
    for (const Case& c : cases) EXPECT_EQ(tds_prelogin_encryption(c.reply), std::nullopt) << c.what;
}

} // namespace
} // namespace quav::platform
