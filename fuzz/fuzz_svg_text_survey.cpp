// Bytes as the drawing a page hands over for a PDF. The survey of its texts must not read past
// the drawing, and whatever it finds must be what a text can hold: characters it names once
// each, none of them white space, and no more faint texts than the drawing has text tags.
#include "fuzz_record.hpp"
#include "platform/svg_text_survey.hpp"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

using quav::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view svg(reinterpret_cast<const char*>(data), size);
    const quav::platform::SvgTextSurvey survey = quav::platform::survey_svg_text(svg);
    const std::set<char32_t> distinct(survey.characters.begin(), survey.characters.end());
    require(distinct.size() == survey.characters.size(), "a character named twice");
    for (const char32_t code : survey.characters) {
        require(code <= 0x10FFFF, "a character past the last code point");
        require(code != U' ' && code != U'\n' && code != U'\t' && code != U'\r', "white space named as drawn");
    }
    std::size_t text_tags = 0;
    for (std::size_t at = svg.find("<text"); at != std::string_view::npos; at = svg.find("<text", at + 1)) ++text_tags;
    require(survey.faint_texts <= text_tags, "more faint texts than text tags");
    return 0;
}
