#include "core/draft/open_document.hpp"

#include "base/try.hpp"
#include "core/model/document.hpp"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace quav::core::draft {

namespace {

model::CoreResult<std::string> read_text(const std::filesystem::path& path) {
    std::error_code code;
    if (std::filesystem::is_directory(path, code)) {
        return std::unexpected(model::CoreError::io(std::make_error_code(std::errc::is_a_directory)));
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::unexpected(model::CoreError::io(std::error_code(errno, std::generic_category())));
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) return std::unexpected(model::CoreError::io(std::make_error_code(std::errc::io_error)));
    return std::move(text).str();
}

} // namespace

model::CoreResult<edit::DocumentState> open_document(const std::filesystem::path& path) {
    const std::string text = TRY(read_text(path));
    model::Model model = TRY(model::read_model_json(text));
    edit::DocumentState state;
    state.model = std::move(model);
    state.path = path;
    return state;
}

} // namespace quav::core::draft
