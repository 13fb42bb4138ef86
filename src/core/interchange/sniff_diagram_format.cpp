#include "core/interchange/sniff_diagram_format.hpp"

#include "base/text_encoding.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/interchange/drawio_reader.hpp"
#include "core/interchange/mermaid_c4_import.hpp"
#include "core/interchange/plantuml_import.hpp"
#include "core/interchange/structurizr_import.hpp"
#include "core/interchange/text_helpers.hpp"
#include "core/interchange/visio.hpp"

#include <algorithm>

namespace quav::core::interchange {

namespace {

constexpr std::string_view kZipSignature = "PK\x03\x04";

bool ends_with_any(std::string_view text, std::initializer_list<std::string_view> endings) {
    for (auto ending : endings)
        if (text.ends_with(ending)) return true;
    return false;
}


// The text after white space and the DSL's comments ("#" and "//" to the end of the line,
// "/* */" blocks): a workspace file often opens with a comment on what it holds, and read by its
// first word alone it was no diagram this program reads.
std::string_view past_dsl_comments(std::string_view text) {
    for (;;) {
        text = base::trim_white_space(text);
        if (text.starts_with("#") || text.starts_with("//")) {
            const auto end = text.find('\n');
            if (end == std::string_view::npos) return {};
            text.remove_prefix(end + 1);
        } else if (text.starts_with("/*")) {
            const auto end = text.find("*/", 2);
            if (end == std::string_view::npos) return {};
            text.remove_prefix(end + 2);
        } else {
            return text;
        }
    }
}

} // namespace

model::CoreResult<DiagramImport> sniff_diagram_format(std::string_view file_name, std::string_view bytes) {
    std::string lower = base::to_lower(file_name);
    std::string stem = file_stem(file_name);
    // The signature wins over every name: a zipped file named .drawio is a Visio package.
    if (ends_with_any(lower, {".vsdx", ".vsdm"}) || bytes.starts_with(kZipSignature))
        return import_visio(std::move(stem), bytes);
    if (lower.ends_with(".vsd"))
        return std::unexpected(model::CoreError::invalid(
            "This is an old binary Visio file (.vsd). Open it in Visio and save it as .vsdx first."));
    // The text formats below are read as UTF-8, without the mark an editor may put ahead of it.
    const std::string_view readable = TRY(base::utf8_text(bytes, file_name.empty() ? "the diagram" : file_name));
    std::string text = utf8_lossy(readable);
    if (ends_with_any(lower, {".drawio", ".dio"}) || text.find("<mxfile") != std::string::npos ||
        text.find("<mxGraphModel") != std::string::npos)
        return import_drawio(std::move(stem), text);
    if (lower.ends_with(".dsl") || past_dsl_comments(text).starts_with("workspace")) return import_structurizr(std::move(stem), text);
    if (ends_with_any(lower, {".puml", ".plantuml", ".pu"}) || text.find("@startuml") != std::string::npos)
        return import_plantuml(std::move(stem), text);
    if (ends_with_any(lower, {".mmd", ".mermaid"}) || is_mermaid_c4(text)) {
        if (!is_mermaid_c4(text))
            return std::unexpected(model::CoreError::invalid(
                "Only Mermaid's C4 diagrams are read here; import a Mermaid flowchart or ER diagram as a schema."));
        return import_mermaid_c4(std::move(stem), text);
    }
    return std::unexpected(
        model::CoreError::invalid("Not a diagram this app reads: draw.io (.drawio, .xml), Visio (.vsdx), "
                                  "Structurizr DSL (.dsl), PlantUML (.puml) or a Mermaid C4 diagram (.mmd)."));
}

} // namespace quav::core::interchange
