/*
 * Describes suggestions and their evidence to the record layer, with separate handling for the
 * floating point fields `score` and `weight`. Both directions keep NaN and infinity out of the
 * document, but differently: reading refuses such a value, while writing replaces it with a finite
 * one.
 */
#include "core/model/assessment_suggestion.hpp"

#include "base/try.hpp"

#include <cmath>

namespace quav::core::model {
namespace {

using base::json::field;
using base::json::Need;
using base::json::Omit;

// A required score or weight. Reading refuses what is not finite, as the text reader refuses a
// number too large for a double, so no path brings one in; writing goes through `finite_score`
// so that a producer's slip can never make the document unreadable.
template <class R, double R::* Member>
base::json::FieldEntry finite_field(std::string_view key) {
    // Starts from the ordinary entry, so the key and the required rule stay as `field` sets them
    // and only the two functions are replaced. `Member` is a template argument, so the lambdas
    // need no capture.
    base::json::FieldEntry entry = field<Member>(key, Need::required);
    entry.read = [](base::json::Source& source, void* record) -> base::json::Result<void> {
        const double value = TRY(base::json::read_f64(source));
        // The check comes before the assignment, so a refused number leaves the member as it was.
        if (!std::isfinite(value)) return std::unexpected(source.error("number out of range"));
        static_cast<R*>(record)->*Member = value;
        return {};
    };
    // `record` must point to an `R`. The cast is unchecked here and in `read`, so an entry belongs
    // only in the table of the type it was made for.
    entry.write = [](base::json::Writer& writer, const void* record) {
        writer.number(finite_score(static_cast<const R*>(record)->*Member));
    };
    return entry;
}

} // namespace

// NaN and minus infinity become 0, plus infinity becomes 1. Finite values are not clamped: a score
// of 2 stays 2.
double finite_score(double value) {
    if (std::isnan(value)) return 0.0;
    if (std::isinf(value)) return value > 0 ? 1.0 : 0.0;
    return value;
}

const base::json::RecordDesc& json_record(const Evidence*) {
    static const base::json::RecordDesc desc =
        base::json::make_record("Evidence", {
                                                field<&Evidence::signal>("signal", Need::required),
                                                finite_field<Evidence, &Evidence::weight>("weight"),
                                                field<&Evidence::detail>("detail", Need::required),
                                            });
    return desc;
}

// `hop` is left out when it holds no value, the text fields when they are empty. `evidence` has no
// such rule and is required on reading, so an empty list is still written.
const base::json::RecordDesc& json_record(const Suggestion*) {
    static const base::json::RecordDesc desc = base::json::make_record(
        "Suggestion", {
                          field<&Suggestion::id>("id", Need::required),
                          field<&Suggestion::kind>("kind", Need::required),
                          // Always written, also empty: it is required on reading.
                          field<&Suggestion::source>("source", Need::required),
                          field<&Suggestion::source_column>("source_column", Need::defaulted, Omit::when_empty),
                          field<&Suggestion::target>("target", Need::defaulted, Omit::when_empty),
                          field<&Suggestion::target_column>("target_column", Need::defaulted, Omit::when_empty),
                          finite_field<Suggestion, &Suggestion::score>("score"),
                          field<&Suggestion::tier>("tier", Need::required),
                          field<&Suggestion::evidence>("evidence", Need::required),
                          field<&Suggestion::hop>("hop", Need::defaulted, Omit::when_none),
                          field<&Suggestion::note>("note", Need::defaulted, Omit::when_empty),
                          field<&Suggestion::source_identity>("source_identity", Need::defaulted, Omit::when_empty),
                          field<&Suggestion::target_identity>("target_identity", Need::defaulted, Omit::when_empty),
                      });
    return desc;
}

} // namespace quav::core::model
