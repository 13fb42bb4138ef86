// Reading edit operations from JSON. An operation arrives as an object whose key "op" (standing
// anywhere among its keys) names the kind, with the kind's fields beside it, or as an array
// whose first item is the tag and whose further items are the fields in declared order. The
// whole value is already in memory, so the tag is found first and the kind's record is then
// read from the same value.
//
// The tag is a name from the tag table, matched exactly, or the kind's number in that table,
// whether the operation is handed to an edit command or stands in a batch.
//
// Batches hold operations, batches among them. Their nesting is bounded by the same limit as
// the JSON text reader's, so an operation built in memory cannot nest deeper than one that was
// parsed, and reading it never runs out of stack.
#pragma once

#include "core/edit/op.hpp"
#include "core/json/record.hpp"
#include "core/json/value.hpp"

#include <vector>

namespace quav::core::edit {

// The argument "op" of an edit command, or an operation built by another subsystem.
[[nodiscard]] json::Result<Op> deserialize_op(const json::Value& value);

// The `ops` of a batch: an array of operations, each read by its own tag. The first member
// refused refuses the list.
[[nodiscard]] json::Result<std::vector<Op>> read_op_list(json::Source& source);

// Writes an operation as an object: "op" first, then the record's keys in declared order, every
// one of them (none as null), so that what was read, defaults included, can be seen whole.
void write_op(json::Writer& writer, const Op& op);

} // namespace quav::core::edit

namespace quav::core::json {

// Lets records and lists hold operations like any other field.
template <>
struct Codec<edit::Op> {
    static Result<edit::Op> read(Source& source);
    static void write(Writer& writer, const edit::Op& op) { edit::write_op(writer, op); }
};

} // namespace quav::core::json
