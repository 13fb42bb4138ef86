// Keys that a SQL script adds with ALTER TABLE to tables it does not create itself, as a later
// file of a set does for the tables of an earlier file imported before it: placed on those tables
// when the model holds them, and named in a note when nothing holds them.
#pragma once

#include "core/merge/import_result.hpp"
#include "core/model/model.hpp"
#include "core/schema/schema_records.hpp"

#include <string>
#include <vector>

namespace quav::core::schema {

// Adds to `import` what places the keys on the tables of `import` and `model`: one `references`
// relationship per reference, and each model table whose columns a key marks, so that the merge
// updates it. Answers the notes of the reply: how many keys went to tables already in the model,
// and each key left out with the table that nothing holds.
[[nodiscard]] std::vector<std::string> place_loose_keys(const model::Model& model, const LooseKeys& keys,
                                                        merge::ImportResult& import);

} // namespace quav::core::schema
