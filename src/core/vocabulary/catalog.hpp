// Room core/vocabulary, the vocabularies: element and relationship kinds, viewpoints, domains,
// shapes, lanes, palettes and source languages, and the catalogue the pages load.
//
// The vocabulary catalogue: what the pages load once at start to learn every vocabulary (labels,
// descriptions, colour tokens, verbs, dashed flags, default relationship kinds, layout
// directions, suited kinds) and the sizes they draw element boxes at. Built only from the
// constant tables; nothing in it depends on the open model.
#pragma once

#include "core/vocabulary/domain.hpp"
#include "core/vocabulary/element_kind.hpp"
#include "core/vocabulary/rel_kind.hpp"
#include "core/vocabulary/viewpoint.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace quav::base::json {
class Writer;
}

namespace quav::core::vocabulary {

struct VocabularyCatalog {
    std::vector<DomainDescriptor> domains;
    std::vector<KindDescriptor> kinds;
    std::vector<RelKindDescriptor> relationships;
    std::vector<ViewpointDescriptor> viewpoints;
    double node_width = 0;
    double node_height = 0;
    double field_width = 0;
    double field_header_height = 0;
    double field_row_height = 0;
    double field_footer_height = 0;
    std::uint64_t field_max_rows = 0;
};

// Every list in its vocabulary's order, and the canvas sizes.
[[nodiscard]] VocabularyCatalog vocabulary_catalog();

// The reply of `catalog`: the catalogue as one compact JSON object. Built on first use and kept,
// so every call hands out the very same bytes.
[[nodiscard]] const std::string& vocabulary_catalog_json();

// JSON forms, keys in declaration order, vocabulary values as their names.
void write_json(base::json::Writer& writer, const DomainDescriptor& descriptor);
void write_json(base::json::Writer& writer, const KindDescriptor& descriptor);
void write_json(base::json::Writer& writer, const RelKindDescriptor& descriptor);
void write_json(base::json::Writer& writer, const ViewpointDescriptor& descriptor);
void write_json(base::json::Writer& writer, const VocabularyCatalog& catalog);

} // namespace quav::core::vocabulary
