// The derived views as edits: the records the pages send for them, registered with the edit
// engine as transforms (core/edit/transform.hpp) and joined in core/transforms.
#pragma once

#include "base/json/record.hpp"
#include "core/edit/edit_outcome.hpp"
#include "core/edit/transform.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quav::core::derived {

// All three fields go into the id of the resulting view, so sending the same trace again finds the
// view it made before and extends it.
struct TraceView {
    static constexpr std::string_view kTag = "trace_view";
    static constexpr std::size_t kTagNumber = 21;
    std::string element;
    std::optional<std::string> column;  // none: the whole element
    std::optional<std::uint64_t> depth; // none: every hop
    friend bool operator==(const TraceView&, const TraceView&) = default;
};
// Hops are counted separately for each direction. Unlike a trace, this record has no way to ask
// for all hops.
struct LineageView {
    static constexpr std::string_view kTag = "lineage_view";
    static constexpr std::size_t kTagNumber = 23;
    std::string element;
    std::uint64_t upstream = 4;
    std::uint64_t downstream = 4;
    friend bool operator==(const LineageView&, const LineageView&) = default;
};
// Carries no hop counts: open_element_view sets its own, 2 each way for calls and 3 each way for
// lineage.
struct OpenElement {
    static constexpr std::string_view kTag = "open_element";
    static constexpr std::size_t kTagNumber = 24;
    std::string element;
    friend bool operator==(const OpenElement&, const OpenElement&) = default;
};
// callers counts hops against the direction of the relationships, callees hops along it. 0
// switches a side off, and with 0 on both sides the op fails, as no member is found besides the
// element.
struct CallGraph {
    static constexpr std::string_view kTag = "call_graph";
    static constexpr std::size_t kTagNumber = 25;
    std::string element;
    std::uint64_t callers = 2;
    std::uint64_t callees = 2;
    friend bool operator==(const CallGraph&, const CallGraph&) = default;
};

const base::json::RecordDesc& json_record(const TraceView*);
const base::json::RecordDesc& json_record(const LineageView*);
const base::json::RecordDesc& json_record(const OpenElement*);
const base::json::RecordDesc& json_record(const CallGraph*);

// Names are looked up in the model passed in, which the functions leave unchanged.
[[nodiscard]] std::string op_label(const TraceView& op, const model::Model& before);
[[nodiscard]] std::string op_label(const LineageView& op, const model::Model& before);
[[nodiscard]] std::string op_label(const OpenElement& op, const model::Model& before);
[[nodiscard]] std::string op_label(const CallGraph& op, const model::Model& before);

// Each adds or extends its view and answers its id (derived_views.cpp).
[[nodiscard]] model::CoreResult<edit::EditOutcome> apply_op(model::Model& model, const TraceView& op);
// Adds a new view on each call, even for the same element and hops; the view's id is not made from
// the record.
[[nodiscard]] model::CoreResult<edit::EditOutcome> apply_op(model::Model& model, const LineageView& op);
// Returns to the same view for the same element, adding only the nodes it doesn't show yet.
[[nodiscard]] model::CoreResult<edit::EditOutcome> apply_op(model::Model& model, const OpenElement& op);
// Adds a new view on each call, like LineageView.
[[nodiscard]] model::CoreResult<edit::EditOutcome> apply_op(model::Model& model, const CallGraph& op);

// The room's transforms, joined with the others' in core/transforms.
inline constexpr std::array<const edit::Transform*, 4> kDerivedViewTransforms{
    &edit::kTransform<TraceView>,
    &edit::kTransform<LineageView>,
    &edit::kTransform<OpenElement>,
    &edit::kTransform<CallGraph>,
};

} // namespace quav::core::derived
