/*
 * Checks that imported elements find the right element of a model and that folding them in
 * settles. The first tests call the token and look-up code directly; the later ones run whole
 * merges through the helpers `merged`, `element` and `property` and inspect the model left behind.
 * The stitching tests on repeated imports merge the same text twice, because a second pass must
 * report an empty summary and leave an equal model. Models and imports are written as JSON, so
 * each case shows its ids and keys in full.
 */
#include "core/merge/identity.hpp"

#include "core/merge/merge_test_support.hpp"

#include <gtest/gtest.h>

namespace quav::core::merge {
namespace {

using namespace testing;

TEST(IdentityTokens, ComeFromKeyPropertiesTrimmedAndLowerCasedInOrder) {
    model::Element element;
    // "key" sorts before "key." and "keyless" after "key.sqlobj", so they stand on either side of
    // the run of identity properties and test both its ends. The doubled comma gives a blank piece
    // that must yield no token, and "ÄRGER" shows that lower-casing goes beyond ASCII.
    element.properties = {
        {"key.sqlobj", " Sales.Orders ,, DW.Orders"},
        {"key.host", "SRV-1"},
        {"keyless", "x"},
        {"key", "y"},
        {"name", "z"},
        {"key.path", "/Data/ÄRGER"},
    };
    EXPECT_EQ(collect_identity_tokens(element),
              (std::vector<std::string>{"host=srv-1", "path=/data/ärger", "sqlobj=sales.orders", "sqlobj=dw.orders"}));
}

// Which existing element each imported element lands in, or "added".
TEST(FindImportMatch, ByIdThenByTheFirstTokenWithAHolder) {
    // "a" and "b" both claim s.t; "a" comes first and holds it, which leaves "b" reachable only
    // through s.u or its id.
    const model::Model model = model_from(R"({"name":"M","elements":[
      {"id":"a","kind":"table","name":"A","properties":{"key.sqlobj":"s.t"}},
      {"id":"b","kind":"table","name":"B","properties":{"key.sqlobj":"S.T, s.u"}},
      {"id":"c","kind":"server","name":"C","properties":{"key.host":"h"}}]})");
    struct Case {
        const char* element;
        const char* lands_in;
    };
    // The first row has the id of "b" and the host of "c", and the id wins. In the fourth,
    // key.host sorts before key.sqlobj, so "c" is found although s.u would lead to "b". The fifth
    // has a known natural key under another kind word: "other=s.t" is not "sqlobj=s.t".
    const Case cases[] = {
        {R"({"id":"b","kind":"table","name":"x","properties":{"key.host":"h"}})", "b"},
        {R"({"id":"n","kind":"table","name":"x","properties":{"key.sqlobj":"S.T"}})", "a"},
        {R"({"id":"n","kind":"table","name":"x","properties":{"key.sqlobj":"  s.u  "}})", "b"},
        {R"({"id":"n","kind":"table","name":"x","properties":{"key.sqlobj":"none, s.u","key.host":"H"}})", "c"},
        {R"({"id":"n","kind":"table","name":"x","properties":{"key.other":"s.t"}})", "added"},
        {R"({"id":"n","kind":"table","name":"x","properties":{"sqlobj":"s.t"}})", "added"},
    };
    // One object serves all rows: the first is answered by id alone, and the second makes the
    // token table that the rest use.
    const MatchTables tables(model);
    for (const Case& c : cases) {
        auto element = base::json::from_text<model::Element>(c.element);
        ASSERT_TRUE(element) << c.element;
        const auto match = tables.find_import_match(*element);
        EXPECT_EQ(match ? model.elements[*match]->id : "added", c.lands_in) << c.element;
    }
}

// Tokens entered by the thousand, of elements the tables were built with and of elements added
// after: each is still found under its first holder once the tables have grown many times over.
TEST(FindImportMatch, FindsEveryTokensFirstHolderAfterManyAreEntered) {
    const auto table = [](std::string id, std::string keys) {
        model::Element element;
        element.id = std::move(id);
        element.kind = model::ElementKind::table;
        element.properties = {{"key.sqlobj", std::move(keys)}};
        return element;
    };
    // With a count of 1 the sampled positions below are all 0; with 3000 they are 0, 1500 and
    // 2999.
    for (const std::size_t count : {std::size_t{1}, std::size_t{40}, std::size_t{3000}}) {
        SCOPED_TRACE(count);
        model::Model model;
        for (std::size_t i = 0; i < count; ++i)
            model.elements.push_back(model::share(table("held" + std::to_string(i), "s.Held" + std::to_string(i) + ", all")));
        // No expected additions are given, so the tables are sized for the held elements alone and
        // must grow as the loop doubles their number.
        MatchTables tables(model);
        for (std::size_t i = 0; i < count; ++i) {
            // An added element's own token, one it shares with every other, and one of a held element.
            model::Element added = table("added" + std::to_string(i),
                                         "s.added" + std::to_string(i) + ",ALL,s.held" + std::to_string(i));
            // Both calls are needed: offer_tokens ties the tokens to an id, and a look-up then
            // turns that id into a position, which add_element recorded.
            tables.add_element(model::share(added), count + i);
            tables.offer_tokens(added, added.id);
        }
        const auto lands_in = [&](std::string keys) {
            // The id "new" belongs to no element, so the answer has to come from the tokens.
            const auto match = tables.find_import_match(table("new", std::move(keys)));
            return match ? *match : SIZE_MAX;
        };
        for (const std::size_t i : {std::size_t{0}, count / 2, count - 1}) {
            EXPECT_EQ(lands_in("s.held" + std::to_string(i)), i);
            EXPECT_EQ(lands_in(" S.ADDED" + std::to_string(i)), count + i);
            // "none" has no holder and is passed over; the added element's token comes before
            // s.held0, so position 0 must not win.
            EXPECT_EQ(lands_in("none, s.added" + std::to_string(i) + ", s.held0"), count + i);
        }
        // Every element offers this key, held ones as "all" and added ones as "ALL", and the very
        // first keeps it.
        EXPECT_EQ(lands_in("all"), 0u);
        EXPECT_EQ(lands_in("s.none, s.nothing"), SIZE_MAX);
    }
}

TEST(MergeStitching, TwoElementsOfOneImportSharingAKeyBecomeOne) {
    model::Model model = model_from(R"({"name":"M"})");
    constexpr std::string_view kImport = R"({"source":"B","elements":[
      {"id":"x","kind":"table","name":"X","properties":{"key.sqlobj":"s.t"}},
      {"id":"y","kind":"table","name":"Y","description":"second","properties":{"key.sqlobj":"S.T, s.u"}}]})";
    // "x" is added, then "y" meets it through s.t and is stitched in. A stitch counts as an update
    // too, hence 1 in each of the three counts.
    const MergeSummary summary = merged(model, kImport);
    EXPECT_EQ(summary.elements_added, 1u);
    EXPECT_EQ(summary.elements_updated, 1u);
    EXPECT_EQ(summary.stitched, 1u);
    ASSERT_EQ(model.elements.size(), 1u);
    EXPECT_EQ(property(model, "x", "seen_by"), "B");
    // "S.T" equals the held key but for case, so only s.u is appended.
    EXPECT_EQ(property(model, "x", "key.sqlobj"), "s.t,s.u");
    EXPECT_EQ(element(model, "x").description, "second");

    // Again: "x" comes back by id with its own key only, then "y" adds the other key again.
    const model::Model before = model::clone_model(model);
    // The summary is empty only because the two folds cancel out: updating "x" sets its keys back
    // to "s.t", and stitching "y" restores "s.t,s.u". A comparison made between the two would see
    // a change.
    EXPECT_EQ(merged(model, kImport), MergeSummary{});
    EXPECT_TRUE(model == before);
    EXPECT_EQ(model.elements[0], before.elements[0]) << "an unchanged element keeps its shared record";
}

// An existing table delivered by A, stitched from B with an identity value in many spellings:
// after the first merge the keys are the union; a second merge of the same import adds nothing.
TEST(MergeStitching, ReStitchingAddsNoKeyAndNoSource) {
    struct Case {
        const char* imported;
        const char* keys_after;
    };
    // Each value holds some spelling of sales.orders, which is what leads the import to "t". In
    // the last row DW.orders is new and keeps its imported spelling; the later dw.orders then
    // matches the key just added.
    const Case cases[] = {
        {"sales.orders", "sales.orders"},
        {"SALES.Orders", "sales.orders"},
        {" sales.orders ", "sales.orders"},
        {"sales.orders,dw.orders", "sales.orders,dw.orders"},
        {"DW.orders , Sales.Orders,dw.orders", "sales.orders,DW.orders"},
    };
    for (const Case& c : cases) {
        model::Model model = model_from(R"({"name":"M","elements":[{"id":"t","kind":"table","name":"orders",
          "properties":{"source":"A","key.sqlobj":"sales.orders"}}]})");
        const std::string import = std::string(R"({"source":"B","elements":[{"id":"b:orders","kind":"table",
          "name":"Orders","properties":{"key.sqlobj":")") + c.imported + R"("}}]})";

        merged(model, import);
        EXPECT_EQ(property(model, "t", "key.sqlobj"), c.keys_after) << c.imported;
        // The element's own source is noted before the one being stitched.
        EXPECT_EQ(property(model, "t", "seen_by"), "A,B") << c.imported;
        EXPECT_EQ(property(model, "t", "source"), "A") << c.imported;
        EXPECT_EQ(element(model, "t").name, "orders");

        const model::Model before = model::clone_model(model);
        // "t" kept its own id, so "b:orders" is again unknown by id and goes through the stitch
        // once more, this time finding its keys and both sources already there.
        const MergeSummary again = merged(model, import);
        EXPECT_EQ(again, MergeSummary{}) << c.imported;
        EXPECT_TRUE(model == before) << c.imported;
    }
}

TEST(MergeStitching, StitchFillsOnlyWhatIsMissingAndKeepsStale) {
    model::Model model = model_from(R"({"name":"M","elements":[
      {"id":"p","kind":"database","name":"P"},
      {"id":"t","kind":"table","name":"orders","icon":"i","tags":["stale","gold"],
       "properties":{"key.sqlobj":"s.t","owner":"me"},"columns":[{"name":"id"}]}]})");
    // Nearly every field conflicts with "t" or fills a gap in it. The column "x" has no namesake
    // there, so the held column list stays as it is.
    merged(model, R"({"source":"B","elements":[{"id":"b","kind":"dataset","name":"N","description":"D",
      "technology":"T","icon":"j","parent":"p","tags":["gold","new"],"columns":[{"name":"x"}],
      "properties":{"key.sqlobj":"S.T","owner":"you","extra":"1","source":"elsewhere"}}]})");

    const model::Element& t = element(model, "t");
    EXPECT_EQ(t.kind, model::ElementKind::table);
    EXPECT_EQ(t.name, "orders");
    EXPECT_EQ(t.icon, "i");
    EXPECT_EQ(t.description, "D");
    EXPECT_EQ(t.technology, "T");
    EXPECT_EQ(t.parent, "p");
    ASSERT_EQ(t.columns.size(), 1u);
    EXPECT_EQ(t.columns[0].name, "id");
    EXPECT_EQ(t.tags, (std::vector<std::string>{"stale", "gold", "new"}));
    // "t" names no source of its own, so seen_by lists B alone, and the imported "source" is not
    // taken over. Of the other properties only "extra" was absent.
    EXPECT_EQ(t.properties,
              (base::json::TextMap{{"extra", "1"}, {"key.sqlobj", "s.t"}, {"owner", "me"}, {"seen_by", "B"}}));
}

TEST(MergeUpdate, TheImportWinsAndTheElementIsNoLongerStale) {
    model::Model model = model_from(R"({"name":"M","elements":[
      {"id":"t","kind":"table","name":"old","description":"keep","icon":"i","parent":"t0","tags":["stale","a","stale"],
       "properties":{"source":"s","x":"0","y":"kept"},"columns":[{"name":"id"}]},
      {"id":"t0","kind":"schema","name":"S"}]})");
    // The empty name still replaces "old", while the absent description, parent and columns leave
    // the held ones alone.
    const MergeSummary summary = merged(model, R"({"source":"s","elements":[{"id":"t","kind":"dataset","name":"",
      "technology":"delta","icon":"j","tags":["b","a","b"],"properties":{"x":"1"}}]})");

    EXPECT_EQ(summary.elements_updated, 1u);
    // The element was found by its id, so this is an update and no stitch.
    EXPECT_EQ(summary.stitched, 0u);
    const model::Element& t = element(model, "t");
    EXPECT_EQ(t.kind, model::ElementKind::dataset);
    EXPECT_EQ(t.name, "");
    EXPECT_EQ(t.description, "keep");
    EXPECT_EQ(t.technology, "delta");
    EXPECT_EQ(t.icon, "i");
    EXPECT_EQ(t.parent, "t0");
    ASSERT_EQ(t.columns.size(), 1u);
    // Both "stale" entries go, which leaves "a"; then "b" is appended once, its second mention
    // being present by then.
    EXPECT_EQ(t.tags, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(t.properties, (base::json::TextMap{{"source", "s"}, {"x", "1"}, {"y", "kept"}}));
}

} // namespace
} // namespace quav::core::merge
