// Bytes as the answers and files the catalog and BI sources read: the first byte picks the
// reader (a Tableau metadata answer, Purview entity details, an Atlas export file, Collibra
// assets and relations, Alation tables and lineage, a Qlik app, a catalog description), the
// rest is its text. Every reader must end, keep ids non-empty and unique, and keep every view
// member among the elements.
#include "base/json/parse.hpp"
#include "core/connectors/text_helpers.hpp"
#include "core/sources/alation_mapping.hpp"
#include "core/sources/alation_records.hpp"
#include "core/sources/atlas_mapping.hpp"
#include "core/sources/atlas_records.hpp"
#include "core/sources/catalog_text.hpp"
#include "core/sources/collibra_mapping.hpp"
#include "core/sources/qlik_mapping.hpp"
#include "core/sources/tableau_mapping.hpp"
#include "import_checks.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

using quav::fuzz::items;
using quav::fuzz::require;
namespace sources = quav::core::sources;
using Value = quav::base::json::Value;

// Two kinds of reader share this entry: picks 0 and 1 take the raw text and return early, while
// picks 2 to 6 need it to parse as JSON first. Picks 3 and 5 also read the text a second way and
// compare the records with those taken from the tree.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Without this, data[0] would read past an empty input and size - 1 would wrap round to a huge
    // length.
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The remainder spreads every byte value over the readers: 0x0A is 10, and 10 % 7 = 3 picks
    // the Atlas comparison.
    const std::uint8_t pick = data[0] % 7;
    if (pick == 0) {
        const std::string plain = sources::plain_catalog_text(text);
        require(plain.size() <= text.size(), "a cleaned text that grew");
        // Validity is asked of the result only when the input had it, since a broken sequence in
        // the text may come through still broken.
        if (quav::fuzz::valid_utf8(text)) require(quav::fuzz::valid_utf8(plain), "clean text made invalid UTF-8");
        return 0;
    }
    if (pick == 1) {
        // A refused file is an accepted outcome; only an import that was read has promises to
        // check.
        if (auto read = sources::import_atlas_file(text)) quav::fuzz::check_import(read->import);
        return 0;
    }
    // Text that is no JSON stops here, so any refusal by a streaming reader further down is a
    // failure.
    auto parsed = quav::base::json::parse(text);
    if (!parsed) return 0;
    // The reference is const, and nlohmann's const operator[] requires the key to exist, so every
    // lookup below tests is_object and contains first.
    const Value& value = *parsed;
    switch (pick) {
    case 2:
        quav::fuzz::check_import(sources::map_tableau(value.is_object() && value.contains("data") ? value["data"] : value,
                                   "https://t.example", sources::SiteRead::whole));
        break;
    case 3: {
        // Bulk answers are read straight into records: they must be the records the tree gives.
        sources::AtlasRecords streamed;
        // Any JSON must be accepted, even a bare 5 or an empty array; for those the expected
        // records stay empty.
        require(sources::read_atlas_bulk_answer(text, streamed).has_value(), "an answer of JSON refused");
        sources::AtlasRecords expected;
        if (value.is_object()) {
            if (value.contains("entities") && value["entities"].is_array())
                for (const Value& entity : value["entities"]) sources::add_atlas_entity(entity, expected);
            // This member is an object, not an array, so its values are added and its keys
            // dropped.
            if (value.contains("referredEntities") && value["referredEntities"].is_object())
                for (const auto& entry : value["referredEntities"].items()) sources::add_atlas_entity(entry.value(), expected);
        }
        require(streamed == expected, "the records read from text differ from the tree's");
        std::vector<Value> entities;
        quav::core::connectors::collect_atlas_entities(value, entities);
        quav::fuzz::check_import(sources::map_atlas_entities(entities, {{"g", "Term"}}, "acct"));
        break;
    }
    case 4: {
        sources::CollibraReadout readout;
        readout.assets = items(value.is_object() && value.contains("assets") ? value["assets"] : value);
        if (value.is_object() && value.contains("relations")) readout.relations = items(value["relations"]);
        // Fixed one-letter ids give relations in the input something short to match.
        readout.relation_types = {{"c", {"contains", ""}}, {"f", {"feeds", ""}}, {"p", {"is part of", ""}}};
        quav::fuzz::check_import(sources::map_collibra(readout, "https://c.example"));
        break;
    }
    case 5: {
        // Pages are read straight into records: they must be the records the tree's items give.
        std::vector<sources::AlationTable> tables;
        std::vector<sources::AlationColumn> columns;
        // The same text is read as both tables and columns, so every item must yield one record of
        // each kind.
        const auto table_count = sources::read_alation_page(text, tables);
        const auto column_count = sources::read_alation_page(text, columns);
        require(table_count && column_count, "a page of JSON refused");
        // For [{}, 3] this is 2, so the item that is no object still counts; a page that is no
        // array must succeed with zero.
        const std::size_t expected = value.is_array() ? value.size() : 0;
        require(*table_count == expected && *column_count == expected && tables.size() == expected &&
                    columns.size() == expected,
                "a page's items lost or made up");
        // Indexing is unchecked, so the size comparison has to come before this loop.
        for (std::size_t at = 0; at < expected; ++at)
            require(tables[at] == sources::alation_table(value[at]) &&
                        columns[at] == sources::alation_column_record(value[at]),
                    "a record read from text differs from the tree's");
        sources::AlationReadout readout;
        // A bare array serves as the tables, while an object can also carry columns and data
        // sources.
        readout.tables = items(value.is_object() && value.contains("tables") ? value["tables"] : value);
        if (value.is_object() && value.contains("columns")) readout.columns = items(value["columns"]);
        if (value.is_object() && value.contains("data_sources")) readout.data_sources = items(value["data_sources"]);
        sources::alation_lineage_edges(value, readout.edges);
        quav::fuzz::check_import(sources::map_alation(readout, "https://a.example"));
        break;
    }
    // Only pick 6 arrives here. One value fills all three fields, so the mapping meets shapes that
    // do not belong in them.
    default: {
        sources::QlikAppRecord app{.lineage = items(value.is_object() && value.contains("lineage") ? value["lineage"] : value),
                                   .item = value,
                                   .metadata = value};
        quav::fuzz::check_import(sources::map_qlik({app}, "https://q.example", sources::SiteRead::whole));
        break;
    }
    }
    return 0;
}
