/*
 * Checks the cleaning by exact text: each case gives a picture and the very string that must come
 * out, so a change in escaping, attribute order or self-closed tags fails as surely as something
 * harmful let through. The tables without a class prefix go through one shared runner, which also
 * cleans the expected text again; the table with a prefix has its own loop. Refusals are compared
 * with the empty text, and the nesting tests build their pictures by depth.
 */
#include "core/publish/sanitize_svg.hpp"

#include <gtest/gtest.h>

namespace quav::core::publish {
namespace {

// The root tag is spelled just as the writer puts it out, so the same text can stand in the input
// and in the expected picture.
constexpr std::string_view kOpen = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">";

// The inside is pasted in unescaped, so a case can hold malformed or forbidden markup as it
// stands.
std::string picture(std::string_view inside) { return std::string(kOpen) + std::string(inside) + "</svg>"; }

TEST(SanitizeSvg, KeepsADrawingWhole) {
    // Holds only what the allow-list admits, already in the writer's form: double quotes, empty
    // elements closed in their own tag, ampersands and angle brackets escaped in text. That is why
    // input and output can be compared as one string. The fill by url(#m), the link to "#m" and
    // the embedded PNG are the permitted counterparts of the remote loads the next test expects to
    // lose.
    const std::string drawing = picture(
        "<defs><marker id=\"m\" refX=\"1\"><path d=\"M0 0L1 1\"/></marker></defs>"
        "<g transform=\"translate(1 2)\"><rect x=\"1\" y=\"2\" width=\"3\" height=\"4\" fill=\"url(#m)\" "
        "style=\"stroke:#333;stroke-width:2\"/><text x=\"1\" font-family=\"DM Sans\">A &amp; B &lt;C&gt;</text>"
        "<image href=\"data:image/png;base64,iVBORw0KGgo=\" width=\"1\" height=\"1\"/><use href=\"#m\"/></g>");
    EXPECT_EQ(sanitize_svg(drawing), drawing);
}

// One row of a table. When the row goes through run(), the expected text is used as an input too,
// so it must be a picture that needs no further cleaning.
struct Case {
    const char* name;
    std::string input;
    std::string expected;
};

void run(const std::vector<Case>& cases) {
    for (const auto& entry : cases) {
        // Puts the row's name into the message of a failed check; without it a failure would not
        // say which row of the table it came from.
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(sanitize_svg(entry.input), entry.expected);
        // A clean picture cleans to itself: what the writer puts out reads back as the same tree.
        EXPECT_EQ(sanitize_svg(entry.expected), entry.expected);
    }
}

TEST(SanitizeSvg, RemovesWhateverCouldRunOrLoad) {
    // A forbidden element can go in two ways: script and foreignObject go with all they hold,
    // while the link around a text goes alone and its text stays. A refused attribute leaves its
    // element behind, so a remote picture comes out as an image without href. The prefix "data:"
    // is matched in lower case only, and of an attribute given twice the first stays: x="1" wins
    // over x="3".
    const std::vector<Case> cases = {
        {"script element", picture("<script>alert(1)</script><rect/>"), picture("<rect/>")},
        {"upper-case script", picture("<SCRIPT>alert(1)</SCRIPT><rect/>"), picture("<rect/>")},
        {"event handler on the root", "<svg xmlns=\"http://www.w3.org/2000/svg\" onload=\"alert(1)\"><rect/></svg>",
         "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect/></svg>"},
        {"event handler on a shape", picture("<rect onclick=\"x()\" width=\"1\"/>"), picture("<rect width=\"1\"/>")},
        {"foreign object", picture("<foreignObject><iframe src=\"x\"/></foreignObject><g/>"), picture("<g/>")},
        {"encoded script link",
         picture("<a href=\"&#106;avascript:alert(1)\"><text>go</text></a>"), picture("<text>go</text>")},
        {"script link on use", picture("<use href=\" javascript:alert(1)\"/>"), picture("<use/>")},
        {"animation setting a link", picture("<set attributeName=\"href\" to=\"javascript:alert(1)\"/><rect/>"),
         picture("<rect/>")},
        {"animate", picture("<animate attributeName=\"x\" values=\"1;2\"/><rect/>"), picture("<rect/>")},
        {"style element with import", picture("<style>@import url(https://x.test/a.css);</style><rect/>"), picture("<rect/>")},
        {"style attribute loading a font", picture("<text style=\"font-family:x;src:url(https://x.test/f)\">t</text>"),
         picture("<text>t</text>")},
        {"escaped style", picture("<rect style=\"b\\65havior:url(x)\"/>"), picture("<rect/>")},
        {"remote image", picture("<image href=\"https://x.test/a.png\"/>"), picture("<image/>")},
        {"data link in another spelling", picture("<image href=\"daTa:image/png;base64,AAAA\"/>"), picture("<image/>")},
        {"svg inside a data link", picture("<image href=\"data:image/svg+xml;base64,PHN2Zz4=\"/>"), picture("<image/>")},
        {"remote fill", picture("<rect fill=\"url(https://x.test/#g)\"/>"), picture("<rect/>")},
        {"comment and processing instruction", picture("<!-- </template> --><?x y?><rect/>"), picture("<rect/>")},
        {"character data becomes text", picture("<text><![CDATA[</template><img src=x>]]></text>"),
         picture("<text>&lt;/template&gt;&lt;img src=x&gt;</text>")},
        {"empty character data", picture("<text><![CDATA[]]></text>"), picture("<text/>")},
        {"iframe, object and embed", picture("<iframe/><object/><embed/><rect/>"), picture("<rect/>")},
        {"unknown attribute", picture("<rect formaction=\"x\" data-x=\"1\"/>"), picture("<rect/>")},
        {"controls hiding a script link", picture("<rect fill=\"java&#12;script:x\" style=\"java\x0cscript:x\"/>"),
         picture("<rect/>")},
        {"an attribute given again", picture("<rect x=\"1\" y=\"2\" x=\"3\"/>"), picture("<rect x=\"1\" y=\"2\"/>")},
    };
    run(cases);
}

// What XML 1.0 forbids would be written back as a reference no XML reader accepts.
// The site keeps no style sheet: a rule naming one class is written onto the elements of that
// class, before their own style, and checked as a style is; any other rule goes with the sheet.
TEST(SanitizeSvg, WritesEachRuleOfOneClassOntoItsElements) {
    // The sheet's order decides, not the order in the class attribute: with .b before .a, class "
    // a  b" gets fill:blue;fill:red, so the later rule wins as it would in a sheet. Joining adds a
    // semicolon only where the rule lacks one: "fill:red;" and "fill:blue" give one between them,
    // not two. The joined style is judged as a whole, so a class rule that loads from elsewhere
    // also costs the element its own stroke:red. A rule cut off by the sheet's end is still
    // written, as far as it goes.
    const std::vector<Case> cases = {
        {"a class's rule", picture("<style>.a{fill:red}</style><rect class=\"a\"/>"),
         picture("<rect class=\"a\" style=\"fill:red\"/>")},
        {"the element's own style after it",
         picture("<style>.a{fill:red;}</style><rect class=\"a\" style=\"fill:blue\"/>"),
         picture("<rect class=\"a\" style=\"fill:red;fill:blue\"/>")},
        {"two classes in the sheet's order", picture("<style>.b{fill:blue}.a{fill:red}</style><rect class=\" a  b\"/>"),
         picture("<rect class=\" a  b\" style=\"fill:blue;fill:red\"/>")},
        {"a name is a whole class", picture("<style>.a{fill:red}</style><rect class=\"ab a-b\"/>"),
         picture("<rect class=\"ab a-b\"/>")},
        {"fonts, imports and other selectors go with the sheet",
         picture("<style>@import url(x.css);@font-face{font-family:x;src:url(data:font/woff2;base64,AA)}"
                 "@media print{.a{fill:red}}rect{fill:red}.a rect{fill:red}#i{fill:red}.a,.b{fill:red}"
                 ".a{fill:green}</style><rect class=\"a\" id=\"i\"/>"),
         picture("<rect class=\"a\" id=\"i\" style=\"fill:green\"/>")},
        {"comments and braces in strings",
         picture("<style>/* .a{fill:red} */.a{font-family:\"x}y\";fill:red}</style><text class=\"a\">t</text>"),
         picture("<text class=\"a\" style=\"font-family:&quot;x}y&quot;;fill:red\">t</text>")},
        {"an important rule goes", picture("<style>.a{fill:red!important}</style><rect class=\"a\"/>"),
         picture("<rect class=\"a\"/>")},
        {"a rule that loads goes with the element's style",
         picture("<style>.a{fill:url(https://x.test/#g)}</style><rect class=\"a\" style=\"stroke:red\"/>"),
         picture("<rect class=\"a\"/>")},
        {"a sheet anywhere, in character data",
         picture("<rect class=\"a\"/><g><style><![CDATA[.a{fill:red}]]></style></g>"),
         picture("<rect class=\"a\" style=\"fill:red\"/><g/>")},
        {"the root's class", "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"a\"><style>.a{fill:red}</style></svg>",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"a\" style=\"fill:red\"/>"},
        {"a sheet that never closes", picture("<style>.a{fill:red}.b{fill:</style><rect class=\"a b\"/>"),
         picture("<rect class=\"a b\" style=\"fill:red;fill:\"/>")},
    };
    run(cases);
}

// Under a prefix the rules stand in one sheet of the cleaning's own, their classes renamed; a
// rule that could not stand there as it would in a style attribute sends the picture the way
// without a prefix, so nothing passes that a style attribute would not let pass.
TEST(SanitizeSvg, KeepsRulesOfOneClassInOneSheetUnderAPrefix) {
    // Builds the expected picture with the cleaning's own sheet as the root's first child. The
    // rules are passed with their classes already renamed, so the table shows the final names.
    const auto sheet = [](std::string_view rules, std::string_view inside) {
        return picture("<style>" + std::string(rules) + "</style>" + std::string(inside));
    };
    // The first rows keep a sheet; there only a class that a kept rule names is renamed, so class
    // " a  b c" becomes "p-a p-b c", and .b, whose only rule was an important one, stays "b". An
    // empty rule gives neither a sheet nor a new name. From the string with a brace on, one rule
    // that cannot stand in the sheet sends the whole picture the other way: .b{fill:blue} beside
    // it is then written onto the element as well, and no class is renamed.
    const std::vector<Case> cases = {
        {"a class's rule", picture("<style>.a{fill:red}</style><rect class=\"a\"/>"),
         sheet(".p-a{fill:red}", "<rect class=\"p-a\"/>")},
        {"the element's own style stays its own",
         picture("<style>.a{fill:red;}</style><rect class=\"a\" style=\"fill:blue\"/>"),
         sheet(".p-a{fill:red;}", "<rect class=\"p-a\" style=\"fill:blue\"/>")},
        {"rules in the sheets' order, only named classes renamed",
         picture(
             "<style>.b{fill:blue}.a{fill:red}</style><rect class=\" a  b c\"/><g><style>.b{stroke:red}</style></g>"),
         sheet(".p-b{fill:blue}.p-a{fill:red}.p-b{stroke:red}", "<rect class=\"p-a p-b c\"/><g/>")},
        {"fonts, imports, other selectors and important rules go",
         picture("<style>@import url(x.css);@font-face{font-family:x;src:url(data:font/woff2;base64,AA)}"
                 "rect{fill:red}.a rect{fill:red}#i{fill:red}.b{fill:red!important}.a{fill:green}</style>"
                 "<rect class=\"a b\" id=\"i\"/>"),
         sheet(".p-a{fill:green}", "<rect class=\"p-a b\" id=\"i\"/>")},
        {"the root's class", "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"a\"><style>.a{fill:red}</style></svg>",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"p-a\"><style>.p-a{fill:red}</style></svg>"},
        {"a rule of nothing writes no sheet", picture("<style>.a{}</style><rect class=\"a\"/>"),
         picture("<rect class=\"a\"/>")},
        {"a string with a brace is written onto the elements",
         picture("<style>.a{font-family:\"x}y\";fill:red}.b{fill:blue}</style><text class=\"a b\">t</text>"),
         picture("<text class=\"a b\" style=\"font-family:&quot;x}y&quot;;fill:red;fill:blue\">t</text>")},
        {"a tag's bracket in character data",
         picture("<style><![CDATA[.a{font-family:\"</style>\"}]]></style><rect class=\"a\"/>"),
         picture("<rect class=\"a\" style=\"font-family:&quot;&lt;/style>&quot;\"/>")},
        {"an entity", picture("<style>.a{font-family:\"&amp;lt;\"}</style><rect class=\"a\"/>"),
         picture("<rect class=\"a\" style=\"font-family:&quot;&amp;lt;&quot;\"/>")},
        {"a rule that loads",
         picture("<style>.a{fill:url(https://x.test/#g)}.b{fill:red}</style><rect class=\"a b\"/>"),
         picture("<rect class=\"a b\"/>")},
        {"a backslash", picture("<style>.a{fill:r\\65 d}</style><rect class=\"a\"/>"), picture("<rect class=\"a\"/>")},
        {"a comment", picture("<style>.a{fill:/**/red}</style><rect class=\"a\"/>"),
         picture("<rect class=\"a\" style=\"fill:/**/red\"/>")},
        {"a control XML forbids", picture("<style>.a{fill:r&#1;ed}</style><rect class=\"a\"/>"),
         picture("<rect class=\"a\" style=\"fill:red\"/>")},
    };
    // Does not go through run(): cleaning these results again without a prefix would write the
    // sheet's rules onto the elements, so the expected text would not come back unchanged.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // The prefix is put before the name as given, hyphen included: class a becomes p-a.
        EXPECT_EQ(clean_svg(entry.input, "p-").text, entry.expected);
    }
}

TEST(SanitizeSvg, DropsCharactersXmlForbids) {
    // Some literals are split in two because a hex escape in C++ takes every hex digit that
    // follows: in "\xFF" "b" the b would otherwise become part of the escape. A forbidden
    // character is dropped, while a byte that is no UTF-8 is replaced by U+FFFD, so the two cases
    // differ in what they leave. In the last row the removed script no longer parts the texts, so
    // the blank after it joins the "a" and is kept.
    const std::vector<Case> cases = {
        {"control references in text", picture("<text>a&#14;b&#x1F;c</text>"), picture("<text>abc</text>")},
        {"control reference in an attribute", picture("<rect id=\"a&#1;b\"/>"), picture("<rect id=\"ab\"/>")},
        {"text of controls only", picture("<text>&#2;</text>"), picture("<text/>")},
        {"controls in character data", picture("<text><![CDATA[\x0b]]></text>"), picture("<text/>")},
        {"noncharacters", picture("<text>a\xEF\xBF\xBE" "b&#xFFFF;</text>"), picture("<text>ab</text>")},
        {"tab and line feed stay, a carriage return reads as the line feed it would become",
         picture("<text>a&#9;b&#10;c&#13;</text>"), picture("<text>a\tb\nc\n</text>")},
        {"byte that is no UTF-8", picture("<text>a\xFF" "b</text>"), picture("<text>a\xEF\xBF\xBD" "b</text>")},
        // A reader skips a text of blanks alone, so none is written.
        {"blanks left beside controls", picture("<g/>&#1;\t\x06<g/>"), picture("<g/><g/>")},
        {"character data of blanks", picture("<text><![CDATA[ \t]]></text>"), picture("<text/>")},
        {"blanks after text, once one text", picture("<text>a<script/>\x01 </text>"), picture("<text>a </text>")},
    };
    run(cases);
}

TEST(SanitizeSvg, RefusesWhatIsNotOneSvgDocument) {
    // In turn an empty input, a tag that never ends, a root other than svg, and a group closed by
    // the wrong tag. None is repaired in part; each gives the empty text.
    for (const std::string_view input : {"", "<svg", "<html><script>x</script></html>", "<svg><g></svg>"}) {
        EXPECT_EQ(sanitize_svg(input), "") << input;
    }
    // Entities a document declares are never expanded.
    EXPECT_EQ(sanitize_svg("<!DOCTYPE svg [<!ENTITY x \"<script>\">]><svg><text>&x;</text></svg>"),
              "<svg><text>&amp;x;</text></svg>");
}

// Puts the inner markup into the innermost of `depth` groups: depth 2 gives two opening tags, the
// inner text, two closing tags. With an empty inner text the innermost group is written as a pair
// of tags, which the writer would shorten, so an expected picture needs something inside.
std::string nested_groups(int depth, std::string_view inner) {
    std::string deep(kOpen);
    for (int i = 0; i < depth; ++i) deep += "<g>";
    deep += inner;
    for (int i = 0; i < depth; ++i) deep += "</g>";
    return deep + "</svg>";
}

TEST(SanitizeSvg, RefusesPicturesNestedPastTheCap) {
    // Cutting the script frees the whole nest below it: 200,000 groups crashed the program.
    EXPECT_EQ(sanitize_svg(nested_groups(200'000, "")), "");
    // The depth counts even within an element that would be cut: the nest sits inside a script,
    // yet the picture is refused whole instead of coming back without it.
    EXPECT_EQ(sanitize_svg(picture("<script>" + nested_groups(200'000, "") + "</script>")), "");
    // Far past the cap of 200, but much shallower than the nests above, so the refusal is seen to
    // come from the cap and not from sheer size.
    EXPECT_EQ(sanitize_svg(nested_groups(5000, "<rect/>")), "");
    // Below the cap a picture is cleaned as usual, however deep the removed element sits. The two
    // depths, 150 and 5000, leave the exact limit unchecked.
    EXPECT_EQ(sanitize_svg(nested_groups(150, "<script/><rect/>")), nested_groups(150, "<rect/>"));
}

} // namespace
} // namespace quav::core::publish
