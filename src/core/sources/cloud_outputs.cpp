/*
 * Splits saved JSON text into values and reads several such files into one list. read_saved_files
 * takes the paths apart, reads and checks each file as UTF-8, and hands its text to the chosen
 * reader, which appends to the shared vector. Both document readers try the text as one document
 * first and fall back to reading it by lines.
 */
#include "core/sources/cloud_outputs.hpp"

#include "base/file_read.hpp"
#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "base/text_encoding.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"

namespace quav::core::sources {
namespace {

using base::json::Value;

// A saved listing of a large account is tens of megabytes; a file far past that is no listing.
constexpr std::uint64_t kMaxSavedBytes = std::uint64_t{1} << 30;

} // namespace

void json_lines_values(std::string_view text, std::vector<Value>& values) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // For a last line without a line feed, npos + 1 would wrap to 0 and substr(0) would return
        // the same text for ever.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        line = base::trim_white_space(line);
        if (line.empty()) continue;
        if (auto value = base::json::parse(line)) values.push_back(std::move(*value));
    }
}

void saved_output_values(std::string_view text, std::vector<Value>& values) {
    text = base::trim_white_space(text);
    auto document = base::json::parse(text);
    if (!document) return json_lines_values(text, values);
    if (!document->is_array()) {
        values.push_back(std::move(*document));
        return;
    }
    for (Value& item : *document) values.push_back(std::move(item));
}

void saved_asset_values(std::string_view text, std::vector<Value>& values) {
    text = base::trim_white_space(text);
    auto document = base::json::parse(text);
    // Points into `document`, whose items are moved out below, so `document` has to stay alive
    // until the loop ends.
    Value* items = nullptr;
    if (document && document->is_array()) items = &*document;
    else if (document && document->is_object()) {
        const auto results = document->find("results");
        if (results != document->end() && results->is_array()) items = &*results;
    }
    if (items == nullptr) return json_lines_values(text, values);
    for (Value& item : *items) values.push_back(std::move(item));
}

model::CoreResult<std::vector<Value>> read_saved_files(std::string_view paths, SavedTextReader read) {
    std::vector<Value> values;
    while (true) {
        const std::size_t end = paths.find(';');
        const std::string path(base::trim_white_space(paths.substr(0, end)));
        if (!path.empty()) {
            auto text = base::read_whole_file(path, kMaxSavedBytes);
            if (!text)
                return std::unexpected(model::CoreError::invalid(base::file_read_refusal(path, text.error(), kMaxSavedBytes)));
            // A byte that is no UTF-8 left its line, or the whole listing, unread without a word.
            read(TRY(base::utf8_text(*text, path)), values);
        }
        // Tested after the piece is read, so a last path without ";" still counts. Going on would
        // remove npos + 1, that is 0 characters, and read the same piece again.
        if (end == std::string_view::npos) break;
        paths.remove_prefix(end + 1);
    }
    return values;
}

} // namespace quav::core::sources
