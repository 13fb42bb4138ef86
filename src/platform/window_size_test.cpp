#include "platform/window.hpp"

#include <gtest/gtest.h>

namespace quav::platform {
namespace {

TEST(WindowZoom, TextSizeIsClampedToNineToTwentyFourPointsOverTwelve) {
    struct Case {
        std::uint32_t text_size;
        double zoom;
    };
    const Case cases[] = {{0, 0.75}, {5, 0.75}, {9, 0.75}, {10, 10.0 / 12}, {11, 11.0 / 12}, {12, 1.0},
                          {14, 14.0 / 12}, {18, 1.5}, {24, 2.0}, {40, 2.0}, {4294967295u, 2.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(zoom_for_text_size(c.text_size), c.zoom) << c.text_size;
}

TEST(WindowZoom, MinimumSizeGrowsWithTheZoomUpToTheWorkArea) {
    struct Case {
        double zoom;
        WindowSize area;
        WindowSize expected;
    };
    const Case cases[] = {
        {0.75, {2560, 1400}, {1000, 620}}, // a zoom below 1 never shrinks it
        {1.0, {2560, 1400}, {1000, 620}},
        {2.0, {2560, 1400}, {2000, 1240}},
        {2.0, {1904, 1000}, {1904, 1000}},
        {1.5, {0, 0}, {1500, 930}}, // no monitor reported
    };
    for (const Case& c : cases)
        EXPECT_EQ(minimum_window_size(c.zoom, c.area), c.expected) << c.zoom << " " << c.area.width;
}

TEST(WindowZoom, FirstSizeFitsTheWorkArea) {
    struct Case {
        WindowSize minimum;
        WindowSize area;
        WindowSize expected;
    };
    const Case cases[] = {
        {{1000, 620}, {2560, 1400}, {1440, 900}},  // room to spare: the usual size
        {{1000, 620}, {1366, 740}, {1366, 740}},   // a small laptop: the whole work area
        {{2000, 1240}, {2560, 1400}, {2000, 1240}}, // a large text size grows it
        {{1904, 1000}, {1904, 1000}, {1904, 1000}},
        {{1000, 620}, {0, 0}, {1440, 900}},        // no monitor reported
    };
    for (const Case& c : cases)
        EXPECT_EQ(first_window_size(c.minimum, c.area), c.expected) << c.area.width << " x " << c.area.height;
}

} // namespace
} // namespace quav::platform
