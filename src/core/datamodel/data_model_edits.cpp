/*
 * Connects the data-modelling edits to the edit engine through overloads chosen by the edit's
 * type: a record description for its JSON form, a label and the change itself. An apply_op turns
 * the edit's fields into arguments, calls the function that does the work and wraps the resulting
 * view or count in an outcome. A failure on the way is handed back by TRY before an outcome is
 * built.
 */
#include "core/datamodel/data_model_edits.hpp"

#include "base/try.hpp"
#include "core/datamodel/model_derivation.hpp"
#include "core/datamodel/naming_standard.hpp"
#include "core/datamodel/sql_dialect.hpp"
#include "core/edit/captions.hpp"
#include "core/layout/layout_edits.hpp"

#include <fmt/format.h>

namespace quav::core::datamodel {

namespace {

using base::json::Need;
using edit::EditOutcome;
using model::CoreResult;
using model::Model;

// The view points into the edit's own string, so it must not outlive the edit. An empty string
// stays a present value and is not turned into none.
std::optional<std::string_view> optional_view(const std::optional<std::string>& view) {
    return view ? std::optional<std::string_view>(*view) : std::nullopt;
}

} // namespace

// The pointer only selects the overload and is not read. The description is built on the first
// call and kept as a static, so the returned reference stays valid afterwards.
const base::json::RecordDesc& json_record(const InferForeignKeys*) {
    static const auto desc = base::json::make_record(
        "variant Op::InferForeignKeys", {base::json::field<&InferForeignKeys::view>("view", Need::defaulted)});
    return desc;
}

const base::json::RecordDesc& json_record(const ApplyNaming*) {
    static const auto desc = base::json::make_record(
        "variant Op::ApplyNaming", {base::json::field<&ApplyNaming::elements>("elements", Need::required)});
    return desc;
}

const base::json::RecordDesc& json_record(const DerivePhysical*) {
    // Only the entities must be given; the dialect and the view have defaults.
    static const auto desc = base::json::make_record(
        "variant Op::DerivePhysical", {
                                          base::json::field<&DerivePhysical::entities>("entities", Need::required),
                                          base::json::field<&DerivePhysical::dialect>("dialect", Need::defaulted),
                                          base::json::field<&DerivePhysical::view>("view", Need::defaulted),
                                      });
    return desc;
}

const base::json::RecordDesc& json_record(const DeriveLogical*) {
    static const auto desc = base::json::make_record(
        "variant Op::DeriveLogical", {
                                         base::json::field<&DeriveLogical::tables>("tables", Need::required),
                                         base::json::field<&DeriveLogical::view>("view", Need::defaulted),
                                     });
    return desc;
}

std::string op_label(const InferForeignKeys&, const Model&) { return "Infer foreign keys"; }

std::string op_label(const ApplyNaming& op, const Model&) {
    // Counts the elements the edit names, which can differ from the number of names that apply_op
    // reports as changed.
    return fmt::format("Apply naming standard to {}", edit::count_noun(op.elements.size(), "item", "items"));
}

std::string op_label(const DerivePhysical& op, const Model&) {
    return fmt::format("Physical tables for {}", edit::count_noun(op.entities.size(), "entity", "entities"));
}

std::string op_label(const DeriveLogical& op, const Model&) {
    return fmt::format("Logical entities for {}", edit::count_noun(op.tables.size(), "table", "tables"));
}

CoreResult<EditOutcome> apply_op(Model& model, const DeriveLogical& op) {
    auto view = TRY(derive_logical_model(model, op.tables, optional_view(op.view), layout::auto_layout_step()));
    return EditOutcome{std::move(view)};
}

CoreResult<EditOutcome> apply_op(Model& model, const DerivePhysical& op) {
    const auto dialect = TRY(parse_sql_dialect(op.dialect));
    auto view =
        TRY(derive_physical_model(model, op.entities, dialect, optional_view(op.view), layout::auto_layout_step()));
    return EditOutcome{std::move(view)};
}

CoreResult<EditOutcome> apply_op(Model& model, const ApplyNaming& op) {
    // The outcome carries a count here, where the two derivations give a view.
    auto count = TRY(apply_naming_standard(model, op.elements));
    return EditOutcome{std::move(count)};
}

} // namespace quav::core::datamodel
