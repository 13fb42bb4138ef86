// What a drawing's texts hold that a PDF made from it may not keep as the page drew it: the
// characters its texts draw (to be checked against the page's fonts) and the texts drawn through
// an opacity, which the PDF writer draws as a picture of their own, where text becomes outlines
// that cannot be selected or searched.
//
// A quick scan, not an XML reader: it looks at tags and the text between them and trusts the
// drawing no further than that; anything it cannot tell is passed over.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace quav::platform {

struct SvgTextSurvey {
    // Each character the texts draw, once, in the order they first appear; white space and the
    // text of style sheets, titles and descriptions are left out.
    std::vector<char32_t> characters;
    // The texts drawn with an opacity below 1, their own or an enclosing element's.
    std::size_t faint_texts = 0;
};

[[nodiscard]] SvgTextSurvey survey_svg_text(std::string_view svg);

} // namespace quav::platform
