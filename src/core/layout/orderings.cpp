/*
 * Sorts ids and box indices by keys worked out from the model: names, mean neighbour positions, or
 * nesting depth. The lane order computes its mean and lower-cased name per box first and then
 * sorts, while the depth orders sort a list of positions against a parallel list of depths and
 * move the items afterwards. Ties rely on std::stable_sort throughout.
 */
#include "core/layout/orderings.hpp"

#include "base/unicode_text.hpp"

#include <algorithm>
#include <compare>
#include <limits>

namespace quav::core::layout {

namespace {

constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char32_t kFinalSigma = 0x03C2;

// Spaces, digits and punctuation are neither upper nor lower case, so they count as word breaks
// for the sigma rule.
bool is_cased(char32_t code) { return base::is_uppercase(code) || base::is_lowercase(code); }

// A capital sigma ends a word when a cased letter comes before it and none right after it.
bool ends_word(std::string_view text, std::size_t at, std::size_t length, bool cased_before) {
    if (!cased_before) return false;
    std::size_t next = at + length;
    if (next >= text.size()) return true;
    return !is_cased(base::decode_char(text, next).code);
}

} // namespace

// Goes through the name one decoded character at a time. In "ΟΔΟΣ ΑΒ" the sigma has a cased letter
// before it and a space after it, so it becomes "ς"; a lone "Σ" has nothing before it and becomes
// "σ".
std::string lower_case_name(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    bool cased_before = false;
    for (std::size_t at = 0; at < name.size();) {
        auto decoded = base::decode_char(name, at);
        if (decoded.code == kCapitalSigma && ends_word(name, at, decoded.length, cased_before)) {
            base::append_utf8(out, kFinalSigma);
        } else if (decoded.code == base::kInvalidByte) {
            // Bytes that do not decode are copied unchanged, so names that differ in them still
            // get different keys.
            out.append(name.substr(at, decoded.length));
        } else {
            base::append_lower(out, decoded.code);
        }
        cased_before = decoded.code != base::kInvalidByte && is_cased(decoded.code);
        at += decoded.length;
    }
    return out;
}

// Neighbours without a position are left out of both the sum and the count: one at 2 and one
// unplaced give 2, not 1. The largest double sends boxes with no placed neighbour to the end,
// where they tie and their names decide.
double neighbour_mean(std::string_view box_id, const NeighbourSets& neighbours, const LanePositions& positions) {
    auto around = neighbours.find(box_id);
    if (around == neighbours.end()) return std::numeric_limits<double>::max();
    double total = 0;
    std::size_t count = 0;
    for (std::string_view other : around->second) {
        auto position = positions.find(other);
        if (position == positions.end()) continue;
        total += position->second;
        ++count;
    }
    return count == 0 ? std::numeric_limits<double>::max() : total / static_cast<double>(count);
}

void order_ids_by_name(std::vector<std::string>& ids, const model::ElementIndex& index) {
    // Callers pass ids they found in the index; one that is missing sorts as an empty name
    // rather than ending the program.
    auto name_of = [&](const std::string& id) -> std::string_view {
        const model::Element* found = index.find(id);
        return found == nullptr ? std::string_view() : std::string_view(found->name);
    };
    std::stable_sort(ids.begin(), ids.end(),
                     [&](const std::string& a, const std::string& b) { return name_of(a) < name_of(b); });
}

void order_by_neighbour_mean(std::vector<std::size_t>& indices, std::span<const OrderedBox> boxes,
                             const NeighbourSets& neighbours, const LanePositions& positions) {
    // Both keys are computed once per box, so that comparisons during the sort do not repeat the
    // averaging and lower-casing.
    struct Keyed {
        double mean;
        std::string name;
        std::size_t index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(indices.size());
    for (std::size_t index : indices) {
        keyed.push_back(
            {neighbour_mean(boxes[index].id, neighbours, positions), lower_case_name(boxes[index].name), index});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        // std::strong_order ranks even NaN, which a plain `<` would leave unordered, breaking the
        // strict ordering std::stable_sort requires.
        if (auto order = std::strong_order(a.mean, b.mean); order != 0) return order < 0;
        return a.name < b.name;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) indices[i] = keyed[i].index;
}

namespace detail {

// Climbs from each id to its ancestors and counts those on the view. With T inside S inside D and
// just D and T shown, T passes S uncounted, counts D and gets 1. An id without an element gets 0.
std::vector<std::size_t> depths_of(std::span<const std::string_view> ids,
                                   const model::SharedList<model::Element>& elements, const ViewNodeSet& on_view) {
    const model::ElementIndex first(elements);
    std::vector<std::size_t> depths;
    depths.reserve(ids.size());
    std::vector<const model::Element*> visited;
    for (std::string_view id : ids) {
        std::size_t depth = 0;
        const model::Element* current = first.find(id);
        visited.clear();
        // A parent chain that loops ends at the first element met a second time.
        while (current && current->parent) {
            // When two elements are each other's parent and both are shown, both steps are counted
            // before the repeat is noticed, so the depth is 2.
            if (std::find(visited.begin(), visited.end(), current) != visited.end()) break;
            visited.push_back(current);
            const model::Element* parent = first.find(*current->parent);
            // A parent id with no element ends the climb before it is counted, even if the view's
            // set holds that id.
            if (parent == nullptr) break;
            if (on_view.contains(*current->parent)) ++depth;
            current = parent;
        }
        depths.push_back(depth);
    }
    return depths;
}

// `order` holds positions into `keys`, which stays as it is. Descending flips the comparison
// rather than reversing the result, since a reversal would also turn round the ties.
void stable_order_by(std::vector<std::size_t>& order, const std::vector<std::size_t>& keys, bool descending) {
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return descending ? keys[a] > keys[b] : keys[a] < keys[b]; });
}

} // namespace detail

std::size_t nesting_depth(std::string_view id, const model::SharedList<model::Element>& elements,
                          const ViewNodeSet& on_view) {
    std::string_view ids[] = {id};
    return detail::depths_of(ids, elements, on_view).front();
}

void order_deepest_first(std::vector<std::string>& ids, const model::SharedList<model::Element>& elements,
                         const ViewNodeSet& on_view) {
    // These views point into the strings of `ids`, so the depths must be computed before the
    // strings are moved out below.
    std::vector<std::string_view> views(ids.begin(), ids.end());
    auto depths = detail::depths_of(views, elements, on_view);
    std::vector<std::size_t> order(ids.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    detail::stable_order_by(order, depths, true);
    std::vector<std::string> sorted;
    sorted.reserve(ids.size());
    // `order` holds each position once, so no string is moved from twice. For D, T, S with depths
    // 0, 2, 1 the order is 1, 2, 0, giving T, S, D.
    for (std::size_t i : order) sorted.push_back(std::move(ids[i]));
    ids = std::move(sorted);
}

} // namespace quav::core::layout
