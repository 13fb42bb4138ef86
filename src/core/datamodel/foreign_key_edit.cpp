// The edit that links tables by the naming of their key columns (data_model_edits.hpp); the
// work itself is foreign_keys.hpp's, the edit only reports how many lines it drew.
#include "core/datamodel/data_model_edits.hpp"

#include "base/try.hpp"
#include "core/datamodel/foreign_keys.hpp"

#include <fmt/format.h>

namespace quav::core::datamodel {

model::CoreResult<edit::EditOutcome> apply_op(model::Model& model, const InferForeignKeys& op) {
    const auto created =
        TRY(infer_foreign_keys(model, op.view ? std::optional<std::string_view>(*op.view) : std::nullopt));
    return edit::EditOutcome{fmt::format("{}", created)};
}

} // namespace quav::core::datamodel
