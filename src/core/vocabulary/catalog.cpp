/*
 * Gathers the descriptor tables and the canvas sizes into one value and writes it as JSON. The
 * first request for the text copies the tables into a catalogue, writes it compactly and keeps the
 * string; later requests get that same string. Writing runs from the whole catalogue through each
 * list down to one overload per descriptor type. Enum values go out as names, so renumbering an
 * enum leaves the spelling of its values unchanged.
 */
#include "core/vocabulary/catalog.hpp"

#include "base/json/writer.hpp"
#include "core/vocabulary/canvas_sizes.hpp"

namespace quav::core::vocabulary {
namespace {

// The call to `write_json` is resolved for each `Descriptor`, so a new list needs an overload for
// its element type and nothing here. An empty list still writes its key, with `[]`.
template <class Descriptor>
void write_list(base::json::Writer& writer, std::string_view key, const std::vector<Descriptor>& list) {
    writer.key(key);
    writer.begin_array();
    for (const Descriptor& descriptor : list) write_json(writer, descriptor);
    writer.end_array();
}

} // namespace

VocabularyCatalog vocabulary_catalog() {
    // Each result is held in a local so that `begin` and `end` below come from one and the same
    // range.
    auto domains = domain_descriptors();
    auto kinds = kind_descriptors();
    auto relationships = rel_kind_descriptors();
    auto viewpoints = viewpoint_descriptors();
    // Designated initialisers must keep the order in which the struct declares its fields. A field
    // left out here would compile and go out as 0 or as an empty list.
    return VocabularyCatalog{
        .domains = {domains.begin(), domains.end()},
        .kinds = {kinds.begin(), kinds.end()},
        .relationships = {relationships.begin(), relationships.end()},
        .viewpoints = {viewpoints.begin(), viewpoints.end()},
        .node_width = kNodeWidth,
        .node_height = kNodeHeight,
        .field_width = kFieldWidth,
        .field_header_height = kFieldHeaderHeight,
        .field_row_height = kFieldRowHeight,
        .field_footer_height = kFieldFooterHeight,
        .field_max_rows = kFieldMaxRows,
    };
}

const std::string& vocabulary_catalog_json() {
    // A function-local static is initialised once, even when several threads make the first call
    // together, and the returned reference stays valid until the program's statics are destroyed.
    static const std::string text = [] {
        base::json::Writer writer(base::json::Layout::compact, 24 * 1024);
        write_json(writer, vocabulary_catalog());
        return writer.take();
    }();
    return text;
}

void write_json(base::json::Writer& writer, const DomainDescriptor& descriptor) {
    writer.begin_object();
    writer.member("domain", name(descriptor.domain));
    writer.member("label", descriptor.label);
    writer.member("color", descriptor.color);
    // The descriptor already holds the token as its name, so unlike `domain` it needs no
    // conversion.
    writer.member("token", descriptor.token);
    writer.end_object();
}

void write_json(base::json::Writer& writer, const KindDescriptor& descriptor) {
    writer.begin_object();
    writer.member("kind", name(descriptor.kind));
    writer.member("label", descriptor.label);
    // The same spelling as the `domain` member of the entries under `domains`, which lets a reader
    // join a kind to its label and colour.
    writer.member("domain", name(descriptor.domain));
    writer.member("shape", name(descriptor.shape));
    writer.member("badge", descriptor.badge);
    writer.member("description", descriptor.description);
    writer.end_object();
}

void write_json(base::json::Writer& writer, const RelKindDescriptor& descriptor) {
    writer.begin_object();
    writer.member("kind", name(descriptor.kind));
    writer.member("label", descriptor.label);
    writer.member("verb", descriptor.verb);
    writer.member("dashed", descriptor.dashed);
    writer.member("description", descriptor.description);
    writer.end_object();
}

void write_json(base::json::Writer& writer, const ViewpointDescriptor& descriptor) {
    writer.begin_object();
    writer.member("viewpoint", name(descriptor.viewpoint));
    writer.member("label", descriptor.label);
    writer.member("direction", name(descriptor.direction));
    writer.member("default_rel", name(descriptor.default_rel));
    writer.member("description", descriptor.description);
    // Written even when the viewpoint names no kinds, so a reader finds an array there in every
    // case and never a missing key.
    writer.key("kinds");
    writer.begin_array();
    for (ElementKind kind : descriptor.kinds) writer.string(name(kind));
    writer.end_array();
    writer.end_object();
}

// Fields are listed by hand: one added to `VocabularyCatalog` does not reach the reply until it
// gets a line here.
void write_json(base::json::Writer& writer, const VocabularyCatalog& catalog) {
    writer.begin_object();
    write_list(writer, "domains", catalog.domains);
    write_list(writer, "kinds", catalog.kinds);
    write_list(writer, "relationships", catalog.relationships);
    write_list(writer, "viewpoints", catalog.viewpoints);
    writer.member("node_width", catalog.node_width);
    writer.member("node_height", catalog.node_height);
    writer.member("field_width", catalog.field_width);
    writer.member("field_header_height", catalog.field_header_height);
    writer.member("field_row_height", catalog.field_row_height);
    writer.member("field_footer_height", catalog.field_footer_height);
    writer.member("field_max_rows", catalog.field_max_rows);
    writer.end_object();
}

} // namespace quav::core::vocabulary
