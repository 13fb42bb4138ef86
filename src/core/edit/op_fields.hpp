// The field table of each operation's record, shared by the operation reader and writer. The
// tables list the keys in declared order, which is also the order of the array form; the "op"
// key is not among them, so a record reader walking the operation object skips it.
#pragma once

#include "base/json/record.hpp"
#include "core/edit/op.hpp"

namespace quav::core::edit {

[[nodiscard]] const base::json::RecordDesc& op_fields(OpKind kind);

// An operation of `kind` with every field at its initial value.
[[nodiscard]] Op make_op(OpKind kind);

// Where the fields of the operation's record live: the variant's own struct, or what a
// transform's record gives its field table.
[[nodiscard]] void* op_fields_address(Op& op);
[[nodiscard]] const void* op_fields_address(const Op& op);

} // namespace quav::core::edit
