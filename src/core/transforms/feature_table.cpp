// Room core/transforms: the one place that knows every feature room that lends the edit engine a
// transform. It joins the rooms' tables with the engine's own tags into the tag table when the
// program is compiled, and checks there that every number from 0 up is taken exactly once, so
// a new transform cannot take a number that is in use or leave a gap a numbered tag would fall
// into. A new transform adds its record to its room's table; a new room adds its table here.
// The table reaches the engine when the program starts, installed from below.
#include "core/edit/feature_table.hpp"

#include "core/assess/assessment_edits.hpp"
#include "core/datamodel/data_model_edits.hpp"
#include "core/derived/derived_view_edits.hpp"
#include "core/edit/op.hpp"
#include "core/layout/layout_edits.hpp"
#include "core/planner/reference_architecture_edit.hpp"
#include "core/templates/template_edit.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace quav::core::transforms {

namespace {

using edit::EngineTag;
using edit::kEngineTags;
using edit::Transform;

template <std::size_t... Sizes>
constexpr auto joined(const std::array<const Transform*, Sizes>&... rooms) {
    std::array<const Transform*, (Sizes + ...)> all{};
    auto next = all.begin();
    ((next = std::ranges::copy(rooms, next).out), ...);
    return all;
}

constexpr auto kTransforms =
    joined(layout::kLayoutTransforms, templates::kTemplateTransforms, derived::kDerivedViewTransforms,
           planner::kPlannerTransforms, datamodel::kDataModelTransforms, assess::kAssessmentTransforms);

constexpr std::size_t kTagCount = kEngineTags.size() + kTransforms.size();

struct Slot {
    std::string_view tag;
    const Transform* transform = nullptr;
    // Said apart from the pointer: with AddressSanitizer a global's address is no constant to
    // compare with null, and the check below must still run at compile time.
    bool lent = false;
};

// By number; a slot left empty or taken twice stops the build below.
constexpr std::array<Slot, kTagCount> kSlots = [] {
    std::array<Slot, kTagCount> slots{};
    for (const EngineTag& engine : kEngineTags) slots.at(static_cast<std::size_t>(engine.kind)).tag = engine.tag;
    for (const Transform* transform : kTransforms) {
        Slot& slot = slots.at(transform->number);
        if (!slot.tag.empty()) slot.tag = {};
        else slot = Slot{transform->tag, transform, true};
    }
    return slots;
}();

constexpr bool every_number_taken_once() {
    std::size_t engine_slots = 0;
    std::size_t transform_slots = 0;
    for (const Slot& slot : kSlots) {
        if (slot.tag.empty()) return false;
        ++(slot.lent ? transform_slots : engine_slots);
    }
    return engine_slots == kEngineTags.size() && transform_slots == kTransforms.size();
}

static_assert(every_number_taken_once(), "a tag number is taken twice or left free");

constexpr auto kTags = [] {
    std::array<std::string_view, kTagCount> tags{};
    std::ranges::transform(kSlots, tags.begin(), &Slot::tag);
    return tags;
}();

constexpr bool every_tag_once() {
    for (std::size_t i = 0; i < kTags.size(); ++i) {
        for (std::size_t j = i + 1; j < kTags.size(); ++j) {
            if (kTags[i] == kTags[j]) return false;
        }
    }
    return true;
}

static_assert(every_tag_once(), "a tag is listed twice");

constexpr auto kByNumber = [] {
    std::array<const Transform*, kTagCount> transforms{};
    std::ranges::transform(kSlots, transforms.begin(), &Slot::transform);
    return transforms;
}();

void install() {
    edit::install_feature_table({.tags = kTags, .transforms = kByNumber, .auto_layout = &layout::auto_layout_step()});
}

} // namespace

} // namespace quav::core::transforms

// Named on the core library's link line (src/core/CMakeLists.txt): nothing else refers to this
// file, and the linker would leave it out of a program, and the table with it.
extern "C" {
extern const bool quav_feature_table_installed;
const bool quav_feature_table_installed = (quav::core::transforms::install(), true);
}
