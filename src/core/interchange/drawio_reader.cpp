#include "core/interchange/drawio_reader.hpp"

namespace quav::core::interchange {

std::expected<DiagramImport, std::string> import_drawio(std::string name, std::string_view text) {
    return std::unexpected(std::string("the draw.io file has no shapes"));
}

std::optional<std::string_view> style_value(std::string_view style, std::string_view key) {
    while (!style.empty()) {
        auto end = style.find(';');
        std::string_view part = style.substr(0, end);
        auto equals = part.find('=');
        if (equals != std::string_view::npos && part.substr(0, equals) == key) return part.substr(equals + 1);
        if (end == std::string_view::npos) break;
        style.remove_prefix(end + 1);
    }
    return std::nullopt;
}

bool style_has_key(std::string_view style, std::string_view key) {
    while (true) {
        auto end = style.find(';');
        std::string_view part = style.substr(0, end);
        if (part.substr(0, part.find('=')) == key) return true;
        if (end == std::string_view::npos) return false;
        style.remove_prefix(end + 1);
    }
}

} // namespace quav::core::interchange
