/*
 * Builds draw.io files in memory, runs them through the reader and checks either the imported
 * diagrams or the exact words of the refusal. Small helpers make the input: one wraps cells in a
 * minimal page, and others pack that page by percent-encoding, raw deflate and base64, the reverse
 * of the way the reader unpacks it. The tests cover malformed and oversized files, page order and
 * names, percent-decoding, wrappers and geometry, then style look-ups. The last one hands names
 * and bytes to the format sniffer and checks which reader answers.
 */
#include "core/interchange/deflate.hpp"
#include "core/interchange/drawio_reader.hpp"
#include "core/interchange/sniff_diagram_format.hpp"

#include <gtest/gtest.h>

namespace quav::core::interchange {
namespace {

using vocabulary::ElementKind;
using vocabulary::RelKind;

// Packs three bytes into 24 bits and cuts them into four 6-bit indices into the alphabet. One or
// two bytes left over are padded with "=" to a full group of four, and empty input gives empty
// text.
std::string encode_base64(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size() because size() - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts matter where char is signed: a deflate byte such as 0xE9 would otherwise widen
        // to a negative number and set the bits of its neighbours.
        unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                     static_cast<unsigned char>(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out.push_back(kAlphabet[(v >> s) & 63]);
    }
    // One byte left fills two digits: "a" is 0x61, v is 0x610000, the indices are 24 and 16, and
    // the result is "YQ==".
    if (i + 1 == bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out += "==";
    } else if (i + 2 == bytes.size()) {
        unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out += "=";
    }
    return out;
}

// encodeURIComponent as draw.io applies it before compressing a page.
std::string uri_encoded(std::string_view text) {
    std::string out;
    // Taken as unsigned char because std::isalnum is undefined for negative values other than EOF,
    // and so that %02X prints two digits for bytes from 0x80 up.
    for (unsigned char c : text) {
        if (std::isalnum(c) || std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        // Room for "%", two hex digits and the terminating null.
        char buffer[4];
        std::snprintf(buffer, sizeof buffer, "%%%02X", c);
        out += buffer;
    }
    return out;
}

// The order counts: the reader undoes base64 first, then the deflate, and the percent-escapes
// last.
std::string compressed(std::string_view model) { return encode_base64(deflate_raw(uri_encoded(model))); }

// Cell 0 is the root and cell 1 the layer, so test shapes name parent="1". The text before `cells`
// is 63 characters long; the refusal test's column 89 is those 63, 25 more up to "Caf", and then
// the bad byte, so a change to this prefix moves that column.
std::string graph(std::string_view cells) {
    return "<mxGraphModel><root><mxCell id=\"0\"/><mxCell id=\"1\" parent=\"0\"/>" + std::string(cells) +
           "</root></mxGraphModel>";
}

constexpr std::string_view kOneShape =
    R"(<mxCell id="2" value="Shop" style="rounded=1;" vertex="1" parent="1"><mxGeometry x="10" y="20" width="120" height="60" as="geometry"/></mxCell>)";

DiagramImport read(std::string_view text, std::string name = "flow") {
    auto result = import_drawio(std::move(name), text);
    // EXPECT rather than ASSERT, since ASSERT can only return from a void function. The streamed
    // error() is evaluated only on failure, when there is an error to read.
    EXPECT_TRUE(result.has_value()) << result.error().text();
    // After a failure the caller gets an import without diagrams, which is why a test should
    // ASSERT the count before it indexes.
    return result ? std::move(*result) : DiagramImport{};
}

TEST(ImportDrawio, RefusesWhatItCannotReadWithItsOwnWords) {
    std::string deep;
    // With the mxfile element around them these make 301 levels, past the limit of 256.
    for (int i = 0; i < 300; ++i) deep += "<g>";
    for (int i = 0; i < 300; ++i) deep += "</g>";
    struct Case {
        std::string text;
        std::string_view starts_with;
    };
    // Only the start of each message is compared, so a row may stop before the detail in brackets.
    // The size row unpacks to 32 MiB plus one byte, the smallest page over the limit, and the
    // truncated row cuts a valid stream after three bytes, so the inflater runs out of input
    // instead of meeting bad data.
    const Case cases[] = {
        {"<mxfile><diagram>", "not valid draw.io XML (Start-end tags mismatch at offset 16)"},
        {"<!DOCTYPE x [<!ENTITY a \"aaaa\">]><mxfile/>",
         "not valid draw.io XML (document type declarations are not allowed)"},
        {"<mxfile>" + deep + "</mxfile>", "not valid draw.io XML (nested more than 256 levels deep)"},
        {"<mxfile><diagram>abc\ndef=</diagram></mxfile>", "a compressed page is not base64 ("},
        {"<mxfile><diagram>" + encode_base64("not deflate at all") + "</diagram></mxfile>",
         "a compressed page could not be inflated (Failed)"},
        {"<mxfile><diagram>" + encode_base64(deflate_raw("abcdef").substr(0, 3)) + "</diagram></mxfile>",
         "a compressed page could not be inflated (NeedsMoreInput)"},
        {"<mxfile><diagram>" + encode_base64(deflate_raw(std::string((32u << 20) + 1, 'a'))) + "</diagram></mxfile>",
         "a compressed page is too large (over 32 MB unpacked)"},
        {"<mxfile><diagram>  \n </diagram></mxfile>", "the draw.io file has no shapes"},
        {"<mxfile><diagram>" + compressed("<mxGraphModel><oops") + "</diagram></mxfile>", "not valid draw.io XML ("},
        {graph(""), "the draw.io file has no shapes"},
        // A Latin-1 byte in a packed page, percent-encoded as draw.io packs it and as it stands;
        // the file's own bytes are all ASCII, so only the unpacked page can show it.
        {"<mxfile><diagram name=\"Shop\">" +
             compressed(graph("<mxCell id=\"2\" value=\"Caf\xE9\" vertex=\"1\" parent=\"1\"/>")) + "</diagram></mxfile>",
         "the compressed page \u201cShop\u201d is not UTF-8: the byte 0xE9 at line 1, column 89 is no UTF-8 "
         "character (a Latin-1 or Windows-1252 text?)"},
        {"<mxfile><diagram>" + encode_base64(deflate_raw("<mxGraphModel>\nCaf\xE9")) + "</diagram></mxfile>",
         "the compressed page \u201cPage\u201d is not UTF-8: the byte 0xE9 at line 2, column 4 is no UTF-8 character"},
    };
    for (const auto& c : cases) {
        auto result = import_drawio("x", c.text);
        // Must stop the test before error() is read from a successful result. The text is cut to
        // 80 characters because some rows are very long.
        ASSERT_FALSE(result.has_value()) << c.text.substr(0, 80);
        EXPECT_TRUE(result.error().text().starts_with(c.starts_with)) << result.error().text();
    }
}

TEST(ImportDrawio, BombsAreRefusedAtTheirLimits) {
    // One page unpacks to at most 32 MiB; all pages of a file together to at most 256 MiB, so
    // nine full pages fail on the ninth without it being unpacked further.
    std::string full_page = encode_base64(deflate_raw(std::string(32u << 20, ' ')));
    std::string bomb = encode_base64(deflate_raw(std::string(40u << 20, ' ')));
    // Shows that the refusal comes from the unpacked size: deflate shrinks at most about 1032 to
    // 1, so 40 MiB of spaces become some 54,000 base64 characters.
    EXPECT_LT(bomb.size(), 100'000u);
    auto result = import_drawio("x", "<mxfile><diagram>" + bomb + "</diagram></mxfile>");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text(), "a compressed page is too large (over 32 MB unpacked)");

    std::string file = "<mxfile>";
    // Eight pages of 32 MiB make exactly 256 MiB, which still fits; the ninth goes over.
    for (int i = 0; i < 9; ++i) file += "<diagram>" + full_page + "</diagram>";
    file += "</mxfile>";
    result = import_drawio("x", file);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text(), "the compressed pages are too large together (over 256 MB unpacked)");

    // The budget counts what the inflater gives, not the decoded text a third of its size: nine
    // pages of 30 MiB of percent-escapes passed as 90 MB and were all held unpacked at once.
    std::string escaped = "<mxGraphModel><root>";
    // 10,485,760 escapes of three bytes are 30 MiB inflated, under the limit for one page. Eight
    // such pages come to about 240 MiB and the ninth to about 270, while decoded they would be
    // only 90.
    for (int i = 0; i < (10 << 20); ++i) escaped += "%20";
    escaped += "</root></mxGraphModel>";
    const std::string escaped_page = "<diagram>" + encode_base64(deflate_raw(escaped)) + "</diagram>";
    file = "<mxfile>";
    for (int i = 0; i < 9; ++i) file += escaped_page;
    file += "</mxfile>";
    result = import_drawio("x", file);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text(), "the compressed pages are too large together (over 256 MB unpacked)");
}

TEST(ImportDrawio, ReadsPlainAndCompressedPagesInOrder) {
    std::string file = "<mxfile><diagram>" + graph(kOneShape) + "</diagram><diagram name=\"Second %\">" +
                       compressed(graph(kOneShape)) + "</diagram></mxfile>";
    DiagramImport result = read(file);
    ASSERT_EQ(result.diagrams.size(), 2u);
    EXPECT_EQ(result.source, "drawio");
    // The first page has no name attribute and gets the default. The second shows that a lone % in
    // a page name is kept.
    EXPECT_EQ(result.diagrams[0].name, "Page");
    EXPECT_EQ(result.diagrams[1].name, "Second %");
    EXPECT_EQ(result.diagrams[1].elements, result.diagrams[0].elements);
    // The shape's parent is the layer, which is no vertex, so nothing is added to its own
    // position.
    EXPECT_EQ(result.diagrams[0].elements[0].bounds, (Bounds{10, 20, 120, 60}));

    DiagramImport bare = read(graph(kOneShape), "Order flow");
    // A bare mxGraphModel has no page name, so its one diagram takes the name passed in.
    ASSERT_EQ(bare.diagrams.size(), 1u);
    EXPECT_EQ(bare.diagrams[0].name, "Order flow");
}

TEST(ImportDrawio, PercentDecodingKeepsWhatIsNoEscape) {
    // %3Cb%3E is a b tag; a lone % and a % before one digit and a multi-byte character stay.
    std::string model = graph(R"(<mxCell id="2" value="%3Cb%3EA%3C/b%3E 100% 5%9é" vertex="1" parent="1"/>)");
    // Deflated without uri_encoded on purpose: `compressed` would escape each % as %25, and
    // decoding would then just give the model back.
    std::string raw = encode_base64(deflate_raw(model));
    DiagramImport result = read("<mxfile><diagram>" + raw + "</diagram></mxfile>");
    // The tags stay in the name because the cell's style has no html=1, so its label is read as
    // plain text.
    EXPECT_EQ(result.diagrams[0].elements[0].name, "<b>A</b> 100% 5%9é");
}

TEST(ImportDrawio, ReadsWrappersAndGeometryAsDrawioWritesThem) {
    std::string cells = R"(
      <UserObject label="From wrapper" id="7" placeholders="1" owner="ops"><mxCell value="ignored" vertex="1" parent="1"><mxGeometry x="1" y="2" width="oops" height="4" as="geometry"/></mxCell></UserObject>
      <mxCell id="8" value="Relative" vertex="1" parent="1"><mxGeometry x="5" y="5" width="10" height="10" relative="1" as="geometry"/></mxCell>
      <mxCell id="9" value="Huge" vertex="1" parent="1"><mxGeometry x="NaN" y="5" width="10" height="10" as="geometry"/></mxCell>
      <mxCell id="10" value="Inf" vertex="1" parent="1"><mxGeometry x="1" y="inf" width="10" height="10" as="geometry"/></mxCell>
      <mxCell id="11" value="Big" vertex="1" parent="1"><mxGeometry x="1e400" y="1" width="10" height="10" as="geometry"/></mxCell>)";
    DiagramImport result = read(graph(cells));
    const auto& elements = result.diagrams[0].elements;
    // A shape whose geometry is unusable is still imported; it only loses its bounds.
    ASSERT_EQ(elements.size(), 5u);
    // The id and label come from the wrapper, and the inner cell's own value is ignored.
    EXPECT_EQ(elements[0].source_id, "7");
    EXPECT_EQ(elements[0].name, "From wrapper");
    // A width that is no number counts as 0 and the other three numbers are kept, unlike the
    // non-finite positions below, which drop the bounds altogether.
    EXPECT_EQ(elements[0].bounds, (Bounds{1, 2, 0, 4}));
    EXPECT_EQ(elements[1].bounds, (Bounds{5, 5, 10, 10})); // a vertex keeps relative geometry
    EXPECT_EQ(elements[2].bounds, std::nullopt);           // NaN, infinity and overflow are no place
    EXPECT_EQ(elements[3].bounds, std::nullopt);
    EXPECT_EQ(elements[4].bounds, std::nullopt);
}

TEST(StyleValue, FindsExactKeys) {
    EXPECT_EQ(style_value("rounded=1;shape=table;", "shape"), "table");
    // A key with an empty value is present and gives empty text, whereas the bare key on the next
    // line has no value at all.
    EXPECT_EQ(style_value("shape=;", "shape"), "");
    EXPECT_EQ(style_value("shape;", "shape"), std::nullopt);
    EXPECT_EQ(style_value("Shape=table", "shape"), std::nullopt);
    EXPECT_TRUE(style_has_key("text;html=1", "text"));
    EXPECT_TRUE(style_has_key("text;html=1", "html"));
    // Keys are matched whole, so the beginning of a longer key does not count.
    EXPECT_FALSE(style_has_key("text;html=1", "htm"));
}

TEST(SniffDiagramFormat, PicksTheReaderByNameAndContent) {
    struct Case {
        std::string_view name;
        std::string bytes;
        std::string_view outcome; // the source read, or the start of the error
    };
    std::string drawio = graph(kOneShape);
    // Content can overrule a name, as with zip bytes called .drawio, and a .vsdx or .vsd name can
    // overrule draw.io content. Extensions match in either case, and .txt rows are decided by what
    // the text holds.
    const Case cases[] = {
        // The Visio reader answers: the zip reader's message.
        {"x.drawio", std::string("PK\x03\x04rest", 8), "not a zip file (no central directory)"},
        {"X.VSDX", drawio, "not a zip file (no central directory)"},
        {"old.vsd", drawio, "This is an old binary Visio file (.vsd)."},
        {"a.txt", "<?xml?>" + drawio, "drawio"},
        {"a.xml", drawio, "drawio"},
        {"a.dio", "garbage", "not valid draw.io XML"},
        // A byte that is no UTF-8 is refused with its place, not read as U+FFFD.
        {"a.drawio", "\xFF" + drawio, "a.drawio is not UTF-8: the byte 0xFF at line 1, column 1 is no UTF-8 character"},
        {"a.txt", "  \n workspace {\nmodel {\na = person \"A\"\n}\n}", "structurizr"},
        // A workspace that opens with the DSL's comments, of each kind, is still one.
        {"a.txt", "# The bank\n// its systems\n/* drawn\n by hand */ workspace {\nmodel {\na = person \"A\"\n}\n}", "structurizr"},
        {"a.txt", "# only a comment, no line feed", "Not a diagram"},
        {"a.txt", "/* never closed workspace", "Not a diagram"},
        {"a.txt", "x @startuml\nPerson(a, \"A\")", "plantuml"},
        // Mermaid's C4 diagrams are C4-PlantUML's macros under a type line, comments before it.
        {"a.txt", "%% the bank\n\nC4Context\n  Person(a, \"A\")", "mermaid"},
        {"c.mmd", "C4Deployment\nDeployment_Node(n, \"N\")", "mermaid"},
        {"f.mmd", "flowchart LR\n  a --> b", "Only Mermaid's C4 diagrams are read here"},
        {"a.txt", "title C4Context\nhello", "Not a diagram"},
        {"a.txt", "hello",
         "Not a diagram this app reads: draw.io (.drawio, .xml), Visio (.vsdx), Structurizr DSL (.dsl), "
         "PlantUML (.puml) or a Mermaid C4 diagram (.mmd)."},
    };
    for (const auto& c : cases) {
        auto result = sniff_diagram_format(c.name, c.bytes);
        // Success and failure become one string, so a row can expect either a source or the start
        // of an error.
        std::string got = result ? result->source : result.error().text();
        EXPECT_TRUE(got.starts_with(c.outcome)) << c.name << ": " << got;
    }
    auto named = sniff_diagram_format("dir/Order flow.drawio", drawio);
    ASSERT_TRUE(named.has_value());
    // The directory and the extension are both dropped from the name.
    EXPECT_EQ(named->name, "Order flow");
}

} // namespace
} // namespace quav::core::interchange
