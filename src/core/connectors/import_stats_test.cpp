/*
 * Pins the exact compact text of the three records, so a renamed, reordered or dropped key fails
 * here. Comparing whole strings also covers the null of an absent optional and the empty array of
 * a list without items.
 */
#include "core/connectors/import_stats.hpp"

#include "base/json/writer.hpp"

#include <gtest/gtest.h>

namespace quav::core::connectors {
namespace {

template <class T>
std::string written(const T& record) {
    return base::json::to_text(record, base::json::Layout::compact);
}

TEST(ReplyRows, EveryKeyInOrderAbsentTextsAsNull) {
    EXPECT_EQ(written(ImportStats{}), R"({"tables":0,"columns":0,"lineage_rows":0,"named_entities":0,"jobs":0,)"
                                      R"("code_files":0,"health_rows":0,"warnings":[]})");
    // The count is the largest 64-bit unsigned value, which would change if it passed through a
    // signed integer or a double. The warning holds quotes, which must come out escaped.
    EXPECT_EQ(written(ImportStats{.tables = 18446744073709551615u, .health_rows = 2, .warnings = {"a \"b\""}}),
              R"({"tables":18446744073709551615,"columns":0,"lineage_rows":0,"named_entities":0,"jobs":0,)"
              R"("code_files":0,"health_rows":2,"warnings":["a \"b\""]})");
    EXPECT_EQ(written(ProbeResult{.target = "https://x", .found = std::nullopt, .kind = "", .error = "no answer"}),
              R"({"target":"https://x","found":null,"kind":"","error":"no answer"})");
    EXPECT_EQ(written(ProbeResult{.target = "t", .found = "t/openapi.json", .kind = "openapi", .error = std::nullopt}),
              R"({"target":"t","found":"t/openapi.json","kind":"openapi","error":null})");
    EXPECT_EQ(written(AzureSubscription{.id = "s1", .name = "Prod"}), R"({"id":"s1","name":"Prod"})");
}

} // namespace
} // namespace quav::core::connectors
