#include "platform/svg_text_survey.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace quav::platform {
namespace {

TEST(SvgTextSurvey, NamesTheCharactersTextsDrawAndCountsTheFaintTexts) {
    struct Case {
        std::string_view svg;
        std::u32string_view characters;
        std::size_t faint_texts;
    };
    const Case cases[] = {
        // Only what texts draw, each character once: not names in tags, comments, style sheets
        // or the white space between elements.
        {"<svg><style>.a{font-family:\"Ω\"}</style><title>ß</title><text x=\"Ж\">ab a</text>\n"
         "<!-- <text>ħ</text> --><g><text><tspan>b&#233;&#xE9;&amp;&lt;</tspan></text></g></svg>",
         U"ab\u00E9&<", 0},
        {"<text><![CDATA[<→>]]></text><text>&nope; &#xD800; &#x110000;</text>", U"<\u2192>&nope;#xD801", 0},
        // Broken, overlong, surrogate and too large UTF-8 sequences draw nothing.
        {"<text>\xE6\xB3\xA8 \xFF \xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80 \xE2\x82</text>", U"\u6CE8", 0},
        // An opacity below 1 on a group or the text itself; a fill's or an outline's own does not
        // count, nor does one of 1, nor a tag quoting a '>'.
        {"<g style=\"fill-opacity:0.3;stroke-opacity:.2\"><text>x</text></g>"
         "<g style=\"font-size:9px;opacity:0.35\"><rect/><g><text>x</text><text opacity=\"1\">x</text></g></g>"
         "<g opacity='40%' data-note='a > b'><text>x</text></g><text style=\"opacity:1\">x</text>"
         "<text opacity=\".5\">x</text>",
         U"x", 4},
    };
    for (const Case& c : cases) {
        const SvgTextSurvey survey = survey_svg_text(c.svg);
        EXPECT_EQ(std::u32string(survey.characters.begin(), survey.characters.end()), c.characters) << c.svg;
        EXPECT_EQ(survey.faint_texts, c.faint_texts) << c.svg;
    }
}

} // namespace
} // namespace quav::platform
