/*
 * Renames the ends of imported lines while keeping their texts shared, and describes the import
 * records to the JSON layer. The renaming goes over the lines once, with a table that lives only
 * for that call. The three descriptions are built on first use and depend on the member pointers
 * alone.
 */
#include "core/merge/import_result.hpp"

#include <unordered_map>

namespace quav::core::merge {

void rename_line_ends(std::vector<ImportRelationship>& lines, const std::function<void(std::string&)>& rename) {
    // Keyed by the bytes' address, which a shared text's copies have in common; the old text is
    // held beside its new one, so that no new text is made where an old one's bytes were.
    std::unordered_map<const char*, std::pair<model::SharedText, model::SharedText>> renamed;
    // An empty end bypasses the table: `rename` is asked at each one, and the end is replaced only
    // when it was given an id.
    const auto rename_end = [&](model::SharedText& end) {
        if (end.empty()) {
            std::string id;
            rename(id);
            if (!id.empty()) end = id;
            return;
        }
        // Two lines holding one shared text meet the same entry, so the second takes the first
        // one's result without calling `rename`. Equal bytes at another address get an entry of
        // their own.
        auto [at, fresh] = renamed.try_emplace(end.data());
        if (fresh) {
            std::string id = end;
            rename(id);
            // An unchanged id keeps the original text rather than a new one of equal bytes, so it
            // still shares with holders outside `lines`.
            at->second = {end, id == end.view() ? end : model::SharedText(id)};
        }
        end = at->second.second;
    };
    for (ImportRelationship& line : lines) {
        rename_end(line.source);
        rename_end(line.target);
    }
}

// The pointer only selects the overload and is never read. A line must name both ends; its other
// fields may be absent.
const base::json::RecordDesc& json_record(const ImportRelationship*) {
    using base::json::Need;
    using base::json::Omit;
    static const base::json::RecordDesc desc = base::json::make_record(
        "ImportRelationship",
        {
            base::json::field<&ImportRelationship::source>("source", Need::required),
            base::json::field<&ImportRelationship::target>("target", Need::required),
            base::json::field<&ImportRelationship::label>("label", Need::defaulted, Omit::when_empty),
            base::json::field<&ImportRelationship::technology>("technology", Need::defaulted, Omit::when_empty),
            base::json::field<&ImportRelationship::properties>("properties", Need::defaulted, Omit::when_empty),
            base::json::field<&ImportRelationship::kind>("kind", Need::defaulted),
        });
    return desc;
}

const base::json::RecordDesc& json_record(const ImportViewSpec*) {
    using base::json::Need;
    using base::json::Omit;
    static const base::json::RecordDesc desc = base::json::make_record(
        "ImportViewSpec",
        {
            base::json::field<&ImportViewSpec::id>("id", Need::required),
            base::json::field<&ImportViewSpec::name>("name", Need::required),
            base::json::field<&ImportViewSpec::description>("description", Need::defaulted, Omit::when_empty),
            base::json::field<&ImportViewSpec::viewpoint>("viewpoint", Need::defaulted),
            base::json::field<&ImportViewSpec::element_ids>("element_ids", Need::defaulted),
        });
    return desc;
}

// `view_merge` and `property_families` have no field here, so an import read back from JSON has
// their defaults: `refresh` and an empty list.
const base::json::RecordDesc& json_record(const ImportResult*) {
    using base::json::Need;
    using base::json::Omit;
    static const base::json::RecordDesc desc = base::json::make_record(
        "ImportResult", {
                            base::json::field<&ImportResult::source>("source", Need::required),
                            base::json::field<&ImportResult::scope_ids>("scope_ids", Need::defaulted, Omit::when_empty),
                            base::json::field<&ImportResult::elements>("elements", Need::defaulted),
                            base::json::field<&ImportResult::relationships>("relationships", Need::defaulted),
                            base::json::field<&ImportResult::views>("views", Need::defaulted),
                        });
    return desc;
}

} // namespace quav::core::merge
