// Bytes as a view picture the pages send to be published, and as a text masked into the site's
// data. The cleaned picture must read back as XML 1.0 (UTF-8, no character it forbids, not even
// as a reference), hold nothing outside the allow-list and stay the same when cleaned again; a masked JSON text must
// still be JSON. Cleaned as the site cleans it, under a prefix for its classes, it may hold besides one sheet, the
// root's first child, of rules that each name one prefixed class and hold nothing that could end
// the rule or the sheet.
#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "core/secrets/mask_secrets.hpp"
#include "core/publish/sanitize_svg.hpp"
#include "fuzz_record.hpp"
#include "strict_xml.hpp"

#include <pugixml.hpp>

#include <cctype>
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

// `text` read into `document`, which it must fill as XML 1.0 does.
void require_xml_1_0(const std::string& text, pugi::xml_document& document) {
    require(static_cast<bool>(document.load_buffer(text.data(), text.size())), "a cleaned picture is not XML");
    require(quav::fuzz::strict_xml_document(text), "a cleaned picture is not well-formed XML 1.0");
    require(quav::fuzz::valid_utf8(text) && holds_only_xml_1_0(document),
            "a cleaned picture holds a character XML 1.0 forbids");
}

constexpr std::string_view kPrefix = "p-";

// `.p-name{declarations}` rules only, the declarations without a brace, a tag's bracket, an entity,
// an at-rule or a backslash.
bool only_prefixed_rules(std::string_view sheet) {
    std::size_t at = 0;
    while (at < sheet.size()) {
        if (sheet[at] != '.' || sheet.substr(at + 1, kPrefix.size()) != kPrefix) return false;
        at += 1 + kPrefix.size();
        const std::size_t name = at;
        while (at < sheet.size() &&
               (std::isalnum(static_cast<unsigned char>(sheet[at])) != 0 || sheet[at] == '-' || sheet[at] == '_'))
            ++at;
        if (at == name || at >= sheet.size() || sheet[at] != '{') return false;
        const std::size_t close = sheet.find_first_of("{}<>&@\\", at + 1);
        if (close == std::string_view::npos || sheet[close] != '}') return false;
        at = close + 1;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::string cleaned = quav::core::publish::sanitize_svg(bytes);
    if (!cleaned.empty()) {
        pugi::xml_document document;
        require_xml_1_0(cleaned, document);
        require(!holds_active_content(document), "a cleaned picture holds active content");
        require(quav::core::publish::sanitize_svg(cleaned) == cleaned, "cleaning a clean picture changed it");
    }

    const std::string sited = quav::core::publish::clean_svg(bytes, kPrefix).text;
    if (!sited.empty()) {
        pugi::xml_document document;
        require_xml_1_0(sited, document);
        pugi::xml_node root = document.document_element();
        if (const pugi::xml_node first = root.first_child(); std::string_view(first.name()) == "style") {
            require(first.first_child() == first.last_child() && first.first_child().type() == pugi::node_pcdata &&
                        only_prefixed_rules(first.child_value()),
                    "a site's picture holds a sheet of other rules");
            root.remove_child(first);
        }
        require(!holds_active_content(document), "a site's picture holds active content");
    }

    if (quav::fuzz::valid_utf8(bytes)) {
        std::string json = "{\"text\":";
        quav::base::json::append_string(json, bytes);
        json += "}";
        require(quav::base::json::parse(quav::core::secrets::mask_secrets(json)).has_value(),
                "masking made a JSON text unreadable");
    }
    return 0;
}
