// One slide picture as the pages send it for a PowerPoint deck: the view's name and description
// and the view drawn as a PNG, with the drawing's size so the deck can keep its shape.
#pragma once

#include "base/json/record.hpp"

#include <string>

namespace quav::core::interchange {

struct Slide {
    // The view's name: the slide's title and the picture's description.
    std::string title;
    // The view's description; empty gives a slide without a subtitle.
    std::string subtitle;
    // The PNG as a Base64 data URL (everything up to the first comma is its header) or bare Base64.
    std::string png;
    // The drawing's size in SVG units; only the ratio counts.
    double width = 0;
    double height = 0;
};

// Object form (keys in any order, others skipped) or the array of the five values in field
// order; `subtitle` may be left out, the others are required.
const base::json::RecordDesc& json_record(const Slide*);

} // namespace quav::core::interchange
