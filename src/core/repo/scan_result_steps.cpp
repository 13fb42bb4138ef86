/*
 * Turns what a repository scan gathered into plain values: an ordered list of relationships, a map
 * and a folder name. The functions share no state and can be called in any order.
 */
#include "core/repo/scan_result_steps.hpp"

#include "base/unicode_text.hpp"
#include "core/model/shared_property_keys.hpp"

namespace quav::core::repo {

std::vector<merge::ImportRelationship> code_lineage_relationships(CollectedLinks links) {
    std::vector<merge::ImportRelationship> relationships;
    relationships.reserve(links.size());
    for (auto& [key, notes] : links) {
        merge::ImportRelationship relationship;
        // Map keys are const, so both ids are copied out of the key here, although links itself is
        // owned.
        std::tie(relationship.source, relationship.target, relationship.kind) = key;
        std::string joined;
        for (const std::string& note : notes) {
            // The test is on the joined text, so an empty note at the front leaves no leading
            // separator.
            if (!joined.empty()) joined += "; ";
            joined += note;
        }
        relationship.properties[std::string(model::kLineageSource)] = "code";
        relationship.properties[std::string(model::kLineageEvidence)] = std::move(joined);
        relationships.push_back(std::move(relationship));
    }
    return relationships;
}

std::map<std::string, std::string> sql_server_databases(const std::vector<RepoFile>& files) {
    std::map<std::string, std::string> databases;
    // The order of the files, and of the findings in each, decides which database wins. A finding
    // without a database leaves an earlier answer in place.
    for (const RepoFile& file : files)
        for (const auto& hit : file.findings.endpoints)
            if (hit.kind == scan::EndpointKind::sql_server && hit.database) databases[hit.host] = *hit.database;
    return databases;
}

std::string safe_folder_chars(std::string_view text) {
    std::string safe;
    safe.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto decoded = base::decode_char(text, at);
        const char c = text[at];
        // A multi-byte character fails on its length, a stray byte such as 0xFF on the ranges.
        const bool keep = decoded.length == 1 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                                  (c >= '0' && c <= '9') || c == '-' || c == '.');
        safe += keep ? c : '_';
        at += decoded.length;
    }
    return safe;
}

} // namespace quav::core::repo
