#include "core/connectors/text_helpers.hpp"

#include "base/base64.hpp"
#include "base/json/full_value.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/json_texts.hpp"

namespace quav::core::connectors {

std::optional<std::string_view> split_trimmed_next(std::string_view text, char separator, std::size_t& at) {
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find(separator, at), text.size());
        const std::string_view piece = base::trim_white_space(text.substr(at, end - at));
        at = end + 1;
        if (!piece.empty()) return piece;
    }
    return std::nullopt;
}

std::optional<std::string> split_trim_lower_next(std::string_view text, char separator, std::size_t& at) {
    const auto piece = split_trimmed_next(text, separator, at);
    if (!piece) return std::nullopt;
    return base::to_lower(*piece);
}

base::Secret trimmed_secret(std::string_view text) { return base::Secret(std::string(base::trim_white_space(text))); }

void hex_lower(std::string_view bytes, std::string& out) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out.reserve(out.size() + 2 * bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 15]);
    }
}

std::string safe_file_name_chars(std::string_view text) {
    constexpr std::string_view kForbidden = "<>:\"/\\|?*";
    std::string out(text);
    for (char& c : out)
        if (kForbidden.find(c) != std::string_view::npos) c = '_';
    return out;
}

std::string basic_auth_header(std::string_view user, std::string_view secret) {
    std::string pair(user);
    pair += ':';
    pair += secret;
    return "Authorization: Basic " + base::encode_base64(pair);
}

void collect_atlas_entities(const base::json::Value& document, std::vector<base::json::Value>& entities) {
    if (const auto& list = json_member(document, "entities"); list.is_array())
        entities.insert(entities.end(), list.begin(), list.end());
    if (const auto& entity = json_member(document, "entity"); entity.is_object()) entities.push_back(entity);
    // Objects keep their keys sorted, so this walk is in ascending key order.
    if (const auto& referred = json_member(document, "referredEntities"); referred.is_object()) {
        for (const auto& entry : referred.items()) entities.push_back(entry.value());
    }
    if (document.is_array()) entities.insert(entities.end(), document.begin(), document.end());
    if (json_member(document, "typeName").is_string() && json_member(document, "guid").is_string())
        entities.push_back(document);
}

} // namespace quav::core::connectors
