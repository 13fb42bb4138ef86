/*
 * Describes suggestions and their evidence to the JSON layer. Scores and weights get their own
 * read and write steps, because JSON has no form for NaN or infinity: reading refuses such a
 * value, writing replaces it. The remaining fields use the ordinary handling, with keys either
 * required or optional.
 */
#include "core/assess/suggestion.hpp"

#include "base/try.hpp"

#include <cmath>

namespace quav::core::assess {
namespace {

using json::field;
using json::Need;
using json::Omit;

// A required score or weight. Reading refuses what is not finite, as the text reader refuses a
// number too large for a double, so no path brings one in; writing goes through `finite_score`
// so that a producer's slip can never make the document unreadable.
template <class R, double R::*Member>
json::FieldEntry finite_field(std::string_view key) {
    // Starts from the ordinary entry for the key and replaces only how the value is read and
    // written. Both lambdas capture nothing; the member they work on comes from the template
    // argument.
    json::FieldEntry entry = field<Member>(key, Need::required);
    entry.read = [](json::Source& source, void* record) -> json::Result<void> {
        const double value = TRY(json::read_f64(source));
        // Tested before the assignment, so a refused number never reaches the record.
        if (!std::isfinite(value)) return std::unexpected(source.error("number out of range"));
        static_cast<R*>(record)->*Member = value;
        return {};
    };
    entry.write = [](json::Writer& writer, const void* record) {
        writer.number(finite_score(static_cast<const R*>(record)->*Member));
    };
    return entry;
}

} // namespace

// NaN and negative infinity become 0 and positive infinity becomes 1. Finite values pass unchanged
// even outside 0 to 1, so 1.5 stays 1.5; clamping weights is left to the scoring.
double finite_score(double value) {
    if (std::isnan(value)) return 0.0;
    if (std::isinf(value)) return value > 0 ? 1.0 : 0.0;
    return value;
}

const json::RecordDesc& json_record(const Evidence*) {
    static const json::RecordDesc desc =
        json::make_record("Evidence", {
                                          field<&Evidence::signal>("signal", Need::required),
                                          finite_field<Evidence, &Evidence::weight>("weight"),
                                          field<&Evidence::detail>("detail", Need::required),
                                      });
    return desc;
}

const json::RecordDesc& json_record(const Suggestion*) {
    // A key that may be omitted on writing has to be optional on reading, or a suggestion written
    // without it could not be read back. That is why when_empty and when_none appear here only
    // beside defaulted, while required keys such as evidence are written even when empty.
    static const json::RecordDesc desc = json::make_record(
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

} // namespace quav::core::assess
