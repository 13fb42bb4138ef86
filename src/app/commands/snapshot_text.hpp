// The document snapshot's text, written with the texts of the model's records kept from the last
// snapshot: after a rename of the model or one changed element, only what changed is written
// again and the rest of the 10,000 elements are copied as they stood.
//
// A record's text is kept by its address, with the record held: shared records are never changed
// in place, and a record that is held cannot be freed and another made at its address, so the
// same address is the same text. Compact texts do not depend on where they stand.
#pragma once

#include "app/commands/document_snapshot.hpp"
#include "base/json/writer.hpp"
#include "core/draft/reply.hpp"

#include <cstddef>
#include <functional>
#include <string>

namespace quav::app::commands {

// Appends exactly what `write_document_snapshot` writes in the compact layout; `more` is what the
// caller appends after it, to reserve room for once.
void append_snapshot_text(std::string& out, const DocumentSnapshot& snapshot, std::size_t more = 0);

// A reply that carries the snapshot as one of its values: `write` writes the reply and calls the
// writer it is handed where the snapshot goes, once. The reply is written with a stand-in there,
// then put together around the snapshot's text.
using ReplyWriter = std::function<void(base::json::Writer&, const core::draft::SnapshotWriter&)>;
[[nodiscard]] std::string reply_with_snapshot(const DocumentSnapshot& snapshot, const ReplyWriter& write);

// Lets go of every kept text and the records held for them.
void forget_snapshot_texts();

} // namespace quav::app::commands
