#include "core/interchange/xml_reader.hpp"

#include <fmt/format.h>

#include <cstring>

namespace quav::core::interchange {

namespace {

// Depth first without recursion: pugixml's tree can be as deep as the file, which is the very
// thing this check is there to bound.
bool deeper_than(const pugi::xml_node& root, std::size_t limit) {
    pugi::xml_node node = root.first_child();
    std::size_t depth = 1;
    while (node) {
        if (depth > limit) return true;
        if (node.first_child()) {
            node = node.first_child();
            ++depth;
            continue;
        }
        while (node && !node.next_sibling()) {
            node = node.parent();
            --depth;
            if (node == root) return false;
        }
        if (node) node = node.next_sibling();
    }
    return false;
}

} // namespace

model::CoreResult<std::unique_ptr<pugi::xml_document>> parse_xml(std::string_view text) {
    auto document = std::make_unique<pugi::xml_document>();
    // parse_doctype keeps the declaration as a node, so that it can be seen and refused; pugixml
    // never expands an entity the file declares.
    auto result =
        document->load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
    if (!result)
        return std::unexpected(
            model::CoreError::invalid(fmt::format("{} at offset {}", result.description(), result.offset)));
    for (auto child : document->children())
        if (child.type() == pugi::node_doctype)
            return std::unexpected(model::CoreError::invalid("document type declarations are not allowed"));
    if (deeper_than(*document, kMaxXmlDepth))
        return std::unexpected(model::CoreError::invalid(fmt::format("nested more than {} levels deep", kMaxXmlDepth)));
    return document;
}

std::string_view local_name(const char* name) {
    std::string_view text = name;
    auto colon = text.rfind(':');
    return colon == std::string_view::npos ? text : text.substr(colon + 1);
}

} // namespace quav::core::interchange
