// Walking a parsed XML tree by local names, as the package readers match elements whatever
// namespace prefix a tool gave them. No recursion: the tree is as deep as the file makes it.
#pragma once

#include "core/interchange/xml_reader.hpp"

#include <pugixml.hpp>

#include <string_view>

namespace quav::core::interchange {

// The node after `node` in document order (depth first, start tags in the order they appear)
// that still lies below `root`; empty at the end.
inline pugi::xml_node next_in_document_order(pugi::xml_node node, const pugi::xml_node& root) {
    if (node.first_child()) return node.first_child();
    while (node && node != root && !node.next_sibling()) node = node.parent();
    if (!node || node == root) return {};
    return node.next_sibling();
}

// Calls `visit` for every element below `root` (not `root` itself) whose local name is `name`,
// in document order.
template <class Visit>
void for_each_element(const pugi::xml_node& root, std::string_view name, Visit&& visit) {
    for (pugi::xml_node node = root.first_child(); node; node = next_in_document_order(node, root)) {
        if (node.type() == pugi::node_element && local_name(node.name()) == name) visit(node);
    }
}

// The first element below `root` whose local name is `name`, in document order; empty when none.
inline pugi::xml_node first_element(const pugi::xml_node& root, std::string_view name) {
    for (pugi::xml_node node = root.first_child(); node; node = next_in_document_order(node, root)) {
        if (node.type() == pugi::node_element && local_name(node.name()) == name) return node;
    }
    return {};
}

// The first child element of `parent` whose local name is `name`; empty when there is none.
inline pugi::xml_node first_child_element(const pugi::xml_node& parent, std::string_view name) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && local_name(child.name()) == name) return child;
    }
    return {};
}

// An attribute without a namespace prefix; null when absent.
inline const char* plain_attribute(const pugi::xml_node& node, const char* name) {
    const pugi::xml_attribute attribute = node.attribute(name);
    return attribute ? attribute.value() : nullptr;
}

} // namespace quav::core::interchange
