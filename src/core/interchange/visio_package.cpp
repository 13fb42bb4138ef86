/*
 * Finds the parts that one part of a zip package points to. read_part_relationships derives the
 * name of the relationship part, parses it and resolves each target into an entry name, kept both
 * by id and in document order. A relationship part that is missing or can't be parsed gives an
 * empty result, so callers can't tell it from a part without relationships.
 */
#include "core/interchange/visio_package.hpp"

#include "core/interchange/text_helpers.hpp"
#include "core/interchange/xml_walk.hpp"

namespace quav::core::interchange {
namespace {

// "visio/pages/pages.xml" keeps its relationships in "visio/pages/_rels/pages.xml.rels".
std::string relationships_part_of(std::string_view path) {
    const auto slash = path.rfind('/');
    // The empty path ends up here and gives "_rels/.rels", the package's own relationships;
    // "a.xml" and "/a.xml" both give "_rels/a.xml.rels".
    if (slash == std::string_view::npos || slash == 0) {
        const std::string_view file = slash == 0 ? path.substr(1) : path;
        return "_rels/" + std::string(file) + ".rels";
    }
    return std::string(path.substr(0, slash)) + "/_rels/" + std::string(path.substr(slash + 1)) + ".rels";
}

std::string_view folder_of(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

} // namespace

std::string PartRelationships::first_ending_in(std::string_view ending, std::string_view fallback) const {
    for (const std::string& target : targets_in_order) {
        if (target.ends_with(ending)) return target;
    }
    return std::string(fallback);
}

std::string normalize_part_path(std::string_view path) {
    std::vector<std::string_view> segments;
    std::size_t at = 0;
    while (at <= path.size()) {
        const auto slash = path.find('/', at);
        const std::string_view segment =
            path.substr(at, slash == std::string_view::npos ? path.size() - at : slash - at);
        if (segment == "..") {
            // A ".." with nothing left to remove is ignored, so "a/../../b" gives "b".
            if (!segments.empty()) segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        if (slash == std::string_view::npos) break;
        at = slash + 1;
    }
    std::string out;
    for (const std::string_view segment : segments) {
        if (!out.empty()) out += '/';
        out += segment;
    }
    return out;
}

PartRelationships read_part_relationships(const ZipArchive& package, std::string_view path) {
    PartRelationships relationships;
    const auto text = package.read(relationships_part_of(path));
    if (!text) return relationships;
    const auto document = parse_xml(utf8_lossy(*text));
    if (!document) return relationships;
    const std::string_view folder = folder_of(path);
    for_each_element(**document, "Relationship", [&](const pugi::xml_node& node) {
        const char* target = plain_attribute(node, "Target");
        if (target == nullptr) return;
        const std::string_view text = target;
        // A leading slash counts from the package root. Other targets count from the source part's
        // folder: "pages/pages.xml" in "visio/document.xml" gives "visio/pages/pages.xml". With an
        // empty folder the added slash only makes an empty segment, which normalizing drops.
        std::string resolved = text.starts_with('/')
                                   ? std::string(text.substr(1))
                                   : normalize_part_path(std::string(folder) + "/" + std::string(text));
        const char* id = plain_attribute(node, "Id");
        if (id == nullptr) return;
        // The map takes a copy first, since the next line moves the string away. When an id
        // repeats, the map keeps the later target while the ordered list keeps both.
        relationships.by_id.insert_or_assign(id, resolved);
        relationships.targets_in_order.push_back(std::move(resolved));
    });
    return relationships;
}

} // namespace quav::core::interchange
