/*
 * Checks the writer from three sides: byte for byte against an archive assembled by hand, by
 * reading its output back with read_zip, and through the unzip and zipinfo commands, which must be
 * installed. The hand-built archive pins the layout, while the round trips show that names and
 * contents survive.
 */
#include "core/interchange/zip_writer.hpp"

#include "core/interchange/outside_tool_test_support.hpp"
#include "core/interchange/deflate.hpp"
#include "core/interchange/zip_reader.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quav::core::interchange {
namespace {

// The braces make a string of exactly two characters, so zero bytes are kept; building it from a C
// string would stop at the first one.
std::string le16(std::uint32_t value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}
std::string le32(std::uint32_t value) { return le16(value & 0xFFFF) + le16(value >> 16); }

TEST(WriteZip, WritesEveryHeaderFieldAsFixed) {
    // One stored and one deflated entry, so both methods appear in the expected bytes.
    const std::vector<ZipEntry> entries{{"a.png", "hi"}, {"b.xml", "<b/>"}};
    const std::string deflated = deflate_raw("<b/>");
    // Where the second local header starts: a 30-byte header, the 5-byte name and 2 bytes of data,
    // 37 in all.
    const std::uint32_t second = 30 + 5 + 2;
    std::string expected;
    // Local header of the stored picture, then its bytes.
    expected += "PK\x03\x04" + le16(20) + le16(0) + le16(0) + le16(0) + le16(0x21) + le32(crc32_of("hi")) + le32(2) +
                le32(2) + le16(5) + le16(0) + "a.png" + "hi";
    // The deflated part.
    expected += "PK\x03\x04" + le16(20) + le16(0) + le16(8) + le16(0) + le16(0x21) + le32(crc32_of("<b/>")) +
                le32(static_cast<std::uint32_t>(deflated.size())) + le32(4) + le16(5) + le16(0) + "b.xml" + deflated;
    // Taken before the directory is added to `expected`, while its length still equals the
    // directory's start.
    const auto directory_offset = static_cast<std::uint32_t>(expected.size());
    std::string directory;
    directory += "PK\x01\x02" + le16(20) + le16(20) + le16(0) + le16(0) + le16(0) + le16(0x21) + le32(crc32_of("hi")) +
                 le32(2) + le32(2) + le16(5) + le16(0) + le16(0) + le16(0) + le16(0) + le32(0) + le32(0) + "a.png";
    directory += "PK\x01\x02" + le16(20) + le16(20) + le16(0) + le16(8) + le16(0) + le16(0x21) +
                 le32(crc32_of("<b/>")) + le32(static_cast<std::uint32_t>(deflated.size())) + le32(4) + le16(5) +
                 le16(0) + le16(0) + le16(0) + le16(0) + le32(0) + le32(second) + "b.xml";
    expected += directory;
    expected += "PK\x05\x06" + le16(0) + le16(0) + le16(2) + le16(2) +
                le32(static_cast<std::uint32_t>(directory.size())) + le32(directory_offset) + le16(0);

    EXPECT_EQ(write_zip(entries), expected);
}

TEST(WriteZip, AnEmptyListIsTheEndRecordAlone) {
    const std::string archive = write_zip({});
    // The explicit lengths matter because a zero byte would end a plain literal. Signature and
    // zeros make 22 bytes: no entries, and a directory of size 0 at offset 0.
    EXPECT_EQ(archive, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    const auto read = read_zip(archive);
    ASSERT_TRUE(read.has_value()) << read.error().text();
    EXPECT_TRUE(read->empty());
}

TEST(WriteZip, StoresOnlyPicturesByTheirExactEnding) {
    struct Case {
        std::string_view name;
        std::uint16_t method;
    };
    // Near misses matter most here: other case, the ending in the middle of a name, and the bare
    // word without its dot are all deflated.
    const Case cases[] = {
        {"media/a.png", 0}, {"b.jpg", 0},      {"c.jpeg", 0}, {".png", 0}, {"a.PNG", 8},
        {"d.svg", 8},       {"e.jpeg.xml", 8}, {"x", 8},      {"png", 8},  {"jpeg", 8},
    };
    for (const Case& c : cases) {
        const std::vector<ZipEntry> entries{{std::string(c.name), "some bytes"}};
        const std::string archive = write_zip(entries);
        // Byte 8 is the low byte of the method field in the first local header, which starts the
        // archive.
        EXPECT_EQ(static_cast<unsigned char>(archive[8]), c.method) << c.name;
        const auto read = read_zip(archive);
        ASSERT_TRUE(read.has_value()) << read.error().text();
        EXPECT_EQ(read->read(c.name), "some bytes") << c.name;
    }
}

TEST(WriteZip, TheSameEntriesGiveTheSameBytesAndReadBack) {
    // Covers names with brackets and non-ASCII letters, an empty member, and binary data that is
    // stored.
    std::vector<ZipEntry> entries{{"[Content_Types].xml", "<Types/>"},
                                  {"empty.txt", ""},
                                  {"media/picture.png", std::string("\x89PNG\r\n\x1a\n", 8)},
                                  {"caf\xC3\xA9/na\xC3\xAFve.xml", "unicode names"}};
    ZipEntry document{"visio/document.xml", std::string(5000, 'x')};
    document.data += "end";
    entries.push_back(std::move(document));
    const std::string first = write_zip(entries);
    EXPECT_EQ(write_zip(entries), first);
    const auto read = read_zip(first);
    ASSERT_TRUE(read.has_value()) << read.error().text();
    // Every name is distinct and none is a folder, so the reader must keep as many members as were
    // written.
    ASSERT_EQ(read->members().size(), entries.size());
    for (const ZipEntry& entry : entries) EXPECT_EQ(read->read(entry.name), entry.data) << entry.name;
}

// unzip and zipinfo are how a user would look into an exported package.
TEST(WriteZip, InfoZipTestsAndListsOurArchives) {
    testing::ScratchFolder folder;
    const std::vector<ZipEntry> entries{{"[Content_Types].xml", "<Types/>"},
                                        {"visio/pages/page1.xml", std::string(20000, 'p')},
                                        {"media/a.png", "not really a picture"},
                                        {"empty", ""}};
    testing::write_file(folder / "package.zip", write_zip(entries));

    // unzip -t unpacks each member and compares its CRC, which read_zip does not do.
    const auto tested = testing::run_command(fmt::format("unzip -t '{}'", (folder / "package.zip").string()));
    EXPECT_EQ(tested.status, 0) << tested.output;
    EXPECT_NE(tested.output.find("No errors detected"), std::string::npos) << tested.output;

    // zipinfo takes wildcards, so the brackets of the content-types name are escaped.
    const auto listed = testing::run_command(
        fmt::format("zipinfo '{}' '\\[Content_Types\\].xml' visio/pages/page1.xml media/a.png empty",
                    (folder / "package.zip").string()));
    EXPECT_EQ(listed.status, 0) << listed.output;
    EXPECT_NE(listed.output.find("[Content_Types].xml"), std::string::npos) << listed.output;
    // zipinfo prints defN for members deflated at the normal level and stor for stored ones; this
    // archive has both.
    EXPECT_NE(listed.output.find("defN"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("stor"), std::string::npos) << listed.output;
    // The fixed header date as zipinfo shows it.
    EXPECT_NE(listed.output.find("80-Jan-01"), std::string::npos) << listed.output;

    // The -o option overwrites without asking, so the command cannot stop at a prompt.
    const auto extracted = testing::run_command(
        fmt::format("unzip -q -o '{}' -d '{}'", (folder / "package.zip").string(), (folder / "out").string()));
    // Stops the test here on failure, since the loop below reads the extracted files.
    ASSERT_EQ(extracted.status, 0) << extracted.output;
    for (const ZipEntry& entry : entries) EXPECT_EQ(testing::read_file(folder / "out" / entry.name), entry.data);
}

} // namespace
} // namespace quav::core::interchange
