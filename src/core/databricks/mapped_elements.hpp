// The elements a catalog mapping makes, by id, handed over in id order at the end. They are
// kept in one list in the order they were made, with a hash index beside it, and put in id
// order once. An ordered map of them compared each looked-up id with some seventeen others that
// share their long "uc:catalog.schema." beginnings (a large workspace looks ids up over a
// million times), made a node and a second copy of the id for each element, and its nodes and
// the result's list each took fresh pages for every element of the workspace.
#pragma once

#include "core/model/element.hpp"
#include "core/validate/flat_index.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quav::core::databricks {

class MappedElements {
public:
    // Room for `count` elements at once: growing the list part way moved every element made
    // before and built the index again.
    void reserve(std::size_t count);

    // An element found or added stays where it is until the next element is added. A look-up
    // remembers what it found, so the set is for one thread at a time, as a mapping is.
    [[nodiscard]] model::Element* find(std::string_view id);
    [[nodiscard]] const model::Element* find(std::string_view id) const;
    [[nodiscard]] bool contains(std::string_view id) const { return find(id) != nullptr; }
    // The element of `element`'s id: `element` itself when the id is new, else the one already
    // there, untouched.
    model::Element& try_add(model::Element element);

    [[nodiscard]] std::size_t size() const { return elements_.size(); }
    // An element's number: its place in the order they were made, which it keeps (unlike its
    // address) while others are added, until the list is taken.
    [[nodiscard]] std::uint32_t number_of(const model::Element& element) const {
        return static_cast<std::uint32_t>(&element - elements_.data());
    }
    [[nodiscard]] const model::Element& at(std::uint32_t number) const { return elements_[number]; }
    [[nodiscard]] model::Element& at(std::uint32_t number) { return elements_[number]; }
    // In the order they were made. Their ids must not change.
    [[nodiscard]] std::vector<model::Element>::iterator begin() { return elements_.begin(); }
    [[nodiscard]] std::vector<model::Element>::iterator end() { return elements_.end(); }
    [[nodiscard]] std::vector<model::Element>::const_iterator begin() const { return elements_.begin(); }
    [[nodiscard]] std::vector<model::Element>::const_iterator end() const { return elements_.end(); }

    // The element numbers in the order of their ids.
    [[nodiscard]] std::vector<std::uint32_t> id_order() const;
    // Every element, in id order, leaving none behind; the second takes `id_order()` given.
    [[nodiscard]] std::vector<model::Element> take_in_id_order();
    [[nodiscard]] std::vector<model::Element> take_in_id_order(const std::vector<std::uint32_t>& order);

private:
    void index_all();
    [[nodiscard]] std::uint32_t number_of_id(std::string_view id) const;

    std::vector<model::Element> elements_;
    validate::TextIndex index_{0};
    // The element last found or added.
    mutable std::uint32_t recent_ = 0;
};

} // namespace quav::core::databricks
