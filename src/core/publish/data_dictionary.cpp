/*
 * Builds the data dictionary of a model: one record per data asset and one per glossary term. A
 * single walk over the relationships first groups owners, describing terms and lineage neighbours
 * by element id; a pass over the elements then fills the records from those maps. Ids are turned
 * into names through one NameLookup, which therefore has to exist before the walk. Both lists are
 * sorted at the end, so their order comes from names and paths first and from the model's order
 * only for ties.
 */
#include "core/publish/data_dictionary.hpp"

#include "base/unicode_text.hpp"
#include "core/exports/name_lookup.hpp"
#include "core/model/ancestry.hpp"
#include "core/model/column_constraints.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/portfolio/asset_queries.hpp"
#include "core/vocabulary/element_kind.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <tuple>

namespace quav::core::publish {
namespace {

using model::Element;
using vocabulary::ElementKind;
using vocabulary::RelKind;

using IdSet = std::set<std::string, std::less<>>;

// What one walk over the relationships gathers, keyed by element id.
struct RelationshipPass {
    // Holds the owner's name, not its id, for elements with an owned_by relationship of their own.
    portfolio::OwnersMap owners;
    std::map<std::string, std::vector<std::string>, std::less<>> describers;
    // Sets, so two elements joined by several relationships are neighbours once, in id order. The
    // transparent comparator lets links() search with a string_view without building a string.
    std::map<std::string, IdSet, std::less<>> upstream;
    std::map<std::string, IdSet, std::less<>> downstream;
};

RelationshipPass walk_relationships(const model::Model& model, const exports::NameLookup& names) {
    RelationshipPass pass;
    for (const auto& relationship : model.relationships) {
        const auto& from = relationship->source;
        const auto& to = relationship->target;
        switch (relationship->kind) {
        // Assignment, so when an element has several owned_by relationships the last one in the
        // model wins. Describing terms, by contrast, are all kept in relationship order.
        case RelKind::owned_by: pass.owners[from] = std::string(names.name_of(to)); continue;
        case RelKind::describes: pass.describers[to].emplace_back(names.name_of(from)); continue;
        default: break;
        }
        const bool forward = relationship->kind == RelKind::data_flow || relationship->kind == RelKind::writes ||
                             relationship->kind == RelKind::publishes;
        // Here data runs against the arrow: if a job reads a table, the job is the source of the
        // relationship, but the table is upstream of the job.
        const bool backward = relationship->kind == RelKind::reads || relationship->kind == RelKind::subscribes;
        if (!forward && !backward) continue;
        // Derived relationships are left out of the lineage. The test comes after the switch, so
        // derived owned_by and describes relationships still count. Only the exact value "true"
        // marks one as derived.
        if (const auto derived = relationship->properties.find(model::kDerived);
            derived != relationship->properties.end() && derived->second == "true")
            continue;
        const std::string& upstream = forward ? from : to;
        const std::string& downstream = forward ? to : from;
        pass.downstream[upstream].insert(downstream);
        pass.upstream[downstream].insert(upstream);
    }
    return pass;
}

// An id without neighbours has no entry in the map and gives an empty list. The result follows the
// set, so it is ordered by neighbour id and not by the name shown.
std::vector<AssetLink> links(const std::map<std::string, IdSet, std::less<>>& sets, std::string_view id,
                             const exports::NameLookup& names) {
    std::vector<AssetLink> out;
    const auto found = sets.find(id);
    if (found == sets.end()) return out;
    for (const auto& neighbour : found->second) out.push_back({neighbour, std::string(names.name_of(neighbour))});
    return out;
}

// Walks the ancestor chain from its back and joins the names with dots: a chain of dbo, then
// sales, gives "sales.dbo". An empty chain gives an empty path.
std::string path_of(const model::Model& model, const Element& element, const exports::NameLookup& names) {
    const auto chain = names.ancestors(element.id);
    std::string path;
    for (auto ancestor = chain.rbegin(); ancestor != chain.rend(); ++ancestor) {
        if (!path.empty()) path += '.';
        path += names.name_of(*ancestor);
    }
    return path;
}

std::string detail(const model::Column& column, std::string_view key) {
    const auto found = column.details.find(key);
    return found == column.details.end() ? std::string() : std::string(found->second);
}

DictionaryColumn dictionary_column(const model::Column& column, const exports::NameLookup& names) {
    DictionaryColumn out{.name = column.name,
                         .data_type = column.data_type,
                         .nullable = column.nullable,
                         .key = std::string(column.key.text()),
                         .description = column.description,
                         .sensitive = sensitivity_class(column),
                         .mask = detail(column, "mask"),
                         .term = {},
                         .tags = {},
                         .rules = model::column_rules(column)};
    // The detail holds the id of the glossary term; the dictionary shows its name.
    if (const auto term = column.details.find("term"); term != column.details.end())
        out.term = std::string(names.name_of(term->second));
    for (const auto& [key, value] : column.details) {
        if (!key.starts_with(model::kTagPrefix)) continue;
        // The 4 is the length of the "tag." prefix and has to change with kTagPrefix. A tag
        // without a value is listed by its name alone: "tag.gold" with an empty value gives
        // "gold", "tag.domain" with "sales" gives "domain=sales".
        const std::string_view rest = std::string_view(key).substr(4);
        out.tags.push_back(value.empty() ? std::string(rest) : std::string(rest) + "=" + std::string(value));
    }
    return out;
}

DataAsset data_asset(const model::Model& model, const Element& element, const RelationshipPass& pass,
                     const exports::NameLookup& names) {
    DataAsset asset{.id = element.id,
                    .name = element.name,
                    .path = path_of(model, element, names),
                    .kind = std::string(model::kind_label_of(element)),
                    .technology = element.technology,
                    .description = element.description,
                    .owner = portfolio::inherited_owner(pass.owners, model, element),
                    .certification = {},
                    .tags = element.tags,
                    .terms = {},
                    .facts = {},
                    .upstream = {},
                    .downstream = {},
                    .columns = {},
                    .constraints = model::table_rules(element.properties)};
    if (const auto certification = element.properties.find(model::kCertification);
        certification != element.properties.end())
        asset.certification = certification->second;
    if (const auto describers = pass.describers.find(element.id); describers != pass.describers.end())
        asset.terms = describers->second;
    // emplace keeps the first value if a key comes twice.
    for (auto& [key, value] : portfolio::asset_facts(element)) asset.facts.emplace(std::move(key), std::move(value));
    asset.upstream = links(pass.upstream, element.id, names);
    asset.downstream = links(pass.downstream, element.id, names);
    for (const auto& column : element.columns) asset.columns.push_back(dictionary_column(column, names));
    return asset;
}

// The relationship pass is keyed by the described element, so finding what a term describes means
// scanning the relationships again, and then the columns of every element. The cost is paid for
// each term. Described elements come first in used_by, then columns.
GlossaryEntry glossary_entry(const model::Model& model, const Element& term, const RelationshipPass& pass,
                             const exports::NameLookup& names) {
    GlossaryEntry entry{.id = term.id,
                        .name = term.name,
                        .definition = term.description,
                        .owner = portfolio::inherited_owner(pass.owners, model, term),
                        .synonyms = {},
                        .used_by = {}};
    if (const auto synonyms = term.properties.find(model::kTermSynonyms); synonyms != term.properties.end())
        entry.synonyms = synonyms->second;
    for (const auto& relationship : model.relationships)
        if (relationship->kind == RelKind::describes && relationship->source == term.id)
            entry.used_by.emplace_back(names.name_of(relationship->target));
    // Columns refer to a term by its id in their "term" detail, not by a relationship, and are
    // listed with their element, as in "Orders.amount".
    for (const auto& element : model.elements)
        for (const auto& column : element->columns)
            if (const auto held = column.details.find("term"); held != column.details.end() && held->second == term.id)
                entry.used_by.push_back(element->name + "." + column.name);
    return entry;
}

} // namespace

bool sensitivity_class(const model::Column& column) {
    // The presence of a mask is enough, whatever its value, even an empty one.
    if (column.details.contains("mask")) return true;
    if (const auto pii = column.details.find("pii"); pii != column.details.end() && pii->second == "true") return true;
    // Keep these in lower case: they are searched for in lower-cased text.
    constexpr std::array<std::string_view, 4> kWords = {"pii", "sensitive", "confidential", "personal"};
    for (const auto& [key, value] : column.details) {
        const std::string lower_key = base::to_lower(key);
        if (!lower_key.starts_with(model::kTagPrefix)) continue;
        const std::string lower_value = base::to_lower(value);
        // Words match anywhere inside the key or the value, so "tag.class" with "Highly
        // Confidential" counts. A match in the key alone is enough, so "tag.pii" counts with any
        // value.
        for (const auto word : kWords)
            if (lower_key.find(word) != std::string::npos || lower_value.find(word) != std::string::npos) return true;
    }
    return false;
}

DataDictionary build_data_dictionary(const model::Model& model) {
    const exports::NameLookup names(model);
    const RelationshipPass pass = walk_relationships(model, names);
    DataDictionary dictionary{.model = model.name, .description = model.description};
    std::vector<std::pair<std::string, GlossaryEntry>> terms;
    for (const auto& element : model.elements) {
        // The two tests are independent: an element that met both would appear in both lists.
        if (vocabulary::is_data_asset(element->kind)) dictionary.assets.push_back(data_asset(model, *element, pass, names));
        if (element->kind == ElementKind::glossary_term)
            terms.emplace_back(base::to_lower(element->name), glossary_entry(model, *element, pass, names));
    }
    // Compares path, then name, byte by byte, so capitals sort before small letters. Being stable,
    // the sort leaves assets with equal path and name in model order.
    std::ranges::stable_sort(dictionary.assets, [](const DataAsset& a, const DataAsset& b) {
        return std::tie(a.path, a.name) < std::tie(b.path, b.name);
    });
    // Terms sort by the lower-cased name stored beside each entry, so "apple" comes before
    // "Banana" and the lower-casing is done once per term, not per comparison. The key is dropped
    // when the entries are moved out.
    std::ranges::stable_sort(terms, [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [key, entry] : terms) dictionary.terms.push_back(std::move(entry));
    return dictionary;
}

} // namespace quav::core::publish
