#include "core/model/element.hpp"

namespace quav::core::model {

const json::RecordDesc& json_record(const Element*) {
    using json::Need;
    using json::Omit;
    static const json::RecordDesc desc = json::make_record("Element", {
        json::field<&Element::id>("id", Need::required),
        json::field<&Element::kind>("kind", Need::required),
        json::field<&Element::name>("name", Need::required),
        json::field<&Element::description>("description", Need::defaulted, Omit::when_empty),
        json::field<&Element::technology>("technology", Need::defaulted, Omit::when_empty),
        json::field<&Element::icon>("icon", Need::defaulted, Omit::when_empty),
        json::field<&Element::parent>("parent", Need::defaulted, Omit::when_none),
        json::field<&Element::tags>("tags", Need::defaulted, Omit::when_empty),
        json::field<&Element::properties>("properties", Need::defaulted, Omit::when_empty),
        json::field<&Element::columns>("columns", Need::defaulted, Omit::when_empty),
    });
    return desc;
}

Element new_element(std::string id, ElementKind kind, std::string name) {
    Element element;
    element.id = std::move(id);
    element.kind = kind;
    element.name = std::move(name);
    return element;
}

Element clone_element(const Element& element) { return element; }

} // namespace quav::core::model
