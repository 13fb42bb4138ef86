#include "core/edit/op_model_records.hpp"

namespace quav::core::edit {

namespace {

template <class T>
base::json::Result<T> read(base::json::Source& source) {
    return base::json::Codec<T>::read(source);
}

} // namespace

base::json::Result<model::Element> read_element(base::json::Source& source) { return read<model::Element>(source); }
base::json::Result<model::Column> read_column(base::json::Source& source) { return read<model::Column>(source); }
base::json::Result<model::Relationship> read_relationship(base::json::Source& source) {
    return read<model::Relationship>(source);
}
base::json::Result<model::Node> read_node(base::json::Source& source) { return read<model::Node>(source); }

base::json::Result<std::vector<model::Element>> read_element_list(base::json::Source& source) {
    return read<std::vector<model::Element>>(source);
}
base::json::Result<std::vector<model::Relationship>> read_relationship_list(base::json::Source& source) {
    return read<std::vector<model::Relationship>>(source);
}
base::json::Result<std::vector<model::Node>> read_node_list(base::json::Source& source) {
    return read<std::vector<model::Node>>(source);
}
base::json::Result<std::vector<model::Column>> read_column_list(base::json::Source& source) {
    return read<std::vector<model::Column>>(source);
}
base::json::Result<std::optional<std::vector<model::Column>>> read_optional_column_list(base::json::Source& source) {
    return read<std::optional<std::vector<model::Column>>>(source);
}

base::json::Result<vocabulary::ElementKind> read_element_kind(base::json::Source& source) {
    return read<vocabulary::ElementKind>(source);
}
base::json::Result<std::optional<vocabulary::ElementKind>> read_optional_element_kind(base::json::Source& source) {
    return read<std::optional<vocabulary::ElementKind>>(source);
}
base::json::Result<vocabulary::RelKind> read_rel_kind(base::json::Source& source) {
    return read<vocabulary::RelKind>(source);
}
base::json::Result<std::optional<vocabulary::RelKind>> read_optional_rel_kind(base::json::Source& source) {
    return read<std::optional<vocabulary::RelKind>>(source);
}
base::json::Result<vocabulary::Viewpoint> read_viewpoint(base::json::Source& source) {
    return read<vocabulary::Viewpoint>(source);
}
base::json::Result<std::optional<vocabulary::Viewpoint>> read_optional_viewpoint(base::json::Source& source) {
    return read<std::optional<vocabulary::Viewpoint>>(source);
}

} // namespace quav::core::edit
