/*
 * Reads and writes the assessment store through a single record description, so both directions
 * use the same keys.
 */
#include "core/assess/store.hpp"

namespace quav::core::assess {

using json::field;
using json::Need;
using json::Omit;

const json::RecordDesc& json_record(const Store*) {
    static const json::RecordDesc desc =
        json::make_record("Store", {
                                       field<&Store::runs>("runs", Need::defaulted, Omit::when_empty),
                                       field<&Store::decisions>("decisions", Need::defaulted, Omit::when_empty),
                                   });
    return desc;
}

// Has to test every list the store holds: one left out here could be lost when it is the only one
// with content.
bool json_empty(const Store& store) { return store.runs.empty() && store.decisions.empty(); }

void write_store(json::Writer& writer, const Store& store) { json::write(writer, store); }

json::Result<Store> read_assess_store(json::Source& source) { return json::Codec<Store>::read(source); }

} // namespace quav::core::assess
