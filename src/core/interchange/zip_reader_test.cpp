/*
 * Checks the reader mostly against archives that write_zip makes and the tests then damage by
 * overwriting header fields at known offsets. Each case compares the exact message or the member's
 * contents. The last test reads archives made by the zip and python3 commands instead, so those
 * must be installed.
 */
#include "core/interchange/zip_reader.hpp"

#include "base/try.hpp"
#include "core/interchange/deflate.hpp"
#include "core/interchange/outside_tool_test_support.hpp"
#include "core/interchange/zip_writer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace quav::core::interchange {
namespace {

// Overwrites two existing bytes in place, low byte first, so no later offset in the archive moves.
void put_u16(std::string& bytes, std::size_t at, std::uint32_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}
void put_u32(std::string& bytes, std::size_t at, std::uint32_t value) {
    put_u16(bytes, at, value & 0xFFFF);
    put_u16(bytes, at + 2, value >> 16);
}
// Goes from the highest byte down, shifting each earlier one up, which undoes the low-byte-first
// order of put_u32.
std::uint32_t get_u32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Holds only while nothing follows the 22-byte end record, as in the output of write_zip. A test
// that appends a comment must call this before appending.
std::size_t end_record(const std::string& archive) { return archive.size() - 22; }
std::size_t directory_offset(const std::string& archive) { return get_u32(archive, end_record(archive) + 16); }

// The offset of the central header of entry `index` in an archive that write_zip made.
std::size_t central_header(const std::string& archive, std::size_t index) {
    std::size_t at = directory_offset(archive);
    for (std::size_t i = 0; i < index; ++i) {
        // Adding the name length alone is enough because write_zip writes no extra fields or entry
        // comments. With 5-byte names, the second header is 51 bytes after the first.
        at += 46 + static_cast<unsigned char>(archive[at + 28]) + static_cast<unsigned char>(archive[at + 29]) * 256;
    }
    return at;
}

// Taking a vector lets tests give their entries as a nested braced list.
std::string archive_of(std::vector<ZipEntry> entries) { return write_zip(entries); }

// The failure of reading `archive`, or "read" when it reads.
std::string refusal(const std::string& archive) {
    const auto read = read_zip(archive);
    return read ? std::string("read") : read.error().text();
}

// What a reader gets for `name`: the contents, or the failure of the archive or of the member.
std::expected<std::string, std::string> read_member(const std::string& archive, std::string_view name) {
    // The opened archive views `archive`, which the caller's argument keeps alive for the whole
    // call; the result is a string of its own.
    const auto read = TRY_MAP(read_zip(archive), model::fmt_core_error);
    return TRY_MAP(read.read(name), model::fmt_core_error);
}

TEST(ReadZip, RefusesDamagedArchivesWithTheirMessages) {
    // Each case below that needs a valid archive copies this one and changes the copy, so the
    // cases do not affect each other.
    const std::string two = archive_of({{"a.xml", "first"}, {"b.xml", "second"}});
    struct Case {
        std::string_view what;
        std::function<std::string()> archive;
        std::string message;
    };
    const Case cases[] = {
        {"21 bytes", [] { return std::string(21, 'P'); }, "not a zip file (no central directory)"},
        {"no end signature", [] { return std::string(1000, 'x'); }, "not a zip file (no central directory)"},
        {"end record behind more than the longest comment", [&] { return two + std::string(65'536, ' '); },
         "not a zip file (no central directory)"},
        {"directory offset at a local header",
         [&] {
             std::string a = two;
             // Offset 0 holds the local header of a.xml, whose signature differs from a central
             // header's.
             put_u32(a, end_record(a) + 16, 0);
             return a;
         },
         "damaged zip central directory"},
        {"directory offset past the end",
         [&] {
             std::string a = two;
             // Far past the end, so the signature check has to fail on the offset itself before
             // reading any bytes.
             put_u32(a, end_record(a) + 16, 0xFFFFFFF0);
             return a;
         },
         "damaged zip central directory"},
        {"more entries stated than written",
         [&] {
             std::string a = two;
             // After the two real headers the walk arrives at the end record, which lacks the
             // central signature. Only the count at offset 10 is changed because that is the one
             // the reader uses.
             put_u16(a, end_record(a) + 10, 3);
             return a;
         },
         "damaged zip central directory"},
        {"signature runs past the end",
         [] {
             // An empty archive is just the 22-byte end record, so its fields can be patched at
             // their plain offsets. The directory offset becomes 20, leaving two bytes for a
             // four-byte signature.
             std::string a = archive_of({});
             put_u16(a, 10, 1);
             put_u32(a, 16, static_cast<std::uint32_t>(a.size() - 2));
             return a;
         },
         "damaged zip central directory"},
        {"central header cut short after its signature",
         [] {
             // The signature and padding make 14 bytes and the end record adds 22: 36 in all,
             // short of a full header although the signature matches.
             std::string a = std::string("PK\x01\x02", 4) + std::string(10, '\0');
             std::string end = archive_of({});
             put_u16(end, 10, 1);
             put_u32(end, 16, 0);
             // The end record lies inside the 46 bytes the header needs.
             return a + end;
         },
         "truncated zip"},
        {"name runs past the end",
         [&] {
             std::string a = two;
             // Only 27 bytes follow the fixed part of the last header: its 5-byte name and the end
             // record.
             put_u16(a, central_header(a, 1) + 28, 200);
             return a;
         },
         "truncated zip"},
        {"local header past the end",
         [&] {
             std::string a = two;
             // The offset itself is inside the archive, but only 10 of the 30 bytes of a local
             // header fit behind it.
             put_u32(a, central_header(a, 1) + 42, static_cast<std::uint32_t>(a.size() - 10));
             return a;
         },
         "truncated zip"},
        {"data past the end",
         [&] {
             std::string a = two;
             put_u32(a, central_header(a, 1) + 20, 100'000);
             return a;
         },
         "truncated zip entry"},
        {"stated size one byte over 200 MiB",
         [&] {
             std::string a = two;
             // One more than the limit, since a member stating exactly 200 MiB is allowed.
             put_u32(a, central_header(a, 1) + 24, 209'715'201);
             // The data are never looked at: they also run past the end.
             put_u32(a, central_header(a, 1) + 20, 0xFFFFFFFF);
             return a;
         },
         "b.xml is too large"},
        {"method 12",
         [&] {
             std::string a = two;
             // Patches the central header, which is where the reader takes the method from.
             put_u16(a, central_header(a, 0) + 10, 12);
             return a;
         },
         "a.xml: unsupported zip compression (12)"},
        {"more than 10,000 entries",
         [] {
             std::vector<ZipEntry> entries;
             // One entry over the limit. The count in the end record is enough to refuse it,
             // before any header is looked at.
             for (int i = 0; i < 10'001; ++i) entries.push_back({fmt::format("{}", i), ""});
             return write_zip(entries);
         },
         "the zip file has too many entries (over 10,000)"},
        {"a second member pointing at the first one's data",
         [&] {
             std::string a = two;
             // Both members now start at offset 0. The stable sort keeps directory order, so the
             // second one is named.
             put_u32(a, central_header(a, 1) + 42, 0);
             return a;
         },
         "b.xml overlaps another zip entry"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusal(c.archive()), c.message) << c.what;
    }
}

// Opening must succeed for each of these archives: damage inside a deflate stream shows up only
// when that member is read, and the other member stays readable.
TEST(ReadZip, ReportsMembersThatDoNotInflateWhenTheyAreRead) {
    struct Case {
        std::string_view what;
        std::string packed;
        std::uint32_t stated_size;
        std::string message;
    };
    // The stated size is the inflation limit. The last case misses it by a single byte, 1,000
    // against 999.
    const Case cases[] = {
        {"bad block type", std::string("\xFF\xFF\xFF", 3), 10, "p.xml: invalid deflate data"},
        {"cut short", deflate_raw(std::string(1000, 'a')).substr(0, 3), 1000,
         "p.xml: unexpected end of deflate stream"},
        {"more than it states", deflate_raw(std::string(1000, 'a')), 999, "p.xml: unpacks to more than 999 bytes"},
    };
    for (const Case& c : cases) {
        // The .png ending makes write_zip store the prepared stream as it is; under an .xml name
        // it would be deflated a second time.
        std::string a = archive_of({{"p.png", c.packed}, {"other.xml", "fine"}});
        // The stored picture becomes a deflated member of the stated size.
        const std::size_t header = central_header(a, 0);
        // Offset 8 is the method in the first local header, and offset 10 the same field in the
        // central header. The reader goes by the central one.
        put_u16(a, 8, 8);
        put_u16(a, header + 10, 8);
        put_u32(a, header + 24, c.stated_size);
        // The name starts at offset 46 and "p." fills two bytes, so these three writes turn "png"
        // into "xml". The length stays the same, and nothing after it moves.
        a[header + 46 + 2] = 'x';
        a[header + 46 + 3] = 'm';
        a[header + 46 + 4] = 'l';
        const auto read = read_zip(a);
        ASSERT_TRUE(read.has_value()) << c.what << ": " << read.error().text();
        EXPECT_EQ(read->read("other.xml"), "fine") << c.what;
        EXPECT_EQ(read->read("p.xml"), std::unexpected(model::CoreError::invalid(c.message))) << c.what;
    }
}

// The directory alone refuses these, before anything is inflated.
TEST(ReadZip, RefusesBombsFromTheDirectory) {
    // 1,000 members each stating 200 MiB, the most one member may state.
    std::vector<ZipEntry> entries;
    for (int i = 0; i < 1000; ++i) entries.push_back({fmt::format("part{}.xml", i), std::string(64, 'z')});
    std::string claims = write_zip(entries);
    // Exactly 200 MiB passes the limit for one member, so it must be the running total that
    // refuses the archive, at the third entry.
    for (std::size_t i = 0; i < entries.size(); ++i) put_u32(claims, central_header(claims, i) + 24, 209'715'200);
    EXPECT_EQ(refusal(claims), "the zip file is too large (over 512 MiB unpacked)");

    // One stream counted many times: every member's header points at the same data.
    std::string overlapping = write_zip(entries);
    // Starts at 1 because entry 0 already lies at offset 0. All thousand then share that start,
    // and part1.xml is the first to collide.
    for (std::size_t i = 1; i < entries.size(); ++i) put_u32(overlapping, central_header(overlapping, i) + 42, 0);
    EXPECT_EQ(refusal(overlapping), "part1.xml overlaps another zip entry");

    // A member that states 1 KiB and unpacks to 16 MiB stops at 1 KiB and a byte.
    std::string bomb = archive_of({{"bomb.xml", std::string(16 * 1024 * 1024, '\0')}});
    put_u32(bomb, central_header(bomb, 0) + 24, 1024);
    EXPECT_EQ(read_member(bomb, "bomb.xml"), std::unexpected(std::string("bomb.xml: unpacks to more than 1024 bytes")));
}

TEST(ReadZip, KeepsOneMemberPerNameAndLeavesFoldersOut) {
    std::string a =
        archive_of({{"dir/", "ignored"}, {"same.xml", "first"}, {"same.xml", "second"}, {"n\xFFm.xml", "x"}});
    // A folder's stated sizes are never looked at.
    put_u32(a, central_header(a, 0) + 24, 0xFFFFFFFF);
    // An offset this large would be refused as truncated for an ordinary member, so a successful
    // read shows that folders are skipped before the checks.
    put_u32(a, central_header(a, 0) + 42, 0xFFFFFFFF);
    const auto read = read_zip(a);
    ASSERT_TRUE(read.has_value()) << read.error().text();
    std::vector<std::string> names;
    for (const auto& [name, member] : read->members()) names.push_back(name);
    // Four entries leave two names, in byte order. The byte FF is never valid in UTF-8 and comes
    // back as the three bytes of U+FFFD.
    EXPECT_EQ(names, (std::vector<std::string>{"n\xEF\xBF\xBDm.xml", "same.xml"}));
    EXPECT_EQ(read->read("same.xml"), "second");
    EXPECT_EQ(read->read("dir/"), std::unexpected(model::CoreError::invalid("dir/ is not in the zip file")));
}

TEST(ReadZip, FindsTheEndRecordBehindAComment) {
    std::string a = archive_of({{"a.xml", "with comment"}});
    const std::string comment(65'535, 'c');
    // Must run before the comment is appended, while end_record still finds the record at the very
    // end.
    put_u16(a, end_record(a) + 20, static_cast<std::uint32_t>(comment.size()));
    // With the longest possible comment, the end record sits at the lowest offset the search
    // tries. One more trailing byte gives the refusal tested earlier.
    EXPECT_EQ(read_member(a + comment, "a.xml"), "with comment");
}

// Archives made by the tools people zip with: Info-ZIP's zip (data descriptors when it reads
// from a pipe, extra fields always) and Python's zipfile.
TEST(ReadZip, ReadsArchivesOfOtherTools) {
    testing::ScratchFolder folder;
    testing::write_file(folder / "in/visio/document.xml", "<VisioDocument/>");
    testing::write_file(folder / "in/big.txt", std::string(300'000, 'q'));
    testing::write_file(folder / "in/[Content_Types].xml", "<Types/>");
    // The second zip call replaces big.txt with a stored copy, so info.zip holds both stored and
    // deflated members. The piped call reads standard input, and zip names that member "-".
    const auto zipped = testing::run_command(
        fmt::format("cd '{}' && zip -q -r -X ../info.zip . && zip -q -0 ../info.zip big.txt && printf piped | zip -q "
                    "- - > ../piped.zip",
                    (folder / "in").string()));
    ASSERT_EQ(zipped.status, 0) << zipped.output;
    // The doubled backslashes leave the escapes for Python to interpret. A bare ZipInfo defaults
    // to stored, so stored.bin is not deflated despite the archive's setting.
    const std::string script = fmt::format("import zipfile\n"
                                           "with zipfile.ZipFile('{0}/python.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                           "    z.writestr('visio/pages/page1.xml', '<PageContents/>' * 1000)\n"
                                           "    z.writestr(zipfile.ZipInfo('stored.bin'), b'\\x00\\x01')\n"
                                           "    z.writestr('caf\\u00e9.xml', 'accent')\n",
                                           folder.path().string());
    testing::write_file(folder / "make.py", script);
    const auto python = testing::run_command(fmt::format("python3 '{}'", (folder / "make.py").string()));
    ASSERT_EQ(python.status, 0) << python.output;

    struct Case {
        std::string_view archive;
        std::string_view name;
        std::string contents;
    };
    const Case cases[] = {
        {"info.zip", "visio/document.xml", "<VisioDocument/>"},
        {"info.zip", "big.txt", std::string(300'000, 'q')},
        {"info.zip", "[Content_Types].xml", "<Types/>"},
        {"piped.zip", "-", "piped"},
        {"python.zip", "visio/pages/page1.xml",
         [] {
             std::string s;
             for (int i = 0; i < 1000; ++i) s += "<PageContents/>";
             return s;
         }()},
        {"python.zip", "stored.bin", std::string("\x00\x01", 2)},
        {"python.zip", "caf\xC3\xA9.xml", "accent"},
    };
    for (const Case& c : cases) {
        const std::string bytes = testing::read_file(folder / c.archive);
        EXPECT_EQ(read_member(bytes, c.name), c.contents) << c.archive << " " << c.name;
    }
    // contains looks only at the member map, which owns its names. Calling read here would need
    // the file's bytes kept in a variable, since the archive only views them.
    const auto info = read_zip(testing::read_file(folder / "info.zip"));
    ASSERT_TRUE(info.has_value());
    // zip -r records an entry for the folder itself, which the reader must have dropped.
    EXPECT_FALSE(info->contains("visio/")) << "folders are left out";
}

} // namespace
} // namespace quav::core::interchange
