/*
 * Follows the pages' fonts from style sheet to fontconfig: faces are read from a sheet's text,
 * listed from the embedded asset store, then written to a folder where a configuration can match
 * them. The first test uses literal sheets, while the other two work on the program's own embedded
 * assets. In the last one file_checksum and matched_file read back what lending wrote.
 */
#include "platform/page_fonts.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace quav::platform {
namespace {

TEST(PageFontFaces, ReadsEachRulesFamilyAndFileFromTheSheetsFolder) {
    struct Case {
        std::string_view sheet;
        // Relative urls start from this key's folder: in /css/theme.css, ../fonts/dm-700.woff2
        // becomes /fonts/dm-700.woff2, whereas /fonts/b.woff2 stays as it is.
        std::string_view sheet_key;
        std::vector<PageFontFace> faces;
    };
    const Case cases[] = {
        {R"(@font-face { font-family: "DM Sans"; font-weight: 700; src: url("../fonts/dm-700.woff2") format("woff2"); })",
         "/css/theme.css",
         {{"DM Sans", "/fonts/dm-700.woff2"}}},
        {"@font-face{font-family:'Mono';src:url(mono.woff2)}\n@font-face { src: url(/fonts/b.woff2); font-family: B }",
         "/css/deep/x.css",
         {{"Mono", "/css/deep/mono.woff2"}, {"B", "/fonts/b.woff2"}}},
        // A rule's own text names no other property as if it were the family.
        {"@font-face { font-family-x: no; font-family: \"Yes\"; src: url(./y.woff2) }",
         "/a.css",
         {{"Yes", "/y.woff2"}}},
        // Without a family, a file, or with the font inside the sheet: nothing to lend.
        {"@font-face { src: url(a.woff2) }", "/a.css", {}},
        {"@font-face { font-family: A; src: local(A) }", "/a.css", {}},
        {"@font-face { font-family: A; src: url(data:font/woff2;base64,AAAA) }", "/a.css", {}},
        {"body { font-family: A; } @font-face { font-family: A; src: url(a.woff2)", "/a.css", {}},
        {".x { color: red }", "/a.css", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(page_font_faces(c.sheet, c.sheet_key), c.faces) << c.sheet;
}

TEST(PageFontFaces, FindsThePagesOwnFacesInTheirStore) {
    const AssetStore store(embedded_assets());
    const std::vector<PageFontFace> faces = stored_font_faces(store);
    std::vector<std::string> families;
    for (const PageFontFace& face : faces) {
        EXPECT_TRUE(face.key.starts_with("/fonts/")) << face.key;
        // Faces of one family repeat its name, so it is added on first sight only. That keeps the
        // order of the faces, which the comparison below depends on.
        if (std::find(families.begin(), families.end(), face.family) == families.end()) families.push_back(face.family);
    }
    EXPECT_EQ(families, (std::vector<std::string>{"DM Sans", "JetBrains Mono"}));
    EXPECT_GE(faces.size(), 4U);
}

// The sum of a font file's big-endian 32-bit words, which a whole TrueType file makes 0xB1B0AFBA.
std::uint32_t file_checksum(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::uint32_t sum = 0;
    // Only full groups of four bytes count, and the sum wraps at 32 bits.
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        std::uint32_t word = 0;
        // The cast keeps a byte of 0x80 or more from spreading its sign over the earlier ones;
        // bytes 00 01 00 00 give 0x00010000.
        for (std::size_t i = 0; i < 4; ++i) word = (word << 8) | static_cast<unsigned char>(bytes[at + i]);
        sum += word;
    }
    return sum;
}

// The file fontconfig picks in `config` for `family` at `weight`.
std::string matched_file(FcConfig* config, const char* family, int weight) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight);
    // Both substitutions have to come before FcFontMatch: the first applies the configuration's
    // rules, the second fills in what the pattern leaves unset.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    std::string file;
    // This will point into match, so the text is copied before match is destroyed. Without a match
    // the result stays empty, and the ends_with checks fail.
    FcChar8* found = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &found) == FcResultMatch)
        file = reinterpret_cast<const char*>(found);
    if (match != nullptr) FcPatternDestroy(match);
    return file;
}

TEST(LendPageFonts, WritesWholeFontFilesOnceAndFindsThemUnderTheSheetsFamilies) {
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / fmt::format("ruvek-page-fonts-{}", ::getpid());
    fs::remove_all(folder);
    const AssetStore store(embedded_assets());
    const std::vector<PageFontFace> faces = stored_font_faces(store);
    // A newly created configuration holds no system fonts, so a match below can only be a file
    // lent here.
    FcConfig* config = FcConfigCreate();
    ASSERT_TRUE(lend_page_fonts(store, faces, folder / "fonts", config));

    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder / "fonts")) files.push_back(entry.path());
    EXPECT_EQ(files.size(), faces.size());
    for (const fs::path& file : files) {
        EXPECT_EQ(file.extension(), ".ttf") << file;
        EXPECT_EQ(file_checksum(file), 0xB1B0AFBAU) << file;
    }
    // fontconfig settles for the nearest font when none fits, so the file's name has to show that
    // family and weight were both met.
    EXPECT_TRUE(matched_file(config, "DM Sans", FC_WEIGHT_BOLD).ends_with("/fonts/dm-sans-latin-700-normal.ttf"));
    EXPECT_TRUE(matched_file(config, "DM Sans", FC_WEIGHT_REGULAR).ends_with("/fonts/dm-sans-latin-400-normal.ttf"));
    EXPECT_TRUE(matched_file(config, "JetBrains Mono", FC_WEIGHT_MEDIUM)
                    .ends_with("/fonts/jetbrains-mono-latin-500-normal.ttf"));
    FcConfigDestroy(config);

    // A second copy of the program finds the files as they are and leaves them.
    const auto written = fs::last_write_time(files.front());
    // The first configuration's fonts are unknown to this one, so lending must succeed again over
    // a folder already filled.
    FcConfig* again = FcConfigCreate();
    EXPECT_TRUE(lend_page_fonts(store, faces, folder / "fonts", again));
    EXPECT_EQ(fs::last_write_time(files.front()), written);
    FcConfigDestroy(again);
    fs::remove_all(folder);
}

} // namespace
} // namespace quav::platform
