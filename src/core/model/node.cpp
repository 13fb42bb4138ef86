/*
 * Keeps node coordinates finite in memory and in JSON. Two small rules, one for positions and one
 * for sizes, do the deciding; building a node, repairing one in place and both directions of the
 * JSON table go through them. The table takes the generic field entries and replaces their read
 * and write functions, so keys and required or optional status are still handled by the generic
 * code.
 */
#include "core/model/node.hpp"

#include "base/try.hpp"

#include <cmath>

namespace quav::core::model {

double finite_coordinate(double value) { return std::isfinite(value) ? value : 0.0; }

// Zero and negative sizes are finite and pass unchanged; an empty input stays empty.
std::optional<double> finite_size(std::optional<double> value) {
    if (value && std::isfinite(*value)) return value;
    return std::nullopt;
}

Node place_node(std::string element, double x, double y, std::optional<double> w, std::optional<double> h) {
    return Node{std::move(element), finite_coordinate(x), finite_coordinate(y), finite_size(w), finite_size(h)};
}

void keep_finite(Node& node) {
    node.x = finite_coordinate(node.x);
    node.y = finite_coordinate(node.y);
    node.w = finite_size(node.w);
    node.h = finite_size(node.h);
}

namespace {

// The generic field entries read and write the plain values; these wrap them with the rules
// above so that no path in or out carries a value the document form cannot hold.
template <double Node::* Member>
base::json::FieldEntry coordinate_field(std::string_view key) {
    // Starting from the generic entry keeps its key and required status; only the functions set
    // below differ.
    base::json::FieldEntry entry = base::json::field<Member>(key, base::json::Need::required);
    // `record` arrives untyped and must point to a Node. The member is a template argument, so the
    // lambda needs no capture.
    entry.read = [](base::json::Source& source, void* record) -> base::json::Result<void> {
        static_cast<Node*>(record)->*Member = finite_coordinate(TRY(base::json::Codec<double>::read(source)));
        return {};
    };
    entry.write = [](base::json::Writer& writer, const void* record) {
        writer.number(finite_coordinate(static_cast<const Node*>(record)->*Member));
    };
    return entry;
}

template <std::optional<double> Node::* Member>
base::json::FieldEntry size_field(std::string_view key) {
    // With `defaulted` a missing size is no error, and `when_none` lets an absent size be left out
    // of the output.
    base::json::FieldEntry entry =
        base::json::field<Member>(key, base::json::Need::defaulted, base::json::Omit::when_none);
    entry.read = [](base::json::Source& source, void* record) -> base::json::Result<void> {
        static_cast<Node*>(record)->*Member = finite_size(TRY(base::json::Codec<std::optional<double>>::read(source)));
        return {};
    };
    // Asks about the cleaned size, not the stored one: an infinite width counts as absent, so its
    // key is left out instead of being written as null.
    entry.written = [](const void* record) { return finite_size(static_cast<const Node*>(record)->*Member).has_value(); };
    entry.write = [](base::json::Writer& writer, const void* record) {
        // Only reached when `written` said yes, so the value is there and finite.
        writer.number(*(static_cast<const Node*>(record)->*Member));
    };
    return entry;
}

} // namespace

const base::json::RecordDesc& json_record(const Node*) {
    // Built once, on the first call, and shared afterwards. The order of the fields matters too: a
    // node written as an array is read by position, so ["e",1,2,3,4] gives element, x, y, w, h.
    static const base::json::RecordDesc desc =
        base::json::make_record("Node", {
                                            base::json::field<&Node::element>("element", base::json::Need::required),
                                            coordinate_field<&Node::x>("x"),
                                            coordinate_field<&Node::y>("y"),
                                            size_field<&Node::w>("w"),
                                            size_field<&Node::h>("h"),
                                        });
    return desc;
}

} // namespace quav::core::model
