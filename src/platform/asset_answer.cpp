/*
 * Turns a request path into a stored asset with its content type and, for pages, its security
 * policy. The path is decoded, tried against the store under three keys, and falls back on the
 * index page when none exists. The content's own signature decides the type before the path's
 * extension does.
 */
#include "platform/asset_answer.hpp"

#include "base/unicode_text.hpp"
#include "platform/page_policy.hpp"

#include <array>
#include <cctype>

namespace quav::platform {

namespace {

constexpr std::string_view kIndexKey = "/index.html";

// Replaces each undecodable sequence with U+FFFD. The loop advances by the decoded length, so
// decode_char must report at least one byte even for invalid input.
std::string valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const base::DecodedChar decoded = base::decode_char(bytes, at);
        if (decoded.code == base::kInvalidByte) base::append_utf8(out, U'\uFFFD');
        else
            out.append(bytes.substr(at, decoded.length));
        at += decoded.length;
    }
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Folds the text but not the prefix, so the prefix must be given in lower case.
bool starts_with_folded(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

// The type a signature in the content gives away, before the path's extension is consulted.
std::string_view sniffed_type(std::string_view body) {
    if (body.starts_with("wOF2") || body.starts_with("wOFF"))
        return "application/font-woff";
    if (body.starts_with("\x89PNG\r\n\x1a\n"))
        return "image/png";
    std::string_view text = body;
    // The byte order mark goes first, since it would otherwise stop the whitespace loop and hide
    // the doctype.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    if (starts_with_folded(text, "<!doctype html") || starts_with_folded(text, "<html"))
        return "text/html";
    return {};
}

std::string_view type_from_extension(std::string_view path) {
    struct Extension {
        std::string_view suffix;
        std::string_view type;
    };
    static constexpr std::array<Extension, 8> kTypes{{
        {".css", "text/css"},
        {".js", "text/javascript"},
        {".json", "application/json"},
        {".html", "text/html"},
        {".woff2", "font/woff2"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
    }};
    for (const Extension& extension : kTypes)
        if (path.ends_with(extension.suffix))
            return extension.type;
    return "application/octet-stream";
}

} // namespace

// Gathers all bytes before checking them, because one character may span several escapes, as in
// %C3%A9. It decodes once: %2541 becomes %41, not A. A malformed escape stays as written.
std::string percent_decode(std::string_view path) {
    std::string bytes;
    bytes.reserve(path.size());
    for (std::size_t at = 0; at < path.size(); ++at) {
        if (path[at] == '%' && at + 2 < path.size() && hex_digit(path[at + 1]) >= 0 && hex_digit(path[at + 2]) >= 0) {
            bytes += static_cast<char>(hex_digit(path[at + 1]) * 16 + hex_digit(path[at + 2]));
            at += 2;
            continue;
        }
        bytes += path[at];
    }
    return valid_utf8(bytes);
}

AssetAnswer answer_asset(const AssetStore& store, std::string_view path) {
    if (path.ends_with('/'))
        path.remove_suffix(1);
    const std::string decoded = percent_decode(path);
    const std::string name = decoded.empty() ? std::string("index.html")
                                             : decoded.substr(decoded.starts_with('/') ? 1 : 0);

    std::string key;
    // The order sets precedence: /docs tries /docs, then /docs.html, then /docs/index.html.
    for (const std::string& candidate : {"/" + name, "/" + name + ".html", "/" + name + "/index.html"}) {
        if (store.contains(candidate)) {
            key = candidate;
            break;
        }
    }
    if (key.empty())
        key = kIndexKey;

    AssetAnswer answer;
    answer.key = key;
    // A store without the index page gives an empty body, not an error.
    answer.body = store.lookup(key).value_or(std::string());
    const std::string_view sniffed = sniffed_type(answer.body);
    // If /gone.css falls back on an index page that begins with a doctype, it is answered as
    // text/html, not text/css.
    answer.content_type = sniffed.empty() ? type_from_extension(decoded) : sniffed;
    // Other assets keep their bytes untouched, as replacing invalid UTF-8 would corrupt images and
    // fonts.
    if (key.ends_with(".html")) {
        answer.body = valid_utf8(answer.body);
        answer.content_security_policy = page_policy(kContentSecurityPolicy, store.hashes_for_page(key));
    }
    return answer;
}

} // namespace quav::platform
