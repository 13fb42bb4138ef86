/*
 * Describes the store to the record layer and looks up runs by id. Both lookups scan the list from
 * its front and give the first match, one for reading and one for changing the run in place.
 */
#include "core/model/assessment_store.hpp"

#include <algorithm>

namespace quav::core::model {

using base::json::field;
using base::json::Need;
using base::json::Omit;

const base::json::RecordDesc& json_record(const Store*) {
    static const base::json::RecordDesc desc =
        base::json::make_record("Store", {
                                             field<&Store::runs>("runs", Need::defaulted, Omit::when_empty),
                                             field<&Store::decisions>("decisions", Need::defaulted, Omit::when_empty),
                                         });
    return desc;
}

const Run* find_run(const Store& store, std::string_view id) {
    const auto found = std::ranges::find_if(store.runs, [&](const model::Shared<Run>& run) { return run->id == id; });
    return found == store.runs.end() ? nullptr : found->get();
}

// The pointer leads into the store's own list, so do not keep it across an insertion or removal of
// runs.
model::Shared<Run>* find_run_slot(Store& store, std::string_view id) {
    const auto found = std::ranges::find_if(store.runs, [&](const model::Shared<Run>& run) { return run->id == id; });
    return found == store.runs.end() ? nullptr : &*found;
}

// Must agree with the field table: a field added there needs its own test here.
bool json_empty(const Store& store) { return store.runs.empty() && store.decisions.empty(); }

void write_store(base::json::Writer& writer, const Store& store) { base::json::write(writer, store); }

base::json::Result<Store> read_assess_store(base::json::Source& source) {
    return base::json::Codec<Store>::read(source);
}

} // namespace quav::core::model
