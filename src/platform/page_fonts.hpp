// The fonts the pages draw with, lent to the back end's own text drawing (the PDF made from a
// page's SVG), so that a picture is set in the faces the page measured its texts in rather than
// in whatever the system has under a near name: a wider face runs titles out of their boxes.
//
// The faces are the pages' @font-face rules, and their files come from the embedded page store.
// Fontconfig reads fonts only from files, and the text layout only plain ones, so each is written
// once, unpacked from its web font, into a private folder; the faces are then known under the
// family the pages' style sheets give them, which need not be the name inside the font file (the
// pages' DM Sans calls itself "DM Sans 9pt").
#pragma once

#include "base/core_error.hpp"
#include "platform/asset_store.hpp"

#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quav::platform {

struct PageFontFace {
    std::string family; // as the style sheet names it: "DM Sans"
    std::string key;    // the font file in the page store: "/fonts/dm-sans-latin-400-normal.woff2"

    friend bool operator==(const PageFontFace&, const PageFontFace&) = default;
};

// The faces of the @font-face rules of the style sheet stored at `sheet_key`, in their order;
// each source URL is resolved against the sheet's own folder. Rules without a family or a URL
// are passed over.
[[nodiscard]] std::vector<PageFontFace> page_font_faces(std::string_view sheet, std::string_view sheet_key);

// The faces of every style sheet ("/….css") in `store` whose font file the store holds, each
// file once.
[[nodiscard]] std::vector<PageFontFace> stored_font_faces(const AssetStore& store);

// Writes the faces' files into `folder` as TrueType or OpenType files (keeping a file that
// already holds the same bytes) and
// adds them to `config`, each found under its style sheet's family. Fails with the folder or
// file that could not be written or read.
[[nodiscard]] base::CoreResult<void> lend_page_fonts(const AssetStore& store, const std::vector<PageFontFace>& faces,
                                                     const std::filesystem::path& folder, FcConfig* config);

} // namespace quav::platform
