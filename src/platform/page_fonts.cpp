/*
 * Turns the web fonts that stored style sheets name into plain font files that fontconfig can
 * find. The work runs in two stages: stored_font_faces walks the store's sheets, using
 * page_font_faces to read their rules and resolve font URLs to store keys, and lend_page_fonts
 * then takes such a list and does the writing and registering. In that second stage plain_font
 * rebuilds the font from its tables, the result is written to disk, and fontconfig is asked for
 * the names inside it. Where those names differ from the sheet's family, alias rules are collected
 * and loaded once after the last face. The only state that outlives a call is the font folder and
 * the caller's FcConfig.
 */
#include "platform/page_fonts.hpp"

#include "base/file_replace.hpp"

#include <fmt/format.h>

#include <glib.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <bit>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

namespace quav::platform {

namespace {

constexpr std::string_view kSpace = " \t\r\n";

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    // A character outside kSpace exists once the check above has passed, so find_last_not_of
    // cannot return npos here.
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::string_view unquoted(std::string_view text) {
    text = trimmed(text);
    // The size check keeps a lone quote mark from counting as both its own opening and closing
    // quote. Only one matching pair is removed.
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        return text.substr(1, text.size() - 2);
    return text;
}

// The value of `property` in a rule's body, up to its semicolon.
std::string_view property_value(std::string_view body, std::string_view property) {
    // A hit counts only as a whole property name, so the search goes on past others: "family"
    // inside "font-family: X" follows a hyphen, and "src" inside "/src/a.woff2" follows a slash.
    for (std::size_t at = body.find(property); at != std::string_view::npos; at = body.find(property, at + 1)) {
        const bool starts_name = at == 0 || body[at - 1] == ';' || body[at - 1] == '{' || kSpace.contains(body[at - 1]);
        std::string_view rest = trimmed(body.substr(at + property.size()));
        if (!starts_name || !rest.starts_with(':')) continue;
        rest.remove_prefix(1);
        // Without a semicolon find gives npos and substr takes the rest, so the last declaration
        // of a rule may leave it out.
        return trimmed(rest.substr(0, rest.find(';')));
    }
    return {};
}

// `url` read from the folder of the sheet at `sheet_key`, as a store key.
std::string resolved(std::string_view url, std::string_view sheet_key) {
    // A rooted URL already has the form of a store key and is returned untouched, with no dot
    // segments resolved.
    if (url.starts_with('/')) return std::string(url);
    std::vector<std::string_view> parts;
    auto split_into = [&parts](std::string_view path) {
        while (!path.empty()) {
            const auto slash = path.find('/');
            const std::string_view part = path.substr(0, slash);
            if (part == "..") {
                // Going up from the root stays at the root, so surplus ".." segments are dropped.
                if (!parts.empty()) parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            if (slash == std::string_view::npos) break;
            path.remove_prefix(slash + 1);
        }
    };
    // Only the sheet's folder is split, up to its last slash. For the sheet "/styles/a.css" the
    // parts start as "styles"; the URL "../fonts/b.woff2" removes that and adds its own two,
    // giving "/fonts/b.woff2".
    split_into(sheet_key.substr(0, sheet_key.rfind('/') + 1));
    split_into(url);
    std::string key;
    for (const std::string_view part : parts) key.append("/").append(part);
    return key;
}

// The families fontconfig reads from the font file at `path`, or none when it reads no font.
std::set<std::string> families_inside(const std::filesystem::path& path) {
    std::set<std::string> families;
    int count = 0;
    // Index 0 asks for the first face in the file. The returned pattern belongs to this function,
    // while the family strings belong to the pattern, so they are copied before it is destroyed.
    FcPattern* pattern = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0, nullptr, &count);
    if (pattern == nullptr) return families;
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &family) == FcResultMatch; ++i)
        families.emplace(reinterpret_cast<const char*>(family));
    FcPatternDestroy(pattern);
    return families;
}

bool holds_bytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ifstream in(path, std::ios::binary);
    // A file that is missing or cannot be opened counts as different, which makes the caller write
    // it.
    if (!in) return false;
    const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return held == bytes;
}

std::string xml_escaped(std::string_view text) {
    // The length is passed because a string_view need not end in a null byte. GLib allocates the
    // result, so it is copied and then freed.
    gchar* escaped = g_markup_escape_text(text.data(), static_cast<gssize>(text.size()));
    std::string out = escaped;
    g_free(escaped);
    return out;
}

// Ties the library to a scope, so that each early return in plain_font releases it. A failed start
// leaves the pointer null, which plain_font checks before use.
struct FreeTypeLibrary {
    FT_Library library = nullptr;
    FreeTypeLibrary() { FT_Init_FreeType(&library); }
    ~FreeTypeLibrary() { FT_Done_FreeType(library); }
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
};

// Appends the high byte first, since font files are big-endian: 0x0102 becomes the bytes 01 02.
// Bits above the low sixteen are dropped.
void put_u16(std::string& out, std::uint32_t value) {
    out += static_cast<char>((value >> 8) & 0xff);
    out += static_cast<char>(value & 0xff);
}

void put_u32(std::string& out, std::uint32_t value) {
    put_u16(out, value >> 16);
    put_u16(out, value & 0xffff);
}

// The sum of the big-endian 32-bit words of `data`, its last word padded with zeros.
std::uint32_t table_checksum(std::string_view data) {
    // Unsigned arithmetic wraps modulo 2^32, as the font format's checksum requires. The five
    // bytes 00 01 00 00 80 give 0x00010000 + 0x80000000 = 0x80010000.
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at < data.size(); at += 4) {
        std::uint32_t word = 0;
        for (std::size_t i = 0; i < 4; ++i)
            word = (word << 8) | (at + i < data.size() ? static_cast<unsigned char>(data[at + i]) : 0U);
        sum += word;
    }
    return sum;
}

// Relies on the first four bytes that plain_font writes: "OTTO" when there is a 'CFF ' table, the
// TrueType version number otherwise.
std::string_view outlines_extension(std::string_view font) { return font.starts_with("OTTO") ? ".otf" : ".ttf"; }

// The font as a plain TrueType or OpenType file. The text layout under the SVG reader shapes
// with a library that reads only plain font files and passes over compressed web fonts (WOFF,
// WOFF2), which FreeType alone unpacks: the tables it reads back are written out as they are.
std::optional<std::string> plain_font(std::string_view bytes) {
    FreeTypeLibrary freetype;
    if (freetype.library == nullptr) return std::nullopt;
    FT_Face face = nullptr;
    // FreeType does not copy the memory it is given, so `bytes` must stay alive until
    // FT_Done_Face.
    if (FT_New_Memory_Face(freetype.library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                           static_cast<FT_Long>(bytes.size()), 0, &face) != 0)
        return std::nullopt;
    struct Table {
        FT_ULong tag = 0;
        std::string data;
    };
    std::vector<Table> tables;
    FT_ULong count = 0;
    // With a null tag the call reports the number of tables instead of describing one. A font not
    // built from such tables fails here, leaves the list empty and ends as nullopt.
    if (FT_Sfnt_Table_Info(face, 0, nullptr, &count) == 0) {
        for (FT_ULong i = 0; i < count; ++i) {
            Table table;
            FT_ULong length = 0;
            if (FT_Sfnt_Table_Info(face, static_cast<FT_UInt>(i), &table.tag, &length) != 0) continue;
            table.data.resize(length);
            if (FT_Load_Sfnt_Table(face, table.tag, 0, reinterpret_cast<FT_Byte*>(table.data.data()), &length) != 0)
                continue;
            tables.push_back(std::move(table));
        }
    }
    FT_Done_Face(face);
    if (tables.empty()) return std::nullopt;
    // The format wants its table directory in ascending tag order, so that readers can search it
    // by halves.
    std::ranges::sort(tables, {}, &Table::tag);

    constexpr FT_ULong kHead = 0x68656164;   // 'head'
    constexpr FT_ULong kCff = 0x43464620;    // 'CFF '
    constexpr std::size_t kAdjustmentAt = 8; // checkSumAdjustment, within 'head'
    const bool outlines_in_cff = std::ranges::any_of(tables, [](const Table& table) { return table.tag == kCff; });
    const auto number = static_cast<std::uint32_t>(tables.size());
    // The next header fields describe that search, from the largest power of two not above the
    // table count. With 10 tables the power is 8, and the fields are 128, 3 and 160 - 128 = 32.
    // The count is at least 1 here, so the power is never zero.
    const std::uint32_t power = std::bit_floor(number);
    std::string font;
    put_u32(font, outlines_in_cff ? 0x4F54544FU : 0x00010000U);
    put_u16(font, number);
    put_u16(font, power * 16);
    put_u16(font, static_cast<std::uint32_t>(std::countr_zero(power)));
    put_u16(font, number * 16 - power * 16);
    // Table data starts after the 12-byte header and one 16-byte directory entry per table: at 172
    // for 10 tables.
    std::size_t offset = 12 + 16 * tables.size();
    std::size_t head_at = 0;
    for (Table& table : tables) {
        // The adjustment field must be zero while both the table's own checksum and the whole
        // file's are taken, so it is cleared before either.
        if (table.tag == kHead && table.data.size() >= kAdjustmentAt + 4) table.data.replace(kAdjustmentAt, 4, 4, '\0');
        put_u32(font, static_cast<std::uint32_t>(table.tag));
        put_u32(font, table_checksum(table.data));
        put_u32(font, static_cast<std::uint32_t>(offset));
        put_u32(font, static_cast<std::uint32_t>(table.data.size()));
        if (table.tag == kHead) head_at = offset;
        // The directory holds the true length, but the next table starts on a multiple of four: a
        // table of 54 bytes moves the offset by 56. The padding written in the loop below must
        // agree with this.
        offset += (table.data.size() + 3) / 4 * 4;
    }
    for (const Table& table : tables) {
        font += table.data;
        // The outer remainder keeps a table whose size is already a multiple of four from gaining
        // four more bytes.
        font.append((4 - table.data.size() % 4) % 4, '\0');
    }
    // Zero can stand for "no 'head' table" because real offsets lie beyond the header. The
    // adjustment is written last, as it depends on all the other bytes, and brings the sum of the
    // whole file to 0xB1B0AFBA.
    if (head_at != 0) {
        std::string adjustment;
        put_u32(adjustment, 0xB1B0AFBAU - table_checksum(font));
        font.replace(head_at + kAdjustmentAt, 4, adjustment);
    }
    return font;
}

} // namespace

std::vector<PageFontFace> page_font_faces(std::string_view sheet, std::string_view sheet_key) {
    std::vector<PageFontFace> faces;
    constexpr std::string_view kRule = "@font-face";
    for (std::size_t at = sheet.find(kRule); at != std::string_view::npos; at = sheet.find(kRule, at + kRule.size())) {
        const auto open = sheet.find('{', at);
        const auto close = open == std::string_view::npos ? open : sheet.find('}', open);
        // Without a closing brace from here on, no later rule can be complete either, so the scan
        // ends rather than moving on.
        if (close == std::string_view::npos) break;
        const std::string_view body = sheet.substr(open + 1, close - open - 1);
        const std::string_view family = unquoted(property_value(body, "font-family"));
        const std::string_view source = property_value(body, "src");
        // Only the first url( of the source list is used; later alternatives are not looked at.
        const auto url_at = source.find("url(");
        const auto url_end = url_at == std::string_view::npos ? url_at : source.find(')', url_at);
        if (family.empty() || url_end == std::string_view::npos) continue;
        const std::string_view url = unquoted(source.substr(url_at + 4, url_end - url_at - 4));
        // Data inside the sheet has no file in the store to look up.
        if (url.empty() || url.starts_with("data:")) continue;
        faces.push_back({std::string(family), resolved(url, sheet_key)});
    }
    return faces;
}

std::vector<PageFontFace> stored_font_faces(const AssetStore& store) {
    std::vector<PageFontFace> faces;
    for (const EmbeddedFile& file : store.entries()) {
        if (!file.key.ends_with(".css")) continue;
        const auto sheet = store.lookup(file.key);
        if (!sheet) continue;
        for (PageFontFace& face : page_font_faces(*sheet, file.key)) {
            // Faces are compared by file alone, so the first rule that names a file decides its
            // family.
            const bool known =
                std::ranges::any_of(faces, [&face](const PageFontFace& seen) { return seen.key == face.key; });
            if (!known && store.contains(face.key)) faces.push_back(std::move(face));
        }
    }
    return faces;
}

// Stops at the first failure; files already written and faces already added to `config` stay
// there.
base::CoreResult<void> lend_page_fonts(const AssetStore& store, const std::vector<PageFontFace>& faces,
                                       const std::filesystem::path& folder, FcConfig* config) {
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code)
        return std::unexpected(
            base::CoreError::io(fmt::format("could not make the font folder {}: {}", folder.string(), code.message())));
    // Each family the sheets give is asked for first under the names inside its files.
    std::set<std::pair<std::string, std::string>> aliases;
    for (const PageFontFace& face : faces) {
        const auto stored = store.lookup(face.key);
        // A face whose file the store lacks is passed over, whereas one that is stored but cannot
        // be unpacked is an error.
        if (!stored) continue;
        const auto bytes = plain_font(*stored);
        if (!bytes) return std::unexpected(base::CoreError::io(fmt::format("could not read the font {}", face.key)));
        const std::filesystem::path path =
            folder / std::filesystem::path(face.key).filename().replace_extension(outlines_extension(*bytes));
        // Another copy of the program may be reading the file: it is replaced only when it differs,
        // and then whole.
        if (!holds_bytes(path, *bytes)) {
            if (auto written = base::replace_file(path, *bytes); !written)
                return std::unexpected(base::CoreError::io(
                    fmt::format("could not write {}: {}", path.string(), written.error().message())));
        }
        const std::set<std::string> inside = families_inside(path);
        if (inside.empty())
            return std::unexpected(base::CoreError::io(fmt::format("could not read the font {}", path.string())));
        if (FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str())) == FcFalse)
            return std::unexpected(base::CoreError::io(fmt::format("could not read the font {}", path.string())));
        // A font that already carries the sheet's family name is found without an alias. For the
        // others the set keeps one pair however many files, such as several weights, share the
        // same two names.
        if (inside.contains(face.family)) continue;
        for (const std::string& name : inside) aliases.emplace(face.family, name);
    }
    if (aliases.empty()) return {};
    std::string rules = "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig>";
    for (const auto& [family, name] : aliases) {
        // The prefer element places the name inside the file ahead of the sheet's family in a
        // lookup. Both names are escaped because a character such as & would break the XML.
        rules +=
            fmt::format("<alias binding=\"strong\"><family>{}</family><prefer><family>{}</family></prefer></alias>",
                        xml_escaped(family), xml_escaped(name));
    }
    rules += "</fontconfig>";
    if (FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(rules.c_str()), FcFalse) == FcFalse)
        return std::unexpected(base::CoreError::io("could not name the pages' fonts"));
    return {};
}

} // namespace quav::platform
