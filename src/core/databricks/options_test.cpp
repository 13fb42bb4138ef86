/*
 * Pins how the Databricks option types read from JSON: which texts are accepted, the exact message
 * of each refusal, and the values left when keys are absent. The first test sends a table of texts
 * through one helper, instantiated per option type. The second looks inside the objects read,
 * where some of the sync's flat keys end up in its nested scope.
 */
#include "base/json/full_value.hpp"
#include "core/databricks/options.hpp"

#include "base/json/parse.hpp"

#include <gtest/gtest.h>

namespace quav::core::databricks {
namespace {

namespace json = base::json;

// The text must be well-formed JSON, because the parse result is dereferenced unchecked; the
// message returned comes from the typed read alone.
template <class T>
std::string outcome(std::string_view text) {
    auto r = json::from_value<T>(*json::parse(text));
    return r ? std::string("read") : r.error().message;
}

TEST(DatabricksOptions, ReadOrRefuse) {
    struct Case {
        const char* json;
        std::string (*read)(std::string_view);
        const char* outcome;
    };
    // A window of 0 days reads, since the 1 to 365 limit belongs to validate_scope. The array form
    // fills Scope in field order, so 7 lands in days, while SyncOptions refuses an array.
    // MapOptions has no days field, so a string under that key is ignored.
    const Case cases[] = {
        {R"({"warehouse_id":"w"})", outcome<SyncOptions>, "read"},
        {R"({})", outcome<SyncOptions>, "missing field `warehouse_id`"},
        {R"(["w"])", outcome<SyncOptions>, "invalid type: sequence, expected struct SyncOptions"},
        {R"("w")", outcome<SyncOptions>, R"(invalid type: string "w", expected struct SyncOptions)"},
        {R"({"warehouse_id":"w","days":0})", outcome<SyncOptions>, "read"},
        {R"({"warehouse_id":"w","days":-1})", outcome<SyncOptions>, "invalid value: integer `-1`, expected u32"},
        {R"({"warehouse_id":"w","days":30.0})", outcome<SyncOptions>,
         "invalid type: floating point `30.0`, expected u32"},
        {R"({"warehouse_id":"w","known_tables":[]})", outcome<SyncOptions>, "invalid type: sequence, expected a map"},
        {R"({"warehouse_id":"w","known_tables":{"a.b.c":1}})", outcome<SyncOptions>,
         "invalid type: integer `1`, expected a string"},
        // The sync's own key is reported before the scope's, whatever their order.
        {R"({"catalogs":"x","days":"x","include_keys":"true","warehouse_id":"w"})", outcome<SyncOptions>,
         R"(invalid type: string "true", expected a boolean)"},
        {R"({"days":"x","warehouse_id":"w"})", outcome<SyncOptions>, R"(invalid type: string "x", expected u32)"},
        {R"({"warehouse_id":"w","max_code_files":-3})", outcome<SyncOptions>,
         "invalid value: integer `-3`, expected usize"},
        {R"({})", outcome<Scope>, "read"},
        {R"([["c"],[],[],7])", outcome<Scope>, "read"},
        {R"({"days":"x"})", outcome<MapOptions>, "read"},
        {R"({"versions":0})", outcome<MlOptions>, "read"},
        {R"({"versions":1.5})", outcome<MlOptions>, "invalid type: floating point `1.5`, expected usize"},
        {R"(null)", outcome<MlOptions>, "invalid type: null, expected struct MlOptions"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.read(c.json), c.outcome) << c.json;
}

TEST(DatabricksOptions, DefaultsAndTheCollectedScope) {
    auto sync = json::from_value<SyncOptions>(
        *json::parse(R"({"warehouse_id":"w","catalogs":["main"],"tables":["main.s.t"],"days":7,"other":[1]})"));
    // ASSERT ends the test on a failed read, before the checks below dereference the result.
    ASSERT_TRUE(sync.has_value());
    EXPECT_EQ(sync->scope.catalogs, std::vector<std::string>{"main"});
    EXPECT_EQ(sync->scope.tables, std::vector<std::string>{"main.s.t"});
    EXPECT_EQ(sync->scope.days, 7U);
    // None of these keys is in the text, so the member initialisers must survive the read.
    EXPECT_TRUE(sync->include_columns && sync->include_entities && sync->create_views && sync->include_keys &&
                sync->include_job_code && sync->include_health && sync->stable_ids);
    EXPECT_FALSE(sync->include_column_lineage || sync->all_columns);
    EXPECT_EQ(sync->max_code_files, 300U);

    // An empty selection still reads; validate_scope is what refuses it later.
    auto bare = json::from_value<SyncOptions>(*json::parse(R"({"warehouse_id":"w"})"));
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->scope.days, 90U);
    EXPECT_TRUE(bare->scope.catalogs.empty());

    auto ml = json::from_value<MlOptions>(*json::parse("{}"));
    ASSERT_TRUE(ml.has_value());
    EXPECT_EQ(ml->versions, 3U);
    EXPECT_EQ(ml->max_models, 200U);
}

} // namespace
} // namespace quav::core::databricks
