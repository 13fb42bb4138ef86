/*
 * Pins the text helpers and diagram_slug to literal expected results. The larger tests walk a
 * table of inputs and wanted values in a loop, so a new case is a new row. EXPECT_EQ does not stop
 * at a mismatch, so one wrong row does not hide the ones after it.
 */
#include "core/interchange/diagram_slug.hpp"
#include "core/interchange/text_helpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quav::core::interchange {
namespace {

using vocabulary::ElementKind;
using vocabulary::RelKind;

// In the table row, "<table><tr><td>" adds nothing because there is no text yet, the second "<td>"
// adds the blank, "</tr>" the line feed, and "</table>" finds that line feed and adds none: "id
// int\n".
TEST(CleanLabel, TurnsHtmlIntoTextAndLeavesPlainTextAlone) {
    struct Case {
        std::string_view label;
        Markup markup;
        std::string_view want;
    };
    // Wanted texts keep their trailing line feeds and blanks, since clean_label does not trim. The
    // last row shows that entities are decoded in plain labels too.
    const Case cases[] = {
        {"<b>Shop</b><br>Sells", Markup::html, "Shop\nSells"},
        {"<br>&amp;lt;", Markup::html, "\n&lt;"}, // one decoding pass only
        {"a > b", Markup::html, "a > b"},
        {"keep <b unclosed", Markup::html, "keep "},
        {"a < b", Markup::html, "a < b"}, // "<" and a blank opens no tag
        {"a<b", Markup::plain, "a<b"},    // plain labels keep every character
        {"x\r\ny", Markup::plain, "x\ny"},
        {"<div>one</div><div>two</div>", Markup::html, "one\ntwo\n"},
        // Block elements break lines as <br> does, opening or closing, in any case and with
        // attributes; a table's cells are kept apart by a space.
        {"A<div>B</div>", Markup::html, "A\nB\n"},
        {"A<p>B</p>", Markup::html, "A\nB\n"},
        {"MGMT<div style=\"x\">Elastic IP</div><DIV>a.b.c.d</DIV>", Markup::html, "MGMT\nElastic IP\na.b.c.d\n"},
        {"A<ul><li>B</li><li>C</li></ul>", Markup::html, "A\nB\nC\n"},
        {"A<h3>B</h3>C<hr>D", Markup::html, "A\nB\nC\nD"},
        {"A<Br>B<br style=\"\"/>C<BR/>D", Markup::html, "A\nB\nC\nD"},
        {"A<br><br>B", Markup::html, "A\n\nB"},
        {"<table><tr><td>id</td><td>int</td></tr></table>", Markup::html, "id int\n"},
        {"A<span>B</span><b>C</b>", Markup::html, "ABC"},
        {"&nbsp;&quot;&#39;&apos;&#xa;&#10;", Markup::plain, " \"''\n\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(clean_label(c.label, c.markup), c.want) << c.label;
}

TEST(XmlEscape, EscapesMarkupAndDropsWhatXmlForbids) {
    // The line feed becomes a reference while tab and carriage return pass through as they are.
    EXPECT_EQ(xml_escape("R&D <\"'>\n\t\r"), "R&amp;D &lt;&quot;&#39;&gt;&#xa;\t\r");
    // The literal is split because a hex escape takes every hex digit after it: "\x01B" would be
    // one escape, not a control character and a "B".
    EXPECT_EQ(xml_escape("A\x01"
                         "B\x1f\x0b"),
              "AB");
    // These bytes are U+FFFE and U+FFFF: valid UTF-8 sequences that are dropped, not replaced.
    EXPECT_EQ(xml_escape("\xEF\xBF\xBE"
                         "ok\xEF\xBF\xBF"),
              "ok");
    // 0xC3 starts a two-byte character that the text cuts short, so it becomes U+FFFD.
    EXPECT_EQ(xml_escape("bad\xC3"), "bad\xEF\xBF\xBD");
    EXPECT_EQ(xml_escape("Übersicht"), "Übersicht");
}

TEST(C4KindWords, ReadsNameKindTechnologyAndDescription) {
    struct Case {
        std::string_view label;
        C4Words want;
    };
    // Wanted values follow the member order of C4Words: name, technology, description, kind. The
    // digits in parentheses number 40, the first length that is too long for a technology, so they
    // stay in the name. The last row has its kind line before the name.
    const Case cases[] = {
        {"<b>Shop</b><br>[Software System]<br>Sells things",
         {"Shop", "", "Sells things", ElementKind::software_system}},
        {"[Queue: Kafka]", {"", "Kafka", "", ElementKind::queue}},
        {"[Thing]", {"", "Thing", "", std::nullopt}},
        {"Orders (PostgreSQL)", {"Orders", "PostgreSQL", "", std::nullopt}},
        {"Orders ()", {"Orders ()", "", "", std::nullopt}},
        {"Orders (0123456789012345678901234567890123456789)",
         {"Orders (0123456789012345678901234567890123456789)", "", "", std::nullopt}},
        {"Web App\r\n[Container: React]\n\n", {"Web App", "React", "", ElementKind::container}},
        {"[External System]\nPayments\nCards\nand refunds",
         {"Payments", "", "Cards and refunds", ElementKind::software_system}},
    };
    for (const auto& c : cases) EXPECT_EQ(c4_kind_words(c.label), c.want) << c.label;
}

TEST(InferRelationshipKind, TakesTheFirstGroupWithAWordInTheLabel) {
    struct Case {
        std::string_view label;
        Dashed dashed;
        RelKind want;
    };
    // "Threads" is reads because words are found anywhere in the label, here in "Th-reads". The
    // two empty labels differ only in `dashed`, which decides when there is no word to go by.
    const Case cases[] = {
        {"Threads", Dashed::no, RelKind::reads},
        {"", Dashed::yes, RelKind::depends_on},
        {"", Dashed::no, RelKind::uses},
        {"Persists orders", Dashed::no, RelKind::writes},
        {"emits events", Dashed::no, RelKind::publishes},
        {"HTTPS", Dashed::no, RelKind::calls},
        {"nightly batch", Dashed::yes, RelKind::data_flow},
        {"hosted in", Dashed::no, RelKind::deployed_on},
        {"listens", Dashed::no, RelKind::subscribes},
    };
    for (const auto& c : cases) EXPECT_EQ(infer_relationship_kind(c.label, c.dashed), c.want) << c.label;
}

TEST(TextHelpers, SmallWordsAndNames) {
    EXPECT_EQ(source_tool_label("drawio"), "draw.io");
    EXPECT_EQ(source_tool_label("visio"), "Visio");
    EXPECT_EQ(source_tool_label("structurizr"), "Structurizr DSL");
    EXPECT_EQ(source_tool_label("plantuml"), "PlantUML");
    EXPECT_EQ(source_tool_label("x"), "another tool");
    EXPECT_EQ(file_stem("C:\\work\\Order flow.drawio"), "Order flow");
    // Only the text from the last dot on is cut.
    EXPECT_EQ(file_stem("a/b/a.b.vsdx"), "a.b");
    EXPECT_EQ(file_stem("notes"), "notes");
    // The only dot is the first character, so nothing is left of the name.
    EXPECT_EQ(file_stem(".drawio"), "");
    EXPECT_EQ(element_kind_from_text(" data_warehouse "), ElementKind::data_warehouse);
    // This lookup wants the lower-case word, so the capital makes it fail.
    EXPECT_EQ(element_kind_from_text("Database"), std::nullopt);
    EXPECT_EQ(rel_kind_from_text("data_flow"), RelKind::data_flow);
    // The view is spelled out because a bare literal converts equally well to the parameters of
    // both overloads, and the call would be ambiguous.
    EXPECT_EQ(utf8_lossy(std::string_view("a\xFF"
                                          "b")),
              "a\xEF\xBF\xBD"
              "b");
}

TEST(AppendNumber, WritesTheShortestDecimalWithoutExponent) {
    struct Case {
        double value;
        std::string_view want;
    };
    // The rows 1e21 and 2.5e-6 would be shorter with an exponent, so they show that the fixed
    // format is kept.
    const Case cases[] = {{120, "120"},
                          {12.5, "12.5"},
                          {-40, "-40"},
                          {-0.0, "0"},
                          {6.208333333333333, "6.208333333333333"},
                          {1e21, "1000000000000000000000"},
                          {2.5e-6, "0.0000025"},
                          {std::numeric_limits<double>::quiet_NaN(), "0"}};
    for (const auto& c : cases) {
        // append_number adds to what is there, so each case needs a fresh string.
        std::string out;
        append_number(out, c.value);
        EXPECT_EQ(out, c.want);
    }
}

// A run of blanks and punctuation such as " & " gives one dash, and none stands at either end.
// Letters beyond ASCII are lowered and kept, and a title with nothing to keep becomes "diagram".
TEST(DiagramSlug, LettersAndDigitsJoinedByOneDash) {
    EXPECT_EQ(diagram_slug("Sales & Orders (v2)"), "sales-orders-v2");
    EXPECT_EQ(diagram_slug("   "), "diagram");
    EXPECT_EQ(diagram_slug("Ünïcödé Näme"), "ünïcödé-näme");
    EXPECT_EQ(diagram_slug("--A--B--"), "a-b");
    EXPECT_EQ(diagram_slug("Order flow"), "order-flow");
}

} // namespace
} // namespace quav::core::interchange
