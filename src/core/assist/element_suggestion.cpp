#include "core/assist/element_suggestion.hpp"

namespace quav::core::assist {

const json::RecordDesc& json_record(const ColumnSuggestion*) {
    using json::Need;
    static const json::RecordDesc desc = json::make_record("ColumnSuggestion", {
        json::field<&ColumnSuggestion::name>("name", Need::required),
        json::field<&ColumnSuggestion::description>("description", Need::required),
        json::field<&ColumnSuggestion::pii>("pii", Need::required),
    });
    return desc;
}

const json::RecordDesc& json_record(const Suggestion*) {
    using json::Need;
    static const json::RecordDesc desc = json::make_record("Suggestion", {
        json::field<&Suggestion::element>("element", Need::required),
        json::field<&Suggestion::description>("description", Need::required),
        json::field<&Suggestion::columns>("columns", Need::required),
    });
    return desc;
}

} // namespace quav::core::assist
