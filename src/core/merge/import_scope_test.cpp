/*
 * Checks when an import counts as a re-sync of what a model holds, and the key that tells one
 * re-sync from another. Both tests are tables of imports written as JSON, read by `import_from`
 * and compared with an expected answer. The re-sync cases share the model above, so a change to
 * one of its elements can alter several answers.
 */
#include "core/merge/import_scope.hpp"

#include "core/merge/merge_test_support.hpp"

#include <gtest/gtest.h>

namespace quav::core::merge {
namespace {

using namespace testing;

// Two sources of two tools: a PostgreSQL database under its server, and a schedule file's jobs
// with a dataset they read; a database drawn by hand that a SQL Server table was stitched into.
constexpr std::string_view kModel = R"json({"name":"M","elements":[
  {"id":"host:pg","kind":"server","name":"pg","properties":{"source":"postgres"}},
  {"id":"sqldb:pg/shop","kind":"database","name":"shop","parent":"host:pg","properties":{"source":"postgres"}},
  {"id":"sqlobj:pg/shop.public.orders","kind":"table","name":"orders","parent":"sqldb:pg/shop",
   "properties":{"source":"postgres"}},
  {"id":"sched:autosys:a.jil","kind":"application","name":"AutoSys (a.jil)","properties":{"source":"autosys"}},
  {"id":"sched:autosys:a.jil/load","kind":"pipeline","name":"load","parent":"sched:autosys:a.jil",
   "properties":{"source":"autosys"}},
  {"id":"dataset:sales","kind":"dataset","name":"sales","properties":{"source":"autosys"}},
  {"id":"db-7","kind":"database","name":"Sales","properties":{"key.database":"warehouse/sales"}},
  {"id":"sqlobj:warehouse/sales.dbo.t","kind":"table","name":"t","parent":"db-7","properties":{"source":"sqlserver"}}]})json";

TEST(ImportScope, AnImportReSyncsOnlyWhatTheModelHoldsOfItsOwnSource) {
    struct Case {
        const char* what;
        const char* import;
        bool resync;
    };
    // A true answer needs an element of the import's own source inside the scope. For pagila,
    // `host:pg` is postgres but lies above the scope, not in it; for b.jil, `dataset:sales` is
    // autosys but has no parent in the scope. The emptied database still counts, as its scope id
    // is looked up in the model and not among the delivered elements. The Sales case matches
    // `db-7` by its database key despite the different case; `db-7` has no source itself, so the
    // answer comes from the sqlserver table below it.
    const Case cases[] = {
        {"the same database again",
         R"({"source":"postgres","scope_ids":["sqldb:pg/shop"],"elements":[{"name":"n","id":"host:pg","kind":"server"},
           {"name":"n","id":"sqldb:pg/shop","kind":"database","parent":"host:pg"}]})",
         true},
        {"another database on the same server",
         R"({"source":"postgres","scope_ids":["sqldb:pg/pagila"],"elements":[{"name":"n","id":"host:pg","kind":"server"},
           {"name":"n","id":"sqldb:pg/pagila","kind":"database","parent":"host:pg"}]})",
         false},
        {"the same database emptied", R"({"source":"postgres","scope_ids":["sqldb:pg/shop"]})", true},
        {"another tool reading the same database", R"({"source":"redshift","scope_ids":["sqldb:pg/shop"]})", false},
        {"the same schedule file",
         R"({"source":"autosys","scope_ids":["sched:autosys:a.jil"],"elements":[
           {"name":"n","id":"sched:autosys:a.jil","kind":"application"}]})",
         true},
        {"another schedule file reading the same dataset",
         R"({"source":"autosys","scope_ids":["sched:autosys:b.jil"],"elements":[
           {"name":"n","id":"sched:autosys:b.jil","kind":"application"},{"name":"n","id":"dataset:sales","kind":"dataset"}]})",
         false},
        {"a scope element the model holds under an id of its own",
         R"({"source":"sqlserver","scope_ids":["sqldb:warehouse/sales"],"elements":[
           {"name":"n","id":"sqldb:warehouse/sales","kind":"database","properties":{"key.database":"Warehouse/Sales"}}]})",
         true},
        {"no scope, an element of its source delivered again",
         R"({"source":"autosys","elements":[{"name":"n","id":"dataset:sales","kind":"dataset"}]})", true},
        {"no scope, only new elements",
         R"({"source":"autosys","elements":[{"name":"n","id":"dataset:other","kind":"dataset"}]})", false},
        {"no scope, another source's element met",
         R"({"source":"openlineage","elements":[{"name":"n","id":"dataset:sales","kind":"dataset"}]})", false},
        {"a source the model does not hold",
         R"({"source":"dbt","elements":[{"name":"n","id":"host:pg","kind":"server"}]})", false},
    };
    // Built once for all cases: `resyncs_held_elements` takes the model as const, so no case
    // affects the next.
    const model::Model model = model_from(kModel);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(resyncs_held_elements(model, import_from(c.import)), c.resync);
    }
}

TEST(ImportScope, TheReSyncKeyNamesTheSourceAndWhatItRead) {
    struct Case {
        const char* import;
        const char* key;
    };
    // Without a scope the key is the bare source, with no trailing blank. In the last case the ids
    // b, a, b pass through a sorted set: the repeat goes and a comes first, so the order of
    // delivery does not change the key.
    const Case cases[] = {
        {R"({"source":"api"})", "api"},
        {R"({"source":"postgres","scope_ids":["sqldb:pg/shop"]})", "postgres sqldb:pg/shop"},
        {R"({"source":"snowflake","scope_ids":["sf:b","sf:a","sf:b"]})", "snowflake sf:a,sf:b"},
    };
    for (const Case& c : cases) EXPECT_EQ(resync_key(import_from(c.import)), c.key) << c.import;
}

} // namespace
} // namespace quav::core::merge
