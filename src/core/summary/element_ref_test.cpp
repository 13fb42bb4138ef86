/*
 * Runs the same texts through both resolvers to show where they agree and where the stricter one
 * refuses.
 */
#include "core/summary/element_ref.hpp"

#include <gtest/gtest.h>

namespace quav::core::summary {
namespace {

TEST(ResolveElementRef, FindsReferencesAndIdsAndRefusesTheRest) {
    model::Model model = model::empty_model(); // holds the view "view-1"
    model.elements.push_back(model::share(model::new_element("app-7", model::ElementKind::application, "Shop")));
    // "tbl-9" is not in the model, so the inner resolver returns it from the reference alone and
    // the other one refuses it. The key "$exact" is stored with its "$", which shows that the text
    // is looked up as written before the sign is stripped.
    const ElementRefs refs = {{"orders", "tbl-9"}, {"$exact", "app-7"}};
    struct Case {
        const char* text;
        const char* inner;    // what the inner resolver gives, or its error text
        const char* resolved; // what the element resolver gives, or its error text
    };
    const Case cases[] = {
        {"$orders", "tbl-9", "element 'tbl-9' not found"},
        {"$$orders", "tbl-9", "element 'tbl-9' not found"},
        {"$exact", "app-7", "app-7"},
        {"  app-7 ", "app-7", "app-7"},
        {"view-1", "view-1", "element 'view-1' not found"},
        {"nothing", "\u201cnothing\u201d (not an id in the model nor a ref added earlier in this proposal) not found",
         "\u201cnothing\u201d (not an id in the model nor a ref added earlier in this proposal) not found"},
    };
    // Folds a result into one string, the id or the error text, so that a single column can expect
    // either.
    auto shown = [](const model::CoreResult<std::string>& result) {
        return result ? *result : model::fmt_core_error(result.error());
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shown(resolve_element_ref_inner(refs, model, c.text)), c.inner);
        EXPECT_EQ(shown(resolve_element_ref(refs, model, c.text)), c.resolved);
    }
}

} // namespace
} // namespace quav::core::summary
