#include "core/layout/overlap_removal.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ranges>
#include <unordered_map>

namespace quav::core::layout {

namespace {

constexpr double kSmallestGap = 12;

double number_or_zero(double value) { return std::isnan(value) ? 0 : value; }

// Returns true when the pair was too close and has been moved apart.
bool separate_pair(std::vector<Point>& positions, std::span<const Size> sizes, std::size_t i, std::size_t j,
                   double distance) {
    Point& a = positions[i];
    Point& b = positions[j];
    double overlap_x = std::min(a.x + sizes[i].width + distance, b.x + sizes[j].width + distance) - std::max(a.x, b.x);
    double overlap_y =
        std::min(a.y + sizes[i].height + distance, b.y + sizes[j].height + distance) - std::max(a.y, b.y);
    if (!(overlap_x > 0) || !(overlap_y > 0)) return false;
    // The pair moves apart along the axis where it overlaps less, each box half the way.
    auto push_apart = [](double& first, double& second, double overlap) {
        double t = overlap / 2 + 0.5;
        double toward = first <= second ? -t : t;
        first += toward;
        second -= toward;
    };
    if (overlap_y > overlap_x) push_apart(a.x, b.x, overlap_x);
    else push_apart(a.y, b.y, overlap_y);
    return true;
}

// Buckets for a large view. A grid sized by the largest box turns into one bucket holding every
// box as soon as one box is huge, and the pass becomes quadratic; so the grid is sized by a
// typical box and every box is entered in each cell its reach covers. A pair sharing no cell is
// too far apart at the start of the pass to need separating; the reach adds one typical box of
// slack so that boxes pushed towards each other during the pass are still compared.
class Buckets {
public:
    Buckets(std::span<const Point> positions, std::span<const Size> sizes, double reach) {
        std::vector<double> extents;
        extents.reserve(sizes.size());
        for (const auto& size : sizes) extents.push_back(std::max(size.width, size.height));
        auto middle = extents.begin() + static_cast<std::ptrdiff_t>(extents.size() / 2);
        std::nth_element(extents.begin(), middle, extents.end());
        double typical = std::isfinite(*middle) ? std::max(*middle, 1.0) : 1.0;
        cell_ = reach + typical + 1;
        reach_ = reach + typical;
        starts_.reserve(positions.size() + 1);
        for (std::size_t i = 0; i < positions.size(); ++i) {
            starts_.push_back(entries_.size());
            auto [x0, x1] = span(number_or_zero(positions[i].x), sizes[i].width);
            auto [y0, y1] = span(number_or_zero(positions[i].y), sizes[i].height);
            // A box covering very many cells is compared with every box instead, so that one
            // enormous size costs one pass over the boxes rather than memory for its cells.
            if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMostCells) {
                large_.push_back(i);
                continue;
            }
            for (std::int64_t cx = x0; cx <= x1; ++cx) {
                for (std::int64_t cy = y0; cy <= y1; ++cy) {
                    std::uint64_t key = cell_key(cx, cy);
                    entries_.push_back(key);
                    cells_[key].push_back(i);
                }
            }
        }
        starts_.push_back(entries_.size());
    }

    // The boxes after `i` that share a cell with it, ascending.
    void later_neighbours(std::size_t i, std::vector<std::size_t>& out, std::vector<std::size_t>& stamp) const {
        out.clear();
        if (std::binary_search(large_.begin(), large_.end(), i)) {
            for (std::size_t j = i + 1; j < stamp.size(); ++j) out.push_back(j);
            return;
        }
        for (std::size_t j : std::ranges::subrange(std::upper_bound(large_.begin(), large_.end(), i), large_.end())) {
            stamp[j] = i + 1;
            out.push_back(j);
        }
        for (std::size_t e = starts_[i]; e < starts_[i + 1]; ++e) {
            for (std::size_t j : cells_.at(entries_[e])) {
                if (j <= i || stamp[j] == i + 1) continue;
                stamp[j] = i + 1;
                out.push_back(j);
            }
        }
        std::sort(out.begin(), out.end());
    }

private:
    // Cells are clamped so that far-flung or infinite coordinates still make finite keys.
    static constexpr double kCellLimit = 1 << 30;
    static constexpr std::int64_t kMostCells = 256;

    std::pair<std::int64_t, std::int64_t> span(double start, double length) const {
        double end = start + (std::isfinite(length) ? std::max(length, 0.0) : 0.0) + reach_;
        auto cell = [&](double at) {
            double index = std::floor(at / cell_);
            if (std::isnan(index)) index = 0;
            return static_cast<std::int64_t>(std::clamp(index, -kCellLimit, kCellLimit));
        };
        return {cell(start), cell(end)};
    }

    static std::uint64_t cell_key(std::int64_t cx, std::int64_t cy) {
        return (static_cast<std::uint64_t>(cx) << 32) ^ static_cast<std::uint64_t>(static_cast<std::uint32_t>(cy));
    }

    double cell_ = 1;
    double reach_ = 0;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> cells_;
    std::vector<std::uint64_t> entries_;
    std::vector<std::size_t> starts_;
    std::vector<std::size_t> large_; // ascending
};

} // namespace

void remove_overlaps(std::vector<Point>& positions, std::span<const Size> sizes, std::span<const GroupId> groups,
                     double node_gap, PairSearch search) {
    const std::size_t n = positions.size();
    const double gap = std::max(node_gap, kSmallestGap);
    auto distance = [&](std::size_t i, std::size_t j) { return groups[i] == groups[j] ? gap : 1.5 * gap; };

    std::vector<std::size_t> later;
    std::vector<std::size_t> stamp(n, 0);
    for (int pass = 0; pass < kOverlapPasses; ++pass) {
        bool moved = false;
        if (n <= kAllPairsLimit || search == PairSearch::every_pair) {
            for (std::size_t i = 0; i < n; ++i) {
                for (std::size_t j = i + 1; j < n; ++j) moved |= separate_pair(positions, sizes, i, j, distance(i, j));
            }
        } else {
            Buckets buckets(positions, sizes, 1.5 * gap);
            std::fill(stamp.begin(), stamp.end(), 0);
            for (std::size_t i = 0; i < n; ++i) {
                buckets.later_neighbours(i, later, stamp);
                for (std::size_t j : later) moved |= separate_pair(positions, sizes, i, j, distance(i, j));
            }
        }
        if (!moved) return;
    }
}

} // namespace quav::core::layout
