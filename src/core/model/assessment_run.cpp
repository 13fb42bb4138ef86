#include "core/model/assessment_run.hpp"

#include <limits> // the integer codec of the record layer needs it complete

namespace quav::core::model {

using base::json::field;
using base::json::Need;
using base::json::Omit;

const base::json::RecordDesc& json_record(const Summary*) {
    // No count has a default inside a summary: only a whole absent summary is all zeros.
    static const base::json::RecordDesc desc =
        base::json::make_record("Summary", {
                                               field<&Summary::tables>("tables", Need::required),
                                               field<&Summary::columns>("columns", Need::required),
                                               field<&Summary::stable_columns>("stable_columns", Need::required),
                                               field<&Summary::known_keys>("known_keys", Need::required),
                                               field<&Summary::confirmed_renames>("confirmed_renames", Need::required),
                                               field<&Summary::proposed_renames>("proposed_renames", Need::required),
                                               field<&Summary::suggestions>("suggestions", Need::required),
                                           });
    return desc;
}

const base::json::RecordDesc& json_record(const Run*) {
    // `snapshot`, `changes`, `suggestions` and `summary` are written also when empty, so a run
    // always shows what it found, nothing included.
    static const base::json::RecordDesc desc =
        base::json::make_record("Run", {
                                           field<&Run::id>("id", Need::required),
                                           field<&Run::at>("at", Need::required),
                                           field<&Run::by>("by", Need::defaulted, Omit::when_empty),
                                           field<&Run::scope>("scope", Need::required),
                                           field<&Run::depth>("depth", Need::required),
                                           field<&Run::previous>("previous", Need::defaulted, Omit::when_none),
                                           field<&Run::snapshot>("snapshot", Need::required),
                                           field<&Run::changes>("changes", Need::defaulted),
                                           field<&Run::suggestions>("suggestions", Need::defaulted),
                                           field<&Run::summary>("summary", Need::defaulted),
                                           field<&Run::notes>("notes", Need::defaulted, Omit::when_empty),
                                       });
    return desc;
}

} // namespace quav::core::model
