#include "platform/svg_to_pdf.hpp"

#include "base/first_failure.hpp"
#include "base/try.hpp"
#include "platform/application_folder.hpp"
#include "platform/asset_store.hpp"
#include "platform/page_fonts.hpp"
#include "platform/png_encoding.hpp"
#include "platform/svg_text_layer.hpp"
#include "platform/svg_text_survey.hpp"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <librsvg/rsvg.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <pthread.h>

namespace quav::platform {

namespace {

// Parts PDF cannot draw itself (filter effects) become pictures at 1.5 times 72 dots per inch.
constexpr double kFallbackResolution = 72.0 * 1.5;
constexpr double kPointsPerInch = 72.0;
constexpr double kCssPixelsPerInch = 96.0;

// Text that names no family is set in the pages' own family (falling back, as every family does,
// to what the system has); a family the drawing names, on its root or anywhere below, wins.
constexpr std::string_view kDefaultStyle = R"(svg:not([font-family]) { font-family: "DM Sans"; })";

// Every use of fontconfig and of the text layout runs on this one thread, in turn. Neither may
// be set up, nor the font set changed, from several threads at once: the text layout keeps a
// font map of its own for each thread that draws (and frees it when that thread ends) and sorts
// fonts on helper threads of its own, so a lock around each conversion still left a worker's
// font map reading the font set while another worker's conversion lent it the pages' faces (a
// PDF export right after a PNG crashed in fontconfig, 1 run in 3). With one thread there is one
// font map, set up once, and a font set is changed only before it is made the current one.
class FontThread {
public:
    using Task = std::move_only_function<void()>;

    static FontThread& instance() {
        // Never destroyed: a conversion asked for while the program ends must not find its thread
        // joined, and the process's end stops it.
        static FontThread* const thread = new FontThread;
        return *thread;
    }

    // Runs `work` on the font thread after what was asked for before it, and returns its result.
    template <class Work>
    auto run(Work work) -> decltype(work()) {
        using Result = decltype(work());
        if (std::this_thread::get_id() == thread_.get_id()) return work();
        std::packaged_task<Result()> task(std::move(work));
        std::future<Result> done = task.get_future();
        {
            const std::lock_guard lock(mutex_);
            tasks_.emplace_back([task = std::move(task)]() mutable { task(); });
        }
        wake_.notify_one();
        return done.get();
    }

    // Queues `work` and returns at once.
    void post(Task work) {
        {
            const std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(work));
        }
        wake_.notify_one();
    }

private:
    FontThread() : thread_([this](std::stop_token stop) { serve(stop); }) {
        ::pthread_setname_np(thread_.native_handle(), "ruvek-fonts");
    }

    void serve(std::stop_token stop) {
        for (;;) {
            Task task;
            {
                std::unique_lock lock(mutex_);
                if (!wake_.wait(lock, stop, [this] { return !tasks_.empty(); })) return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
    }

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<Task> tasks_;
    std::jthread thread_;
};

// Where the pages' font files are written for fontconfig, which reads fonts only from files. The
// cache folder is read each time, not through glib, which keeps its first answer for good.
std::filesystem::path page_font_folder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const std::filesystem::path base = cache != nullptr && std::filesystem::path(cache).is_absolute()
                                           ? std::filesystem::path(cache)
                                           : std::filesystem::path(g_get_home_dir()) / ".cache";
    return base / kApplicationFolder / "fonts";
}

// The pages' faces as lent to the process's font set, and why not when they could not be.
struct LentFonts {
    FcConfig* config = nullptr;
    std::filesystem::path folder;
    std::string failure;
    std::vector<std::string> families; // the pages' families, each once
    std::unique_ptr<FcCharSet, decltype(&FcCharSetDestroy)> characters{nullptr, FcCharSetDestroy};
};

LentFonts& lent_fonts() {
    static LentFonts lent;
    return lent;
}

// Every character the faces added to `config` by the program hold.
FcCharSet* lent_characters(FcConfig* config) {
    FcCharSet* all = FcCharSetCreate();
    if (FcFontSet* added = FcConfigGetFonts(config, FcSetApplication); added != nullptr) {
        for (int i = 0; i < added->nfont; ++i) {
            FcCharSet* held = nullptr;
            if (FcPatternGetCharSet(added->fonts[i], FC_CHARSET, 0, &held) == FcResultMatch)
                FcCharSetMerge(all, held, nullptr);
        }
    }
    return all;
}

// The pages' own faces are added to the font set each time it is a new one (the first time, and
// after fontconfig rebuilt it) or the folder for their files is another, and the text layout is
// told to look again: it keeps what it found in the set as it was when it first looked. A set
// that was lent the files of another folder still holds them, so a fresh one is lent them.
// Without the files (a folder that cannot be written) the PDF is still made, in the system's
// nearest faces, and its notes say so. Runs on the font thread only.
FcConfig* lend_fonts_to_this_conversion() {
    LentFonts& lent = lent_fonts();
    FcInit();
    const std::filesystem::path folder = page_font_folder();
    FcConfig* current = FcConfigGetCurrent();
    if (current != lent.config || folder != lent.folder) {
        // The faces go into a set of its own, which becomes the current one only once it holds
        // them: the text layout's helper threads may still be reading the current set.
        FcConfig* fresh = FcInitLoadConfigAndFonts();
        FcConfig* target = fresh != nullptr ? fresh : current;
        const AssetStore store(embedded_assets());
        const std::vector<PageFontFace> faces = stored_font_faces(store);
        const auto lent_now = lend_page_fonts(store, faces, folder, target);
        // A rescan would rebuild the set behind the text layout's back, without the faces.
        FcConfigSetRescanInterval(target, 0);
        if (fresh != nullptr) {
            FcConfigSetCurrent(fresh);
            FcConfigDestroy(fresh);
        }
        current = FcConfigGetCurrent();
        lent.failure = lent_now ? std::string() : lent_now.error().text();
        lent.families.clear();
        for (const PageFontFace& face : faces)
            if (std::ranges::find(lent.families, face.family) == lent.families.end())
                lent.families.push_back(face.family);
        lent.characters.reset(lent_characters(current));
        lent.config = current;
        lent.folder = folder;
        PangoFontMap* font_map = pango_cairo_font_map_get_default();
        if (PANGO_IS_FC_FONT_MAP(font_map)) pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(font_map));
    }
    return current;
}

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// The pattern the text layout asks fontconfig with for a family.
Pattern family_pattern(FcConfig* config, std::string_view family) {
    Pattern pattern(FcPatternCreate());
    const std::string name(family);
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    return pattern;
}

std::string text_of(FcPattern* font, const char* object) {
    FcChar8* value = nullptr;
    if (font == nullptr || FcPatternGetString(font, object, 0, &value) != FcResultMatch) return {};
    return reinterpret_cast<const char*>(value);
}

// "DejaVu Sans instead of DM Sans" for each of the pages' families the drawing asks for that is
// found elsewhere than in the lent files.
std::vector<std::string> families_set_elsewhere(std::string_view svg, const LentFonts& lent, FcConfig* config) {
    const std::string lent_folder = (lent.folder / "").string();
    std::vector<std::string> swaps;
    for (const std::string& family : lent.families) {
        if (family != kDefaultPdfFamily && !svg.contains(family)) continue;
        FcResult result = FcResultNoMatch;
        const Pattern match(FcFontMatch(config, family_pattern(config, family).get(), &result));
        if (text_of(match.get(), FC_FILE).starts_with(lent_folder)) continue;
        const std::string found = text_of(match.get(), FC_FAMILY);
        swaps.push_back(fmt::format("{} instead of {}", found.empty() ? "no font" : found, family));
    }
    return swaps;
}

std::string utf8(char32_t code) {
    std::array<gchar, 8> bytes{};
    const gint length = g_unichar_to_utf8(static_cast<gunichar>(code), bytes.data());
    return std::string(bytes.data(), static_cast<std::size_t>(length));
}

// The characters the lent faces lack, each with the family that draws it instead (the text
// layout takes the first font of the default family's fallback list that has it).
std::string characters_set_elsewhere(const std::vector<char32_t>& drawn, const LentFonts& lent, FcConfig* config) {
    std::vector<char32_t> missing;
    for (const char32_t code : drawn)
        if (FcCharSetHasChar(lent.characters.get(), code) == FcFalse) missing.push_back(code);
    if (missing.empty()) return {};
    FcResult result = FcResultNoMatch;
    FcFontSet* fallbacks =
        FcFontSort(config, family_pattern(config, kDefaultPdfFamily).get(), FcFalse, nullptr, &result);
    std::vector<std::pair<std::string, std::vector<char32_t>>> by_family;
    for (const char32_t code : missing) {
        std::string family = "no font (drawn as placeholder boxes)";
        for (int i = 0; fallbacks != nullptr && i < fallbacks->nfont; ++i) {
            FcCharSet* held = nullptr;
            if (FcPatternGetCharSet(fallbacks->fonts[i], FC_CHARSET, 0, &held) == FcResultMatch &&
                FcCharSetHasChar(held, code) == FcTrue) {
                family = text_of(fallbacks->fonts[i], FC_FAMILY);
                break;
            }
        }
        auto known = std::ranges::find(by_family, family, &std::pair<std::string, std::vector<char32_t>>::first);
        if (known == by_family.end()) known = by_family.insert(by_family.end(), {family, {}});
        known->second.push_back(code);
    }
    if (fallbacks != nullptr) FcFontSetDestroy(fallbacks);
    constexpr std::size_t kShown = 12;
    std::vector<std::string> parts;
    for (const auto& [family, codes] : by_family) {
        std::string shown;
        for (std::size_t i = 0; i < std::min(codes.size(), kShown); ++i) shown += utf8(codes[i]);
        const std::string more = codes.size() > kShown ? fmt::format(" and {} more", codes.size() - kShown) : "";
        parts.push_back(fmt::format("{} character{} \"{}\"{} in {}", codes.size(), codes.size() == 1 ? "" : "s", shown,
                                    more, family));
    }
    return fmt::format("set in other fonts, as the page's fonts lack them: {}", fmt::join(parts, "; "));
}

// What the PDF does not keep as the page drew it, in words.
void note_what_is_not_kept(std::string_view svg, FcConfig* config, std::vector<std::string>& notes) {
    const LentFonts& lent = lent_fonts();
    const SvgTextSurvey survey = survey_svg_text(svg);
    if (const std::vector<std::string> swaps = families_set_elsewhere(svg, lent, config); !swaps.empty()) {
        notes.push_back(fmt::format("set in {}: {}", fmt::join(swaps, ", "),
                                    lent.failure.empty() ? "the page's fonts were not found" : lent.failure));
    } else if (std::string characters = characters_set_elsewhere(survey.characters, lent, config);
               !characters.empty()) {
        notes.push_back(std::move(characters));
    }
    if (survey.faint_texts > 0) {
        notes.push_back(fmt::format("{} faint text{} (dimmed parts of the view) drawn as outlines, which cannot be "
                                    "selected or searched",
                                    survey.faint_texts, survey.faint_texts == 1 ? "" : "s"));
    }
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

// The texts taken out of a picture (svg_text_layer.hpp), drawn as the SVG reader draws texts:
// laid out without hinting and at unrounded positions, a bitmap's as filled outlines and a PDF's
// as text. Each distinct text is laid out once, and a bitmap's outlines are made once.
class TextPainter {
public:
    TextPainter()
        // Unbounded: the text layout leaves out of an outline the glyphs that fall outside the
        // surface it is made on, which cut a bitmap's texts past some hundred units.
        : scratch_(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr)),
          scratch_context_(cairo_create(scratch_.get())), context_(pango_cairo_create_context(scratch_context_.get())) {
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(context_, options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(context_, FALSE);
    }
    ~TextPainter() {
        for (auto& [key, laid] : laid_) {
            if (laid.outline != nullptr) cairo_path_destroy(laid.outline);
            g_object_unref(laid.layout);
        }
        g_object_unref(context_);
    }
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    // How the run is laid out; nothing for a text that would not stand on one line, which the
    // reader is left to draw.
    std::optional<TextExtent> extent(const TextRun& run) { return laid(run).extent; }

    // One run as text on `context` (a PDF page), after what is drawn there already.
    void show_text(cairo_t* context, const TextRun& run) {
        const Laid& text = laid(run);
        if (!text.extent) return;
        cairo_save(context);
        cairo_translate(context, run.x, run.y);
        cairo_scale(context, run.scale, run.scale);
        cairo_set_source_rgba(context, run.fill[0], run.fill[1], run.fill[2], run.fill[3]);
        cairo_move_to(context, -shift_of(run, *text.extent), 0);
        pango_cairo_show_layout_line(context, pango_layout_get_line_readonly(text.layout, 0));
        cairo_restore(context);
    }

    // Every run as text on `context`, in order.
    void draw_text(cairo_t* context, const std::vector<TextRun>& runs) {
        for (const TextRun& run : runs) show_text(context, run);
    }

    // A run's outlines, made here, to be filled by the bands of a bitmap (`fill_outline`), which
    // only read them; nothing for a run not set on one line.
    struct Outlined {
        const cairo_path_t* outline = nullptr;
        double shift = 0; // from the run's point to where it starts, in its own units
        double top = 0;   // above and below its baseline, in its own units
        double bottom = 0;
    };
    std::optional<Outlined> outlined(const TextRun& run) {
        Laid& text = laid(run);
        if (!text.extent) return std::nullopt;
        if (text.outline == nullptr) {
            cairo_new_path(scratch_context_.get());
            cairo_move_to(scratch_context_.get(), 0, 0);
            pango_cairo_layout_line_path(scratch_context_.get(), pango_layout_get_line_readonly(text.layout, 0));
            text.outline = cairo_copy_path(scratch_context_.get());
            cairo_new_path(scratch_context_.get());
        }
        return Outlined{text.outline, shift_of(run, *text.extent), text.extent->top, text.extent->bottom};
    }

    static void fill_outline(cairo_t* context, const TextRun& run, const Outlined& text) {
        cairo_save(context);
        cairo_translate(context, run.x - run.scale * text.shift, run.y);
        cairo_scale(context, run.scale, run.scale);
        cairo_set_source_rgba(context, run.fill[0], run.fill[1], run.fill[2], run.fill[3]);
        cairo_new_path(context);
        cairo_append_path(context, text.outline);
        cairo_fill(context);
        cairo_restore(context);
    }

    // Every run as filled outlines on `bitmap`, whose pixels are `scale` of a user unit, after
    // what is drawn there already, in bands of rows (`draw_in_bands`).
    void draw_outlines(cairo_surface_t* bitmap, double scale_x, double scale_y, const std::vector<TextRun>& runs) {
        struct Placed {
            const TextRun* run;
            Outlined text;
            double top, bottom; // the rows it touches, in pixels
        };
        std::vector<Placed> placed;
        placed.reserve(runs.size());
        for (const TextRun& run : runs) {
            const auto text = outlined(run);
            if (!text) continue;
            placed.push_back({&run, *text, (run.y + run.scale * text->top) * scale_y - 1,
                              (run.y + run.scale * text->bottom) * scale_y + 1});
        }
        draw_in_bands(bitmap, scale_x, scale_y, [&](cairo_t* context, int first_row, int end_row) {
            for (const Placed& text : placed)
                if (text.bottom >= first_row && text.top <= end_row) fill_outline(context, *text.run, text.text);
        });
    }

    // What `draw(context, first_row, end_row)` draws of the picture on `bitmap`, in bands of its
    // rows on threads of their own, each band's context mapping the picture's units onto its
    // rows. A pixel's cover by an outline is the same whichever band draws it, so the bands
    // meet without a seam.
    template <class Draw>
    static void draw_in_bands(cairo_surface_t* bitmap, double scale_x, double scale_y, const Draw& draw) {
        cairo_surface_flush(bitmap);
        unsigned char* pixels = cairo_image_surface_get_data(bitmap);
        const int width = cairo_image_surface_get_width(bitmap);
        const int height = cairo_image_surface_get_height(bitmap);
        const int stride = cairo_image_surface_get_stride(bitmap);
        constexpr int kFewestRowsABand = 256;
        const int bands = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1,
                                     std::max(1, std::min(kMostBands, height / kFewestRowsABand)));
        const auto draw_band = [&](int band) {
            const int first_row = static_cast<int>(static_cast<std::int64_t>(height) * band / bands);
            const int end_row = static_cast<int>(static_cast<std::int64_t>(height) * (band + 1) / bands);
            std::unique_ptr<cairo_surface_t, SurfaceDeleter> rows(
                cairo_image_surface_create_for_data(pixels + static_cast<std::ptrdiff_t>(first_row) * stride,
                                                    CAIRO_FORMAT_ARGB32, width, end_row - first_row, stride));
            std::unique_ptr<cairo_t, ContextDeleter> context(cairo_create(rows.get()));
            cairo_translate(context.get(), 0, -first_row);
            cairo_scale(context.get(), scale_x, scale_y);
            draw(context.get(), first_row, end_row);
        };
        base::FirstFailure failure;
        {
            std::vector<std::jthread> threads;
            for (int band = 1; band < bands; ++band)
                threads.emplace_back([&, band] { failure.run([&] { draw_band(band); }); });
            failure.run([&] { draw_band(0); });
        }
        failure.rethrow();
        cairo_surface_mark_dirty(bitmap);
    }

private:
    struct Laid {
        PangoLayout* layout = nullptr;
        std::optional<TextExtent> extent;
        cairo_path_t* outline = nullptr;
    };

    static double shift_of(const TextRun& run, const TextExtent& extent) {
        return run.anchor == TextAnchor::start    ? 0
               : run.anchor == TextAnchor::middle ? extent.advance / 2
                                                  : extent.advance;
    }

    static constexpr int kMostBands = 8;

    Laid& laid(const TextRun& run) {
        std::string key = fmt::format("{}\x1f{}\x1f{}\x1f{}\x1f{}\x1f{}", run.families, run.size, run.weight,
                                      run.italic, run.letter_spacing, run.text);
        auto [found, fresh] = laid_.try_emplace(std::move(key));
        if (!fresh) return found->second;
        Laid& text = found->second;
        text.layout = pango_layout_new(context_);
        PangoFontDescription* font = pango_font_description_new();
        pango_font_description_set_family(font, run.families.c_str());
        pango_font_description_set_absolute_size(font, run.size * PANGO_SCALE);
        pango_font_description_set_weight(font, static_cast<PangoWeight>(run.weight));
        pango_font_description_set_style(font, run.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        pango_layout_set_font_description(text.layout, font);
        pango_font_description_free(font);
        pango_layout_set_text(text.layout, run.text.c_str(), static_cast<int>(run.text.size()));
        if (run.letter_spacing != 0) {
            PangoAttrList* attributes = pango_attr_list_new();
            pango_attr_list_insert(attributes,
                                   pango_attr_letter_spacing_new(static_cast<int>(run.letter_spacing * PANGO_SCALE)));
            pango_layout_set_attributes(text.layout, attributes);
            pango_attr_list_unref(attributes);
        }
        if (pango_layout_get_line_count(text.layout) != 1) return text;
        PangoRectangle ink{};
        PangoRectangle logical{};
        pango_layout_line_get_extents(pango_layout_get_line_readonly(text.layout, 0), &ink, &logical);
        const auto units = [](int value) { return static_cast<double>(value) / PANGO_SCALE; };
        text.extent = TextExtent{.advance = units(logical.width),
                                 .left = units(std::min(ink.x, logical.x)),
                                 .top = units(std::min(ink.y, logical.y)),
                                 .right = units(std::max(ink.x + ink.width, logical.x + logical.width)),
                                 .bottom = units(std::max(ink.y + ink.height, logical.y + logical.height))};
        return text;
    }

    std::unique_ptr<cairo_surface_t, SurfaceDeleter> scratch_;
    std::unique_ptr<cairo_t, ContextDeleter> scratch_context_;
    PangoContext* context_;
    std::unordered_map<std::string, Laid> laid_;
};

// One shape of a picture read whole, on `context`, whose matrix maps the picture's units.
void draw_shape(cairo_t* context, const PaintedShape& shape) {
    cairo_save(context);
    cairo_translate(context, shape.x, shape.y);
    cairo_scale(context, shape.scale, shape.scale);
    cairo_new_path(context);
    const double* at = shape.outline.points.data();
    for (const OutlineStep step : shape.outline.steps) {
        switch (step) {
        case OutlineStep::move:
            cairo_move_to(context, at[0], at[1]);
            at += 2;
            break;
        case OutlineStep::line:
            cairo_line_to(context, at[0], at[1]);
            at += 2;
            break;
        case OutlineStep::curve:
            cairo_curve_to(context, at[0], at[1], at[2], at[3], at[4], at[5]);
            at += 6;
            break;
        case OutlineStep::close: cairo_close_path(context); break;
        }
    }
    if (shape.fill) {
        const Rgba& fill = *shape.fill;
        cairo_set_source_rgba(context, fill[0], fill[1], fill[2], fill[3]);
        cairo_set_fill_rule(context, shape.even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        if (shape.stroke) {
            cairo_fill_preserve(context);
        } else {
            cairo_fill(context);
        }
    }
    if (shape.stroke) {
        const Rgba& stroke = *shape.stroke;
        cairo_set_source_rgba(context, stroke[0], stroke[1], stroke[2], stroke[3]);
        cairo_set_line_width(context, shape.stroke_width);
        cairo_set_line_cap(context, shape.cap == LineCap::round    ? CAIRO_LINE_CAP_ROUND
                                    : shape.cap == LineCap::square ? CAIRO_LINE_CAP_SQUARE
                                                                   : CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(context, shape.join == LineJoin::round   ? CAIRO_LINE_JOIN_ROUND
                                     : shape.join == LineJoin::bevel ? CAIRO_LINE_JOIN_BEVEL
                                                                     : CAIRO_LINE_JOIN_MITER);
        cairo_set_miter_limit(context, shape.miter_limit);
        cairo_set_dash(context, shape.dashes.data(), static_cast<int>(shape.dashes.size()), shape.dash_offset);
        cairo_stroke(context);
    }
    cairo_restore(context);
}

// Each step of `whole` whose box `drawn` accepts, in order, on `context`: a shape as above, a
// text as `text` draws it, each inside its nested picture's box where that cuts it.
template <class Drawn, class Text>
void draw_steps(cairo_t* context, const WholePicture& whole, const Drawn& drawn, const Text& text) {
    for (const PaintStep& step : whole.steps) {
        if (!drawn(step.box)) continue;
        if (step.clip) {
            cairo_save(context);
            cairo_rectangle(context, step.clip->left, step.clip->top, step.clip->right - step.clip->left,
                            step.clip->bottom - step.clip->top);
            cairo_clip(context);
        }
        if (step.text) {
            text(context, step.index);
        } else {
            draw_shape(context, whole.shapes[step.index]);
        }
        if (step.clip) cairo_restore(context);
    }
}

// A picture read whole on `bitmap`, stretched over it, its shapes and texts drawn in bands of
// rows at once.
void draw_whole_bitmap(cairo_surface_t* bitmap, const WholePicture& whole, TextPainter& painter) {
    const double scale_x = cairo_image_surface_get_width(bitmap) / whole.width;
    const double scale_y = cairo_image_surface_get_height(bitmap) / whole.height;
    std::vector<TextPainter::Outlined> outlines;
    outlines.reserve(whole.texts.size());
    // Every text was laid out on one line as the picture was read, so each has its outlines.
    for (const TextRun& run : whole.texts) outlines.push_back(painter.outlined(run).value_or(TextPainter::Outlined{}));
    TextPainter::draw_in_bands(bitmap, scale_x, scale_y, [&](cairo_t* context, int first_row, int end_row) {
        // A pixel's row as far as antialiasing reaches.
        const auto drawn = [&](const PictureBox& box) {
            return box.bottom * scale_y + 2 >= first_row && box.top * scale_y - 2 <= end_row;
        };
        draw_steps(context, whole, drawn, [&](cairo_t* on, std::uint32_t index) {
            if (outlines[index].outline != nullptr) TextPainter::fill_outline(on, whole.texts[index], outlines[index]);
        });
    });
}

// The picture a conversion gives the reader: without the texts the painter draws, when some
// can be taken out.
struct ReaderPicture {
    std::string_view whole;
    std::optional<SplitPicture> split;

    [[nodiscard]] std::string_view svg() const { return split ? std::string_view(split->shapes) : whole; }
};

ReaderPicture reader_picture(std::string_view svg, TextPainter& painter,
                             std::optional<BitmapSize> bitmap = std::nullopt) {
    return {svg, split_texts(
                     svg, [&painter](const TextRun& run) { return painter.extent(run); }, bitmap)};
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

// The drawing read for a conversion, with the size it asks for in user units.
struct Drawing {
    std::unique_ptr<RsvgHandle, HandleDeleter> handle;
    PageSize size;
};

base::CoreResult<Drawing> read_drawing(std::string_view svg, double dots_per_inch) {
    auto read_failure = [](std::string_view reason) {
        return std::unexpected(base::CoreError::input(fmt::format("could not read the diagram: {}", reason)));
    };
    if (svg.empty()) return read_failure("SVG data parsing failed cause the document is empty");

    GError* error = nullptr;
    std::unique_ptr<RsvgHandle, HandleDeleter> handle(
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error));
    if (!handle) return read_failure(fmt::format("SVG data parsing failed cause {}", take_message(error, "unknown")));
    rsvg_handle_set_dpi(handle.get(), dots_per_inch);
    if (rsvg_handle_set_stylesheet(handle.get(), reinterpret_cast<const guint8*>(kDefaultStyle.data()),
                                   kDefaultStyle.size(), &error) == FALSE) {
        g_clear_error(&error);
    }
    const auto size = page_size(handle.get());
    if (!size) return read_failure("SVG has an invalid size");
    return Drawing{std::move(handle), *size};
}

// What a conversion gives the text layout to measure texts with.
TextLayout layout_of(TextPainter& painter) {
    return [&painter](const TextRun& run) { return painter.extent(run); };
}

base::CoreResult<std::string> pdf_finished(std::string& pdf, cairo_surface_t* surface) {
    cairo_surface_finish(surface);
    if (const cairo_status_t status = cairo_surface_status(surface); status != CAIRO_STATUS_SUCCESS)
        return std::unexpected(base::CoreError::io(fmt::format("could not write the PDF: {}", failure_kind(status))));
    return std::move(pdf);
}

// A picture read whole as a PDF page of its size: shapes as paths, texts as text.
base::CoreResult<std::string> draw_whole_pdf(const WholePicture& whole, TextPainter& painter) {
    std::string pdf;
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_pdf_surface_create_for_stream(append_bytes, &pdf, whole.width, whole.height));
    {
        std::unique_ptr<cairo_t, ContextDeleter> context(cairo_create(surface.get()));
        draw_steps(
            context.get(), whole, [](const PictureBox&) { return true; },
            [&](cairo_t* on, std::uint32_t index) { painter.show_text(on, whole.texts[index]); });
        if (const cairo_status_t status = cairo_status(context.get()); status != CAIRO_STATUS_SUCCESS)
            return std::unexpected(
                base::CoreError::io(fmt::format("could not write the PDF: {}", failure_kind(status))));
    }
    return pdf_finished(pdf, surface.get());
}

base::CoreResult<std::string> draw_pdf(std::string_view svg, std::vector<std::string>* notes) {
    FcConfig* config = lend_fonts_to_this_conversion();
    TextPainter painter;
    if (const auto whole = read_whole_picture(svg, layout_of(painter))) {
        auto pdf = draw_whole_pdf(*whole, painter);
        if (pdf && notes != nullptr) note_what_is_not_kept(svg, config, *notes);
        return pdf;
    }
    const ReaderPicture picture = reader_picture(svg, painter);
    // User units are points on the page.
    const auto drawing = TRY(read_drawing(picture.svg(), kPointsPerInch));
    const PageSize size = drawing.size;

    std::string pdf;
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_pdf_surface_create_for_stream(append_bytes, &pdf, size.width, size.height));
    cairo_surface_set_fallback_resolution(surface.get(), kFallbackResolution, kFallbackResolution);
    {
        std::unique_ptr<cairo_t, ContextDeleter> context(cairo_create(surface.get()));
        const RsvgRectangle viewport{0, 0, size.width, size.height};
        GError* error = nullptr;
        if (rsvg_handle_render_document(drawing.handle.get(), context.get(), &viewport, &error) == FALSE) {
            g_clear_error(&error);
            return std::unexpected(base::CoreError::io("could not write the PDF: UnknownError"));
        }
        if (picture.split) painter.draw_text(context.get(), picture.split->texts);
        if (const cairo_status_t status = cairo_status(context.get()); status != CAIRO_STATUS_SUCCESS)
            return std::unexpected(
                base::CoreError::io(fmt::format("could not write the PDF: {}", failure_kind(status))));
    }
    auto finished = pdf_finished(pdf, surface.get());
    if (finished && notes != nullptr) note_what_is_not_kept(svg, config, *notes);
    return finished;
}

base::CoreResult<std::unique_ptr<cairo_surface_t, SurfaceDeleter>> new_bitmap(std::uint32_t width,
                                                                              std::uint32_t height) {
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)));
    if (const cairo_status_t status = cairo_surface_status(surface.get()); status != CAIRO_STATUS_SUCCESS) {
        return std::unexpected(
            base::CoreError::io(fmt::format("could not draw the picture: {}", cairo_status_to_string(status))));
    }
    return surface;
}

base::CoreResult<std::string> png_of(cairo_surface_t* surface, std::uint32_t width, std::uint32_t height) {
    cairo_surface_flush(surface);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
    if (pixels == nullptr) return std::unexpected(base::CoreError::io("could not write the PNG: no pixels were drawn"));
    return encode_png({.bytes = {pixels, stride * height}, .width = width, .height = height, .stride = stride});
}

base::CoreResult<std::string> draw_png(std::string_view svg, std::uint32_t width, std::uint32_t height) {
    lend_fonts_to_this_conversion();
    TextPainter painter;
    if (const auto whole = read_whole_picture(svg, layout_of(painter))) {
        const auto surface = TRY(new_bitmap(width, height));
        draw_whole_bitmap(surface.get(), *whole, painter);
        return png_of(surface.get(), width, height);
    }
    const ReaderPicture picture =
        reader_picture(svg, painter, BitmapSize{static_cast<double>(width), static_cast<double>(height)});
    // User units are the page's CSS pixels.
    const auto drawing = TRY(read_drawing(picture.svg(), kCssPixelsPerInch));
    const auto surface = TRY(new_bitmap(width, height));
    {
        std::unique_ptr<cairo_t, ContextDeleter> context(cairo_create(surface.get()));
        // Stretched over the whole bitmap, as a picture drawn into a canvas of this size is.
        cairo_scale(context.get(), width / drawing.size.width, height / drawing.size.height);
        const RsvgRectangle viewport{0, 0, drawing.size.width, drawing.size.height};
        GError* error = nullptr;
        if (rsvg_handle_render_document(drawing.handle.get(), context.get(), &viewport, &error) == FALSE) {
            return std::unexpected(
                base::CoreError::io(fmt::format("could not draw the picture: {}", take_message(error, "unknown"))));
        }
        if (const cairo_status_t status = cairo_status(context.get()); status != CAIRO_STATUS_SUCCESS) {
            return std::unexpected(
                base::CoreError::io(fmt::format("could not draw the picture: {}", cairo_status_to_string(status))));
        }
    }
    if (picture.split)
        painter.draw_outlines(surface.get(), width / drawing.size.width, height / drawing.size.height,
                              picture.split->texts);
    return png_of(surface.get(), width, height);
}

} // namespace

void prepare_page_fonts() {
    FontThread::instance().post([] { lend_fonts_to_this_conversion(); });
}

base::CoreResult<std::string> svg_to_pdf(std::string_view svg, std::vector<std::string>* notes) {
    return FontThread::instance().run([svg, notes] { return draw_pdf(svg, notes); });
}

base::CoreResult<std::string> svg_to_png(std::string_view svg, std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0 || width > kPngLongestSide || height > kPngLongestSide ||
        std::uint64_t{width} * height > kPngMostPixels) {
        return std::unexpected(base::CoreError::input(fmt::format(
            "could not draw the picture: {} × {} pixels is more than one picture holds ({} pixels, {} a side)", width,
            height, kPngMostPixels, kPngLongestSide)));
    }
    return FontThread::instance().run([svg, width, height] { return draw_png(svg, width, height); });
}

} // namespace quav::platform
