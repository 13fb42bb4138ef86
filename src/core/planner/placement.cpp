/*
 * Turns plan boxes into a view: it gives each placed box coordinates, draws lane bands around them
 * and stores both in a new view or an existing one. place_on_reference_architecture restores a
 * kept scope, plans the boxes and hands them to place_boxes. That works downwards, because each
 * part rests on the sizes before it: the main lanes are measured and placed, the storage lanes
 * start below them, and their bottom edge fixes the governance and orchestration bands. Nodes
 * gather in one Placement, and place_boxes changes the model only at the end, after its checks.
 */
#include "core/planner/placement.hpp"

#include "base/json/full_value.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/model/ids.hpp"
#include "core/model/lookup.hpp"
#include "core/model/planner_property_keys.hpp"
#include "core/model/property_keys.hpp"
#include "core/planner/reference_plan.hpp"
#include "core/vocabulary/lane.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace quav::core::planner {

namespace {

using model::CoreError;
using model::Model;
using model::Node;
using vocabulary::Lane;
using vocabulary::LaneBox;

constexpr double kNarrow = 200;
constexpr double kWide = 460;
constexpr double kPlainHeight = 84;
constexpr double kColumnGap = 36;
constexpr double kBoxGap = 34;
constexpr double kInnerMargin = 26;
constexpr double kFirstBoxTop = 58;
constexpr double kRowGap = 64;
constexpr double kStorageGap = 38.4;
// As wide as a lane with one column of narrow boxes: 26 + 200 + 26.
constexpr double kEmptyWidth = 252;
constexpr double kLeastMainHeight = 194;
// Room for one plain box: 58 above it, 84 for the box and 26 below.
constexpr double kLeastStorageHeight = 168;
constexpr double kBandHeight = 194;
constexpr std::size_t kMainColumn = 7;
constexpr std::size_t kStorageColumn = 5;
// Each pitch is a plain box plus its gap, 200 + 36 across and 84 + 34 down, so a change to those
// sizes has to be made here too.
constexpr double kPitchAcross = 236;
constexpr double kPitchDown = 118;
constexpr std::size_t kCommonPerRow = 6;

constexpr std::string_view kNothingToPlace =
    "nothing to place: the scope has no sources, pipelines, tables, reports or systems";
constexpr std::string_view kDescription =
    "Laid out on the Databricks lakehouse reference architecture: Source, Ingest, Transform, Query & Process, "
    "Serve and Analysis, with medallion storage, integration and governance.";
constexpr std::string_view kLineKinds = "data_flow,reads,writes,publishes,subscribes,triggers,calls,uses,serves";
// Where the scope of a planned view is kept, so that laying it out again plans the same elements.
constexpr std::string_view kScopeKey = "ref.scope";
// The properties a placement owns. Laying a view out again erases all of them before writing the
// new ones, so a key that place_boxes writes belongs in this list; otherwise its old value would
// outlive an option that has been turned off.
constexpr std::array<std::string_view, 8> kPlacementKeys = {model::kLanes,       model::kCollapsed,  model::kLinesRoute,
                                                            model::kStyleFields, model::kRefPlanner, model::kLayoutFlat,
                                                            model::kLinesKinds,  kScopeKey};

// A box without members has nothing to unfold and is drawn plain even when it is not marked
// collapsed.
bool expanded(const PlanBox& box) { return !box.members.empty() && !box.collapsed; }
double box_width(const PlanBox& box) { return expanded(box) ? kWide : kNarrow; }
double box_height(const PlanBox& box) {
    if (!expanded(box)) return kPlainHeight;
    // Members stand two to a row and an odd one takes a row of its own: 3 members make 2 rows, 102
    // * 2 + 40 = 244. The numbers must agree with the member offsets in place_plan_box.
    return 102.0 * static_cast<double>((box.members.size() + 1) / 2) + 40;
}

Node node_at(const std::string& element, double x, double y) {
    Node node;
    node.element = element;
    node.x = x;
    node.y = y;
    return node;
}

// Shared by all placing steps. The nodes may name an element more than once until place_boxes
// drops the repeats.
struct Placement {
    std::vector<std::string> collapsed;
    std::vector<Node> nodes;
};

struct LaneMeasure {
    double x = 0;
    double width = 0;
    std::vector<double> column_x; // column starts
    std::vector<std::size_t> column_of;
};

// Columns of at most `per_column` boxes from `left`; returns the lane's width and the tallest
// column's content height.
std::pair<double, double> measure_columns(std::span<const PlanBox* const> boxes, std::size_t per_column, double left,
                                          LaneMeasure& out) {
    // No column starts are recorded for an empty lane; place_columns does not miss them, as it has
    // no boxes to loop over.
    if (boxes.empty()) return {kEmptyWidth, 0};
    double width = kInnerMargin;
    double tallest = 0;
    double start = left + kInnerMargin;
    // Eight plain boxes at seven per column make two columns: the width is 26 + 200 + 36 + 200 +
    // 26 = 488, and the first column is the tallest with 58 + 26 + 7 * 84 + 6 * 34 = 876.
    for (std::size_t first = 0; first < boxes.size(); first += per_column) {
        const std::size_t last = std::min(boxes.size(), first + per_column);
        double column_width = 0;
        double content = kFirstBoxTop + kInnerMargin;
        for (std::size_t i = first; i < last; ++i) {
            column_width = std::max(column_width, box_width(*boxes[i]));
            content += box_height(*boxes[i]) + (i > first ? kBoxGap : 0);
        }
        if (first > 0) width += kColumnGap;
        out.column_x.push_back(start);
        width += column_width;
        tallest = std::max(tallest, content);
        start += column_width + kColumnGap;
    }
    return {width + kInnerMargin, tallest};
}

// Needs the same boxes and per_column as the measuring call, because it looks up column starts by
// index.
void place_columns(Placement& placed, std::span<const PlanBox* const> boxes, std::size_t per_column,
                   const LaneMeasure& measure, double top) {
    for (std::size_t first = 0, column = 0; first < boxes.size(); first += per_column, ++column) {
        const std::size_t last = std::min(boxes.size(), first + per_column);
        double y = top + kFirstBoxTop;
        for (std::size_t i = first; i < last; ++i) {
            // place_plan_box returns the height it used, so y moves on by the same amounts that
            // measure_columns added up.
            y += place_plan_box(placed.collapsed, placed.nodes, *boxes[i], measure.column_x[column], y) + kBoxGap;
        }
    }
}

// The result may be a view into the cloud argument, so place_boxes copies it into a string of its
// own.
std::string_view chosen_cloud(const Model& model, std::string_view cloud) {
    const std::string_view trimmed = base::trim_white_space(cloud);
    if (trimmed.empty() || trimmed == "auto") return detect_cloud(model);
    return trimmed;
}

std::string_view integrate_products(std::string_view cloud) {
    if (cloud == "azure") return "Entra ID · Key Vault · Azure OpenAI";
    if (cloud == "aws") return "IAM Identity Center · Secrets Manager · Bedrock";
    if (cloud == "gcp") return "Cloud Identity · Secret Manager · Vertex AI";
    return {};
}

std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += ',';
        out += part;
    }
    return out;
}

// Ids win over a source view when both are given. Empty text stands for the whole model, and then
// no scope property is written.
std::string scope_text(const PlanOptions& options) {
    if (!options.ids.empty()) return nlohmann::json{{"ids", options.ids}}.dump();
    if (options.from_view) return nlohmann::json{{"from_view", *options.from_view}}.dump();
    return {};
}

// A re-lay that names no scope of its own plans what the view was planned from. Views planned
// before the scope was kept, or kept scopes that do not read, fall back to the whole model.
PlanOptions with_kept_scope(const Model& model, PlanOptions options) {
    if (!options.replace || options.from_view || !options.ids.empty()) return options;
    const model::View* view = model::find_view(model, *options.replace);
    // An unknown view is not reported here; place_boxes does that with a not-found error.
    if (view == nullptr) return options;
    const auto kept = view->properties.find(kScopeKey);
    if (kept == view->properties.end()) return options;
    // The false turns exceptions off: text that does not parse gives a discarded value, which
    // fails the object check below.
    const auto scope = nlohmann::json::parse(kept->second, nullptr, false);
    if (!scope.is_object()) return options;
    if (const auto ids = scope.find("ids"); ids != scope.end() && ids->is_array()) {
        for (const auto& id : *ids) {
            // Entries that are not strings are skipped. If none remain, the options still name no
            // scope and the whole model is planned.
            if (id.is_string()) options.ids.push_back(id.get<std::string>());
        }
    } else if (const auto from = scope.find("from_view"); from != scope.end() && from->is_string()) {
        options.from_view = from->get<std::string>();
    }
    return options;
}

// Only a new view gets this name; a replaced one keeps its own. A typed name comes first, then the
// kind of scope decides.
std::string view_name(const Model& model, const PlanOptions& options) {
    const std::string_view typed = base::trim_white_space(options.name);
    if (!typed.empty()) return std::string(typed);
    if (!options.ids.empty()) return "Lakehouse architecture · selection";
    if (!options.from_view) return "Lakehouse reference architecture";
    const model::View* from = model::find_view(model, *options.from_view);
    // If the source view no longer exists, its id stands in for the name.
    return fmt::format("Lakehouse architecture · {}", from != nullptr ? from->name : *options.from_view);
}

} // namespace

// Adds a node for the box and for each member, and returns the height taken. That must equal
// box_height, since the lanes are sized with it before anything is placed.
double place_plan_box(std::vector<std::string>& collapsed, std::vector<Node>& nodes, const PlanBox& box, double x,
                      double y) {
    nodes.push_back(node_at(box.id, x, y));
    if (box.members.empty()) return kPlainHeight;
    if (box.collapsed) {
        collapsed.push_back(box.id);
        // Members of a collapsed box still get nodes, all at the box's own corner, so the view
        // keeps them while they are folded away.
        for (const auto& member : box.members) nodes.push_back(node_at(member, x, y));
        return kPlainHeight;
    }
    for (std::size_t i = 0; i < box.members.size(); ++i) {
        // Even indexes go left and odd ones 220 to the right: member 3 lands at x + 220 and y + 40
        // + 102 = y + 142.
        nodes.push_back(node_at(box.members[i], i % 2 == 1 ? x + 220 : x, y + 40 + 102.0 * static_cast<double>(i / 2)));
    }
    return box_height(box);
}

model::CoreResult<std::string> place_on_reference_architecture(Model& model, const PlanOptions& given) {
    // Planning and placing share these options, so a restored scope is written back to the view
    // and is still there for the next re-lay.
    const PlanOptions options = with_kept_scope(model, given);
    const auto plan = TRY(plan_reference_architecture(model, options));
    return place_boxes(model, options, plan.boxes);
}

model::CoreResult<std::string> place_boxes(Model& model, const PlanOptions& options,
                                           std::span<const PlanBox> plan_boxes) {
    if (plan_boxes.empty()) return std::unexpected(CoreError::invalid(std::string(kNothingToPlace)));
    // Checked before any work, because the index of this view is dereferenced without a test
    // further down.
    if (options.replace && model::find_view(model, *options.replace) == nullptr) {
        return std::unexpected(CoreError::not_found(fmt::format("view '{}'", *options.replace)));
    }

    const std::string cloud(chosen_cloud(model, options.cloud));
    std::array<std::vector<const PlanBox*>, vocabulary::kLaneCount> by_lane;
    // The lanes hold pointers into plan_boxes and keep its order, which decides the order within
    // the columns.
    for (const auto& box : plan_boxes) by_lane[static_cast<std::size_t>(box.lane)].push_back(&box);
    const auto boxes_of = [&](Lane lane) -> const std::vector<const PlanBox*>& {
        return by_lane[static_cast<std::size_t>(lane)];
    };
    const auto make_band = [&](Lane lane, std::string_view group, double x, double y, double w, double h, bool empty) {
        return vocabulary::make_lane_box(cloud, options.placeholders, lane, vocabulary::lane_descriptor(lane).label,
                                         group, x, y, w, h, empty);
    };

    // The integrate band lies above the main lanes and pushes them down by 194 + 64 = 258; without
    // it they start at 0. With bands off, boxes of the integrate, governance and orchestration
    // lanes get no nodes.
    const bool integrate_band = options.bands && !boxes_of(Lane::integrate).empty();
    const double main_top = integrate_band ? kBandHeight + kRowGap : 0;

    constexpr std::array kMainLanes = {Lane::source, Lane::ingest,   Lane::transform,    Lane::process,
                                       Lane::serve,  Lane::analysis, Lane::collaboration};
    std::vector<std::pair<Lane, LaneMeasure>> main_lanes;
    double x = 0;
    double main_height = kLeastMainHeight;
    double ingest_x = 0;
    // All lanes are measured before any is drawn, because the main bands share the height of the
    // tallest one.
    for (const Lane lane : kMainLanes) {
        const auto& boxes = boxes_of(lane);
        // Only this lane disappears when empty. The other six stay, so main_lanes has entries and
        // back() below is valid.
        if (lane == Lane::collaboration && boxes.empty()) continue;
        LaneMeasure measure;
        measure.x = x;
        const auto [width, tallest] = measure_columns(boxes, kMainColumn, x, measure);
        measure.width = width;
        main_height = std::max(main_height, tallest);
        if (lane == Lane::ingest) ingest_x = x;
        x += width + kRowGap;
        main_lanes.emplace_back(lane, std::move(measure));
    }
    const double main_right = main_lanes.back().second.x + main_lanes.back().second.width;

    Placement placed;
    std::vector<LaneBox> main_bands;
    for (const auto& [lane, measure] : main_lanes) {
        place_columns(placed, boxes_of(lane), kMainColumn, measure, main_top);
        main_bands.push_back(
            make_band(lane, "main", measure.x, main_top, measure.width, main_height, boxes_of(lane).empty()));
    }

    const double storage_top = main_top + main_height + kRowGap;
    // The storage lanes begin under the left edge of the ingest lane, not at 0.
    double cursor = ingest_x;
    double storage_height = 0;
    std::vector<std::pair<Lane, LaneMeasure>> storage_lanes;
    for (const Lane lane : {Lane::bronze, Lane::silver, Lane::gold, Lane::storage}) {
        const auto& boxes = boxes_of(lane);
        LaneMeasure measure;
        measure.x = cursor;
        // Lanes with boxes can be placed at once, as their top is already known; only their bands
        // wait for the common height.
        if (!boxes.empty()) {
            const auto [width, tallest] = measure_columns(boxes, kStorageColumn, cursor, measure);
            measure.width = width;
            place_columns(placed, boxes, kStorageColumn, measure, storage_top);
            storage_height = std::max(storage_height, tallest);
        } else if (options.placeholders && lane != Lane::storage) {
            // With placeholders an empty bronze, silver or gold lane still takes up width and
            // keeps its place in the row, while Lane::storage appears only when it has boxes.
            measure.width = kEmptyWidth;
            storage_height = std::max(storage_height, kLeastStorageHeight);
        } else {
            continue;
        }
        cursor += measure.width + kStorageGap;
        storage_lanes.emplace_back(lane, std::move(measure));
    }
    std::vector<LaneBox> storage_bands;
    for (const auto& [lane, measure] : storage_lanes) {
        storage_bands.push_back(
            make_band(lane, "storage", measure.x, storage_top, measure.width, storage_height, boxes_of(lane).empty()));
    }
    // Without storage lanes the bottom is that of the main lanes, so the bands below move up and
    // leave no hole.
    const double bottom = storage_lanes.empty() ? main_top + main_height : storage_top + storage_height;

    std::vector<LaneBox> top_band;
    if (integrate_band) {
        const auto& boxes = boxes_of(Lane::integrate);
        for (std::size_t k = 0; k < boxes.size(); ++k) {
            place_plan_box(placed.collapsed, placed.nodes, *boxes[k],
                           kInnerMargin + kPitchAcross * static_cast<double>(k), kFirstBoxTop);
        }
        LaneBox band;
        band.lane = Lane::integrate;
        band.name = "Integrate";
        band.group = "band";
        band.products = std::string(integrate_products(cloud));
        band.h = kBandHeight;
        // The band reaches as far as the widest of three things: the main lanes, the storage lanes
        // and its own boxes. The cursor stands one gap past the last storage lane, so that gap is
        // taken off again.
        band.w = std::max({main_right, cursor - kStorageGap, kPitchAcross * static_cast<double>(boxes.size()) + 52});
        top_band.push_back(std::move(band));
    }

    std::vector<LaneBox> common_bands;
    if (options.bands) {
        double group_x = 0;
        const double group_y = bottom + kRowGap;
        for (const Lane lane : {Lane::governance, Lane::orchestration}) {
            const auto& boxes = boxes_of(lane);
            if (boxes.empty() && !options.placeholders) continue;
            // Rows of six: box 7 goes to column 1 of row 1, 236 right of and 118 below the first
            // box.
            for (std::size_t k = 0; k < boxes.size(); ++k) {
                place_plan_box(placed.collapsed, placed.nodes, *boxes[k],
                               group_x + kInnerMargin + kPitchAcross * static_cast<double>(k % kCommonPerRow),
                               group_y + kFirstBoxTop + kPitchDown * static_cast<double>(k / kCommonPerRow));
            }
            const std::size_t n = boxes.size();
            // The last box needs no gap after it, so the two margins less one gap leave 52 - 36 =
            // 16: two boxes give 472 + 16 = 488.
            const double w = n == 0 ? kEmptyWidth : kPitchAcross * static_cast<double>(std::min(n, kCommonPerRow)) + 16;
            // The row count is rounded up and is at least 1, so an empty band keeps the height of
            // one row, 118 + 50 = 168; seven boxes need two rows and 286.
            const double h =
                kPitchDown * static_cast<double>(std::max<std::size_t>(1, (n + kCommonPerRow - 1) / kCommonPerRow)) +
                50;
            common_bands.push_back(make_band(lane, "common", group_x, group_y, w, h, n == 0));
            group_x += w + kRowGap;
        }
    }

    std::vector<Node> nodes;
    nodes.reserve(placed.nodes.size());
    std::unordered_set<std::string> seen;
    for (auto& node : placed.nodes) {
        // The first position of an element wins, in the order main lanes, storage lanes,
        // integrate, then the common bands.
        if (!seen.insert(node.element).second) continue;
        // Fractions come from the storage gap of 38.4, which adds up from lane to lane.
        node.x = std::round(node.x);
        node.y = std::round(node.y);
        nodes.push_back(std::move(node));
    }

    std::vector<LaneBox> bands;
    for (auto* part : {&main_bands, &storage_bands, &top_band, &common_bands}) {
        for (auto& band : *part) bands.push_back(std::move(band));
    }
    base::json::TextMap properties;
    properties.emplace(std::string(model::kLanes), vocabulary::lane_boxes_json(bands));
    properties.emplace(std::string(model::kRefPlanner), "databricks-lakehouse");
    // Properties for unused options are left out instead of written empty; on a re-lay the erase
    // below removes their old values.
    if (!placed.collapsed.empty()) properties.emplace(std::string(model::kCollapsed), join(placed.collapsed));
    if (options.route) properties.emplace(std::string(model::kLinesRoute), "around");
    properties.emplace(std::string(model::kStyleFields), "none");
    properties.emplace(std::string(model::kLayoutFlat), "1");
    if (options.flows_only) properties.emplace(std::string(model::kLinesKinds), std::string(kLineKinds));
    if (auto scope = scope_text(options); !scope.empty()) properties.emplace(std::string(kScopeKey), std::move(scope));

    if (options.replace) {
        const auto index = model::view_index(model, *options.replace);
        // Only the nodes and the placement's own properties change; the view keeps its id, name,
        // description and other properties.
        model::edit(model.views[*index], [&](model::View& view) {
            view.nodes = std::move(nodes);
            for (const auto key : kPlacementKeys) {
                if (const auto found = view.properties.find(key); found != view.properties.end()) {
                    view.properties.erase(found);
                }
            }
            for (auto& [key, value] : properties) view.properties.insert_or_assign(key, std::move(value));
        });
        return *options.replace;
    }

    model::View view;
    view.id = model::new_id(model, "view");
    view.name = view_name(model, options);
    view.description = std::string(kDescription);
    view.viewpoint = model::Viewpoint::custom;
    view.show_fields = false;
    view.nodes = std::move(nodes);
    view.properties = std::move(properties);
    // The id is copied first, because the view is moved into the model on the next line.
    std::string id = view.id;
    model.views.push_back(model::share(std::move(view)));
    return id;
}

} // namespace quav::core::planner
