/*
 * Binds the members of a trace hit to their JSON keys and says which keys must be present and
 * which are left out when empty.
 */
#include "core/lineage/trace_hit.hpp"

namespace quav::core::lineage {

namespace json = base::json;

// The parameter is unnamed and never read; its type alone picks this overload, so a null pointer
// will do.
const json::RecordDesc& json_record(const TraceHit*) {
    // Built on the first call and shared by later ones.
    static const json::RecordDesc desc = json::make_record(
        "TraceHit", {
                        json::field<&TraceHit::element>("element", json::Need::required),
                        json::field<&TraceHit::depth>("depth", json::Need::required),
                        json::field<&TraceHit::from>("from", json::Need::required),
                        json::field<&TraceHit::relationship>("relationship", json::Need::optional),
                        json::field<&TraceHit::reason>("reason", json::Need::required),
                        json::field<&TraceHit::columns>("columns", json::Need::defaulted, json::Omit::when_empty),
                        json::field<&TraceHit::from_column>("from_column", json::Need::defaulted,
                                                            json::Omit::when_empty),
                    });
    return desc;
}

} // namespace quav::core::lineage
