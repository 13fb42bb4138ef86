#include "core/model/lookup.hpp"

#include <fmt/format.h>

namespace quav::core::model {

namespace {

template <class T>
std::optional<std::size_t> index_of(const SharedList<T>& records, std::string_view id) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i]->id == id) return i;
    }
    return std::nullopt;
}

template <class T>
const T* find_in(const SharedList<T>& records, std::string_view id) {
    auto index = index_of(records, id);
    return index ? records[*index].get() : nullptr;
}

template <class T>
CoreResult<const T*> find_or_error(const SharedList<T>& records, std::string_view id, std::string_view what) {
    if (const T* found = find_in(records, id)) return found;
    return std::unexpected(CoreError::not_found(fmt::format("{} '{}'", what, id)));
}

} // namespace

const Element* find_element(const Model& model, std::string_view id) { return find_in(model.elements, id); }
const Relationship* find_relationship(const Model& model, std::string_view id) {
    return find_in(model.relationships, id);
}
const View* find_view(const Model& model, std::string_view id) { return find_in(model.views, id); }

std::optional<std::size_t> element_index(const Model& model, std::string_view id) {
    return index_of(model.elements, id);
}
std::optional<std::size_t> relationship_index(const Model& model, std::string_view id) {
    return index_of(model.relationships, id);
}
std::optional<std::size_t> view_index(const Model& model, std::string_view id) { return index_of(model.views, id); }

CoreResult<const Element*> element_or_error(const Model& model, std::string_view id) {
    return find_or_error(model.elements, id, "element");
}
CoreResult<const Relationship*> relationship_or_error(const Model& model, std::string_view id) {
    return find_or_error(model.relationships, id, "relationship");
}
CoreResult<const View*> view_or_error(const Model& model, std::string_view id) {
    return find_or_error(model.views, id, "view");
}

} // namespace quav::core::model
