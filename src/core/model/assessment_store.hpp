// The assessment store: every run the data assessment has made on a model, oldest first, and the
// accept or reject decisions taken on their suggestions. It travels inside the model under the
// key `assessments`, which the model leaves out while the store is empty; inside it an empty
// list is left out too, so a store with decisions alone is written as {"decisions": [...]}.
//
// Runs are shared read-only records like the model's elements: a run over stress:10000:20 keeps
// a snapshot of 200,000 columns, and every undo step holds a whole model, so a store copied by
// value added that snapshot to each later edit. A run is changed only through `model::edit`.
#pragma once

#include "base/json/record.hpp"
#include "core/model/assessment_decision.hpp"
#include "core/model/assessment_run.hpp"
#include "core/model/shared_record.hpp"

#include <string_view>
#include <vector>

namespace quav::core::model {

struct Store {
    model::SharedList<Run> runs;
    std::vector<Decision> decisions;

    friend bool operator==(const Store& a, const Store& b) {
        return model::same_records(a.runs, b.runs) && a.decisions == b.decisions;
    }
};

// The run with this id, or null.
[[nodiscard]] const Run* find_run(const Store& store, std::string_view id);
// The slot holding the run with this id, to change it through `model::edit`; null when none.
[[nodiscard]] model::Shared<Run>* find_run_slot(Store& store, std::string_view id);

const base::json::RecordDesc& json_record(const Store*);

// True when the store holds no run and no decision; the model then writes no `assessments` key.
bool json_empty(const Store& store);

// The store as the value of the model key `assessments`, in the writer's layout.
void write_store(base::json::Writer& writer, const Store& store);
// Reads the value of `assessments` at the source's position.
[[nodiscard]] base::json::Result<Store> read_assess_store(base::json::Source& source);

} // namespace quav::core::model
