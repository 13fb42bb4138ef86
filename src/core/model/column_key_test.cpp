/*
 * Checks that a key mark keeps the exact text it was made from, both on its own and inside a
 * column written as JSON and read back, and that marks compare by that text.
 */
#include "core/model/column_key.hpp"

#include "core/model/column.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quav::core::model {
namespace {

TEST(ColumnKey, ReadsAndWritesEachMarkAsItsDocumentText) {
    // The near misses of "pk" matter most: "PK", " pk" and "pkfk" must come out as `other`, since
    // a mark is matched byte for byte, without trimming or folding case.
    struct Case {
        std::string text;
        ColumnKey::Mark mark;
    };
    // Any text is a mark to the readers: those this system does not make come back unchanged.
    const std::vector<Case> cases = {
        {"", ColumnKey::none},     {"pk", ColumnKey::primary}, {"fk", ColumnKey::foreign}, {"PK", ColumnKey::other},
        {" pk", ColumnKey::other}, {"uk", ColumnKey::other},   {"pkfk", ColumnKey::other}, {"clé", ColumnKey::other},
    };
    for (const Case& c : cases) {
        const ColumnKey key = ColumnKey::from_text(c.text);
        EXPECT_EQ(key.mark(), c.mark) << c.text;
        EXPECT_EQ(key.text(), c.text);
        EXPECT_EQ(key.empty(), c.text.empty()) << c.text;

        Column column;
        column.name = "id";
        column.key = key;
        // A whole column is written, not the key alone, because an empty key shows only as a field
        // left out of its record.
        const std::string written = base::json::to_text(column, base::json::Layout::compact);
        EXPECT_EQ(written,
                  c.text.empty() ? std::string(R"({"name":"id"})") : R"({"name":"id","key":")" + c.text + R"("})");
        const auto read = base::json::from_text<Column>(written);
        ASSERT_TRUE(read.has_value()) << written;
        // For the empty text the document has no key field, so here a missing field must read as
        // the default mark.
        EXPECT_EQ(read->key, key) << c.text;
    }
}

TEST(ColumnKey, ComparesMarksAndOtherTextsByValue) {
    EXPECT_EQ(ColumnKey::from_text("pk"), ColumnKey(ColumnKey::primary));
    EXPECT_NE(ColumnKey::from_text("pk"), ColumnKey(ColumnKey::foreign));
    // One text is put together at run time, so equality cannot come from two literals sharing an
    // address.
    EXPECT_EQ(ColumnKey::from_text("uk"), ColumnKey::from_text(std::string("u") + "k"));
    EXPECT_NE(ColumnKey::from_text("uk"), ColumnKey::from_text("UK"));
    EXPECT_NE(ColumnKey::from_text("uk"), ColumnKey{});
    // `other` names no text of its own, so it stands for no mark.
    EXPECT_EQ(ColumnKey(ColumnKey::other), ColumnKey{});
}

} // namespace
} // namespace quav::core::model
