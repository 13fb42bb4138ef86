// Bytes as the picture a page hands over for a PNG or a PDF. The texts taken out of it must be
// what it holds: what is left is the picture less whole text elements, each cut where one
// begins and ends, in order, and no more of them than the picture has text tags; every run has
// a size, a font and a colour the painter can use. A picture read whole draws each of its steps
// from a shape or a text it holds, inside a finite box (within its cut, when it has one), from
// outlines whose numbers match their steps and paints within their range.
#include "platform/svg_text_layer.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace {

void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void check_run(const quav::platform::TextRun& run) {
    require(std::isfinite(run.x) && std::isfinite(run.y), "a text placed nowhere");
    require(run.size > 0 && std::isfinite(run.size), "a text of no size");
    require(run.scale > 0 && std::isfinite(run.scale), "a text of no scale");
    require(!run.families.empty() && !run.text.empty(), "a text without a font or characters");
    for (const double part : run.fill) require(part >= 0 && part <= 1, "a colour out of range");
    require(run.weight >= 1 && run.weight <= 1000, "a weight out of range");
}

void check_paint(const std::optional<quav::platform::Rgba>& paint) {
    if (!paint) return;
    for (const double part : *paint) require(part >= 0 && part <= 1, "a paint out of range");
    require((*paint)[3] > 0, "a paint that draws nothing kept");
}

template <class Layout>
void check_whole(std::string_view svg, const Layout& layout) {
    const auto whole = quav::platform::read_whole_picture(svg, layout);
    if (!whole) return;
    require(whole->width > 0 && whole->height > 0, "a whole picture of no size");
    require(whole->steps.size() == whole->shapes.size() + whole->texts.size(), "a step for no shape or text");
    std::size_t text_tags = 0;
    for (std::size_t at = svg.find("<text"); at != std::string_view::npos; at = svg.find("<text", at + 1)) ++text_tags;
    require(whole->texts.size() <= text_tags, "more texts than text tags");
    for (const auto& step : whole->steps) {
        require(step.index < (step.text ? whole->texts.size() : whole->shapes.size()), "a step past its list");
        const auto& box = step.box;
        require(std::isfinite(box.left) && std::isfinite(box.top) && std::isfinite(box.right) &&
                    std::isfinite(box.bottom) && box.left <= box.right && box.top <= box.bottom,
                "a step's box is not a box");
        if (step.clip)
            require(box.left >= step.clip->left && box.right <= step.clip->right && box.top >= step.clip->top &&
                        box.bottom <= step.clip->bottom,
                    "a step's box past its cut");
    }
    for (const auto& run : whole->texts) check_run(run);
    for (const auto& shape : whole->shapes) {
        std::size_t numbers = 0;
        for (const auto step : shape.outline.steps)
            numbers += step == quav::platform::OutlineStep::curve   ? 6
                       : step == quav::platform::OutlineStep::close ? 0
                                                                    : 2;
        require(numbers == shape.outline.points.size(), "an outline's numbers do not match its steps");
        require(!shape.outline.steps.empty() && shape.outline.steps.front() == quav::platform::OutlineStep::move,
                "an outline that does not begin with a move");
        require(shape.fill || shape.stroke, "a shape that draws nothing kept");
        check_paint(shape.fill);
        check_paint(shape.stroke);
        require(shape.scale > 0 && std::isfinite(shape.scale) && shape.stroke_width >= 0 && shape.miter_limit >= 1,
                "a shape's scale or stroke out of range");
        for (const double dash : shape.dashes) require(dash >= 0, "a negative dash");
        require(shape.dashes.size() % 2 == 0, "an odd list of dashes");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view svg(reinterpret_cast<const char*>(data), size);
    const auto extent = [](const quav::platform::TextRun& run) -> std::optional<quav::platform::TextExtent> {
        if (run.text.size() % 7 == 6) return std::nullopt; // a text the layout would not set on one line
        const double width = run.size * 0.6 * static_cast<double>(run.text.size());
        return quav::platform::TextExtent{width, -1, -run.size, width + 1, run.size / 3};
    };
    check_whole(svg, extent);
    const bool bitmap = size > 0 && data[0] % 2 == 0;
    const auto split = quav::platform::split_texts(
        svg, extent, bitmap ? std::optional(quav::platform::BitmapSize{37, 23}) : std::nullopt);
    if (!split) return 0;
    require(!split->texts.empty(), "a split without a text");
    std::size_t text_tags = 0;
    for (std::size_t at = svg.find("<text"); at != std::string_view::npos; at = svg.find("<text", at + 1)) ++text_tags;
    require(split->texts.size() <= text_tags, "more texts than text tags");
    // The shapes are the picture with whole text elements cut out: walked along both, at each
    // text element of the picture the walk may go on past it in the picture alone.
    const std::string_view shapes = split->shapes;
    const auto element_end = [&](std::size_t at) -> std::size_t {
        if (!svg.substr(at).starts_with("<text")) return std::string_view::npos;
        const auto end = svg.find("</text", at);
        if (end == std::string_view::npos) return std::string_view::npos;
        const auto close = svg.find('>', end);
        return close == std::string_view::npos ? close : close + 1;
    };
    std::set<std::pair<std::size_t, std::size_t>> seen;
    std::vector<std::pair<std::size_t, std::size_t>> open{{0, 0}};
    bool whole = false;
    while (!open.empty() && !whole) {
        auto [in_svg, in_shapes] = open.back();
        open.pop_back();
        if (!seen.insert({in_svg, in_shapes}).second) continue;
        if (in_svg == svg.size() && in_shapes == shapes.size()) whole = true;
        if (const auto past = element_end(in_svg); past != std::string_view::npos) open.emplace_back(past, in_shapes);
        if (in_svg < svg.size() && in_shapes < shapes.size() && svg[in_svg] == shapes[in_shapes])
            open.emplace_back(in_svg + 1, in_shapes + 1);
    }
    require(whole, "the shapes are not the picture less whole text elements");
    for (const auto& run : split->texts) check_run(run);
    return 0;
}
