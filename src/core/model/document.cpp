#include "core/model/document.hpp"

#include "base/json/padded_text.hpp"
#include "base/text_encoding.hpp"
#include "base/try.hpp"

#include <fmt/format.h>

#include <optional>
#include <utility>

namespace quav::core::model {

namespace {

// Room for the whole text up front, a little more than the pretty form takes: every time the
// text outgrows its room it is copied whole, which was a large share of writing a large document.
// The version and draft texts dominate a large document and their sizes are known; a few
// hundred bytes cover one element, line or view, a hundred one column or node.
std::size_t expected_size(const Model& model) {
    std::size_t size = 4096 + 320 * (model.elements.size() + model.relationships.size() + model.views.size());
    for (const auto& element : model.elements) size += 112 * element->columns.size();
    for (const auto& view : model.views) size += 112 * view->nodes.size();
    for (const auto& version : model.versions) size += version->snapshot.size() + version->snapshot.size() / 8;
    for (const auto& draft : model.drafts) {
        size += draft->base.size() + draft->model.size() + (draft->base.size() + draft->model.size()) / 8;
    }
    return size;
}

std::string write_text(const Model& model, base::json::Layout layout) {
    base::json::Writer writer(layout, expected_size(model));
    write_model(writer, model);
    return writer.take();
}

} // namespace

std::string model_to_json(const Model& model) { return write_text(model, base::json::Layout::pretty); }

std::string model_to_compact_json(const Model& model) { return write_text(model, base::json::Layout::compact); }

void write_model(base::json::Writer& writer, const Model& model) { base::json::write(writer, model); }

base::json::Result<Model> read_model_text(std::string_view text) { return base::json::from_text<Model>(text); }

namespace {

constexpr std::string_view kUtf8Mark = base::kUtf8ByteOrderMark;

CoreResult<Model> with_known_format(base::json::Result<Model> read) {
    Model model = TRY_MAP(std::move(read), CoreError::json_error);
    if (model.format_version > kFormatVersion) {
        return std::unexpected(
            CoreError::invalid(fmt::format("this file uses format version {}, but this Ruvek only understands up to {}",
                                           model.format_version, kFormatVersion)));
    }
    return model;
}

} // namespace

CoreResult<Model> read_model_json(std::string_view text) {
    if (text.starts_with(kUtf8Mark)) {
        text.remove_prefix(kUtf8Mark.size());
    } else if (const auto encoding = base::other_encoding(text)) {
        return std::unexpected(CoreError::invalid(
            fmt::format("invalid model file: the text is {}, and Ruvek reads model files in UTF-8; save it as UTF-8 "
                        "and open it again",
                        *encoding)));
    }
    return with_known_format(read_model_text(text));
}

CoreResult<Model> read_model_json(const base::json::PaddedText& text) {
    // A mark or another encoding takes the view's way, which strips or refuses it: such files are
    // rare enough that the copy it makes costs nothing that matters.
    const std::string_view view = text.view();
    if (view.starts_with(kUtf8Mark) || base::other_encoding(view)) return read_model_json(view);
    return with_known_format(base::json::from_text<Model>(text));
}

} // namespace quav::core::model
