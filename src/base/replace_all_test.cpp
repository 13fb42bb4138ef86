/*
 * Runs a table of texts through both the returning and the in-place form and expects the same
 * result from each.
 */
#include "base/replace_all.hpp"

#include <gtest/gtest.h>

namespace quav::base {
namespace {

TEST(ReplaceAll, ReplacesEveryMatchLeftToRightWithoutSearchingWhatWasPutIn) {
    struct Case {
        std::string_view text;
        std::string_view from;
        std::string_view to;
        std::string_view replaced;
    };
    // "aaa" with "aa" replaced gives "ba", since matches do not overlap; "aa" with "a" turned into
    // "aa" gives four letters, since inserted text is not searched again.
    const Case cases[] = {
        {"", "a", "b", ""},
        {"none here", "x", "y", "none here"},
        {"a<br>b<br/>c<br>", "<br>", " ", "a b<br/>c "},
        {"%chr(37)20%chr(37)", "%chr(37)", "%", "%20%"},
        {"aaa", "aa", "b", "ba"},
        {"aa", "a", "aa", "aaaa"},
        {"feature%2Fsub%2F", "%2F", "/", "feature/sub/"},
        {"Person_Ext", "_Ext", "", "Person"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(replaced_all(c.text, c.from, c.to), c.replaced) << c.text;
        std::string in_place(c.text);
        replace_all(in_place, c.from, c.to);
        EXPECT_EQ(in_place, c.replaced) << c.text;
    }
}

} // namespace
} // namespace quav::base
