/*
 * Checks the decoder against exact results and error texts, then both directions on known pairs,
 * then a round trip over many lengths.
 */
#include "base/base64.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace quav::base {
namespace {

TEST(DecodeBase64, AcceptsOnlyCanonicalStandardBase64) {
    struct Case {
        std::string_view text;
        std::expected<std::string, Error> result;
    };
    // The refusals also pin the order of the checks. "TQ==TQ==" holds only permitted characters,
    // so it fails at the first "=", offset 2, and not for its length. "TWF=" fails because F is 5
    // and its low two bits are not zero. "+/+/" gives three bytes above 0x7F, which catches
    // mistakes with signed characters.
    const Case cases[] = {
        {"", std::string()},
        {"TWFu", std::string("Man")},
        {"TWE=", std::string("Ma")},
        {"TQ==", std::string("M")},
        {"+/+/", std::string("\xFB\xFF\xBF")},
        {"TWFuTWFu", std::string("ManMan")},
        {"TQ", std::unexpected(Error{"Invalid padding"})},
        {"TQ=", std::unexpected(Error{"Invalid padding"})},
        {"TQ===", std::unexpected(Error{"Invalid padding"})},
        {"TWFuT", std::unexpected(Error{"Invalid input length: 5"})},
        {"TWFu=", std::unexpected(Error{"Invalid symbol 61, offset 4."})},
        {"TQ==TQ==", std::unexpected(Error{"Invalid symbol 61, offset 2."})},
        {"TW-u", std::unexpected(Error{"Invalid symbol 45, offset 2."})},
        {"TW_u", std::unexpected(Error{"Invalid symbol 95, offset 2."})},
        {"TW Fu", std::unexpected(Error{"Invalid symbol 32, offset 2."})},
        {"TR==", std::unexpected(Error{"Invalid last symbol 82, offset 1."})},
        {"TWF=", std::unexpected(Error{"Invalid last symbol 70, offset 2."})},
    };
    for (const Case& c : cases) EXPECT_EQ(decode_base64(c.text), c.result) << c.text;
}

TEST(Base64, EncodesPaddedAndDecodesBack) {
    // The last pair passes its length of 2, since a plain literal would end at the zero byte.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"git:TOKEN", "Z2l0OlRPS0VO"}, {std::string("\xFF\x00", 2), "/wA="}};
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(encode_base64(bytes), text);
        EXPECT_EQ(decode_base64(text), bytes);
    }
}

TEST(EncodeBase64, IsTheTextTheStrictDecoderAcceptsForEveryLengthAndByte) {
    EXPECT_EQ(encode_base64("\xFB\xFF\xBF"), "+/+/");
    // Every byte value in every position of the last group, which is where padding goes wrong.
    std::string bytes;
    // Counts in `int`, because an 8-bit counter could never reach 256 and end the loop.
    for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
    // The pieces are the endings of `bytes`, from empty to all 256, so lengths leaving 0, 1 and 2
    // bytes over take turns.
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
        const std::string_view piece = std::string_view(bytes).substr(bytes.size() - length);
        EXPECT_EQ(decode_base64(encode_base64(piece)), std::string(piece)) << length;
    }
}

} // namespace
} // namespace quav::base
