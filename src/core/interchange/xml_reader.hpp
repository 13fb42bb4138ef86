// The XML reader of the diagram importers: pugixml, with a document type declaration refused
// (no entity of the file is ever expanded, so a "billion laughs" file is turned away before it
// can cost anything) and nesting capped, so that a file built to be deep cannot make a later
// recursive walk run out of stack.
#pragma once

#include "core/model/core_error.hpp"

#include <pugixml.hpp>

#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace quav::core::interchange {

inline constexpr std::size_t kMaxXmlDepth = 256;

// The parsed document, or the reader's failure in words ("Error parsing start element tag at
// offset 12", "document type declarations are not allowed", "nested more than 256 levels
// deep"). The text is copied into the document.
[[nodiscard]] model::CoreResult<std::unique_ptr<pugi::xml_document>> parse_xml(std::string_view text);

// The name of an element or attribute without its namespace prefix.
[[nodiscard]] std::string_view local_name(const char* name);

} // namespace quav::core::interchange
