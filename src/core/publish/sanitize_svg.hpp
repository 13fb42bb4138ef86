// Cleaning a view picture before it goes into a page that other people open. The picture is
// parsed as XML and rebuilt from an allow-list: known drawing elements and presentation
// attributes only; links only to "#fragment" or an embedded raster "data:image/..."; styles
// without remote loads. Blacklists of patterns always leave something through (`<svg/onload>`,
// an entity-encoded "javascript:", `<set>`, `<style>@import`, a remote image); an allow-list
// does not.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quav::core::publish {

// Elements nested deeper than this are no drawing anyone made; the picture is refused whole.
inline constexpr int kSvgMostDepth = 200;

// The cleaned picture as XML text without a declaration; the empty text when the input is not
// one well-formed XML document with an <svg> root, or nests deeper than kSvgMostDepth.
[[nodiscard]] std::string sanitize_svg(std::string_view svg);

// The same, with the reason when the text is empty, for a caller that must say it.
//
// The picture's own style sheets never pass; the rules in them that name one class are written
// onto the elements of that class. Given `class_prefix` (a name's start such as "ruvek-v0-"), they
// stand instead in one sheet the cleaning writes as the root's first child, every class they name
// renamed with the prefix before it on the elements and in the sheet, so that the sheet styles
// only this picture's elements and no two pictures' classes meet in one page; a picture with a
// rule that could not stand there as it would in a style attribute has its rules written onto its
// elements, as without a prefix. The pages write a picture's styles as such classes, some
// twenty-six of them for a hundred thousand elements: written onto each element, they made the
// site's picture four times the size of the one it came from.
enum class SvgCleaning : std::uint8_t { cleaned, not_svg, too_deep };
struct CleanedSvg {
    std::string text;
    SvgCleaning outcome = SvgCleaning::cleaned;
};
[[nodiscard]] CleanedSvg clean_svg(std::string_view svg, std::string_view class_prefix = {});

} // namespace quav::core::publish
