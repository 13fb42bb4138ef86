// The data-modelling edits; the work itself is the data model's (datamodel/), the edits read
// the dialect first so that a misspelt one changes nothing, and hand back what the pages show:
// the new view's id, or the number of names changed.
#include "core/edit/branches.hpp"

#include "base/try.hpp"
#include "core/datamodel/model_derivation.hpp"
#include "core/datamodel/naming_standard.hpp"
#include "core/datamodel/sql_dialect.hpp"

namespace quav::core::edit::branch {

namespace {

std::optional<std::string_view> optional_view(const std::optional<std::string>& view) {
    return view ? std::optional<std::string_view>(*view) : std::nullopt;
}

} // namespace

CoreResult<EditOutcome> derive_logical(Model& model, const Op::DeriveLogical& op) {
    auto view = TRY(datamodel::derive_logical_model(model, op.tables, optional_view(op.view), auto_layout_step()));
    return EditOutcome{std::move(view)};
}

CoreResult<EditOutcome> derive_physical(Model& model, const Op::DerivePhysical& op) {
    const auto dialect = TRY(datamodel::parse_sql_dialect(op.dialect));
    auto view =
        TRY(datamodel::derive_physical_model(model, op.entities, dialect, optional_view(op.view), auto_layout_step()));
    return EditOutcome{std::move(view)};
}

CoreResult<EditOutcome> apply_naming(Model& model, const Op::ApplyNaming& op) {
    auto count = TRY(datamodel::apply_naming_standard(model, op.elements));
    return EditOutcome{std::move(count)};
}

} // namespace quav::core::edit::branch
