// Bytes as a view picture the pages send to be published, and as a text masked into the site's
// data. The cleaned picture must read back as XML, hold nothing outside the allow-list and stay
// the same when cleaned again; a masked JSON text must still be JSON.
#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "core/exports/mask_secrets.hpp"
#include "core/publish/sanitize_svg.hpp"
#include "fuzz_record.hpp"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using quav::fuzz::require;

namespace {

bool holds_active_content(pugi::xml_node node) {
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element) continue;
        const std::string_view name = child.name();
        if (name == "script" || name == "foreignObject" || name == "set" || name == "animate" || name == "style" ||
            name == "iframe" || name == "a")
            return true;
        for (pugi::xml_attribute attribute : child.attributes()) {
            const std::string_view key = attribute.name();
            if (key.size() > 2 && (key[0] == 'o' || key[0] == 'O') && (key[1] == 'n' || key[1] == 'N')) return true;
            if ((key == "href" || key == "xlink:href") && attribute.value()[0] != '#' &&
                std::string_view(attribute.value()).substr(0, 11) != "data:image/")
                return true;
        }
        if (holds_active_content(child)) return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::string cleaned = quav::core::publish::sanitize_svg(bytes);
    if (!cleaned.empty()) {
        pugi::xml_document document;
        require(static_cast<bool>(document.load_buffer(cleaned.data(), cleaned.size())), "a cleaned picture is not XML");
        require(!holds_active_content(document), "a cleaned picture holds active content");
        require(quav::core::publish::sanitize_svg(cleaned) == cleaned, "cleaning a clean picture changed it");
    }

    if (quav::fuzz::valid_utf8(bytes)) {
        std::string json = "{\"text\":";
        quav::base::json::append_string(json, bytes);
        json += "}";
        require(quav::base::json::parse(quav::core::exports::mask_secrets(json)).has_value(),
                "masking made a JSON text unreadable");
    }
    return 0;
}
