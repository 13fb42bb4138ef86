// Pass-through copies and the keys they inherit, both read from the column lineage that
// connectors record as "lineage.columns.{source id}" = "source_column>own_column,...".
#include "core/assess/evidence.hpp"
#include "core/assess/naming.hpp"
#include "core/assess/predicates.hpp"
#include "core/assess/scoring.hpp"
#include "core/model/lookup.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/property_lists.hpp"

#include "base/unicode_text.hpp"

#include <fmt/format.h>

#include <charconv>
#include <map>
#include <set>
#include <unordered_map>

namespace quav::core::assess {

namespace {

using model::kLineageColumnsPrefix;

constexpr std::string_view kRows = "rows";

// Gives a count only when the whole text is a number that fits 64 bits. A missing, signed, partly
// numeric ("1,200") or too large value is unknown and not zero, since a false low count would make
// a table look filtered.
std::optional<std::uint64_t> row_count(const model::Element& element) {
    const auto found = element.properties.find(kRows);
    if (found == element.properties.end()) return std::nullopt;
    std::string_view text = found->second;
    // from_chars does not accept a plus sign, so one is removed here. A second sign after it is
    // refused below.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.starts_with('+') || text.starts_with('-')) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The element's lineage properties: (source id, pair text), in key order.
std::vector<std::pair<std::string_view, std::string_view>> lineage_column_maps(const model::Element& element) {
    std::vector<std::pair<std::string_view, std::string_view>> maps;
    // The properties are sorted by key, so all entries with the prefix stand together and the loop
    // can stop at the first one without it.
    for (auto it = element.properties.lower_bound(kLineageColumnsPrefix);
         it != element.properties.end() && it->first.starts_with(kLineageColumnsPrefix); ++it) {
        // Cut from a view, not from the string: substr on the string would return a temporary and
        // leave the stored view dangling. The views hold as long as the element's properties are
        // unchanged.
        maps.emplace_back(std::string_view(it->first).substr(kLineageColumnsPrefix.size()), it->second);
    }
    return maps;
}

std::string join(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += separator;
        out += items[i];
    }
    return out;
}

// Who reads the copy: elements fed by its lineage, data_flow targets from it, reads sources of it.
std::set<std::string> readers_of(const model::Model& model, const std::string& copy_id) {
    // A set, so that a reader known both by its lineage and by a line counts once.
    std::set<std::string> readers;
    std::string fed(kLineageColumnsPrefix);
    fed += copy_id;
    for (const auto& element : model.elements) {
        if (element->id != copy_id && element->properties.contains(fed)) readers.insert(element->id);
    }
    for (const auto& line : model.relationships) {
        // The two kinds point in opposite directions: data_flow runs from the copy to its reader,
        // reads from the reader to the copy. A line from the copy to itself is no reader.
        if (line->kind == model::RelKind::data_flow && line->source == copy_id && line->target != copy_id) {
            readers.insert(line->target);
        }
        if (line->kind == model::RelKind::reads && line->target == copy_id && line->source != copy_id) {
            readers.insert(line->source);
        }
    }
    return readers;
}

} // namespace

// Looks for tables whose columns each come from one column of a single source, classes the copy by
// row counts and shape, and scores it. The source is looked up in the whole model and need not be
// among the ids.
std::vector<Suggestion> find_same_shape_tables(const model::Model& model, std::span<const std::string> ids) {
    const model::ElementIndex index(model);
    std::vector<Suggestion> out;
    for (const std::string& id : ids) {
        const model::Element* copy = index.find(id);
        if (copy == nullptr) continue;
        const auto maps = lineage_column_maps(*copy);
        // Lineage from two sources is a combination, not a copy. A table without columns must be
        // stopped here, because the check that all its columns are mapped would hold for an empty
        // list.
        if (maps.size() != 1 || copy->columns.empty()) continue;
        const model::Element* source = index.find(maps[0].first);
        if (source == nullptr) continue;
        // From the copy's own column, lower-cased, to every source column listed for it.
        std::unordered_map<std::string, std::vector<std::string_view>> sources_of;
        bool renames = false;
        std::vector<std::string> renaming_pairs;
        model::for_each_column_pair(maps[0].second, model::PairTrim::item, [&](const model::ColumnPair& pair) {
            sources_of[base::to_lower(pair.target)].push_back(pair.source);
            // A difference in letter case alone does not count as a rename.
            if (!base::ascii_equal_ignoring_case(pair.source, pair.target)) {
                renames = true;
                renaming_pairs.push_back(fmt::format("{} \u2192 {}", pair.source, pair.target));
            }
            return true;
        });
        // With "a>x,b>x" column x has two sources, so it was combined from them and the table is
        // no plain copy. A column that the lineage does not mention rules the table out as well.
        const bool every_column_once = std::ranges::all_of(copy->columns, [&](const model::Column& column) {
            const auto found = sources_of.find(base::to_lower(column.name));
            return found != sources_of.end() && found->second.size() == 1;
        });
        if (!every_column_once) continue;

        // Fewer rows are tested first, so a table with the same columns but 80 of 100 rows is a
        // filtered copy and not a pure one. If either count is unknown, shape alone decides. A
        // rename or a different number of columns leaves it a projection.
        CopyKind kind = CopyKind::projection;
        const auto copy_rows = row_count(*copy);
        const auto source_rows = row_count(*source);
        if (copy_rows && source_rows && *copy_rows < *source_rows) kind = CopyKind::filtered_copy;
        else if (!renames && copy->columns.size() == source->columns.size()) kind = CopyKind::pure_copy;

        std::vector<Evidence> evidence{Evidence{
            "lineage", 0.7, fmt::format("every column of {} comes from one column of {}", copy->name, source->name)}};
        std::string note;
        switch (kind) {
        case CopyKind::pure_copy:
            // Only a pure copy gets this second piece of evidence; the other kinds rest on the
            // lineage alone.
            evidence.push_back(make_evidence("shape", "same columns, same names, same count"));
            note = fmt::format("{} is a plain copy of {}", copy->name, source->name);
            break;
        case CopyKind::filtered_copy:
            note = fmt::format("{} holds fewer rows than {}: a filtered copy, kept visible", copy->name, source->name);
            break;
        // Reached by projections: either columns were renamed, and the note lists each pair, or
        // the number of columns differs.
        default:
            note = renames ? fmt::format("{} copies {} with renames: {}", copy->name, source->name,
                                         join(renaming_pairs, ", "))
                           : fmt::format("{} picks columns from {}", copy->name, source->name);
            break;
        }

        const auto readers = readers_of(model, copy->id);
        std::vector<std::string> reader_names;
        bool non_table_reader = false;
        for (const std::string& reader : readers) {
            const model::Element* element = index.find(reader);
            // A reader can be the id of an element that is not in the model. It has no name to
            // show but still counts in readers.size().
            if (element == nullptr) continue;
            reader_names.push_back(element->name);
            non_table_reader |= element->kind != model::ElementKind::table;
        }
        // A single table reading the copy is the ordinary next step and does not hold it back. Two
        // readers do, and so does one reader that is not a table.
        const bool read_elsewhere = readers.size() >= 2 || non_table_reader;
        if (read_elsewhere) note = fmt::format("{}; kept because it is also read by {}", note, join(reader_names, ", "));

        // Score and tier are placeholders until the evidence has been moved in; the local vector
        // must not be read after that. The id is built from the two element ids alone, so a later
        // run gives the same hop the same id.
        Suggestion suggestion{
            .id = fmt::format("hop:{}<{}", copy->id, source->id),
            .kind = SuggestionKind::collapse_hop,
            .source = copy->id,
            .source_column = {},
            .target = source->id,
            .target_column = {},
            .score = 0,
            .tier = Tier::hint,
            .evidence = std::move(evidence),
            .hop = kind,
            .note = std::move(note),
            .source_identity = {},
            .target_identity = {},
        };
        suggestion.score = score_evidence(suggestion.evidence);
        // A copy that others read, or that filters rows, must stay visible: offered only as a hint.
        if ((read_elsewhere || kind == CopyKind::filtered_copy) && suggestion.score > 0.59) suggestion.score = 0.59;
        // Taken after the cap, so that tier and score agree.
        suggestion.tier = tier_for(suggestion.score);
        out.push_back(std::move(suggestion));
    }
    return out;
}

// Hands the references of a source on to its copy. If stg.cust references customers.id and the
// copy takes customer_id from cust, the result is a suggestion from the copy's customer_id to
// customers.id.
std::vector<Suggestion> lineage_copy_key_evidence(const model::Model& model, std::span<const std::string> ids) {
    const model::ElementIndex index(model);
    std::vector<Suggestion> out;
    for (const std::string& id : ids) {
        const model::Element* copy = index.find(id);
        if (copy == nullptr) continue;
        // Unlike the search for copies above, several sources are allowed here; each one is tested
        // on its own.
        for (const auto& [source_id, pairs] : lineage_column_maps(*copy)) {
            const model::Element* source = index.find(source_id);
            if (source == nullptr || !lineage_covers_all_columns(*copy, source->id)) continue;
            // From source column, lower-cased, to the copy's own column. When one source column
            // feeds two, as in "a>x,a>y", the later pair wins and y inherits the key.
            std::unordered_map<std::string, std::string_view> own_of;
            model::for_each_column_pair(pairs, model::PairTrim::item, [&](const model::ColumnPair& pair) {
                own_of[base::to_lower(pair.source)] = pair.target;
                return true;
            });
            for (const auto& line : model.relationships) {
                // Only references that start at the source are passed on. One that points at the
                // copy itself would make the copy reference its own columns.
                if (line->kind != model::RelKind::references || line->source != source->id || line->target == copy->id) {
                    continue;
                }
                const model::Element* parent = index.find(line->target);
                const auto columns = line->properties.find(model::kColumnPairs);
                // Without column pairs there is nothing to translate, and the parent may no longer
                // be in the model.
                if (parent == nullptr || columns == line->properties.end()) continue;
                model::for_each_column_pair(columns->second, model::PairTrim::item, [&](const model::ColumnPair& pair) {
                    const auto own = own_of.find(base::to_lower(pair.source));
                    // The copy did not take over this key column. The other pairs of the same line
                    // are still tried.
                    if (own == own_of.end()) return true;
                    const auto copy_column = std::ranges::find_if(copy->columns, [&](const model::Column& c) {
                        return base::ascii_equal_ignoring_case(c.name, own->second);
                    });
                    const auto parent_column = std::ranges::find_if(parent->columns, [&](const model::Column& c) {
                        return base::ascii_equal_ignoring_case(c.name, pair.target);
                    });
                    // Pair texts can name columns that the tables do not have, so both ends are
                    // looked up among the real columns before a suggestion is made.
                    if (copy_column == copy->columns.end() || parent_column == parent->columns.end()) return true;
                    // The suggestion runs from the copy to the parent, while the source appears
                    // only in the evidence text. A line with several pairs gives one suggestion
                    // for each pair that can be translated.
                    out.push_back(make_fk_suggestion(
                        *copy, *copy_column, *parent, *parent_column,
                        {Evidence{"copy", 0.85,
                                  fmt::format("{} is a copy of {}, whose {} references {}.{}", copy->name, source->name,
                                              pair.source, parent->name, pair.target)}}));
                    return true;
                });
            }
        }
    }
    return out;
}

} // namespace quav::core::assess
