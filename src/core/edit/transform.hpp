// Model transforms that feature rooms lend the edit engine. The engine itself knows elements,
// relationships, views, versions, paste and batch; everything else an edit can do to a model
// (a derived view, a reference architecture, an assessment run, a derived data model ...) is a
// transform registered by the room whose work it is, so that adding one touches that room and
// the joined table (core/transforms), and nothing here.
//
// A transform is one record type R beside its room's work, found by the engine through:
// - `R::kTag` and `R::kTagNumber`: its tag and its place in the tag table (a tag may be given
//   as that number, so the number is as fixed as the tag);
// - `json_record(const R*)`: the field table its request is read with and written back with
//   (or that of the object `op_fields_of` gives, below);
// - `op_label(const R&, const model::Model&)`: its undo label, from the model before the edit;
// - `apply_op(model::Model&, const R&)`: the change itself.
// Optional, for a record whose keys are another record's (`op_fields_of(R&)`, the object the
// field table describes) and for a record that checks the operation's value before it is read
// (`check_op_value(const R*, const Value&, OpForm, std::size_t level)`).
//
// Operations hold a transform's record as a FeatureOp: the record shared between copies of the
// operation and never changed once it was read, so copying an operation costs a pointer.
#pragma once

#include "base/json/record.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "core/edit/edit_outcome.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"

#include <concepts>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace quav::core::edit {

// How the operation arrived: an object keyed by "op", or an array with the tag first.
enum class OpForm : unsigned char { object, array };

struct Transform {
    std::string_view tag;
    std::size_t number = 0;
    std::shared_ptr<void> (*make)() = nullptr; // a record with every field at its initial value
    const base::json::RecordDesc& (*fields)() = nullptr;
    // The object `fields` describes, inside the record.
    void* (*fields_address)(void* record) = nullptr;
    const void* (*const_fields_address)(const void* record) = nullptr;
    base::json::Result<void> (*check_value)(const base::json::Value& value, OpForm form, std::size_t level) = nullptr;
    bool (*equal)(const void* a, const void* b) = nullptr;
    std::string (*label)(const void* record, const model::Model& before) = nullptr;
    model::CoreResult<EditOutcome> (*apply)(model::Model& model, const void* record) = nullptr;
};

namespace transform_detail {

template <class R>
auto& fields_of(R& record) {
    if constexpr (requires { op_fields_of(record); }) return op_fields_of(record);
    else return record;
}

template <class R>
using Fields = std::remove_cvref_t<decltype(fields_of(std::declval<R&>()))>;

template <class R>
base::json::Result<void> check_value(const base::json::Value& value, OpForm form, std::size_t level) {
    if constexpr (requires { check_op_value(static_cast<const R*>(nullptr), value, form, level); }) {
        return check_op_value(static_cast<const R*>(nullptr), value, form, level);
    } else {
        return {};
    }
}

} // namespace transform_detail

// Checked first, so that an operation's other records (compared through the variant that also
// holds FeatureOp) never ask the rest of the concept about themselves.
template <class R>
concept Tagged = requires {
    { R::kTag } -> std::convertible_to<std::string_view>;
    { R::kTagNumber } -> std::convertible_to<std::size_t>;
};

template <class R>
concept TransformRecord = Tagged<R> && std::default_initializable<R> && requires(const R& record, model::Model& model) {
    { record == record } -> std::convertible_to<bool>;
    {
        json_record(static_cast<const transform_detail::Fields<R>*>(nullptr))
    } -> std::same_as<const base::json::RecordDesc&>;
    { op_label(record, std::as_const(model)) } -> std::same_as<std::string>;
    { apply_op(model, record) } -> std::same_as<model::CoreResult<EditOutcome>>;
};

template <TransformRecord R>
inline constexpr Transform kTransform{
    .tag = R::kTag,
    .number = R::kTagNumber,
    .make = []() -> std::shared_ptr<void> { return std::make_shared<R>(); },
    .fields = []() -> const base::json::RecordDesc& {
        return json_record(static_cast<const transform_detail::Fields<R>*>(nullptr));
    },
    .fields_address = [](void* record) -> void* { return &transform_detail::fields_of(*static_cast<R*>(record)); },
    .const_fields_address = [](const void* record) -> const void* {
        // The field table only reads through this address.
        return &transform_detail::fields_of(*const_cast<R*>(static_cast<const R*>(record)));
    },
    .check_value = &transform_detail::check_value<R>,
    .equal = [](const void* a, const void* b) { return *static_cast<const R*>(a) == *static_cast<const R*>(b); },
    .label = [](const void* record,
                const model::Model& before) { return op_label(*static_cast<const R*>(record), before); },
    .apply = [](model::Model& model, const void* record) { return apply_op(model, *static_cast<const R*>(record)); },
};

class FeatureOp {
public:
    FeatureOp() = default;

    template <TransformRecord R>
    FeatureOp(R record) // NOLINT(google-explicit-constructor): an operation is made from its record
        : transform_(&kTransform<R>), record_(std::make_shared<R>(std::move(record))) {}

    // The transform's record with every field at its initial value.
    explicit FeatureOp(const Transform& transform) : transform_(&transform), record_(transform.make()) {}

    [[nodiscard]] const Transform& transform() const { return *transform_; }
    [[nodiscard]] const void* record() const { return record_.get(); }

    // The record as R, or null when this is another transform's.
    template <TransformRecord R>
    [[nodiscard]] const R* get_if() const {
        return transform_ == &kTransform<R> ? static_cast<const R*>(record_.get()) : nullptr;
    }

    // For the operation reader only, while the record is still its own: before any copy.
    [[nodiscard]] void* fields_for_reading() { return transform_->fields_address(record_.get()); }

    friend bool operator==(const FeatureOp& a, const FeatureOp& b) {
        if (a.transform_ != b.transform_) return false;
        if (a.transform_ == nullptr || a.record_ == b.record_) return true;
        return a.transform_->equal(a.record_.get(), b.record_.get());
    }

private:
    const Transform* transform_ = nullptr;
    std::shared_ptr<void> record_;
};

} // namespace quav::core::edit
