/*
 * Merges imports into models and checks three things: the model that results, the summary of
 * counts, and which views were laid out. Small cases are written as JSON and parsed by the helpers
 * `model_from` and `import_from`, while the two large ones are built in loops. Where a test asks
 * what a merge left alone, it takes a clone first and compares against it, by value or by shared
 * record. A recording layout stands in for the real one where a test needs to know which views
 * were laid out. The tests share only constant texts, so they can run in any order.
 */
#include "core/merge/merge_model.hpp"

#include "core/merge/merge_test_support.hpp"
#include "core/model/document.hpp"
#include "core/model/ids.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace quav::core::merge {
namespace {

using namespace testing;
using model::Model;

// A warehouse as one source left it, and a re-sync of it by another source: a table it shares
// through a two-key identity value, a new schema whose parent was stitched, lines (one with
// lineage lists spaced around the commas), and a view.
constexpr std::string_view kWarehouse = R"({"name":"W","next_id":10,"elements":[
  {"id":"db-1","kind":"database","name":"Sales","properties":{"source":"snowflake","key.sqldb":"sales"}},
  {"id":"tbl-2","kind":"table","name":"orders","parent":"db-1","properties":{"source":"snowflake","key.sqlobj":"sales.orders"}},
  {"id":"app-3","kind":"application","name":"Shop"}
]})";

// Two of the three elements meet the model through their keys. "SALES" meets "sales" on db-1
// although the case differs, and for sq:orders one value of the list "Sales.Orders, dw.orders" is
// enough to meet tbl-2. sq:staging has no key and is added under its own id. Parents, line ends,
// lineage lists, the view and the scope all use the sq: ids, so each has to be translated by the
// merge.
constexpr std::string_view kResync = R"({"source":"sqlserver","scope_ids":["sq:db"],"elements":[
  {"id":"sq:db","kind":"database","name":"SALES","description":"from the server","properties":{"key.sqldb":"SALES"}},
  {"id":"sq:orders","kind":"table","name":"Orders","parent":"sq:db","properties":{"key.sqlobj":"Sales.Orders, dw.orders"}},
  {"id":"sq:staging","kind":"schema","name":"staging","parent":"sq:db","tags":["raw"]}
],"relationships":[
  {"source":"sq:orders","target":"app-3","kind":"reads","label":"orders feed",
   "properties":{"lineage.inputs":"sq:db , sq:staging"}},
  {"source":"sq:staging","target":"sq:orders","kind":"data_flow"}
],"views":[{"id":"view-sq","name":"Server","viewpoint":"data_flow","element_ids":["sq:db","sq:orders","sq:staging"]}]})";

// The first merge adds sq:staging, stitches and updates the database and the table, and adds both
// lines, which gives 1, 2, 2 and 2. The second must recognise all of it again, including elements
// whose sq: ids the model does not hold.
TEST(MergeModel, SecondIdenticalImportChangesNothingAndCountsOnlyItsViews) {
    Model model = model_from(kWarehouse);
    RecordingLayout layout;
    const MergeSummary first = merged(model, kResync, layout.steps());
    EXPECT_EQ(first.elements_added, 1u);
    EXPECT_EQ(first.elements_updated, 2u);
    EXPECT_EQ(first.stitched, 2u);
    EXPECT_EQ(first.relationships_added, 2u);
    EXPECT_EQ(layout.laid_out, std::vector<std::string>{"view-sq"});

    const Model after_first = model::clone_model(model);
    const std::string text_after_first = model::model_to_json(model);
    const MergeSummary second = merged(model, kResync, layout.steps());

    // Comparing whole summaries holds every other count at its default, so a count that moves on a
    // repeated import fails here without a check of its own. Views are the exception: they are
    // listed each time the import asks for them, changed or not.
    MergeSummary only_views;
    only_views.views = {"view-sq"};
    EXPECT_EQ(second, only_views);
    EXPECT_TRUE(model == after_first);
    EXPECT_EQ(model::model_to_json(model), text_after_first);
    // The recorder is shared by both merges and adds up over them, so a size of 1 means the second
    // merge laid out nothing.
    EXPECT_EQ(layout.laid_out.size(), 1u) << "an unchanged view is not laid out again";
}

TEST(MergeModel, StitchCarriesThroughParentsLinesViewsAndScope) {
    Model model = model_from(kWarehouse);
    RecordingLayout layout;
    merged(model, kResync, layout.steps());

    // The import gives sq:db as the parent, an id that never enters the model. If the parent were
    // stored untranslated it would name no element, and the new schema would lose its place under
    // the database.
    EXPECT_EQ(element(model, "sq:staging").parent, "db-1");
    EXPECT_EQ(model::find_element(model, "sq:db"), nullptr);
    EXPECT_EQ(model::find_element(model, "sq:orders"), nullptr);

    ASSERT_EQ(model.relationships.size(), 2u);
    EXPECT_EQ(model.relationships[0]->source, "tbl-2");
    // The list arrives as "sq:db , sq:staging". Each entry is trimmed and translated by itself:
    // sq:db becomes db-1, sq:staging stays because it was added under that id, and the two are
    // joined again with a bare comma.
    EXPECT_EQ(model.relationships[0]->properties.at("lineage.inputs"), "db-1,sq:staging");
    EXPECT_EQ(model.relationships[0]->properties.at("source"), "sqlserver");
    EXPECT_EQ(model.relationships[1]->target, "tbl-2");

    const model::View* view = model::find_view(model, "view-sq");
    ASSERT_NE(view, nullptr);
    std::vector<std::string> placed;
    for (const auto& node : view->nodes) placed.push_back(node.element);
    // The nodes follow the order of the view's `element_ids`, with the stitched ids replaced by
    // the ones the model holds.
    EXPECT_EQ(placed, (std::vector<std::string>{"db-1", "tbl-2", "sq:staging"}));
}

// The merge reads the import and leaves it as it came, its stitched lines, lineage lists, views
// and scope included, whether it adds, stitches or updates: the import tail merges the same import
// again into a document that changed meanwhile, and that merge must see what the source delivered,
// not what the first merge made of it.
TEST(MergeModel, LeavesTheImportAsItCameSoThatItCanBeMergedAgain) {
    // The second a re-sync that relabels the line to the application: an update of a line.
    std::string relabelled(kResync);
    // Both labels are 11 characters long, so only the label changes and the rest of the JSON stays
    // as it was.
    relabelled.replace(relabelled.find("orders feed"), 11, "orders read");
    // The explicit `string_view` gives both entries of the list one type. It points into
    // `relabelled`, which therefore must not change or go out of scope while the loop runs.
    for (const std::string_view second : {kResync, std::string_view(relabelled)}) {
        Model model = model_from(kWarehouse);
        RecordingLayout layout;
        // The first round adds and stitches. The second finds everything present and either
        // changes nothing (kResync again) or updates one line (the relabelled text), so the import
        // is checked after each of these paths.
        for (const std::string_view text : {kResync, second}) {
            const ImportResult import = import_from(text);
            // A second parse of the same text gives a copy that shares nothing with the import
            // handed to the merge, so a change made to the import cannot show up in both.
            const ImportResult as_it_came = import_from(text);
            ASSERT_TRUE(merge_model(model, import, layout.steps()).has_value());
            EXPECT_EQ(import, as_it_came) << text;
        }
        ASSERT_EQ(model.relationships.size(), 2u);
        EXPECT_EQ(model.relationships[0]->label, second == kResync ? "orders feed" : "orders read");
        EXPECT_EQ(model.relationships[0]->properties.at("lineage.inputs"), "db-1,sq:staging");
    }
}

// A report tool naming a catalog table by the catalog's own id meets that table; it does not
// take it over, so the catalog's next scan still finds it stale when it is gone.
TEST(MergeModel, AnotherSourceUnderTheSameIdMeetsTheElementWithoutTakingItOver) {
    // The first two elements belong to the source "databricks", while "mine" names no source. The
    // same import from "powerbi" then delivers the table and "mine" under the ids they already
    // have, so the only thing that decides between them is who owns the element.
    Model model = model_from(R"({"name":"M","next_id":10,"elements":[
      {"id":"uc:main","kind":"catalog","name":"main","properties":{"source":"databricks"}},
      {"id":"uc:main.sales.orders","kind":"table","name":"Orders","technology":"Delta table","parent":"uc:main",
       "properties":{"source":"databricks"}},
      {"id":"mine","kind":"table","name":"Mine","technology":"Old"}
    ]})");
    RecordingLayout layout;
    merged(model, R"({"source":"powerbi","elements":[
      {"id":"uc:main.sales.orders","kind":"table","name":"orders","technology":"Power BI table",
       "properties":{"uc.full_name":"main.sales.orders"}},
      {"id":"mine","kind":"table","name":"Mine","technology":"New"}
    ]})", layout.steps());
    const auto& orders = element(model, "uc:main.sales.orders");
    // The owner's name and technology stand against "orders" and "Power BI table", yet a property
    // the element did not have, `uc.full_name`, is still added. Another source may fill gaps but
    // not overwrite.
    EXPECT_EQ(orders.name, "Orders");
    EXPECT_EQ(orders.technology, "Delta table");
    EXPECT_EQ(orders.properties.at("source"), "databricks");
    EXPECT_EQ(orders.properties.at("uc.full_name"), "main.sales.orders");
    EXPECT_EQ(element(model, "mine").technology, "New") << "an element of no source is updated by id";
    // An element without a source takes the one of the import that updates it, so from here on
    // "mine" belongs to "powerbi".
    EXPECT_EQ(element(model, "mine").properties.at("source"), "powerbi");

    // The catalog's next scan returns uc:main but not the table inside it. Had the report tool's
    // merge changed the table's `source`, this scan would no longer count the table as its own and
    // would leave it untagged.
    merged(model, R"({"source":"databricks","scope_ids":["uc:main"],
      "elements":[{"id":"uc:main","kind":"catalog","name":"main"}]})", layout.steps());
    // The element is looked up again because a merge may put a new record in place of a changed
    // one, and `orders` above refers to the record from before this merge.
    const auto& tags = element(model, "uc:main.sales.orders").tags;
    EXPECT_NE(std::ranges::find(tags, "stale"), tags.end());
}

TEST(MergeModel, NewLineIdsSkipIdsHeldByAnyRecord) {
    // rel-11 is taken by an element, so the counter moves on, as it does everywhere else.
    Model model = model_from(R"({"name":"M","next_id":10,"elements":[
      {"id":"a","kind":"application","name":"A"},{"id":"rel-11","kind":"application","name":"B"}]})");
    // The clone is taken before the merge, so both models start from the same counter and `new_id`
    // on the clone tells which ids the merge should have given. With `next_id` 10 the first
    // candidate is rel-11, which element B holds, so the lines get rel-12 and rel-13.
    Model reference = model::clone_model(model);
    const MergeSummary summary = merged(model, R"({"source":"s","relationships":[
      {"source":"a","target":"rel-11"},{"source":"rel-11","target":"a"}]})");
    EXPECT_EQ(summary.relationships_added, 2u);
    ASSERT_EQ(model.relationships.size(), 2u);
    const std::string first = model::new_id(reference, "rel");
    // The clone must hold the first line before it is asked for the second id, as the merged model
    // did at that point.
    reference.relationships.push_back(model::share(model::Relationship{.id = first}));
    EXPECT_EQ(model.relationships[0]->id, first);
    EXPECT_EQ(model.relationships[1]->id, model::new_id(reference, "rel"));
    // This holds only after exactly two `new_id` calls on the clone, the second of them in the
    // check just above.
    EXPECT_EQ(model.next_id, reference.next_id);
}

// A large import's lines are decided one by one and built a batch at a time on several threads:
// every line stands at its place in the import's order under the next free id (one an element
// holds, in a later batch, is passed over), and a line that repeats one of this import, built
// already or not yet, updates that line.
TEST(MergeModel, ALargeImportsLinesKeepTheirOrderIdsAndRepeats) {
    constexpr std::size_t kEnds = 1000;
    constexpr std::size_t kLines = 140'000;
    ImportResult import;
    import.source = "s";
    for (std::size_t i = 0; i < kEnds; ++i)
        import.elements.push_back(model::new_element(fmt::format("e{}", i), model::ElementKind::component, "E"));
    for (std::size_t i = 0; i < kLines / kEnds; ++i)
        import.elements.push_back(model::new_element(fmt::format("t{}", i), model::ElementKind::component, "T"));
    import.elements.push_back(model::new_element("rel-70000", model::ElementKind::component, "Held"));
    const auto line = [](std::size_t k, std::string_view label) {
        return ImportRelationship{.source = fmt::format("e{}", k % kEnds), .target = fmt::format("t{}", k / kEnds),
                                  .label = label, .technology = {}, .properties = {}, .kind = model::RelKind::uses};
    };
    // Each repeat: the line it repeats, where it stands in the import, and its new label.
    struct Repeat {
        std::size_t line;
        std::size_t after;
        std::string_view label;
    };
    constexpr Repeat kRepeats[] = {
        {10, 20, "in the same batch, not built yet"},
        {0, kLines, "built in the first batch"},
        {139'999, kLines, "built in the last batch"},
        {70'000, 70'001, "in a later batch, not built yet"},
    };
    for (std::size_t k = 0; k < kLines; ++k) {
        import.relationships.push_back(line(k, ""));
        // Repeats with `after` equal to `kLines` are left to the loop below. Without the second
        // condition the last round (k = 139,999) would add them too, and they would stand in the
        // import twice.
        for (const Repeat& repeat : kRepeats)
            if (repeat.after == k + 1 && repeat.after < kLines) import.relationships.push_back(line(repeat.line, repeat.label));
    }
    for (const Repeat& repeat : kRepeats)
        if (repeat.after == kLines) import.relationships.push_back(line(repeat.line, repeat.label));

    Model model = model_from(R"({"name":"M"})");
    // Empty steps mean no linking, and the import asks for no view, so the counts come from its
    // elements and lines alone.
    const auto summary = merge_model(model, import, {});
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(summary->relationships_added, kLines);
    // Each of the four repeats carries a label its line did not have, so each counts as one update
    // and none as an added line.
    EXPECT_EQ(summary->relationships_updated, std::size(kRepeats));
    ASSERT_EQ(model.relationships.size(), kLines);
    std::size_t number = 0;
    std::size_t wrong = 0;
    for (std::size_t k = 0; k < kLines; ++k) {
        do ++number;
        while (number == 70'000);
        const model::Relationship& made = *model.relationships[k];
        const ImportRelationship expected = line(k, "");
        if (made.id != fmt::format("rel-{}", number) || made.source != expected.source || made.target != expected.target)
            ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(model.next_id, number);
    for (const Repeat& repeat : kRepeats) EXPECT_EQ(model.relationships[repeat.line]->label, repeat.label);
    EXPECT_EQ(model.relationships[11]->label, "");
}

// The records of a large import's new elements are made ahead on several threads; an element met
// again in the import (by its id, or by a token of one held or added before it) is matched as it
// comes and added no second time.
TEST(MergeModel, ALargeImportsElementsAreAddedOnceAndMatchedAsTheyCome) {
    constexpr std::size_t kCount = 30'000;
    ImportResult import;
    import.source = "s";
    std::size_t repeats = 0;
    for (std::size_t i = 0; i < kCount; ++i) {
        std::string id = fmt::format("e{}", i);
        std::string name = fmt::format("E{}", i);
        std::string token = fmt::format("obj{}", i);
        // Three elements in each thousand meet another one. Number 500 carries the token of the
        // element the model held, 700 the token of 699, and 999 comes under the id of 499. Over
        // 30,000 elements that makes 30 of each kind.
        switch (i % 1000) {
        case 500: token = "shared"; break;              // the element the model held
        case 700: token = fmt::format("obj{}", i - 1); break; // the one just before it
        case 999:
            id = fmt::format("e{}", i - 500);           // an id the import gave before
            name = "again";
            ++repeats;
            break;
        default: break;
        }
        model::Element element = model::new_element(id, model::ElementKind::table, name);
        element.properties["key.sqlobj"] = token;
        import.elements.push_back(std::move(element));
    }
    Model model = model_from(R"({"name":"M","elements":[{"id":"held","kind":"table","name":"Held",
        "properties":{"source":"s","key.sqlobj":"shared"}}]})");
    const auto summary = merge_model(model, import, {});
    ASSERT_TRUE(summary.has_value());
    // Only the repeated ids were counted, but each of the three kinds occurs once per thousand, so
    // 3 * 30 = 90 elements are matched. That leaves 29,910 added, and 29,911 in the model with the
    // held one.
    const std::size_t matched = 3 * repeats;
    EXPECT_EQ(summary->elements_added, kCount - matched);
    ASSERT_EQ(model.elements.size(), 1 + kCount - matched);
    std::size_t wrong = 0;
    // Starts at 1 because the held element keeps index 0 and was not added by this import.
    for (std::size_t i = 1; i < model.elements.size(); ++i) {
        const model::Element& added = *model.elements[i];
        const auto source = added.properties.find("source");
        if (source == added.properties.end() || source->second != "s" || added.id == "e500" || added.id == "e700") ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(model.elements[0]->id, "held");
    const auto position = [&](std::string_view id) {
        return std::ranges::find(model.elements, id, [](const auto& element) { return std::string_view(element->id); }) -
               model.elements.begin();
    };
    // Number 999 came as e499 with the name "again", and number 29,999 as e29499. Both are updates
    // by id from the same source, so the later name wins, at the start of the import and at its
    // end.
    EXPECT_EQ(model.elements[static_cast<std::size_t>(position("e499"))]->name, "again");
    EXPECT_EQ(model.elements[static_cast<std::size_t>(position("e29499"))]->name, "again");
    EXPECT_EQ(model.elements[static_cast<std::size_t>(position("e1"))]->name, "E1");
}

TEST(MergeModel, LinesThatRepeatDanglingOrLoopAreNotAdded) {
    Model model = model_from(R"({"name":"M","elements":[
      {"id":"a","kind":"application","name":"A","properties":{"key.host":"h1"}},
      {"id":"b","kind":"application","name":"B"}],
      "relationships":[{"id":"rel-1","kind":"calls","source":"a","target":"b","label":"old",
        "technology":"http","properties":{"keep":"1","port":"80"}}]})");
    // x1 and x2 both carry the host key of "a" (again without regard to case), so both become "a".
    // The line between them then runs from "a" to "a" and is dropped as a loop, although its ends
    // differ in the import. The line to "nowhere" is dropped because no element has that id.
    const MergeSummary summary = merged(model, R"({"source":"s","elements":[
      {"id":"x1","kind":"server","name":"X","properties":{"key.host":"H1"}},
      {"id":"x2","kind":"server","name":"X again","properties":{"key.host":"h1"}}
    ],"relationships":[
      {"source":"a","target":"b","kind":"calls","label":"","properties":{"port":"443"}},
      {"source":"x1","target":"x2","kind":"uses"},
      {"source":"a","target":"nowhere","kind":"uses"},
      {"source":"b","target":"a","kind":"reads","label":"first"},
      {"source":"b","target":"a","kind":"reads","label":"second"}
    ]})");

    EXPECT_EQ(summary.relationships_added, 1u);
    // One update is the line to rel-1, which the model held. The other is the second "reads" line,
    // which meets the first one added by this same import.
    EXPECT_EQ(summary.relationships_updated, 2u);
    ASSERT_EQ(model.relationships.size(), 2u);
    const model::Relationship& kept = *model.relationships[0];
    EXPECT_EQ(kept.label, "old") << "an empty imported label leaves the label";
    EXPECT_EQ(kept.technology, "http");
    // Properties merge key by key: "keep" is not in the import and stays, "port" takes the new
    // value, and "source" is set from the import.
    EXPECT_EQ(kept.properties, (base::json::TextMap{{"keep", "1"}, {"port", "443"}, {"source", "s"}}));
    EXPECT_EQ(model.relationships[1]->label, "second");
}

// Keys are told apart by their column pairs: a film's language and its original language stay two
// lines, a key to its own table is kept, and a second run adds neither again. Lines without
// pairs still fold.
TEST(MergeModel, KeysWithTheirOwnColumnPairsStayApartAndMayPointAtTheirOwnTable) {
    Model model = model_from(R"({"name":"M","elements":[
      {"id":"film","kind":"table","name":"film"},{"id":"language","kind":"table","name":"language"},
      {"id":"emp","kind":"table","name":"emp"}]})");
    constexpr std::string_view kImport = R"({"source":"s","relationships":[
      {"source":"film","target":"language","kind":"references","properties":{"columns":"language_id>language_id"}},
      {"source":"film","target":"language","kind":"references",
       "properties":{"columns":"original_language_id>language_id"}},
      {"source":"emp","target":"emp","kind":"references","properties":{"columns":"boss>id"}},
      {"source":"film","target":"language","kind":"references","label":"no pairs"},
      {"source":"film","target":"language","kind":"references","label":"folded"},
      {"source":"emp","target":"emp","kind":"uses"}]})";
    const MergeSummary first = merged(model, kImport);
    // Two film lines with different `columns`, the key from emp to itself, and one film line
    // without pairs make four. The line labelled "folded" updates that last one. The "uses" line
    // from emp to emp has no column pairs and is dropped as a loop.
    EXPECT_EQ(first.relationships_added, 4u);
    EXPECT_EQ(first.relationships_updated, 1u);
    ASSERT_EQ(model.relationships.size(), 4u);
    EXPECT_EQ(model.relationships[1]->properties.at("columns"), "original_language_id>language_id");
    EXPECT_EQ(model.relationships[2]->source, "emp");
    EXPECT_EQ(model.relationships[2]->target, "emp");
    EXPECT_EQ(model.relationships[3]->label, "folded");

    const Model before = model::clone_model(model);
    EXPECT_EQ(merged(model, kImport).relationships_added, 0u);
    EXPECT_EQ(model.relationships.size(), before.relationships.size());
}

TEST(MergeModel, LinesRepeatedWithinAnImportCountNothingOnASecondMerge) {
    Model model = model_from(R"({"name":"M","elements":[
      {"id":"a","kind":"application","name":"A"},{"id":"b","kind":"application","name":"B"}]})");
    constexpr std::string_view kImport = R"({"source":"s","relationships":[
      {"source":"b","target":"a","kind":"reads","label":"first","properties":{"n":"1"}},
      {"source":"b","target":"a","kind":"reads","label":"second","properties":{"n":"2"}}]})";
    const MergeSummary first = merged(model, kImport);
    EXPECT_EQ(first.relationships_added, 1u);
    EXPECT_EQ(first.relationships_updated, 1u);

    const Model before = model::clone_model(model);
    // The model holds "second" and n = 2 from the first merge. Applied one by one, the import's
    // first line would change them to "first" and 1 and the second would change them back, giving
    // two updates for no net change. What counts is how the line ends up, so the summary must be
    // empty.
    EXPECT_EQ(merged(model, kImport), MergeSummary{});
    EXPECT_TRUE(model == before);
    // This compares the shared handles and not the values behind them: the clone shares its
    // records with the model, so they stay equal only if the merge put no new record in place.
    EXPECT_EQ(model.relationships[0], before.relationships[0]) << "an unchanged line keeps its shared record";
}

// A table its source delivered before, with something in every field a re-delivery may touch.
constexpr std::string_view kDelivered = R"({"name":"M","elements":[
  {"id":"p","kind":"schema","name":"P"},{"id":"q","kind":"schema","name":"Q"},
  {"id":"t","kind":"table","name":"T","description":"d","technology":"delta","parent":"p","tags":["a","b"],
   "properties":{"source":"s","x":"1","health.rows":"5"},"columns":[{"name":"id","data_type":"int"}]},
  {"id":"u","kind":"table","name":"U","parent":"p","tags":["stale"],"properties":{"source":"s"}}],
  "relationships":[{"id":"rel-1","kind":"reads","source":"t","target":"u","label":"l","technology":"sql",
   "properties":{"source":"s","n":"1"}}]})";

// Each import below delivers the table or its line again, changing one thing at most: whether the
// merge sees a change must not depend on which field holds it.
TEST(MergeModel, ARedeliveryChangesExactlyWhenOneOfItsFieldsDiffers) {
    struct Case {
        std::string_view what;
        std::string_view element; // the imported "t" or "u"
        std::string_view line = R"({"source":"t","target":"u","kind":"reads"})";
        // When set, the import declares that it read all properties starting with "health.", so
        // one it does not deliver is gone and is removed. Otherwise a property missing from the
        // import stays, as the case with empty texts and lists shows for `health.rows`.
        bool health_read_whole = false;
        std::uint64_t updated = 0;
        std::uint64_t lines_updated = 0;
    };
    // Each row shows what counts as a difference. Tags are compared without their order (["b","a"]
    // is no change) and are only added to, so ["a"] keeps "b". Empty texts and lists leave the
    // field alone. Delivering "u" again counts as an update although no field differs, because its
    // "stale" tag goes.
    const Case cases[] = {
        {.what = "the same again",
         .element = R"({"id":"t","kind":"table","name":"T","description":"d","technology":"delta","parent":"p",
           "tags":["b","a"],"properties":{"x":"1","health.rows":"5"},"columns":[{"name":"id","data_type":"int"}]})"},
        {.what = "empty texts and lists leave the fields",
         .element = R"({"id":"t","kind":"table","name":"T","tags":["a"]})"},
        {.what = "a stale table delivered again", .element = R"({"id":"u","kind":"table","name":"U"})", .updated = 1},
        {.what = "kind", .element = R"({"id":"t","kind":"dataset","name":"T"})", .updated = 1},
        {.what = "name", .element = R"({"id":"t","kind":"table","name":"T2"})", .updated = 1},
        {.what = "description", .element = R"({"id":"t","kind":"table","name":"T","description":"e"})", .updated = 1},
        {.what = "technology",
         .element = R"({"id":"t","kind":"table","name":"T","technology":"iceberg"})",
         .updated = 1},
        {.what = "parent", .element = R"({"id":"t","kind":"table","name":"T","parent":"q"})", .updated = 1},
        {.what = "columns",
         .element = R"({"id":"t","kind":"table","name":"T","columns":[{"name":"id","data_type":"bigint"}]})",
         .updated = 1},
        {.what = "a property's value",
         .element = R"({"id":"t","kind":"table","name":"T","properties":{"x":"2"}})",
         .updated = 1},
        {.what = "a new property",
         .element = R"({"id":"t","kind":"table","name":"T","properties":{"y":"1"}})",
         .updated = 1},
        {.what = "a new tag", .element = R"({"id":"t","kind":"table","name":"T","tags":["c"]})", .updated = 1},
        {.what = "a family read whole no longer holding a key",
         .element = R"({"id":"t","kind":"table","name":"T"})",
         .health_read_whole = true,
         .updated = 1},
        {.what = "a family read whole holding its key",
         .element = R"({"id":"t","kind":"table","name":"T","properties":{"health.rows":"5"}})",
         .health_read_whole = true},
        {.what = "the line with empty texts",
         .element = R"({"id":"t","kind":"table","name":"T"})",
         .line = R"({"source":"t","target":"u","kind":"reads","properties":{"n":"1"}})"},
        {.what = "the line's label",
         .element = R"({"id":"t","kind":"table","name":"T"})",
         .line = R"({"source":"t","target":"u","kind":"reads","label":"m"})",
         .lines_updated = 1},
        {.what = "the line's technology",
         .element = R"({"id":"t","kind":"table","name":"T"})",
         .line = R"({"source":"t","target":"u","kind":"reads","technology":"jdbc"})",
         .lines_updated = 1},
        {.what = "a line property",
         .element = R"({"id":"t","kind":"table","name":"T"})",
         .line = R"({"source":"t","target":"u","kind":"reads","properties":{"n":"2"}})",
         .lines_updated = 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Model model = model_from(kDelivered);
        const Model before = model::clone_model(model);
        ImportResult import =
            import_from(fmt::format(R"({{"source":"s","elements":[{}],"relationships":[{}]}})", c.element, c.line));
        if (c.health_read_whole) import.property_families = {"health."};
        auto summary = merge_model(model, std::move(import), {});
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary->elements_updated, c.updated);
        EXPECT_EQ(summary->relationships_updated, c.lines_updated);
        // Ties the counts to the model in both directions: a change that was not counted fails
        // here, and so does a counted update that changed nothing.
        EXPECT_EQ(model == before, c.updated == 0 && c.lines_updated == 0);
        for (std::size_t i = 0; i < model.elements.size(); ++i) {
            // `same` compares the handles, and the check below compares it with equality of the
            // values. It fails if an unchanged element was copied, and also if a changed one was
            // altered in the record that the clone still shares.
            const bool same = model.elements[i] == before.elements[i];
            EXPECT_EQ(same, *model.elements[i] == *before.elements[i])
                << "an unchanged element keeps its shared record";
        }
    }
}

// "old" is not part of the import, yet its parent "gone" is cleared as well: the rule covers the
// whole model after the merge, not just the elements that were delivered.
TEST(MergeModel, ParentsThatNameNoElementAreCleared) {
    Model model = model_from(R"({"name":"M","elements":[
      {"id":"old","kind":"table","name":"T","parent":"gone"},
      {"id":"keep","kind":"database","name":"D"}]})");
    merged(model, R"({"source":"s","elements":[
      {"id":"new","kind":"table","name":"N","parent":"missing"},
      {"id":"child","kind":"table","name":"C","parent":"keep"}]})");
    EXPECT_EQ(element(model, "old").parent, std::nullopt);
    EXPECT_EQ(element(model, "new").parent, std::nullopt);
    EXPECT_EQ(element(model, "child").parent, "keep");
}

// Elements of source "s" under host h (db in h, t in db), one of another source, and one of
// source "s" outside the host; the run returns only "seen".
constexpr std::string_view kStaleModel = R"({"name":"M","elements":[
  {"id":"h","kind":"server","name":"H","properties":{"source":"s"}},
  {"id":"db","kind":"database","name":"D","parent":"h","properties":{"source":"s"}},
  {"id":"t","kind":"table","name":"T","parent":"db","tags":["stale"],"properties":{"source":"s"}},
  {"id":"other","kind":"table","name":"O","parent":"db","properties":{"source":"S"}},
  {"id":"outside","kind":"table","name":"X","properties":{"source":"s"}},
  {"id":"seen","kind":"table","name":"Seen","parent":"db","properties":{"source":"s"}}]})";

TEST(MergeModel, StaleOnlyForTheSourceInsideTheScope) {
    struct Case {
        const char* scope;
        std::uint64_t count;
        std::vector<std::string> stale_ids;
    };
    // The scope id itself belongs to the scope, so ["h"] reaches h, db and t. "other" stays out
    // because its source "S" differs from "s" in case, and "outside" because it has no parent. The
    // count covers elements still missing, so "t" is counted although it was tagged before. With
    // no scope, or one that names no element, nothing is tagged and the old tag on "t" stays.
    const Case cases[] = {
        {"[]", 0, {"t"}},
        {R"(["h"])", 3, {"h", "db", "t"}},
        {R"(["db"])", 2, {"db", "t"}},
        {R"(["t"])", 1, {"t"}},
        {R"(["nothing"])", 0, {"t"}},
    };
    for (const Case& c : cases) {
        Model model = model_from(kStaleModel);
        const std::string import = std::string(R"({"source":"s","scope_ids":)") + c.scope +
                                   R"(,"elements":[{"id":"seen","kind":"table","name":"Seen","parent":"db"}]})";
        const MergeSummary summary = merged(model, import);
        EXPECT_EQ(summary.stale, c.count) << c.scope;
        std::vector<std::string> stale;
        for (const auto& e : model.elements) {
            const auto n = std::count(e->tags.begin(), e->tags.end(), "stale");
            EXPECT_LE(n, 1) << e->id << " carries the tag twice";
            if (n) stale.push_back(e->id);
        }
        EXPECT_EQ(stale, c.stale_ids) << c.scope;
    }
}

TEST(MergeModel, StaleScopeFollowsNestingCyclesWithoutLooping) {
    Model model = model_from(R"({"name":"M","elements":[
      {"id":"a","kind":"table","name":"A","parent":"b","properties":{"source":"s"}},
      {"id":"b","kind":"table","name":"B","parent":"a","properties":{"source":"s"}},
      {"id":"c","kind":"table","name":"C","parent":"a","properties":{"source":"s"}},
      {"id":"d","kind":"table","name":"D","parent":"d","properties":{"source":"s"}}]})");
    // From b the scope reaches a, from a it reaches b again and c, so a walk that did not remember
    // where it had been would never end. The count of 3 also shows that b is not counted twice.
    // "d" is its own parent and lies outside the scope.
    EXPECT_EQ(merged(model, R"({"source":"s","scope_ids":["b"]})").stale, 3u);
    EXPECT_TRUE(element(model, "d").tags.empty());
}

TEST(MergeModel, ViewsAreCreatedThinnedAndLaidOutOnlyWhenNodesWereAdded) {
    Model model = model_from(R"({"name":"M","elements":[
      {"id":"a","kind":"application","name":"A"},{"id":"b","kind":"application","name":"B"}],
      "views":[{"id":"v","name":"Mine","viewpoint":"custom","description":"kept",
        "nodes":[{"element":"a","x":5,"y":6},{"element":"b","x":7,"y":8}]}]})");
    RecordingLayout layout;
    // "v" exists and loses a node, "empty" is new with no known element, and "fresh" is new with
    // two. The repeated ids and the unknown "ghost" must not produce nodes.
    const MergeSummary summary = merged(model, R"({"source":"s","views":[
      {"id":"v","name":"Renamed","viewpoint":"data_flow","element_ids":["a","a","ghost"]},
      {"id":"empty","name":"Nothing known","element_ids":["ghost"]},
      {"id":"fresh","name":"Fresh","description":"d","viewpoint":"integration","element_ids":["b","a","b"]}]})",
                                        layout.steps());

    EXPECT_EQ(summary.views, (std::vector<std::string>{"v", "empty", "fresh"}));
    // "v" only lost a node, so it is not laid out and the user's positions survive. A view the
    // merge creates is laid out even when it ends up without nodes, as "empty" does.
    EXPECT_EQ(layout.laid_out, (std::vector<std::string>{"empty", "fresh"}));
    const model::View& thinned = *model::find_view(model, "v");
    EXPECT_EQ(thinned.name, "Mine");
    EXPECT_EQ(thinned.description, "kept");
    ASSERT_EQ(thinned.nodes.size(), 1u);
    // The node for "a" keeps its place at 5, 6, and the view keeps its own name and description
    // over the imported ones.
    EXPECT_EQ(thinned.nodes[0], model::place_node("a", 5, 6));
    EXPECT_TRUE(model::find_view(model, "empty")->nodes.empty());
    const model::View& fresh = *model::find_view(model, "fresh");
    EXPECT_EQ(fresh.viewpoint, model::Viewpoint::integration);
    EXPECT_EQ(fresh.description, "d");
    // The nodes stand in the order in which their ids first appear, with the second "b" dropped.
    // They are still at 0, 0, where the merge puts new nodes, because the recording layout moves
    // nothing.
    EXPECT_EQ(fresh.nodes, (std::vector<model::Node>{model::place_node("b", 0, 0), model::place_node("a", 0, 0)}));
}

TEST(MergeModel, NewViewsAreLaidOutByTheAutomaticLayoutUnlessAnotherIsGiven) {
    Model model = model_from(R"({"name":"M","elements":[
      {"id":"a","kind":"application","name":"A"},{"id":"b","kind":"database","name":"B"}],
      "relationships":[{"id":"rel-1","kind":"reads","source":"a","target":"b"}]})");
    merged(model, R"({"source":"s","views":[{"id":"v","name":"V","element_ids":["a","b"]}]})");
    const model::View& view = *model::find_view(model, "v");
    ASSERT_EQ(view.nodes.size(), 2u);
    // Asks only that the two boxes differ in x or y, so the test does not depend on the exact
    // coordinates the automatic layout picks.
    EXPECT_FALSE(view.nodes[0].x == view.nodes[1].x && view.nodes[0].y == view.nodes[1].y)
        << "both boxes left on one spot";
}

TEST(MergeModel, LayoutFailureStopsTheMergeWithItsError) {
    Model model = model_from(R"({"name":"M","elements":[{"id":"a","kind":"application","name":"A"}]})");
    MergeSteps steps;
    steps.layout = [](Model&, std::string_view) -> model::CoreResult<void> {
        return std::unexpected(model::CoreError::invalid("no layout"));
    };
    bool linked = false;
    // Records whether the linking step ran. It must not have: linking comes after the views, so a
    // failed layout ends the merge before it.
    steps.link_ml_assets = [&](Model&) {
        linked = true;
        return std::uint64_t{0};
    };
    auto summary = merge_model(model, import_from(R"({"source":"s","views":[{"id":"v","name":"V"}]})"), steps);
    ASSERT_FALSE(summary);
    EXPECT_EQ(summary.error(), model::CoreError::invalid("no layout"));
    EXPECT_FALSE(linked);
}

TEST(MergeModel, MachineLearningLinksCountAsAddedLines) {
    Model model = model_from(R"({"name":"M"})");
    MergeSteps steps;
    // Returns a number without adding any line. The summary must then show 3, since the merge adds
    // the returned number to its own count, here 0, and does not count the lines itself.
    steps.link_ml_assets = [](Model&) { return std::uint64_t{3}; };
    auto summary = merge_model(model, import_from(R"({"source":"s"})"), steps);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->relationships_added, 3u);
}

TEST(MergeModel, NewViewHasTheUsualDefaults) {
    const model::View view = new_view("view-1", "Overview", model::Viewpoint::container);
    // The text has no entry for the description, the properties or `show_fields`, since the writer
    // leaves them out at their defaults. The list of nodes is written even when it is empty.
    EXPECT_EQ(base::json::to_text(view, base::json::Layout::compact),
              R"({"id":"view-1","name":"Overview","viewpoint":"container","nodes":[]})");
}

} // namespace
} // namespace quav::core::merge
