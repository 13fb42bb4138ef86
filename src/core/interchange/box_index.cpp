/*
 * Builds a packed tree over a fixed set of boxes and holds the rule for one box lying in another.
 * The constructor sorts the boxes, cuts them into leaves of up to sixteen, then adds levels of
 * parents until a single root stands last in nodes_. A node keeps the least and greatest edges and
 * area found beneath it, and the walks in the header read these to pass over branches. Those
 * ranges only rule branches out; encloses decides for the box itself.
 */
#include "core/interchange/box_index.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quav::core::interchange {

namespace {

constexpr std::size_t kFanout = 16;

// Sort keys must order every box, also one whose coordinates do not read as numbers.
double key(double value) { return std::isnan(value) ? 0 : value; }

} // namespace

bool encloses(const Bounds& outer, const Bounds& inner) {
    // An outer box with x 10 and w 20 takes an inner one with x 9 and w 22, since 9 >= 9 and 31 <=
    // 31. A coordinate that is no number fails its comparison, so such a box neither encloses nor
    // is enclosed.
    return inner.x >= outer.x - 1 && inner.y >= outer.y - 1 && inner.x + inner.w <= outer.x + outer.w + 1 &&
           inner.y + inner.h <= outer.y + outer.h + 1;
}

BoxIndex::BoxIndex(std::vector<Box> boxes) : boxes_(std::move(boxes)) {
    if (boxes_.empty()) return;
    // Sort-tile-recursive packing: strips by x, then by y within a strip, so that the boxes
    // of one leaf lie near one another and most branches can be passed over.
    const auto centre_x = [](const Box& box) { return key(box.bounds.x + box.bounds.w / 2); };
    const auto centre_y = [](const Box& box) { return key(box.bounds.y + box.bounds.h / 2); };
    std::ranges::sort(boxes_, {}, centre_x);
    const std::size_t leaves = (boxes_.size() + kFanout - 1) / kFanout;
    // With 1,000 boxes there are 63 leaves, the root of 63 rounds up to 8 strips, and a strip
    // holds 128 boxes.
    const auto strips = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(leaves))));
    const std::size_t per_strip = strips * kFanout;
    for (std::size_t from = 0; from < boxes_.size(); from += per_strip) {
        const auto begin = boxes_.begin() + static_cast<std::ptrdiff_t>(from);
        const auto end = boxes_.begin() + static_cast<std::ptrdiff_t>(std::min(from + per_strip, boxes_.size()));
        std::ranges::sort(begin, end, {}, centre_y);
    }

    constexpr double kHuge = std::numeric_limits<double>::infinity();
    const auto joined = [](Node& into, const Node& part) {
        // fmin and fmax pass over an operand that is no number, so one unreadable box does not
        // spoil the range of its neighbours.
        into.min_x = std::fmin(into.min_x, part.min_x), into.max_x = std::fmax(into.max_x, part.max_x);
        into.min_right = std::fmin(into.min_right, part.min_right);
        into.max_right = std::fmax(into.max_right, part.max_right);
        into.min_y = std::fmin(into.min_y, part.min_y), into.max_y = std::fmax(into.max_y, part.max_y);
        into.min_bottom = std::fmin(into.min_bottom, part.min_bottom);
        into.max_bottom = std::fmax(into.max_bottom, part.max_bottom);
        into.min_area = std::fmin(into.min_area, part.min_area);
        into.max_area = std::fmax(into.max_area, part.max_area);
    };
    // The ranges start inside out, so the first part joined sets both ends.
    const Node empty{kHuge, -kHuge, kHuge, -kHuge, kHuge, -kHuge, kHuge, -kHuge, kHuge, -kHuge, 0, 0, false};

    for (std::size_t from = 0; from < boxes_.size(); from += kFanout) {
        Node leaf = empty;
        leaf.first = from;
        leaf.count = std::min(kFanout, boxes_.size() - from);
        leaf.leaf = true;
        for (std::size_t at = from; at < from + leaf.count; ++at) {
            const Bounds& b = boxes_[at].bounds;
            const double right = b.x + b.w;
            const double bottom = b.y + b.h;
            const double size = area(b);
            joined(leaf, Node{b.x, b.x, right, right, b.y, b.y, bottom, bottom, size, size, 0, 0, true});
        }
        nodes_.push_back(leaf);
    }
    // Upper levels join runs of the level below, which already lie near one another.
    std::size_t level = 0;
    std::size_t level_size = nodes_.size();
    while (level_size > 1) {
        // Parents are appended during this loop, so its end rests on level_size and not on the
        // growing nodes_.
        for (std::size_t from = level; from < level + level_size; from += kFanout) {
            Node parent = empty;
            parent.first = from;
            parent.count = std::min(kFanout, level + level_size - from);
            for (std::size_t at = from; at < from + parent.count; ++at) joined(parent, nodes_[at]);
            nodes_.push_back(parent);
        }
        level += level_size;
        level_size = nodes_.size() - level;
    }
}

} // namespace quav::core::interchange
