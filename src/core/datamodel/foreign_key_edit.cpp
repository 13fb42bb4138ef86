// The edit that links tables by the naming of their key columns; the work itself is the data
// model's (datamodel/foreign_keys.hpp), the edit only reports how many lines it drew.
#include "core/edit/branches.hpp"

#include "base/try.hpp"
#include "core/datamodel/foreign_keys.hpp"

#include <fmt/format.h>

namespace quav::core::edit::branch {

CoreResult<EditOutcome> infer_foreign_keys(Model& model, const Op::InferForeignKeys& op) {
    const auto created =
        TRY(datamodel::infer_foreign_keys(model, op.view ? std::optional<std::string_view>(*op.view) : std::nullopt));
    return EditOutcome{fmt::format("{}", created)};
}

} // namespace quav::core::edit::branch
