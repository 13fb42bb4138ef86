#include "core/draft/open_document.hpp"

#include "base/file_read.hpp"
#include "base/try.hpp"
#include "core/model/document.hpp"

#include <cstdint>
#include <limits>
#include <system_error>

namespace quav::core::draft {

namespace {

// Regular files only: a named pipe would hold the open until some writer came.
model::CoreResult<std::string> read_text(const std::filesystem::path& path) {
    return TRY_MAP(base::read_whole_file(path, std::numeric_limits<std::uint64_t>::max()), model::CoreError::io);
}

} // namespace

model::CoreResult<draft::DocumentState> open_document(const std::filesystem::path& path) {
    const std::string text = TRY(read_text(path));
    model::Model model = TRY(model::read_model_json(text));
    draft::DocumentState state;
    state.model = std::move(model);
    state.path = path;
    return state;
}

} // namespace quav::core::draft
