// The lanes of the reference architecture: a fixed picture of a lakehouse data platform onto
// which the planner lays out a scope of the model. Fourteen lanes in a fixed order, each with
// its wire name (JSON and the element property `ref.lane`), display name, group and the text
// shown when it is empty; and for three clouds the products that usually fill each lane.
//
// A placed lane is a `LaneBox`; the planner writes the list of them as compact JSON into the
// placed view's property `lanes`. The back end never reads lane boxes back.
#pragma once

#include "base/json/record.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quav::core::vocabulary {

// Declared order is the index and the order of every list of lanes.
enum class Lane : std::uint8_t {
    integrate,
    source,
    ingest,
    transform,
    process,
    serve,
    analysis,
    collaboration,
    bronze,
    silver,
    gold,
    storage,
    governance,
    orchestration,
};

inline constexpr std::size_t kLaneCount = 14;

struct LaneDescriptor {
    Lane lane = Lane::integrate;
    std::string_view name;  // wire name
    std::string_view label; // display name
    // "band" (the strip across the top), "main" (the flow), "storage" (the medallion layers) or
    // "common" (the cross-cutting lanes).
    std::string_view group;
    std::string_view placeholder;
    std::string_view azure;
    std::string_view aws;
    std::string_view gcp;
};

[[nodiscard]] std::span<const LaneDescriptor> lane_descriptors();
[[nodiscard]] const LaneDescriptor& lane_descriptor(Lane lane);
[[nodiscard]] std::span<const std::string_view> json_variant_names(const Lane*);

[[nodiscard]] std::string_view lane_name(Lane lane);

// The lane a user typed: trimmed of white space, lower-cased, then one of the wire names exactly.
// Display names ("Query & Process") and anything else give none.
[[nodiscard]] std::optional<Lane> parse_lane(std::string_view text);

// The lane's products on "azure", "aws" or "gcp", matched exactly (case counts); empty for any
// other cloud text.
[[nodiscard]] std::string_view lane_products(Lane lane, std::string_view cloud);

struct LaneBox {
    Lane lane = Lane::integrate;
    std::string name;
    std::string group;
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    std::string products;    // left out of JSON when empty
    std::string placeholder; // left out of JSON when empty

    friend bool operator==(const LaneBox&, const LaneBox&) = default;
};

const base::json::RecordDesc& json_record(const LaneBox*);

// The box of `lane` as placed: products for `cloud`, and the placeholder text only when
// `placeholders` is on and the lane has no members.
[[nodiscard]] LaneBox make_lane_box(std::string_view cloud, bool placeholders, Lane lane, std::string_view name,
                                    std::string_view group, double x, double y, double w, double h,
                                    bool lane_is_empty);

// The compact JSON array the view property `lanes` holds.
[[nodiscard]] std::string lane_boxes_json(std::span<const LaneBox> boxes);

} // namespace quav::core::vocabulary
