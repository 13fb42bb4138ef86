/*
 * Describes to the JSON layer how a proposed description of an element and of its columns is laid
 * out, with each listed field marked as required.
 */
#include "core/assist/element_suggestion.hpp"

namespace quav::core::assist {

const base::json::RecordDesc& json_record(const ColumnSuggestion*) {
    using base::json::Need;
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid. The unnamed pointer parameter serves only to choose the overload by type; its value
    // is not read, so null will do.
    static const base::json::RecordDesc desc = base::json::make_record(
        "ColumnSuggestion", {
                                base::json::field<&ColumnSuggestion::name>("name", Need::required),
                                base::json::field<&ColumnSuggestion::description>("description", Need::required),
                                base::json::field<&ColumnSuggestion::pii>("pii", Need::required),
                            });
    return desc;
}

const base::json::RecordDesc& json_record(const Suggestion*) {
    using base::json::Need;
    static const base::json::RecordDesc desc = base::json::make_record(
        "Suggestion", {
                          base::json::field<&Suggestion::element>("element", Need::required),
                          base::json::field<&Suggestion::description>("description", Need::required),
                          base::json::field<&Suggestion::columns>("columns", Need::required),
                      });
    return desc;
}

} // namespace quav::core::assist
