/*
 * Maps a source folder into the open model, shows the source lines behind a scanned element, and
 * measures or empties the folder of cloned repositories. A scan writes its root into the first
 * element's kCodeRoot property and records the canonical folder; a later source request climbs
 * from the element to that property and reads the file only if the folder is on record. An element
 * with no root above it gets its text from the built-in samples. Files are parsed before the
 * document is involved, and the result then goes in through a single merge.
 */
#include "app/commands/code_commands.hpp"

#include "app/commands/connector_frame.hpp"
#include "app/commands/import_tail.hpp"
#include "app/data_folders.hpp"
#include "app/scanned_roots.hpp"
#include "base/error_text.hpp"
#include "base/file_read.hpp"
#include "base/json/record.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/code/sample_repositories.hpp"
#include "core/code/scan_pipeline.hpp"
#include "core/code/tree_identity.hpp"
#include "core/model/ancestry.hpp"
#include "core/model/code_property_keys.hpp"
#include "core/model/lookup.hpp"
#include "core/model/property_keys.hpp"

#include <charconv>
#include <optional>

namespace quav::app::commands {
namespace {

namespace fs = std::filesystem;
namespace json = base::json;

// Lines shown after the first one, so a reply holds at most 400.
constexpr std::uint64_t kMoreLines = 399;
// code_source reads the whole file; a source file past this is no source file.
constexpr std::uint64_t kLargestShownFile = 64ull << 20;

struct CodeSourceRequest {
    std::string element;
};

struct CodeSourceReply {
    std::string path;
    // The number of the text's first line in the file, so that the reader can number the rest; 1
    // when the element records no usable line.
    std::uint64_t start = 1;
    std::string text;
};

struct CodeScanRequest {
    core::code::ScanOptions options;
};

struct RepoCacheInfo {
    std::uint64_t repositories = 0;
    std::uint64_t bytes = 0;
};

// The pointer is never read: its type alone picks the overload for a record. The description is a
// function-local static, built on the first call and shared by later ones.
const json::RecordDesc& json_record(const CodeSourceRequest*) {
    static const json::RecordDesc desc = json::make_record(
        "CodeSourceRequest", {json::field<&CodeSourceRequest::element>("element", json::Need::required)});
    return desc;
}

const json::RecordDesc& json_record(const CodeScanRequest*) {
    static const json::RecordDesc desc = json::make_record(
        "CodeScanRequest", {json::field<&CodeScanRequest::options>("options", json::Need::required)});
    return desc;
}

const json::RecordDesc& json_record(const CodeSourceReply*) {
    static const json::RecordDesc desc =
        json::make_record("CodeSourceReply", {json::field<&CodeSourceReply::path>("path", json::Need::required),
                                              json::field<&CodeSourceReply::start>("start", json::Need::required),
                                              json::field<&CodeSourceReply::text>("text", json::Need::required)});
    return desc;
}

const json::RecordDesc& json_record(const RepoCacheInfo*) {
    static const json::RecordDesc desc = json::make_record(
        "RepoCacheInfo", {json::field<&RepoCacheInfo::repositories>("repositories", json::Need::required),
                          json::field<&RepoCacheInfo::bytes>("bytes", json::Need::required)});
    return desc;
}

// The returned view points into the element's own property, so it is valid only while the element
// stays in place and unchanged.
std::optional<std::string_view> property(const core::model::Element& element, std::string_view key) {
    const auto found = element.properties.find(key);
    if (found == element.properties.end()) return std::nullopt;
    return found->second;
}

// Whether `path` lies in `folder`, component by component (both canonical).
bool lies_in(const fs::path& path, const fs::path& folder) {
    auto part = path.begin();
    for (const auto& folder_part : folder) {
        // A path written with a trailing slash ends in an empty component, which has no
        // counterpart in the other path.
        if (folder_part.empty()) continue;
        if (part == path.end() || *part != folder_part) return false;
        ++part;
    }
    return true;
}

// Reads one scanned file, or returns the message to show. The folder is made canonical before the
// lookup because run_code_scan records it in that form; another spelling of the same folder would
// otherwise not be found.
std::expected<std::string, std::string> text_from_folder(const std::string& root, const std::string& code_path) {
    std::error_code error;
    const fs::path folder = fs::canonical(fs::path(root), error);
    if (error) return std::unexpected("the scanned folder no longer exists");
    // A document names its own folder; only folders this installation scanned are shown, so a
    // document claiming "/" as its root shows nothing.
    if (!is_scanned_root(folder)) {
        return std::unexpected("the scanned folder is not recorded: scan the code again to show its source");
    }
    // Joining an absolute code_path discards the folder, and ".." or a link can lead out of it.
    // The path is therefore resolved first, so that lies_in judges the place that would really be
    // read.
    const fs::path file = fs::canonical(folder / fs::path(code_path), error);
    if (error) return std::unexpected(code_path + " no longer exists");
    if (!lies_in(file, folder)) return std::unexpected("that file is outside the scanned folder");
    auto text = TRY_MAP(base::read_whole_file(file, kLargestShownFile), base::error_text);
    // The text goes out inside JSON, which has to be valid Unicode, so other encodings are refused
    // rather than altered.
    if (!base::is_valid_utf8(text)) return std::unexpected("stream did not contain valid UTF-8");
    return text;
}

} // namespace

std::optional<std::uint64_t> read_line_number(std::string_view text) {
    // from_chars accepts no plus sign, so one is removed here; a second one, as in "++5", still
    // fails.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing characters leave `end` short of the text's end, as in "1x", and a number beyond 64
    // bits sets the error; both count as no number.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string source_lines(std::string_view text, std::uint64_t first, std::optional<std::uint64_t> last) {
    const std::uint64_t end_line = last.value_or(first + 400);
    const std::uint64_t more = std::min(end_line >= first ? end_line - first : 0, kMoreLines);
    std::string out;
    std::uint64_t number = 1;
    std::size_t at = 0;
    while (at < text.size() && number <= first + more) {
        auto newline = text.find('\n', at);
        std::string_view line = text.substr(at, newline == std::string_view::npos ? text.npos : newline - at);
        // A carriage return is dropped only as part of a "\r\n" ending; one at the very end of a
        // text without a final newline is kept.
        if (newline != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        if (number >= first) {
            if (number > first) out += '\n';
            out += line;
        }
        // The last line had no newline, so there is nothing after it. A text that does end in one
        // leaves the loop through `at`, without an extra empty line.
        if (newline == std::string_view::npos) break;
        at = newline + 1;
        ++number;
    }
    return out;
}

// Works on files alone and takes no document, so parsing can be slow without holding up the open
// model.
core::model::CoreResult<core::code::CodeScanResult> run_code_scan(const core::code::ScanOptions& options,
                                                                  const core::code::ProgressReport& progress) {
    auto prepared = TRY(core::code::prepare_code_scan(options, progress));
    progress("Parsing " + std::to_string(prepared.files.size()) + " files\u2026");
    auto result = core::code::scan_sources(prepared.name, prepared.files, progress);
    auto& warnings = result.stats.warnings;
    warnings.insert(warnings.begin(), std::make_move_iterator(prepared.skipped.begin()),
                    std::make_move_iterator(prepared.skipped.end()));
    // Everything below the first element finds this root by climbing to it. An empty import has no
    // element to carry it.
    if (!result.import.elements.empty())
        result.import.elements.front().properties[std::string(core::model::kCodeRoot)] = prepared.root.string();
    // The source viewer shows files only under folders this installation scanned; a folder that
    // cannot be recorded still maps, its source just cannot be shown.
    std::error_code error;
    if (const auto canonical = fs::canonical(prepared.root, error); !error) (void)remember_scanned_root(canonical);
    return result;
}

CommandResult code_scan(CommandCall& call) {
    const auto request = TRY(call.request<CodeScanRequest>());
    const core::code::ProgressReport progress = connector_progress(call.app);
    auto scanned = TRY_MAP(run_code_scan(request.options, progress), core::model::fmt_core_error);
    progress("Adding to the model\u2026");
    // Copied out before the import is moved away below. The dereference relies on run_code_scan,
    // which sets this property whenever there is at least one element.
    const std::string root = scanned.import.elements.empty()
                                 ? std::string()
                                 : std::string(*property(scanned.import.elements.front(), core::model::kCodeRoot));
    auto merged =
        TRY_MAP(merge_import_locked(call.states, std::move(scanned.import), scanned.stats.warnings,
                                    [&root](const core::model::Model& model, ImportBeforeMerge& import) {
                                        (void)core::code::separate_same_named_tree(
                                            model, import.import(), root,
                                            [&import]() -> core::merge::ImportResult& { return import.change(); });
                                    }),
                core::model::fmt_core_error);
    // The closure owns the merged import and the stats because it may be run after this function
    // has returned. It is mutable since writing moves the import out of it.
    return written_as_sent([merged = std::move(merged), stats = std::move(scanned.stats)](json::Writer& writer) mutable {
        writer.begin_object();
        writer.key("imported");
        write_merged_import(writer, std::move(merged));
        writer.key("stats");
        json::write(writer, stats);
        writer.end_object();
    });
}

CommandResult code_examples(CommandCall&) {
    json::Writer writer;
    writer.begin_array();
    for (const auto& sample : core::code::sample_repositories()) {
        writer.begin_object();
        writer.member("id", sample.id);
        writer.member("name", sample.title);
        writer.member("languages", sample.languages);
        writer.member("description", sample.description);
        writer.key("files");
        writer.number(static_cast<std::uint64_t>(sample.files.size()));
        writer.end_object();
    }
    writer.end_array();
    return writer.take();
}

CommandResult code_source(CommandCall& call) {
    const auto request = TRY(call.request<CodeSourceRequest>());
    // Held to the end of the command: the element, its code path and its root all point into the
    // model.
    auto document = call.states.document.lock();
    const auto& model = document->model;
    const core::model::Element* element = core::model::find_element(model, request.element);
    if (element == nullptr) return std::unexpected("element not found");
    auto code_path = property(*element, core::model::kCodePath);
    if (!code_path) return std::unexpected("not from a code scan");

    const auto ancestors = core::model::ancestor_ids(model, element->id);
    auto root = property(*element, core::model::kCodeRoot);
    // The element's own root wins, then that of the nearest ancestor that has one.
    for (std::size_t i = 0; !root && i < ancestors.size(); ++i) {
        if (const auto* ancestor = core::model::find_element(model, ancestors[i]))
            root = property(*ancestor, core::model::kCodeRoot);
    }
    std::string text;
    if (!root) {
        // The built-in sample repositories exist in no folder: their text comes from the table,
        // found by the id of the tree's top element.
        const std::string_view top = ancestors.empty() ? std::string_view(element->id) : ancestors.back();
        const auto sample_text = core::code::sample_file_text(top, *code_path);
        if (!sample_text) {
            return std::unexpected("the scanned folder is not recorded: scan the code again to show its source");
        }
        text = std::string(*sample_text);
    } else {
        text = TRY(text_from_folder(std::string(*root), std::string(*code_path)));
    }

    auto line = property(*element, core::model::kCodeLine);
    // A missing or unreadable line falls back to 1, and so does a recorded 0, since lines count
    // from 1.
    std::uint64_t first = line ? read_line_number(*line).value_or(1) : 1;
    if (first == 0) first = 1;
    auto end_line = property(*element, core::model::kCodeEndLine);
    // An unreadable end is treated like a missing one, so source_lines then goes as far as its
    // cap.
    const auto last = end_line ? read_line_number(*end_line) : std::nullopt;
    return json::to_text(CodeSourceReply{.path = std::string(*code_path), .start = first, .text = source_lines(text, first, last)},
                         json::Layout::compact);
}

core::code::ProgressReport connector_progress(AppHandle& app) { return progress_callback(app); }

core::model::CoreResult<fs::path> repo_cache_dir() {
    auto folder = TRY(local_data_dir());
    return folder / "repos";
}

// Adds up what can be read: a folder that cannot be listed counts 0 and an entry whose status or
// size fails is left out, so the total may be low but no such failure is reported.
std::uint64_t folder_size(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator listing(folder, error);
    if (error) return 0;
    std::uint64_t total = 0;
    for (const auto& entry : listing) {
        // The status is that of the link itself, so a link to a folder is not entered and a link
        // back to a parent cannot cause endless recursion.
        const auto status = entry.symlink_status(error);
        if (error) continue;
        if (fs::is_directory(status)) {
            total += folder_size(entry.path());
            continue;
        }
        if (fs::is_symlink(status)) {
            std::error_code link_error;
            const auto target = fs::read_symlink(entry.path(), link_error);
            // A link's own size is the length of its target path: one pointing to "a/b" adds 3.
            if (!link_error) total += target.native().size();
            continue;
        }
        const auto size = entry.file_size(error);
        if (!error) total += size;
    }
    return total;
}

CommandResult repo_cache_info(CommandCall& call) {
    const fs::path folder = TRY_MAP(repo_cache_dir(), core::model::fmt_core_error);
    RepoCacheInfo info;
    std::error_code error;
    fs::directory_iterator listing(folder, error);
    if (!error) {
        // Each direct entry of the cache counts as one repository, whatever it is. A cache folder
        // that does not exist leaves both numbers at 0.
        for ([[maybe_unused]] const auto& entry : listing) ++info.repositories;
    }
    info.bytes = folder_size(folder);
    return json::to_text(info, json::Layout::compact);
}

void clear_read_only(const fs::path& folder) {
    // A clone's object files and folders are read-only; an entry of a folder without the write
    // mark cannot be deleted (except by root), so the marks go before the removal.
    std::error_code error;
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add | fs::perm_options::nofollow, error);
    fs::directory_iterator listing(folder, error);
    if (error) return;
    for (const auto& entry : listing) {
        const auto status = entry.symlink_status(error);
        // Without nofollow, the permission change below would act on a link's target, which may
        // lie outside the cache. Deleting a link needs write permission on its folder, not on the
        // link.
        if (error || fs::is_symlink(status)) continue;
        if (fs::is_directory(status)) {
            clear_read_only(entry.path());
            continue;
        }
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, error);
    }
}

CommandResult repo_cache_clear(CommandCall& call) {
    const fs::path folder = TRY_MAP(repo_cache_dir(), core::model::fmt_core_error);
    std::error_code error;
    // Nothing to delete is a success, so clearing twice replies null both times. The link status
    // is used so that a dangling link at this path still counts as present and is removed.
    if (!fs::exists(fs::symlink_status(folder, error))) return std::string(kNullReply);
    clear_read_only(folder);
    // remove_all deletes links without following them.
    fs::remove_all(folder, error);
    if (error) return std::unexpected(error.message());
    return std::string(kNullReply);
}

} // namespace quav::app::commands
