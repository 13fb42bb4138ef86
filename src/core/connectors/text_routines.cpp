#include "core/connectors/text_routines.hpp"

#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/json/writer.hpp"
#include "base/unicode_text.hpp"

#include <fmt/format.h>

namespace quav::core::connectors {
namespace {

bool is_identifier_quote(char c) { return c == '"' || c == '\'' || c == '[' || c == ']' || c == '`'; }

template <typename Keep>
std::vector<std::string_view> split_with(std::string_view text, char separator, Keep keep) {
    std::vector<std::string_view> pieces;
    std::size_t at = 0;
    while (true) {
        const auto cut = text.find(separator, at);
        const std::string_view piece = keep(text.substr(at, cut == text.npos ? text.npos : cut - at));
        if (!piece.empty()) pieces.push_back(piece);
        if (cut == text.npos) break;
        at = cut + 1;
    }
    return pieces;
}

std::string_view strip_double_quotes(std::string_view text) {
    while (!text.empty() && text.front() == '"') text.remove_prefix(1);
    while (!text.empty() && text.back() == '"') text.remove_suffix(1);
    return text;
}

bool is_cased_letter(char32_t code) { return base::is_uppercase(code) || base::is_lowercase(code); }

// Full lower-casing with the one context rule the case mappings have: a capital sigma after a
// letter and not before one is the final sigma.
std::string lower_with_final_sigma(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    char32_t previous = 0;
    while (at < text.size()) {
        const auto c = base::decode_char(text, at);
        if (c.code == U'\u03A3' && previous != 0 && is_cased_letter(previous)) {
            std::size_t next = at + c.length;
            const bool letter_follows = next < text.size() && is_cased_letter(base::decode_char(text, next).code);
            if (!letter_follows) {
                base::append_utf8(out, U'\u03C2');
                previous = c.code;
                at = next;
                continue;
            }
        }
        if (c.code == base::kInvalidByte) out.push_back(text[at]);
        else base::append_lower(out, c.code);
        previous = c.code;
        at += c.length;
    }
    return out;
}

void underscore_spaces_and_hyphens(std::string& text) {
    for (auto& c : text) {
        if (c == ' ' || c == '-') c = '_';
    }
}

} // namespace

std::string_view trim_identifier_quotes(std::string_view text) {
    while (!text.empty() && is_identifier_quote(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_identifier_quote(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view clean_identifier(std::string_view text) {
    return trim_identifier_quotes(base::trim_white_space(text));
}

std::vector<std::string_view> split_texts(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t at = text.find(separator);; at = text.find(separator)) {
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

std::vector<std::string_view> split_trimmed_texts(std::string_view text, char separator) {
    return split_with(text, separator, [](std::string_view piece) { return base::trim_white_space(piece); });
}

std::vector<std::string_view> split_clean_identifiers(std::string_view text, char separator) {
    return split_with(text, separator, [](std::string_view piece) { return clean_identifier(piece); });
}

std::vector<std::string> clean_csv_cells(const std::vector<std::string>& cells) {
    std::vector<std::string> out;
    out.reserve(cells.size());
    for (const auto& cell : cells) out.emplace_back(strip_double_quotes(base::trim_white_space(cell)));
    return out;
}

std::vector<std::string> normalize_csv_headers(const std::vector<std::string>& headers) {
    std::vector<std::string> out;
    out.reserve(headers.size());
    for (const auto& header : headers) {
        std::string text = lower_with_final_sigma(header);
        underscore_spaces_and_hyphens(text);
        out.push_back(std::move(text));
    }
    return out;
}

std::string slugify(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const auto c = base::decode_char(text, at);
        const bool keep = c.code < 0x80 && ((c.code >= 'a' && c.code <= 'z') || (c.code >= 'A' && c.code <= 'Z') ||
                                            (c.code >= '0' && c.code <= '9'));
        out.push_back(keep ? static_cast<char>(c.code) : '-');
        at += c.length;
    }
    return out;
}

std::optional<std::size_t> find_csv_column(const std::vector<std::string>& headers,
                                           const std::vector<std::string_view>& synonyms) {
    for (std::size_t i = 0; i < headers.size(); ++i) {
        for (const auto synonym : synonyms) {
            if (headers[i] == synonym) return i;
        }
    }
    for (std::size_t i = 0; i < headers.size(); ++i) {
        const std::string_view header = headers[i];
        if (header.find("schema") != std::string_view::npos) continue;
        for (const auto synonym : synonyms) {
            if (header.size() > synonym.size() && header.ends_with(synonym) &&
                header[header.size() - synonym.size() - 1] == '_')
                return i;
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> LineCursor::next_nonblank_line() {
    while (at_ < text_.size()) {
        const auto newline = text_.find('\n', at_);
        std::string_view line = text_.substr(at_, newline == text_.npos ? text_.npos : newline - at_);
        at_ = newline == text_.npos ? text_.size() : newline + 1;
        if (newline != text_.npos && line.ends_with('\r')) line.remove_suffix(1);
        if (!base::trim_white_space(line).empty()) return line;
    }
    return std::nullopt;
}

std::string normalize_row_header(std::string_view text) {
    std::string out = base::to_upper(strip_double_quotes(base::trim_white_space(text)));
    underscore_spaces_and_hyphens(out);
    return out;
}

std::string json_value_text_b(const base::json::Value& value) { return base::json::json_value_text(value); }

std::vector<std::string> clock_time_texts(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& times) {
    std::vector<std::string> out;
    out.reserve(times.size());
    for (const auto& [hour, minute] : times) out.push_back(fmt::format("{:02}:{:02}", hour, minute));
    return out;
}

} // namespace quav::core::connectors
