#include "app/commands/dialog_commands.hpp"

#include "base/file_replace.hpp"
#include "base/unicode_text.hpp"
#include "core/json/record.hpp"
#include "core/json/writer.hpp"
#include "core/model/core_error.hpp"
#include "platform/dialogs.hpp"
#include "platform/svg_to_pdf.hpp"

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quav::app::commands {

namespace json = core::json;
using platform::DialogFilter;
using platform::DialogKind;
using platform::DialogRequest;

namespace {

// The reply of pick_text_file.
struct PickedText {
    std::string name;
    std::string content;
};

const json::RecordDesc& json_record(const PickedText*) {
    static const json::RecordDesc desc =
        json::make_record("PickedText", {
                                            json::field<&PickedText::name>("name", json::Need::required),
                                            json::field<&PickedText::content>("content", json::Need::required),
                                        });
    return desc;
}

std::string os_error_text(int error) {
    return core::model::fmt_core_error(core::model::CoreError::io(std::error_code(error, std::generic_category())));
}

std::string optional_text_reply(const std::optional<std::string>& text) {
    if (!text) return std::string(kNullReply);
    json::Writer writer;
    writer.string(*text);
    return writer.take();
}

std::string string_list_reply(const std::vector<std::string>& texts) {
    json::Writer writer;
    writer.begin_array();
    for (const std::string& text : texts) writer.string(text);
    writer.end_array();
    return writer.take();
}

// What the pick commands ask the open dialog to show, read in this order.
struct OpenArguments {
    std::string title;
    std::string filter_name;
    std::vector<std::string> extensions;
};

std::expected<OpenArguments, std::string> read_open_arguments(CommandCall& call) {
    auto title = call.args.text("title");
    if (!title) return std::unexpected(std::move(title).error());
    auto filter_name = call.args.text("filterName");
    if (!filter_name) return std::unexpected(std::move(filter_name).error());
    auto extensions = call.args.text_list("extensions");
    if (!extensions) return std::unexpected(std::move(extensions).error());
    return OpenArguments{std::move(*title), std::move(*filter_name), std::move(*extensions)};
}

// The open dialog of the pick commands: the pages' filter first, even when empty, then every file.
DialogRequest open_request(DialogKind kind, OpenArguments wanted) {
    return DialogRequest{
        .kind = kind,
        .title = std::move(wanted.title),
        .default_name = std::nullopt,
        .filters = {DialogFilter{std::move(wanted.filter_name), std::move(wanted.extensions)},
                    DialogFilter{std::string(kAllFilesFilter), {"*"}}},
    };
}

// Where the text and binary exports offer to save, read after their content.
struct SaveArguments {
    std::string file_name;
    std::string filter_name;
    std::string extension;
};

std::expected<SaveArguments, std::string> read_save_arguments(CommandCall& call) {
    auto file_name = call.args.text("fileName");
    if (!file_name) return std::unexpected(std::move(file_name).error());
    auto filter_name = call.args.text("filterName");
    if (!filter_name) return std::unexpected(std::move(filter_name).error());
    auto extension = call.args.text("extension");
    if (!extension) return std::unexpected(std::move(extension).error());
    return SaveArguments{std::move(*file_name), std::move(*filter_name), std::move(*extension)};
}

// The last component of a path, as a name to show: trailing separators do not hide it.
std::string last_component(const std::filesystem::path& path) {
    std::string text = path.native();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    const std::filesystem::path name = std::filesystem::path(text).filename();
    if (name == "." || name == ".." || name == "/") return {};
    return platform::utf8_lossy(name.native());
}

// The whole file, or the system's error text. Refuses a file over the limit from its metadata,
// before opening it; a file that grows between the look and the read is refused all the same,
// having read at most one byte past the limit.
std::expected<std::string, std::string> read_limited(const std::filesystem::path& path) {
    struct stat metadata{};
    if (::stat(path.c_str(), &metadata) != 0) return std::unexpected(os_error_text(errno));
    const std::string over_limit = "that file is over 50 MB";
    if (static_cast<std::uint64_t>(metadata.st_size) > kPickedTextLimit) return std::unexpected(over_limit);

    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(os_error_text(errno));
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(metadata.st_size));
    std::size_t filled = 0;
    int failure = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() > kPickedTextLimit) break;
            bytes.resize(std::min<std::size_t>(bytes.size() + 64 * 1024, kPickedTextLimit + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            failure = errno;
            break;
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (failure != 0) return std::unexpected(os_error_text(failure));
    if (filled > kPickedTextLimit) return std::unexpected(over_limit);
    bytes.resize(filled);
    return bytes;
}

// Writes `bytes` as the whole of the chosen file and answers its path; a failed write leaves a
// file that was there before as it was.
CommandResult write_chosen(const std::filesystem::path& path, std::string_view bytes) {
    if (auto written = base::replace_file(path, bytes); !written) return std::unexpected(written.error().message());
    return optional_text_reply(platform::path_text(path));
}

// The save step shared by the three export commands: ask, then write what was prepared.
CommandResult save_through_dialog(std::string_view file_name, std::string_view filter_name, std::string extension,
                                  std::string_view bytes) {
    auto chosen = ask_save_path(file_name, filter_name, {std::move(extension)});
    if (!chosen) return std::unexpected(std::move(chosen).error());
    if (!*chosen) return std::string(kNullReply);
    return write_chosen(**chosen, bytes);
}

constexpr int kNotBase64 = -1;

int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return kNotBase64;
}

std::string invalid_symbol(char c, std::size_t offset) {
    return fmt::format("Invalid symbol {}, offset {}.", static_cast<unsigned char>(c), offset);
}

} // namespace

std::string safe_file_name(std::string_view name) {
    constexpr std::string_view kForbidden = "<>:\"/\\|?*";
    std::string cleaned(name);
    for (char& c : cleaned)
        if (kForbidden.find(c) != std::string_view::npos) c = '_';
    const std::string_view trimmed = base::trim_white_space(cleaned);
    if (trimmed.empty()) return std::string(kDefaultSaveName);
    return std::string(trimmed);
}

std::expected<std::optional<std::filesystem::path>, std::string>
ask_save_path(std::string_view file_name, std::string_view filter_name, std::vector<std::string> extensions) {
    const DialogRequest request{
        .kind = DialogKind::save_file,
        .title = std::nullopt,
        .default_name = safe_file_name(file_name),
        .filters = {DialogFilter{std::string(filter_name), std::move(extensions)}},
    };
    const platform::DialogAnswer answer = platform::dialog_service()->ask(request);
    if (!answer || answer->empty()) return std::optional<std::filesystem::path>{};
    auto path = platform::local_path_of(answer->front());
    if (!path) return std::unexpected(std::string(kNotLocalPath));
    return std::optional<std::filesystem::path>{std::move(*path)};
}

std::expected<std::string, std::string> decode_base64(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] != '=' && base64_value(text[i]) == kNotBase64) return std::unexpected(invalid_symbol(text[i], i));
    const std::size_t padding_at = std::min(text.find('='), text.size());

    const std::size_t symbols = padding_at;
    const std::size_t tail = symbols % 4;
    for (std::size_t i = padding_at; i < text.size(); ++i) {
        // Padding is only ever followed by more padding: a symbol after it shows the padding
        // stands where none may.
        if (text[i] != '=') return std::unexpected(invalid_symbol('=', padding_at));
    }
    const std::size_t padding = text.size() - padding_at;
    if (tail == 0 && padding > 0) return std::unexpected(invalid_symbol('=', padding_at));
    if (tail == 1) return std::unexpected(fmt::format("Invalid input length: {}", symbols));
    if (tail != 0 && padding != 4 - tail) return std::unexpected(std::string("Invalid padding"));

    if (tail != 0) {
        // The last symbol's bits beyond the final byte must be zero, so that every byte string
        // has exactly one text.
        const int unused_mask = tail == 2 ? 0x0F : 0x03;
        const char last = text[symbols - 1];
        if ((base64_value(last) & unused_mask) != 0)
            return std::unexpected(
                fmt::format("Invalid last symbol {}, offset {}.", static_cast<unsigned char>(last), symbols - 1));
    }

    std::string bytes;
    bytes.reserve(symbols / 4 * 3 + 2);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (std::size_t i = 0; i < symbols; ++i) {
        buffer = (buffer << 6) | static_cast<std::uint32_t>(base64_value(text[i]));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return bytes;
}

CommandResult pick_paths(CommandCall& call) {
    auto wanted = read_open_arguments(call);
    if (!wanted) return std::unexpected(std::move(wanted).error());
    auto multiple = call.args.flag("multiple");
    if (!multiple) return std::unexpected(std::move(multiple).error());

    const auto request = open_request(*multiple ? DialogKind::open_files : DialogKind::open_file, std::move(*wanted));
    const platform::DialogAnswer answer = platform::dialog_service()->ask(request);
    std::vector<std::string> paths;
    if (answer) {
        for (const std::string& entry : *answer) {
            if (auto path = platform::local_path_of(entry)) paths.push_back(platform::path_text(*path));
            // A single-file dialog answers one file, whatever the service handed back.
            if (!*multiple && !paths.empty()) break;
        }
    }
    return string_list_reply(paths);
}

CommandResult pick_text_file(CommandCall& call) {
    auto wanted = read_open_arguments(call);
    if (!wanted) return std::unexpected(std::move(wanted).error());

    const auto request = open_request(DialogKind::open_file, std::move(*wanted));
    const platform::DialogAnswer answer = platform::dialog_service()->ask(request);
    if (!answer || answer->empty()) return std::string(kNullReply);
    auto path = platform::local_path_of(answer->front());
    if (!path) return std::unexpected(std::string(kNotLocalPath));
    auto bytes = read_limited(*path);
    if (!bytes) return std::unexpected(std::move(bytes).error());
    const PickedText picked{last_component(*path), platform::utf8_lossy(*bytes)};
    return json::to_text(picked, json::Layout::compact);
}

CommandResult pick_folder(CommandCall&) {
    const DialogRequest request{
        .kind = DialogKind::choose_folder,
        .title = std::string(kFolderDialogTitle),
        .default_name = std::nullopt,
        .filters = {},
    };
    const platform::DialogAnswer answer = platform::dialog_service()->ask(request);
    if (!answer || answer->empty()) return std::string(kNullReply);
    auto path = platform::local_path_of(answer->front());
    if (!path) return std::string(kNullReply);
    return optional_text_reply(platform::path_text(*path));
}

CommandResult save_text(CommandCall& call) {
    auto content = call.args.text("content");
    if (!content) return std::unexpected(std::move(content).error());
    auto target = read_save_arguments(call);
    if (!target) return std::unexpected(std::move(target).error());
    return save_through_dialog(target->file_name, target->filter_name, std::move(target->extension), *content);
}

CommandResult save_binary(CommandCall& call) {
    auto base64 = call.args.text("base64");
    if (!base64) return std::unexpected(std::move(base64).error());
    auto target = read_save_arguments(call);
    if (!target) return std::unexpected(std::move(target).error());

    std::string_view encoded = *base64;
    // A picture taken from a canvas arrives as a data URL; its header ends at the first comma.
    if (const auto comma = encoded.find(','); comma != std::string_view::npos) encoded.remove_prefix(comma + 1);
    auto bytes = decode_base64(base::trim_white_space(encoded));
    if (!bytes) return std::unexpected(std::move(bytes).error());
    return save_through_dialog(target->file_name, target->filter_name, std::move(target->extension), *bytes);
}

CommandResult save_pdf(CommandCall& call) {
    auto svg = call.args.text("svg");
    if (!svg) return std::unexpected(std::move(svg).error());
    auto file_name = call.args.text("fileName");
    if (!file_name) return std::unexpected(std::move(file_name).error());

    auto pdf = platform::svg_to_pdf(*svg);
    if (!pdf) return std::unexpected(std::move(pdf).error());
    return save_through_dialog(*file_name, "PDF", "pdf", *pdf);
}

} // namespace quav::app::commands
