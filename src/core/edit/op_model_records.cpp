#include "core/edit/op_model_records.hpp"

namespace quav::core::edit {

namespace {

template <class T>
json::Result<T> read(json::Source& source) {
    return json::Codec<T>::read(source);
}

} // namespace

json::Result<model::Element> read_element(json::Source& source) { return read<model::Element>(source); }
json::Result<model::Column> read_column(json::Source& source) { return read<model::Column>(source); }
json::Result<model::Relationship> read_relationship(json::Source& source) { return read<model::Relationship>(source); }
json::Result<model::Node> read_node(json::Source& source) { return read<model::Node>(source); }

json::Result<std::vector<model::Element>> read_element_list(json::Source& source) {
    return read<std::vector<model::Element>>(source);
}
json::Result<std::vector<model::Relationship>> read_relationship_list(json::Source& source) {
    return read<std::vector<model::Relationship>>(source);
}
json::Result<std::vector<model::Node>> read_node_list(json::Source& source) {
    return read<std::vector<model::Node>>(source);
}
json::Result<std::vector<model::Column>> read_column_list(json::Source& source) {
    return read<std::vector<model::Column>>(source);
}
json::Result<std::optional<std::vector<model::Column>>> read_optional_column_list(json::Source& source) {
    return read<std::optional<std::vector<model::Column>>>(source);
}

json::Result<vocabulary::ElementKind> read_element_kind(json::Source& source) {
    return read<vocabulary::ElementKind>(source);
}
json::Result<std::optional<vocabulary::ElementKind>> read_optional_element_kind(json::Source& source) {
    return read<std::optional<vocabulary::ElementKind>>(source);
}
json::Result<vocabulary::RelKind> read_rel_kind(json::Source& source) { return read<vocabulary::RelKind>(source); }
json::Result<std::optional<vocabulary::RelKind>> read_optional_rel_kind(json::Source& source) {
    return read<std::optional<vocabulary::RelKind>>(source);
}
json::Result<vocabulary::Viewpoint> read_viewpoint(json::Source& source) { return read<vocabulary::Viewpoint>(source); }
json::Result<std::optional<vocabulary::Viewpoint>> read_optional_viewpoint(json::Source& source) {
    return read<std::optional<vocabulary::Viewpoint>>(source);
}

} // namespace quav::core::edit
