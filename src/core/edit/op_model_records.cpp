/*
 * Gives each model record a plainly named reader by handing the source to that type's Codec; its
 * result or error passes back unchanged, so no field rules are kept here.
 */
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

} // namespace quav::core::edit
