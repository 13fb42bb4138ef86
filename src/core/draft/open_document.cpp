#include "core/draft/open_document.hpp"

#include "base/file_read.hpp"
#include "base/json/padded_text.hpp"
#include "base/try.hpp"
#include "core/model/document.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

namespace quav::core::draft {

namespace {

// Regular files only: a named pipe would hold the open until some writer came.
// Padded as it is read, with room the file's string already has: the reader then copies none of it.
model::CoreResult<base::json::PaddedText> read_text(const std::filesystem::path& path) {
    std::string bytes =
        TRY_MAP(base::read_whole_file(path, std::numeric_limits<std::uint64_t>::max(), base::json::kTextPadding),
                model::CoreError::io);
    return base::json::PaddedText(std::move(bytes));
}

} // namespace

model::CoreResult<draft::DocumentState> open_document(const std::filesystem::path& path) {
    const base::json::PaddedText text = TRY(read_text(path));
    model::Model model = TRY(model::read_model_json(text));
    draft::DocumentState state;
    state.model = std::move(model);
    state.path = path;
    return state;
}

} // namespace quav::core::draft
