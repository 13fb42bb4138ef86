#include "core/draft/open_document.hpp"

#include "base/file_read.hpp"
#include "base/json/padded_text.hpp"
#include "base/try.hpp"
#include "core/model/document.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

namespace quav::core::draft {

namespace {

// Regular files only: a named pipe would hold the open until some writer came.
// Padded as it is read, with room the file's string already has: the reader then copies none of it.
model::CoreResult<base::json::PaddedText> read_text(const std::filesystem::path& path) {
    auto text = base::read_whole_file(path, kModelFileByteLimit, base::json::kTextPadding);
    if (!text && text.error() == std::errc::file_too_large) {
        std::error_code ignored;
        const std::uintmax_t size = std::filesystem::file_size(path, ignored);
        constexpr std::uint64_t kMegabyte = std::uint64_t{1} << 20;
        // Rounded up, so that a file just over the limit is never said to be of its size.
        const std::uint64_t megabytes = size == static_cast<std::uintmax_t>(-1) ? kModelFileByteLimit / kMegabyte + 1
                                                                                : (size + kMegabyte - 1) / kMegabyte;
        return std::unexpected(model::CoreError::invalid(fmt::format(
            "that file is {} MB, over the {} MB a model file may have", megabytes, kModelFileByteLimit / kMegabyte)));
    }
    std::string bytes = TRY_MAP(std::move(text), model::CoreError::io);
    return base::json::PaddedText(std::move(bytes));
}

} // namespace

model::CoreResult<draft::DocumentState> open_document(const std::filesystem::path& path) {
    const base::json::PaddedText text = TRY(read_text(path));
    model::Model model = TRY(model::read_model_json(text));
    draft::DocumentState state;
    state.model = std::move(model);
    state.path = path;
    state.on_disk = disk_stamp(path, text.view());
    return state;
}

} // namespace quav::core::draft
