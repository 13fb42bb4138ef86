// One slide picture as the pages send it for a PowerPoint deck: the view's name and description
// and the view drawn as a PNG, with the drawing's size so the deck can keep its shape.
#pragma once

#include "base/json/record.hpp"

#include <string>
#include <vector>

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

// A deck as the export command receives it: the deck's name and its slides in order.
struct SlideDeck {
    std::string deck;
    std::vector<Slide> slides;
};

const base::json::RecordDesc& json_record(const SlideDeck*);

} // namespace quav::core::interchange
