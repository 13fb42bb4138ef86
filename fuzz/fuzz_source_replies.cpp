// Bytes as the answers and files the catalog and BI sources read: the first byte picks the
// reader (a Tableau metadata answer, Purview entity details, an Atlas export file, Collibra
// assets and relations, Alation tables and lineage, a Qlik app, a catalog description), the
// rest is its text. Every reader must end, keep ids non-empty and unique, and keep every view
// member among the elements.
#include "base/json/parse.hpp"
#include "core/connectors/text_helpers.hpp"
#include "core/sources/alation_mapping.hpp"
#include "core/sources/atlas_mapping.hpp"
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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::uint8_t pick = data[0] % 7;
    if (pick == 0) {
        const std::string plain = sources::plain_catalog_text(text);
        require(plain.size() <= text.size(), "a cleaned text that grew");
        if (quav::fuzz::valid_utf8(text)) require(quav::fuzz::valid_utf8(plain), "clean text made invalid UTF-8");
        return 0;
    }
    if (pick == 1) {
        if (auto read = sources::import_atlas_file(text)) quav::fuzz::check_import(read->import);
        return 0;
    }
    auto parsed = quav::base::json::parse(text);
    if (!parsed) return 0;
    const Value& value = *parsed;
    switch (pick) {
    case 2:
        quav::fuzz::check_import(sources::map_tableau(value.is_object() && value.contains("data") ? value["data"] : value,
                                   "https://t.example", sources::SiteRead::whole));
        break;
    case 3: {
        std::vector<Value> entities;
        quav::core::connectors::collect_atlas_entities(value, entities);
        quav::fuzz::check_import(sources::map_atlas_entities(entities, {{"g", "Term"}}, "acct"));
        break;
    }
    case 4: {
        sources::CollibraReadout readout;
        readout.assets = items(value.is_object() && value.contains("assets") ? value["assets"] : value);
        if (value.is_object() && value.contains("relations")) readout.relations = items(value["relations"]);
        readout.relation_types = {{"c", {"contains", ""}}, {"f", {"feeds", ""}}, {"p", {"is part of", ""}}};
        quav::fuzz::check_import(sources::map_collibra(readout, "https://c.example"));
        break;
    }
    case 5: {
        sources::AlationReadout readout;
        readout.tables = items(value.is_object() && value.contains("tables") ? value["tables"] : value);
        if (value.is_object() && value.contains("columns")) readout.columns = items(value["columns"]);
        if (value.is_object() && value.contains("data_sources")) readout.data_sources = items(value["data_sources"]);
        sources::alation_lineage_edges(value, readout.edges);
        quav::fuzz::check_import(sources::map_alation(readout, "https://a.example"));
        break;
    }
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
