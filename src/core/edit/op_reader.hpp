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
#include "base/json/record.hpp"
#include "base/json/value.hpp"

#include <vector>

namespace quav::core::edit {

// The argument "op" of an edit command, or an operation built by another subsystem.
[[nodiscard]] base::json::Result<Op> deserialize_op(const base::json::Value& value);

// The `ops` of a batch: an array of operations, each read by its own tag. The first member
// refused refuses the list.
[[nodiscard]] base::json::Result<std::vector<Op>> read_op_list(base::json::Source& source);

// For transforms that check an operation's value before reading it: true when arrays and
// objects nest more than `limit` levels deep in `value` (walked with its own stack, since the
// values it guards are the ones that could overflow a recursive walk), and the text reader's
// wording for that limit, so a value built in memory is refused as the same text would be.
[[nodiscard]] bool nests_deeper_than(const base::json::Value& value, std::size_t limit);
[[nodiscard]] base::Error too_deep();

// Writes an operation as an object: "op" first, then the record's keys in declared order, every
// one of them (none as null), so that what was read, defaults included, can be seen whole.
void write_op(base::json::Writer& writer, const Op& op);

} // namespace quav::core::edit

namespace quav::base::json {

// Lets records and lists hold operations like any other field.
template <>
struct Codec<core::edit::Op> {
    static Result<core::edit::Op> read(Source& source);
    static void write(Writer& writer, const core::edit::Op& op) { core::edit::write_op(writer, op); }
};

} // namespace quav::base::json
