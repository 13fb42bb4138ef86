#include "platform/svg_to_pdf.hpp"

#include "platform/application_folder.hpp"
#include "platform/asset_store.hpp"
#include "platform/page_fonts.hpp"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <librsvg/rsvg.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <fmt/format.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

namespace quav::platform {

namespace {

// Parts PDF cannot draw itself (filter effects) become pictures at 1.5 times 72 dots per inch.
constexpr double kFallbackResolution = 72.0 * 1.5;
constexpr double kPointsPerInch = 72.0;

// Text that names no family is set in the pages' own family (falling back, as every family does,
// to what the system has); a family the drawing names, on its root or anywhere below, wins.
constexpr std::string_view kDefaultStyle = R"(svg:not([font-family]) { font-family: "DM Sans"; })";

// The process's one font set. Font look-ups are not safe to run from several threads at once in
// every version of the text stack, so conversions take turns.
std::mutex& conversion_mutex() {
    static std::mutex mutex;
    return mutex;
}

// Where the pages' font files are written for fontconfig, which reads fonts only from files.
std::filesystem::path page_font_folder() {
    return std::filesystem::path(g_get_user_cache_dir()) / kApplicationFolder / "fonts";
}

// The pages' own faces are added to the font set each time it is a new one (the first time, and
// after fontconfig rebuilt it for a change on disk), and a thread's text layout is told to look
// again once after each time: it keeps what it found in the set as it was when it first looked.
// Without the files (a folder that cannot be written) the PDF is still made, in the system's
// nearest faces.
void lend_fonts_to_this_conversion() {
    static FcConfig* lent_to = nullptr;
    static unsigned generation = 0;
    thread_local unsigned seen = 0;
    FcInit();
    if (FcConfig* current = FcConfigGetCurrent(); current != lent_to) {
        const AssetStore store(embedded_assets());
        (void)lend_page_fonts(store, stored_font_faces(store), page_font_folder(), current);
        lent_to = current;
        ++generation;
    }
    if (seen == generation) return;
    seen = generation;
    PangoFontMap* font_map = pango_cairo_font_map_get_default();
    if (PANGO_IS_FC_FONT_MAP(font_map)) pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(font_map));
}

struct HandleDeleter {
    void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};

std::string take_message(GError* error, std::string_view fallback) {
    if (error == nullptr) return std::string(fallback);
    std::string text = error->message != nullptr ? error->message : std::string(fallback);
    g_error_free(error);
    return text;
}

cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The failure kind a PDF writer status stands for.
std::string_view failure_kind(cairo_status_t status) {
    switch (status) {
    case CAIRO_STATUS_INVALID_STRIDE:
    case CAIRO_STATUS_INVALID_FORMAT:
    case CAIRO_STATUS_INVALID_SIZE:
    case CAIRO_STATUS_PNG_ERROR:
    case CAIRO_STATUS_READ_ERROR: return "InvalidImage";
    case CAIRO_STATUS_FONT_TYPE_MISMATCH:
    case CAIRO_STATUS_USER_FONT_ERROR:
    case CAIRO_STATUS_USER_FONT_IMMUTABLE:
    case CAIRO_STATUS_FREETYPE_ERROR: return "InvalidFont(unknown)";
    case CAIRO_STATUS_INVALID_RESTORE:
    case CAIRO_STATUS_INVALID_POP_GROUP: return "TooMuchNesting";
    default: return "UnknownError";
    }
}

struct PageSize {
    double width = 0;
    double height = 0;
};

// The drawing's width and height in user units: from its width and height, else its view box.
std::optional<PageSize> page_size(RsvgHandle* handle) {
    double width = 0;
    double height = 0;
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height) == FALSE) {
        gboolean has_width = FALSE;
        gboolean has_height = FALSE;
        gboolean has_view_box = FALSE;
        RsvgLength length_width{};
        RsvgLength length_height{};
        RsvgRectangle view_box{};
        rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &length_width, &has_height, &length_height,
                                             &has_view_box, &view_box);
        if (has_view_box == FALSE) return std::nullopt;
        width = view_box.width;
        height = view_box.height;
    }
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0) return std::nullopt;
    return PageSize{width, height};
}

} // namespace

PlatformResult<std::string> svg_to_pdf(std::string_view svg) {
    const std::lock_guard lock(conversion_mutex());
    lend_fonts_to_this_conversion();

    auto read_failure = [](std::string_view reason) {
        return std::unexpected(PlatformError{fmt::format("could not read the diagram: {}", reason)});
    };
    if (svg.empty()) return read_failure("SVG data parsing failed cause the document is empty");

    GError* error = nullptr;
    std::unique_ptr<RsvgHandle, HandleDeleter> handle(
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error));
    if (!handle) return read_failure(fmt::format("SVG data parsing failed cause {}", take_message(error, "unknown")));
    // User units are points on the page.
    rsvg_handle_set_dpi(handle.get(), kPointsPerInch);
    if (rsvg_handle_set_stylesheet(handle.get(), reinterpret_cast<const guint8*>(kDefaultStyle.data()),
                                   kDefaultStyle.size(), &error) == FALSE) {
        g_clear_error(&error);
    }
    const auto size = page_size(handle.get());
    if (!size) return read_failure("SVG has an invalid size");

    std::string pdf;
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_pdf_surface_create_for_stream(append_bytes, &pdf, size->width, size->height));
    cairo_surface_set_fallback_resolution(surface.get(), kFallbackResolution, kFallbackResolution);
    {
        std::unique_ptr<cairo_t, ContextDeleter> context(cairo_create(surface.get()));
        const RsvgRectangle viewport{0, 0, size->width, size->height};
        if (rsvg_handle_render_document(handle.get(), context.get(), &viewport, &error) == FALSE) {
            g_clear_error(&error);
            return std::unexpected(PlatformError{"could not write the PDF: UnknownError"});
        }
        if (const cairo_status_t status = cairo_status(context.get()); status != CAIRO_STATUS_SUCCESS)
            return std::unexpected(PlatformError{fmt::format("could not write the PDF: {}", failure_kind(status))});
    }
    cairo_surface_finish(surface.get());
    if (const cairo_status_t status = cairo_surface_status(surface.get()); status != CAIRO_STATUS_SUCCESS)
        return std::unexpected(PlatformError{fmt::format("could not write the PDF: {}", failure_kind(status))});
    return pdf;
}

} // namespace quav::platform
