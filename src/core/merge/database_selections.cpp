/*
 * Turns relationship notes gathered under source, target and kind into import records, and picks
 * out the ids and tables that belong to one database or have key columns. The functions share no
 * state; the table lists hold pointers into the caller's element map.
 */
#include "core/merge/database_selections.hpp"

#include "base/unicode_text.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/shared_property_keys.hpp"

#include <algorithm>

namespace quav::core::merge {

// Empties the map it is given and returns one record per entry, in the map's order.
std::vector<ImportRelationship> sql_relationship_records(RelationshipNotes&& links) {
    std::vector<ImportRelationship> records;
    records.reserve(links.size());
    while (!links.empty()) {
        // Map keys are const in place; an extracted node allows its key's strings to be moved out.
        auto link = links.extract(links.begin());
        auto& [source, target, kind] = link.key();
        const std::set<std::string>& notes = link.mapped();
        ImportRelationship record{.source = std::move(source),
                                  .target = std::move(target),
                                  .label = {},
                                  .technology = {},
                                  .properties = {},
                                  .kind = kind};
        std::string joined;
        // Column pairs are all kept, so "a>b" and "c>d" become "a>b,c>d".
        if (kind == vocabulary::RelKind::references) {
            for (const std::string& note : notes) {
                if (!joined.empty()) joined += ',';
                joined += note;
            }
            record.properties[std::string(model::kColumnPairs)] = std::move(joined);
        } else {
            // Other kinds keep at most five notes as evidence, the first in set order: of seven,
            // two are dropped.
            std::size_t taken = 0;
            for (auto note = notes.begin(); note != notes.end() && taken < 5; ++note, ++taken) {
                if (taken > 0) joined += "; ";
                joined += *note;
            }
            record.properties[std::string(model::kLineageSource)] = "code";
            record.properties[std::string(model::kLineageEvidence)] = std::move(joined);
        }
        records.push_back(std::move(record));
    }
    return records;
}

std::set<std::string> database_reference_ends(const RelationshipNotes& links, std::string_view server,
                                              std::string_view database) {
    // For server "srv" and database "Sales" this is "sqlobj:srv/sales."; the final dot keeps
    // "sales2" out. The server is not lowercased.
    const std::string prefix = "sqlobj:" + std::string(server) + "/" + base::to_lower(database) + ".";
    std::set<std::string> ends;
    for (const auto& [key, notes] : links) {
        const auto& [source, target, kind] = key;
        // Only the source is tested, so a target in another database is returned too.
        if (kind != vocabulary::RelKind::references || !source.starts_with(prefix)) continue;
        ends.insert(source);
        ends.insert(target);
    }
    return ends;
}

std::vector<const model::Element*>
tables_under_prefix(const std::map<std::string, model::Element, std::less<>>& elements, std::string_view prefix) {
    std::vector<const model::Element*> tables;
    // Keys sharing a prefix lie together in a sorted map, so the first mismatch ends the scan.
    for (auto at = elements.lower_bound(prefix); at != elements.end() && at->first.starts_with(prefix); ++at)
        if (at->second.kind == model::ElementKind::table) tables.push_back(&at->second);
    return tables;
}

std::vector<const model::Element*> tables_with_key_columns(std::vector<const model::Element*> tables) {
    // A table without columns is dropped as well, since none_of is true for an empty range.
    std::erase_if(tables, [](const model::Element* table) {
        return std::ranges::none_of(table->columns, [](const model::Column& column) { return !column.key.empty(); });
    });
    return tables;
}

} // namespace quav::core::merge
