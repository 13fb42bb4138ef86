// The back end's drawing of a picture the pages made: one SVG file as a PNG of the given size and
// as a PDF page, each timed over a few runs, without the page around it (the pages benchmark's
// `picture` section times the same exports from the File menu). A view's SVG export from the File
// menu is the text the PNG is drawn from when the view has more boxes than the canvas draws whole
// (no shadows); the PNG export's own size is in its file's header (bytes 16 to 23).
//
//   quav_picture_bench picture.svg width height [runs]
//
// With QUAV_PICTURE_BENCH_OUT=folder, the last run's PNG and PDF are written there (picture.png,
// picture.pdf), to be compared with another build's.
#include "platform/svg_to_pdf.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

std::string median_and_range(std::vector<double> times) {
    std::ranges::sort(times);
    return fmt::format("median {:.0f} ms (fastest {:.0f}, slowest {:.0f})", times[times.size() / 2], times.front(),
                       times.back());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        fmt::print(stderr, "usage: {} picture.svg width height [runs]\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string svg = text.str();
    const auto width = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    const auto height = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
    const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
    fmt::print("{}: {:.1f} MB of SVG, a PNG of {} x {} pixels\n", argv[1], svg.size() / 1e6, width, height);

    quav::platform::prepare_page_fonts();
    std::vector<double> png_times;
    std::vector<double> pdf_times;
    std::size_t png_bytes = 0;
    std::size_t pdf_bytes = 0;
    for (int run = 0; run < runs; ++run) {
        auto from = Clock::now();
        const auto png = quav::platform::svg_to_png(svg, width, height);
        png_times.push_back(milliseconds_since(from));
        if (!png) {
            fmt::print(stderr, "PNG: {}\n", png.error().text());
            return 1;
        }
        png_bytes = png->size();
        from = Clock::now();
        const auto pdf = quav::platform::svg_to_pdf(svg);
        pdf_times.push_back(milliseconds_since(from));
        if (!pdf) {
            fmt::print(stderr, "PDF: {}\n", pdf.error().text());
            return 1;
        }
        pdf_bytes = pdf->size();
        if (const char* folder = std::getenv("QUAV_PICTURE_BENCH_OUT"); folder != nullptr && run == runs - 1) {
            std::ofstream(fmt::format("{}/picture.png", folder), std::ios::binary) << *png;
            std::ofstream(fmt::format("{}/picture.pdf", folder), std::ios::binary) << *pdf;
        }
    }
    fmt::print("PNG ({:.1f} MB): {}\n", png_bytes / 1e6, median_and_range(png_times));
    fmt::print("PDF ({:.1f} MB): {}\n", pdf_bytes / 1e6, median_and_range(pdf_times));
    return 0;
}
