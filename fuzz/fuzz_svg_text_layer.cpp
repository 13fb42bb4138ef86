// Bytes as the picture a page hands over for a PNG or a PDF. The texts taken out of it must be
// what it holds: what is left is the picture less whole text elements, each cut where one
// begins and ends, in order, and no more of them than the picture has text tags; every run has
// a size, a font and a colour the painter can use.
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view svg(reinterpret_cast<const char*>(data), size);
    const auto extent = [](const quav::platform::TextRun& run) -> std::optional<quav::platform::TextExtent> {
        if (run.text.size() % 7 == 6) return std::nullopt; // a text the layout would not set on one line
        const double width = run.size * 0.6 * static_cast<double>(run.text.size());
        return quav::platform::TextExtent{width, -1, -run.size, width + 1, run.size / 3};
    };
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
    for (const auto& run : split->texts) {
        require(std::isfinite(run.x) && std::isfinite(run.y), "a text placed nowhere");
        require(run.size > 0 && std::isfinite(run.size), "a text of no size");
        require(run.scale > 0 && std::isfinite(run.scale), "a text of no scale");
        require(!run.families.empty() && !run.text.empty(), "a text without a font or characters");
        for (const double part : run.fill) require(part >= 0 && part <= 1, "a colour out of range");
        require(run.weight >= 1 && run.weight <= 1000, "a weight out of range");
    }
    return 0;
}
