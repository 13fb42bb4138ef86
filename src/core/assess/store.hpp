// Room core/assess, the data assessment: runs over imported tables, what they suggest and
// change, the decisions taken, the store the model keeps them in, and the options of a run.
//
// The assessment store: every run the data assessment has made on a model, oldest first, and the
// accept or reject decisions taken on their suggestions. It travels inside the model under the
// key `assessments`, which the model leaves out while the store is empty; inside it an empty
// list is left out too, so a store with decisions alone is written as {"decisions": [...]}.
#pragma once

#include "base/json/record.hpp"
#include "core/assess/decision.hpp"
#include "core/assess/run.hpp"

#include <vector>

namespace quav::core::assess {

struct Store {
    std::vector<Run> runs;
    std::vector<Decision> decisions;

    friend bool operator==(const Store&, const Store&) = default;
};

const base::json::RecordDesc& json_record(const Store*);

// True when the store holds no run and no decision; the model then writes no `assessments` key.
bool json_empty(const Store& store);

// The store as the value of the model key `assessments`, in the writer's layout.
void write_store(base::json::Writer& writer, const Store& store);
// Reads the value of `assessments` at the source's position.
[[nodiscard]] base::json::Result<Store> read_assess_store(base::json::Source& source);

} // namespace quav::core::assess
