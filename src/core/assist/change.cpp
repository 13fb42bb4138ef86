/*
 * Ties the change types to their JSON keys and reads lists of them from a parsed value or from
 * text. The pointer parameter of json_record only selects the overload and is never read, and each
 * description is built once, on the first call. Both readers return failures as a Result.
 */
#include "core/assist/change.hpp"

namespace quav::core::assist {

namespace json = base::json;
using json::field;
using json::Need;

// The fields stand in the order of the array form, [name, data_type, key, description]; keep the
// two in step.
const json::RecordDesc& json_record(const NewColumn*) {
    static const json::RecordDesc desc = json::make_record("NewColumn", {
        field<&NewColumn::name>("name", Need::required),
        field<&NewColumn::data_type>("data_type", Need::defaulted),
        field<&NewColumn::key>("key", Need::defaulted),
        field<&NewColumn::description>("description", Need::defaulted),
    });
    return desc;
}

// One record serves all actions, so only `action` can be required. Optional members such as
// `description` can tell a key left out from an empty text; plain ones such as `source` cannot.
const json::RecordDesc& json_record(const Change*) {
    static const json::RecordDesc desc = json::make_record("Change", {
        field<&Change::action>("action", Need::required),
        field<&Change::ref>("ref", Need::defaulted),
        field<&Change::id>("id", Need::defaulted),
        field<&Change::kind>("kind", Need::defaulted),
        field<&Change::name>("name", Need::defaulted),
        field<&Change::description>("description", Need::defaulted),
        field<&Change::technology>("technology", Need::defaulted),
        field<&Change::parent>("parent", Need::defaulted),
        field<&Change::tags>("tags", Need::defaulted),
        field<&Change::properties>("properties", Need::defaulted),
        field<&Change::lane>("lane", Need::defaulted),
        field<&Change::columns>("columns", Need::defaulted),
        field<&Change::source>("source", Need::defaulted),
        field<&Change::target>("target", Need::defaulted),
        field<&Change::label>("label", Need::defaulted),
        field<&Change::view>("view", Need::defaulted),
        field<&Change::views>("views", Need::defaulted),
        field<&Change::elements>("elements", Need::defaulted),
    });
    return desc;
}

json::Result<std::vector<Change>> read_change_list(const json::Value& value) {
    return json::from_value<std::vector<Change>>(value);
}

json::Result<std::vector<Change>> read_change_list_text(std::string_view text) {
    return json::from_text<std::vector<Change>>(text);
}

} // namespace quav::core::assist
