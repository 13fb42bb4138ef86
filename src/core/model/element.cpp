/*
 * Describes an element's JSON form, builds elements from their three required fields and picks the
 * kind name shown to a reader. The view test looks only at the technology text, so the label
 * function checks the kind before it relies on that test. Labels come back as views, either of
 * literals here or of the vocabulary's own text.
 */
#include "core/model/element.hpp"

#include "base/unicode_text.hpp"

namespace quav::core::model {

const base::json::RecordDesc& json_record(const Element*) {
    using base::json::Need;
    using base::json::Omit;
    // Built on the first call and kept from then on, so the returned reference stays valid. A
    // field added to Element needs an entry here to be stored.
    static const base::json::RecordDesc desc = base::json::make_record(
        "Element", {
                       base::json::field<&Element::id>("id", Need::required),
                       base::json::field<&Element::kind>("kind", Need::required),
                       base::json::field<&Element::name>("name", Need::required),
                       base::json::field<&Element::description>("description", Need::defaulted, Omit::when_empty),
                       base::json::field<&Element::technology>("technology", Need::defaulted, Omit::when_empty),
                       base::json::field<&Element::icon>("icon", Need::defaulted, Omit::when_empty),
                       base::json::field<&Element::parent>("parent", Need::defaulted, Omit::when_none),
                       base::json::field<&Element::tags>("tags", Need::defaulted, Omit::when_empty),
                       base::json::field<&Element::properties>("properties", Need::defaulted, Omit::when_empty),
                       base::json::field<&Element::columns>("columns", Need::defaulted, Omit::when_empty),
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

bool is_database_view(const Element& element) {
    // "PostgreSQL View " becomes "postgresql view" and matches. The space in the suffix keeps a
    // word such as "preview" out.
    const std::string technology = base::ascii_lower(base::trim_white_space(element.technology));
    return technology == "view" || technology.ends_with(" view");
}

std::string_view kind_label_of(const Element& element) {
    // An application whose technology is "view" must keep its own label.
    const bool stored = element.kind == ElementKind::table || element.kind == ElementKind::dataset;
    if (!stored || !is_database_view(element)) return vocabulary::element_kind_label(element.kind);
    return base::ascii_lower(element.technology).ends_with("materialized view") ? "Materialized view" : "View";
}

} // namespace quav::core::model
