/*
 * Draws bitmaps with cairo, writes each as a PNG both with encode_png and with cairo's own writer,
 * and compares the two after decoding. Both files go through the same cairo reader, so the
 * comparison is about pixels and not about compressed bytes. Files stay in memory: append collects
 * what cairo writes, and read_from hands a file back piece by piece.
 */
#include "platform/png_encoding.hpp"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace quav::platform {
namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// cairo delivers the file in several pieces, so each call adds to the string behind closure.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

struct Reading {
    std::string_view bytes;
};

// Each call takes exactly length bytes off the front. A file that ends too early gives a read
// error, which shows up as the status of the decoded surface.
cairo_status_t read_from(void* closure, unsigned char* data, unsigned int length) {
    auto& reading = *static_cast<Reading*>(closure);
    if (reading.bytes.size() < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, reading.bytes.data(), length);
    reading.bytes.remove_prefix(length);
    return CAIRO_STATUS_SUCCESS;
}

Surface decoded(std::string_view png) {
    // A local is enough here, because cairo reads the whole stream before the call returns.
    Reading reading{png};
    return Surface(cairo_image_surface_create_from_png_stream(read_from, &reading));
}

// A bitmap with what a drawing leaves in one: plain areas, shapes with soft edges, text-like
// detail, and when asked parts left transparent or half covered.
Surface drawn(int width, int height, bool background) {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    cairo_t* context = cairo_create(surface.get());
    if (background) {
        cairo_set_source_rgb(context, 0.97, 0.98, 0.99);
        cairo_paint(context);
    }
    // Places come from remainders, so every run draws the same picture: at width 301, i = 9 puts a
    // circle's centre at x = 333 % 301 = 32.
    for (int i = 0; i < 40; ++i) {
        // Without a background, alpha steps through 0.35, 0.55, 0.75 and 0.95, which makes the
        // encoder divide colour by alpha.
        cairo_set_source_rgba(context, (i % 7) / 7.0, (i % 3) / 3.0, (i % 5) / 5.0, background ? 1.0 : 0.35 + i % 4 * 0.2);
        cairo_arc(context, (i * 37) % width, (i * 53) % height, 3 + i % 11, 0, 6.283);
        cairo_fill(context);
        cairo_move_to(context, (i * 13) % width, (i * 29) % height);
        cairo_line_to(context, (i * 71) % width, (i * 17) % height);
        cairo_set_line_width(context, 0.7 + i % 3);
        cairo_stroke(context);
    }
    if (!background) {
        // However much the shapes cover, one pixel stays clear and one half covered.
        cairo_set_operator(context, CAIRO_OPERATOR_SOURCE);
        // The source operator set above replaces pixels; with cairo's default one, painting in a
        // fully transparent colour would change nothing.
        cairo_set_source_rgba(context, 0, 0, 0, 0);
        cairo_rectangle(context, 0, 0, 1, 1);
        cairo_fill(context);
        cairo_set_source_rgba(context, 0.2, 0.6, 0.9, 0.5);
        cairo_rectangle(context, width - 1, height - 1, 1, 1);
        cairo_fill(context);
    }
    cairo_destroy(context);
    // cairo asks for a flush before the pixel memory is read directly, as pixels_of does.
    cairo_surface_flush(surface.get());
    return surface;
}

// The result only borrows the surface's memory, so the surface has to outlive it.
PremultipliedPixels pixels_of(cairo_surface_t* surface) {
    const auto height = static_cast<std::uint32_t>(cairo_image_surface_get_height(surface));
    const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
    return {.bytes = {cairo_image_surface_get_data(surface), stride * height},
            .width = static_cast<std::uint32_t>(cairo_image_surface_get_width(surface)),
            .height = height,
            .stride = stride};
}

// Each bitmap, in parts on several threads or on one, reads back as the same pixels as the file
// cairo's own writer makes of it; an opaque one is written without alpha, as cairo writes it.
TEST(PngEncoding, ReadsBackAsThePixelsCairosOwnWriterKeeps) {
    struct Case {
        const char* what;
        int width;
        int height;
        bool background;
        unsigned threads;
    };
    // A part takes at least 64 rows, so the thread count is an upper limit: 517 rows on 8 threads
    // make 8 parts of 64 or 65 rows, 640 on 5 make 5 of 128, and 20 rows stay in one.
    const Case cases[] = {
        {"opaque, in parts", 301, 517, true, 8},
        {"transparent and half covered, in parts", 257, 640, false, 5},
        {"opaque, one thread", 120, 90, true, 1},
        {"fewer rows than a part takes", 33, 20, false, 8},
        {"one row", 64, 1, false, 4},
        {"one pixel", 1, 1, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Surface surface = drawn(c.width, c.height, c.background);
        std::string from_cairo;
        ASSERT_EQ(cairo_surface_write_to_png_stream(surface.get(), append, &from_cairo), CAIRO_STATUS_SUCCESS);
        const std::string ours = encode_png(pixels_of(surface.get()), c.threads);

        ASSERT_GT(ours.size(), 26u);
        EXPECT_EQ(ours.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        // The colour type sits at byte 25: 8 bytes of signature, 4 of chunk length, 4 of chunk
        // type, 4 each of width and height, and 1 of bit depth come before it.
        EXPECT_EQ(ours[25], from_cairo[25]) << "the colour type (2 RGB, 6 RGBA)";
        EXPECT_EQ(ours[25], c.background ? 2 : 6);
        const Surface theirs_read = decoded(from_cairo);
        const Surface ours_read = decoded(ours);
        ASSERT_EQ(cairo_surface_status(ours_read.get()), CAIRO_STATUS_SUCCESS);
        ASSERT_EQ(cairo_image_surface_get_width(ours_read.get()), c.width);
        ASSERT_EQ(cairo_image_surface_get_height(ours_read.get()), c.height);
        const PremultipliedPixels a = pixels_of(theirs_read.get());
        const PremultipliedPixels b = pixels_of(ours_read.get());
        // The comparison below runs over whole rows with a length taken from one side, so both
        // must have the same stride.
        ASSERT_EQ(a.stride, b.stride);
        EXPECT_EQ(std::memcmp(a.bytes.data(), b.bytes.data(), a.bytes.size()), 0);
    }
}

} // namespace
} // namespace quav::platform
