// Bytes as a view picture the pages send to be published, and as a text masked into the site's
// data. The cleaned picture must read back as XML 1.0 (UTF-8, no character it forbids, not even
// as a reference), hold nothing outside the allow-list and stay the same when cleaned again; a masked JSON text must still be JSON.
#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "core/exports/mask_secrets.hpp"
#include "core/publish/sanitize_svg.hpp"
#include "fuzz_record.hpp"
#include "strict_xml.hpp"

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

// XML 1.0 characters only, references included (the parse decodes them): no C0 control but tab,
// line feed and carriage return, no U+FFFE or U+FFFF. A browser refuses a picture holding one.
bool xml_1_0_text(std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
        if (c == 0xEF && (text.substr(at, 3) == "\xEF\xBF\xBE" || text.substr(at, 3) == "\xEF\xBF\xBF")) return false;
    }
    return true;
}

bool holds_only_xml_1_0(pugi::xml_node root) {
    struct Walker : pugi::xml_tree_walker {
        bool clean = true;
        bool for_each(pugi::xml_node& node) override {
            clean = xml_1_0_text(node.value());
            for (pugi::xml_attribute attribute : node.attributes()) clean = clean && xml_1_0_text(attribute.value());
            return clean;
        }
    } walker;
    root.traverse(walker);
    return walker.clean;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::string cleaned = quav::core::publish::sanitize_svg(bytes);
    if (!cleaned.empty()) {
        pugi::xml_document document;
        require(static_cast<bool>(document.load_buffer(cleaned.data(), cleaned.size())), "a cleaned picture is not XML");
        require(quav::fuzz::strict_xml_document(cleaned), "a cleaned picture is not well-formed XML 1.0");
        require(quav::fuzz::valid_utf8(cleaned) && holds_only_xml_1_0(document),
                "a cleaned picture holds a character XML 1.0 forbids");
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
