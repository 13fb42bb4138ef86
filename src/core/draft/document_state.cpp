#include "core/draft/document_state.hpp"

#include "base/digest.hpp"
#include "base/file_read.hpp"
#include "base/file_replace.hpp"
#include "base/try.hpp"
#include "core/allocation.hpp"
#include "core/draft/open_document.hpp"
#include "core/model/document.hpp"
#include "core/validate/validate_model.hpp"

#include <fmt/format.h>

#include <sys/stat.h>

namespace quav::core::draft {

std::vector<validate::ValidationIssue> current_issues(const DocumentState& state) {
    // A state whose contents were moved away has no cache left, and still answers.
    return state.validation ? state.validation->validate(state.model) : validate::validate_model(state.model);
}

namespace {

std::optional<struct stat> metadata_of(const std::filesystem::path& path) {
    struct stat metadata{};
    if (::stat(path.c_str(), &metadata) != 0) return std::nullopt;
    return metadata;
}

std::int64_t modified_ns(const struct stat& metadata) {
    return static_cast<std::int64_t>(metadata.st_mtim.tv_sec) * 1'000'000'000 + metadata.st_mtim.tv_nsec;
}

model::CoreError not_saved(const std::filesystem::path& path, std::string_view why, std::error_code code) {
    model::CoreError failure = model::CoreError::io(
        fmt::format("could not save the document to {}: {}; the changes are still open here, unsaved", path.string(), why));
    failure.io_code = code;
    return failure;
}

} // namespace

std::optional<DiskStamp> disk_stamp(const std::filesystem::path& path, std::string_view bytes) {
    const auto metadata = metadata_of(path);
    if (!metadata) return std::nullopt;
    return DiskStamp{.size = static_cast<std::uint64_t>(metadata->st_size),
                     .modified_ns = modified_ns(*metadata),
                     .digest = base::sha256_digest(bytes)};
}

std::optional<std::string> changed_on_disk(const DocumentState& state, const std::filesystem::path& path) {
    if (!state.on_disk || !state.path || *state.path != path) return std::nullopt;
    const auto metadata = metadata_of(path);
    if (!metadata || !S_ISREG(metadata->st_mode)) return std::nullopt;
    const DiskStamp& known = *state.on_disk;
    if (static_cast<std::uint64_t>(metadata->st_size) == known.size && modified_ns(*metadata) == known.modified_ns)
        return std::nullopt;
    // Touched but the same bytes (a copy back, a sync tool) is no change of anyone's work.
    if (static_cast<std::uint64_t>(metadata->st_size) == known.size) {
        auto bytes = base::read_whole_file(path, kModelFileByteLimit);
        if (bytes && base::sha256_digest(*bytes) == known.digest) return std::nullopt;
    }
    return fmt::format("{} was changed by another program after this one opened or saved it; saving now replaces "
                       "those changes with yours",
                       path.string());
}

model::CoreResult<void> save_document(DocumentState& state, const std::filesystem::path& path) {
    {
        if (base::is_read_only_file(path))
            return std::unexpected(not_saved(path, "the file is read-only (save it as another file, or make it "
                                                   "writable first)",
                                             std::make_error_code(std::errc::permission_denied)));
        const std::string text = model::model_to_json(model_for_save(state));
        // The failure names the document's file and says the work is still open: "No space left
        // on device" alone did not tell which file, nor whether the changes were lost.
        if (auto written = base::replace_file(path, text); !written)
            return std::unexpected(not_saved(path, written.error().message(), written.error()));
        state.on_disk = disk_stamp(path, text);
    }
    // The text was as large as the document, on whichever worker of the command pool ran this.
    release_free_memory();
    state.path = path;
    state.dirty = false;
    return {};
}

} // namespace quav::core::draft
