/*
 * Turns ids into readable label text, answers small questions about the ids an edit touches, and
 * places one group's nodes. The look-ups by name scan the model's lists in order, while the two
 * tests on ids go through an index the caller has built. Nothing is kept between calls;
 * stack_group alone writes to its arguments, appending to the caller's lists.
 */
#include "core/edit/captions.hpp"

#include "base/unicode_text.hpp"
#include "core/model/property_keys.hpp"

#include <fmt/format.h>

namespace quav::core::edit {

std::string element_name_or_id(const model::SharedList<model::Element>& elements, std::string_view id) {
    for (const auto& element : elements) {
        if (element->id == id) return element->name;
    }
    return std::string(id);
}

std::string view_name_or_id(const model::Model& model, std::string_view id) {
    for (const auto& view : model.views) {
        if (view->id == id) return view->name;
    }
    return std::string(id);
}

std::string relationship_caption(const model::Model& model, std::string_view id) {
    for (const auto& relationship : model.relationships) {
        if (relationship->id != id) continue;
        // Each end falls back on its own, so a line whose source is unknown still reads "gone →
        // Ledger".
        return fmt::format("{} → {}", element_name_or_id(model.elements, relationship->source),
                           element_name_or_id(model.elements, relationship->target));
    }
    return "line";
}

std::string count_phrase(std::uint64_t count, std::string_view singular, std::string_view plural) {
    if (count == 1) return fmt::format("1 {}", singular);
    return fmt::format("{} {}", count, plural);
}

bool only_style_keys(const base::json::TextMap& properties) {
    for (const auto& [key, value] : properties) {
        if (!key.starts_with(model::kStylePrefix)) return false;
    }
    return true;
}

bool any_non_pipeline(std::span<const std::string> ids, const ElementsById& elements, const IdSet& skip) {
    for (const auto& id : ids) {
        auto found = elements.find(id);
        // Unknown and skipped ids count neither way, so a list holding nothing else gives false.
        if (found == elements.end() || skip.contains(id)) continue;
        if (found->second->kind == model::ElementKind::pipeline) continue;
        return true;
    }
    return false;
}

bool any_mentions(std::span<const std::string> ids, const ElementsById& elements,
                  std::span<const std::string_view, 8> words) {
    for (const auto& id : ids) {
        auto found = elements.find(id);
        if (found == elements.end()) continue;
        // The single space lets a word match across the join: "Sales Power" with "BI Desktop"
        // contains "power bi".
        std::string text = base::to_lower(fmt::format("{} {}", found->second->name, found->second->technology));
        for (std::string_view word : words) {
            if (text.find(word) != std::string::npos) return true;
        }
    }
    return false;
}

double stack_group(const StackGroup& group, double x, double y, std::vector<model::Node>& nodes,
                   std::vector<std::string>& collapsed) {
    nodes.push_back(model::place_node(group.element, x, y));
    // Tested before `collapsed`, so a group without members never joins that list.
    if (group.members.empty()) return kEmptyGroupHeight;
    if (group.collapsed) {
        collapsed.push_back(group.element);
        // Hidden members still get nodes, all at the group's own position.
        for (const auto& member : group.members) nodes.push_back(model::place_node(member, x, y));
        return kEmptyGroupHeight;
    }
    for (std::size_t i = 0; i < group.members.size(); ++i) {
        double member_x = (i % 2 == 1) ? x + kGroupColumnOffset : x;
        double member_y = y + kGroupHeaderHeight + kGroupRowHeight * static_cast<double>(i / 2);
        nodes.push_back(model::place_node(group.members[i], member_x, member_y));
    }
    // Adding one rounds an odd count up to a full row: 3 members take 2 rows, 40 + 2 * 102 = 244.
    return kGroupHeaderHeight + kGroupRowHeight * static_cast<double>((group.members.size() + 1) / 2);
}

} // namespace quav::core::edit
