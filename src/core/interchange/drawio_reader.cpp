#include "core/interchange/drawio_reader.hpp"

#include "base/base64.hpp"
#include "base/text_encoding.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/interchange/deflate.hpp"
#include "core/interchange/drawio_cells.hpp"
#include "core/interchange/text_helpers.hpp"
#include "core/interchange/xml_reader.hpp"
#include "core/interchange/xml_walk.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <variant>

namespace quav::core::interchange {

namespace {

constexpr std::size_t kPageLimit = std::size_t{32} << 20;
// All pages of one file together: 32 MiB a page would let a file of many small pages ask for
// any amount of memory.
constexpr std::size_t kPagesLimit = std::size_t{256} << 20;
constexpr std::string_view kPagesTooLarge = "the compressed pages are too large together (over 256 MB unpacked)";

model::CoreError xml_failure(const model::CoreError& reason) {
    return model::CoreError::invalid(fmt::format("not valid draw.io XML ({})", reason.text()));
}

bool named(const pugi::xml_node& node, std::string_view name) {
    return node.type() == pugi::node_element && local_name(node.name()) == name;
}

// The first descendant element with that local name, in document order.
pugi::xml_node first_descendant(const pugi::xml_node& root, std::string_view name) {
    return root.find_node([&](const pugi::xml_node& node) { return named(node, name); });
}

int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// draw.io compresses encodeURIComponent text; "%+" and one digit is read as JavaScript's
// decoder of old did.
std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        char c = text[at];
        if (c == '%' && at + 2 < text.size()) {
            int high = hex_value(text[at + 1]);
            int low = hex_value(text[at + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                at += 2;
                continue;
            }
            if (text[at + 1] == '+' && low >= 0) {
                out.push_back(static_cast<char>(low));
                at += 2;
                continue;
            }
        }
        out.push_back(c);
    }
    return out;
}

// `budget`: what the file's pages may still unpack to, counted in inflated bytes as the inflater
// produces them (percent-encoded text shrinks threefold when decoded, so counting the decoded
// text let a file unpack three times the limit); a page that passes it ends the import with the limit of the
// whole file, before more of it is unpacked. The page's inflated size is taken off the budget.
model::CoreResult<std::string> inflate_page_text(const pugi::xml_node& diagram, std::size_t& budget) {
    pugi::xml_node first = diagram.first_child();
    std::string_view raw = first && (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata)
                               ? std::string_view(first.value())
                               : std::string_view{};
    std::string_view trimmed = base::trim_white_space(raw);
    if (trimmed.empty()) return std::string{};
    auto bytes = base::decode_base64(trimmed);
    if (!bytes)
        return std::unexpected(
            model::CoreError::invalid(fmt::format("a compressed page is not base64 ({})", bytes.error().text())));
    auto inflated = inflate_raw(*bytes, std::min(kPageLimit, budget));
    if (!inflated) {
        if (inflated.error().too_large && budget < kPageLimit)
            return std::unexpected(model::CoreError::invalid(std::string(kPagesTooLarge)));
        if (inflated.error().too_large)
            return std::unexpected(model::CoreError::invalid("a compressed page is too large (over 32 MB unpacked)"));
        return std::unexpected(model::CoreError::invalid(
            fmt::format("a compressed page could not be inflated ({})", inflated.error().status)));
    }
    budget -= inflated->size();
    // The file's own bytes were checked before it was read; a packed page is text the check never
    // saw, and a Latin-1 byte in it ("Caf%E9" unpacked) came in as U+FFFD without a word.
    const auto not_utf8 = [&](std::string_view page) {
        const pugi::xml_attribute name = diagram.attribute("name");
        return model::CoreError::invalid(base::not_utf8_refusal(
            page, *base::first_invalid_utf8(page),
            fmt::format("the compressed page \u201c{}\u201d", name ? name.value() : "Page")));
    };
    if (base::first_invalid_utf8(*inflated)) return std::unexpected(not_utf8(*inflated));
    std::string decoded = percent_decode(*inflated);
    if (base::first_invalid_utf8(decoded)) return std::unexpected(not_utf8(decoded));
    return decoded;
}

std::optional<double> read_coordinate(const pugi::xml_node& geometry, const char* name) {
    pugi::xml_attribute attribute = geometry.attribute(name);
    if (!attribute) return 0.0;
    std::string_view text = attribute.value();
    if (text.starts_with('+')) text.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) return std::nullopt;
    if (error != std::errc{} || end != text.data() + text.size()) return 0.0;
    // A NaN or an infinity is no place on a page: the cell has no bounds at all.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

std::string_view attribute_of(const pugi::xml_node& cell, const pugi::xml_node& wrapper, const char* name) {
    if (auto own = cell.attribute(name)) return own.value();
    if (wrapper)
        if (auto wrapped = wrapper.attribute(name)) return wrapped.value();
    return {};
}

DrawioCell read_cell(const pugi::xml_node& cell) {
    pugi::xml_node parent = cell.parent();
    pugi::xml_node wrapper = named(parent, "UserObject") || named(parent, "object") ? parent : pugi::xml_node{};
    DrawioCell out;
    out.id = attribute_of(cell, wrapper, "id");
    out.parent = attribute_of(cell, wrapper, "parent");
    if (wrapper && wrapper.attribute("label")) {
        out.label = wrapper.attribute("label").value();
    } else {
        out.label = attribute_of(cell, wrapper, "value");
    }
    out.style = attribute_of(cell, wrapper, "style");
    out.vertex = std::strcmp(cell.attribute("vertex").value(), "1") == 0;
    out.edge = std::strcmp(cell.attribute("edge").value(), "1") == 0;
    out.source = attribute_of(cell, wrapper, "source");
    out.target = attribute_of(cell, wrapper, "target");
    if (wrapper) {
        for (auto attribute : wrapper.attributes()) {
            std::string_view name = attribute.name();
            if (name == "placeholders") {
                out.placeholders = std::strcmp(attribute.value(), "1") == 0;
                continue;
            }
            if (name == "label" || name == "id") continue;
            out.properties.emplace_back(name, attribute.value());
        }
        // Ordered by name; of an attribute given twice the later one counts, as in a map.
        std::ranges::stable_sort(out.properties, {}, &std::pair<std::string_view, std::string_view>::first);
        auto last = std::unique(out.properties.rbegin(), out.properties.rend(),
                                [](const auto& a, const auto& b) { return a.first == b.first; });
        out.properties.erase(out.properties.begin(), last.base());
    }
    pugi::xml_node geometry = cell.child("mxGeometry");
    if (geometry && !(std::strcmp(geometry.attribute("relative").value(), "1") == 0 && !out.vertex)) {
        auto x = read_coordinate(geometry, "x");
        auto y = read_coordinate(geometry, "y");
        auto w = read_coordinate(geometry, "width");
        auto h = read_coordinate(geometry, "height");
        if (x && y && w && h) out.bounds = Bounds{*x, *y, *w, *h};
    }
    if (geometry && out.edge) {
        for (pugi::xml_node points : geometry.children("Array"))
            if (std::strcmp(points.attribute("as").value(), "points") == 0 && points.child("mxPoint"))
                out.bend_points = true;
    }
    return out;
}

// The elements below `root` with that local name, in document order (start tags, depth first).
std::vector<pugi::xml_node> descendants_named(const pugi::xml_node& root, std::string_view name) {
    std::vector<pugi::xml_node> found;
    for_each_element(root, name, [&](const pugi::xml_node& node) { found.push_back(node); });
    return found;
}

std::vector<DrawioCell> read_cells(const pugi::xml_node& root) {
    std::vector<DrawioCell> cells;
    if (named(root, "mxCell")) cells.push_back(read_cell(root));
    for (const auto& node : descendants_named(root, "mxCell")) cells.push_back(read_cell(node));
    return cells;
}

} // namespace

std::optional<std::string_view> DrawioCell::property(std::string_view name) const {
    auto found = std::ranges::lower_bound(properties, name, {}, &std::pair<std::string_view, std::string_view>::first);
    if (found == properties.end() || found->first != name) return std::nullopt;
    return found->second;
}

model::CoreResult<DiagramImport> import_drawio(std::string name, std::string_view text) {
    DiagramImport result;
    result.name = name;
    result.source = "drawio";
    const auto document = TRY_MAP(parse_xml(text), xml_failure);
    pugi::xml_node root = document->document_element();

    DrawingPassedOver passed_over;
    const auto add_page = [&result, &passed_over](std::string page_name, const pugi::xml_node& page_root) {
        std::vector<DrawioCell> cells = read_cells(page_root);
        result.diagrams.push_back(drawio_cells_to_model(std::move(page_name), cells, result.warnings, passed_over));
    };
    if (named(root, "mxGraphModel")) {
        add_page(name, root);
    } else {
        // One page at a time, from its packed text to its diagram: a file of many packed pages
        // held all of them unpacked at once, hundreds of times its size, before the first was read.
        std::size_t budget = kPagesLimit;
        for (pugi::xml_node diagram : descendants_named(root, "diagram")) {
            pugi::xml_attribute page_name = diagram.attribute("name");
            std::string page = page_name ? page_name.value() : "Page";
            if (pugi::xml_node model = first_descendant(diagram, "mxGraphModel")) {
                add_page(std::move(page), model);
                continue;
            }
            const std::string text = TRY(inflate_page_text(diagram, budget));
            if (base::trim_white_space(text).empty()) continue;
            const auto parsed = TRY_MAP(parse_xml(text), xml_failure);
            add_page(std::move(page), *parsed);
        }
    }
    if (std::ranges::none_of(result.diagrams, [](const auto& diagram) { return !diagram.elements.empty(); }))
        return std::unexpected(model::CoreError::invalid("the draw.io file has no shapes"));
    passed_over.warn(result.warnings);
    return result;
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
