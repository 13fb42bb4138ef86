// Kind guessing for imported shapes.
#include "core/merge/kind_guess.hpp"

#include <gtest/gtest.h>

namespace quav::core::merge {
namespace {

using vocabulary::ElementKind;

// The expectations depend on the order of the rules as well as on their keywords, so moving a rule
// in the table can change a row's kind.
TEST(KindGuess, StyleBeforeLabelAndShortKeywordsOnlyAsWholeWords) {
    struct Case {
        std::string style;
        std::string label;
        ElementKind kind;
    };
    // "space" and "vmware" contain "spa" and "vm" only as parts of longer words, so both fall
    // through to the default, while the four letters of "note" are enough inside "notebook".
    const Case cases[] = {
        {"shape=mxgraph.aws4.rds;fill=#fff", "", ElementKind::database},
        {"rounded=1", "Public API", ElementKind::api},
        {"space", "", ElementKind::software_system},
        {"", "Analysis notebook", ElementKind::note},
        {"", "", ElementKind::software_system},
        {"vmware", "", ElementKind::software_system},
        {"azure vm", "", ElementKind::virtual_machine},
        {"Data Warehouse", "", ElementKind::data_warehouse}, // before "database"
        {"shape=cylinder", "Kafka", ElementKind::database},  // the style decides first
        {"", "API Gateway", ElementKind::api_gateway},
        {"", "ÉTL", ElementKind::software_system}, // lower-cased, but é is not e
        {"", "S3 bucket", ElementKind::storage},
        {"umlActor", "", ElementKind::person},
    };
    for (const auto& c : cases) {
        // Both texts are printed on a failure, as the rows have no names; the loop then goes on to
        // the remaining rows.
        EXPECT_EQ(guess_element_kind(c.style, c.label), c.kind) << c.style << " / " << c.label;
    }
    EXPECT_EQ(vocabulary::kind_descriptor(ElementKind::table).label, "Table");
}

} // namespace
} // namespace quav::core::merge
