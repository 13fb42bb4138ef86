/*
 * Turns the text by which a proposal names something into an id. References are tried before the
 * model's own ids, so a reference spelled like an existing id wins. The stricter resolver runs the
 * looser one first and then accepts its result only if it names an element.
 */
#include "core/summary/element_ref.hpp"

#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/model/lookup.hpp"

#include <fmt/format.h>

namespace quav::core::summary {

model::CoreResult<std::string> resolve_element_ref_inner(const ElementRefs& refs, const model::Model& model,
                                                         std::string_view text) {
    std::string_view trimmed = base::trim_white_space(text);
    // Strips every leading "$": "$$orders" gives "orders". For empty text or "$" alone the search
    // returns npos, and std::min turns that into the size, since substr would throw on a start
    // past the end.
    std::string_view bare = trimmed.substr(std::min(trimmed.find_first_not_of('$'), trimmed.size()));
    if (auto ref = refs.find(trimmed); ref != refs.end()) return ref->second;
    if (auto ref = refs.find(bare); ref != refs.end()) return ref->second;
    if (model::find_element(model, trimmed) || model::find_relationship(model, trimmed) ||
        model::find_view(model, trimmed)) {
        return std::string(trimmed);
    }
    return std::unexpected(model::CoreError::not_found(
        fmt::format("\u201c{}\u201d (not an id in the model nor a ref added earlier in this proposal)", trimmed)));
}

model::CoreResult<std::string> resolve_element_ref(const ElementRefs& refs, const model::Model& model,
                                                   std::string_view text) {
    std::string id = TRY(resolve_element_ref_inner(refs, model, text));
    // The id may belong to a view or relationship, or come from a reference whose element this
    // model does not hold.
    if (!model::find_element(model, id)) {
        return std::unexpected(model::CoreError::not_found(fmt::format("element '{}'", id)));
    }
    return id;
}

} // namespace quav::core::summary
