/*
 * Builds whole pages from small models and hand-written views, then searches the resulting text
 * for exact fragments, so spacing and attribute order count. The data test goes further: it cuts
 * the JSON out of its script element and parses it back. Another test expects a refusal instead of
 * a page, and the last reads the bare template, without a model or views.
 */
#include "base/json/full_value.hpp"
#include "core/publish/publish_site.hpp"

#include "base/json/parse.hpp"
#include "core/exports/export_test_model.hpp"

#include <gtest/gtest.h>

namespace quav::core::publish {
namespace {

// Takes the first `from` and the first `to` after it: between("a[b]c", "[", "]") gives "b". A
// missing `from` gives an empty text; a missing `to` gives everything up to the end.
std::string between(const std::string& text, std::string_view from, std::string_view to) {
    const auto start = text.find(from);
    if (start == std::string::npos) return {};
    const auto end = text.find(to, start + from.size());
    return text.substr(start + from.size(), end - start - from.size());
}

// The const_cast is needed because the model hands out its elements as const. The element changed
// here is the one the first test finds again as "t-emp".
model::Model hostile_model() {
    model::Model model = exports::testing::awkward_model();
    auto& employee = const_cast<model::Element&>(*model.elements[2]);
    employee.description = "</script><img src=x onerror=alert(1)> <!-- password: \"x\" and token=abc;";
    return model;
}

TEST(PublishSite, DataStaysInsideItsScriptAndReadsBackMasked) {
    const std::vector<PublishedView> views = {{.name = "Main", .description = "pwd=secret1", .svg = "<svg/>"}};
    const std::string page = publish_site(hostile_model(), views, "16/12/2026, 18:00:00").value();
    const std::string data = between(page, "<script type=\"application/json\" id=\"data\">", "</script>");
    // Stops here when the marker is missing, since the two searches below would pass on an empty
    // text.
    ASSERT_FALSE(data.empty());
    EXPECT_EQ(data.find("</"), std::string::npos);
    EXPECT_EQ(data.find("<!--"), std::string::npos);
    const auto value = base::json::parse(data);
    ASSERT_TRUE(value.has_value()) << data;
    EXPECT_EQ((*value)["published"], "16/12/2026, 18:00:00");
    EXPECT_EQ((*value)["views"][0]["description"], "pwd=***");
    // Stays empty when no asset has the id, so the comparison below then fails.
    std::string description;
    for (const auto& asset : (*value)["dictionary"]["assets"])
        if (asset["id"] == "t-emp") description = asset["description"];
    // Parsing undoes the script-safe spelling, so the tags come back whole; masking replaces only
    // the values, keeping the quotes around one and the semicolon after the other.
    EXPECT_EQ(description, "</script><img src=x onerror=alert(1)> <!-- password: \"***\" and token=***;");
    // Keys in byte order, every object.
    EXPECT_TRUE(data.starts_with("{\"dictionary\":{\"assets\":[{\"certification\":"));
    // This text stands in HTML, not in JSON, so it is escaped with entities.
    EXPECT_NE(page.find("<title>People &amp; &quot;Pay&quot; &lt;HR&gt;</title>"), std::string::npos);
}

TEST(PublishSite, PicturesAreMaskedAndCleanedInTemplates) {
    const std::vector<PublishedView> views = {
        {.name = "A", .description = "", .svg = "<svg onload=\"x()\"><text>password=abc</text><script>x()</script></svg>"},
        {.name = "B", .description = "", .svg = "not a picture"}};
    const std::string page = publish_site(model::empty_model(), views, "now").value();
    // Matched as one piece: the second view keeps its number, svg-1, though its template is empty.
    EXPECT_NE(page.find("<template id=\"svg-0\"><svg><text>password=***</text></svg></template><template id=\"svg-1\"></template>"),
              std::string::npos);
    EXPECT_EQ(page.find("onload"), std::string::npos);
    EXPECT_EQ(page.find("{{"), std::string::npos);
    const std::string none = publish_site(model::empty_model(), {}, "now").value();
    EXPECT_NE(none.find("</footer>\n\n<script type=\"application/json\" id=\"data\">"), std::string::npos);
}

// The pages write each picture's styles as classes of the same few names: in one page, one
// picture's sheet would style the other's elements.
TEST(PublishSite, EachPictureKeepsItsClassesToItself) {
    // Both rules are plain enough to stay in a sheet, so the view's position goes into the class
    // name: s0 becomes ruvek-v0-s0 in the first and ruvek-v1-s0 in the second.
    const std::vector<PublishedView> views = {
        {.name = "A", .description = "", .svg = "<svg><style>.s0{fill:red}</style><rect class=\"s0\"/></svg>"},
        {.name = "B", .description = "", .svg = "<svg><style>.s0{fill:blue}</style><rect class=\"s0\"/></svg>"}};
    const std::string page = publish_site(model::empty_model(), views, "now").value();
    EXPECT_NE(page.find("<template id=\"svg-0\"><svg><style>.ruvek-v0-s0{fill:red}</style><rect class=\"ruvek-v0-s0\"/>"
                        "</svg></template><template id=\"svg-1\"><svg><style>.ruvek-v1-s0{fill:blue}</style>"
                        "<rect class=\"ruvek-v1-s0\"/></svg></template>"),
              std::string::npos);
}

// A drawing past the cleaner's depth would otherwise be published as an empty frame in silence.
TEST(PublishSite, APictureNestedTooDeepIsRefusedByItsView) {
    // 300 nested groups are well past the limit of 200.
    std::string deep = "<svg>";
    for (int i = 0; i < 300; ++i) deep += "<g>";
    deep += "<rect/>";
    for (int i = 0; i < 300; ++i) deep += "</g>";
    deep += "</svg>";
    // The sound view comes first, so the message must name the view that failed, not simply the
    // first.
    const std::vector<PublishedView> views = {{.name = "Fine", .description = "", .svg = "<svg/>"},
                                              {.name = "Deep", .description = "", .svg = deep}};
    const auto page = publish_site(model::empty_model(), views, "now");
    ASSERT_FALSE(page.has_value());
    EXPECT_EQ(page.error().text(), "the picture of view Deep nests deeper than 200 levels and cannot be published");
}

TEST(PublishSite, PolicyAdmitsOnlyThePageScriptByHash) {
    const std::string_view page = site_template_text();
    EXPECT_NE(page.find("script-src 'sha256-"), std::string_view::npos);
    EXPECT_EQ(page.find("@SCRIPT_HASH@"), std::string_view::npos);
    EXPECT_EQ(page.find("@PAGE_SCRIPT@"), std::string_view::npos);
    EXPECT_EQ(page.find("innerHTML"), std::string_view::npos);
}

} // namespace
} // namespace quav::core::publish
