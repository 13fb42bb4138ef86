// The reference-architecture planner: lanes by rule, group boxes, order within lanes, summary
// rows and the cloud guess.
#include "core/planner/reference_plan.hpp"

#include "core/edit/edit_test_support.hpp"
#include "core/sample/stress_model.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace quav::core::planner {
namespace {

using vocabulary::ElementKind;
using vocabulary::Lane;
using vocabulary::RelKind;
namespace testing = edit::testing;

// The parent id is stored without a check, so it may name an element added later, or the element
// itself; the cycle cases rely on that. Elements are appended in call order, and the left-out
// expectations rely on that order too.
void add(model::Model& model, std::string id, ElementKind kind, std::string name, std::string technology = {},
         std::optional<std::string> parent = std::nullopt, base::json::TextMap properties = {}) {
    model::Element element = model::new_element(std::move(id), kind, std::move(name));
    element.technology = std::move(technology);
    element.parent = std::move(parent);
    element.properties = std::move(properties);
    model.elements.push_back(model::share(std::move(element)));
}

// Neither end has to exist in the model. The id comes from the number of lines so far, which stays
// unique as long as no relationship is removed.
void link(model::Model& model, std::string source, std::string target, RelKind kind = RelKind::data_flow) {
    model::Relationship line;
    line.id = fmt::format("r{}", model.relationships.size());
    line.kind = kind;
    line.source = std::move(source);
    line.target = std::move(target);
    model.relationships.push_back(model::share(std::move(line)));
}

// Unwraps a plan that is expected to succeed. A failure is recorded and an empty plan returned, so
// the caller's own checks still run instead of reading a missing value. A test that expects an
// error has to call plan_reference_architecture itself.
ReferencePlan plan_of(const model::Model& model, PlanOptions options = {}) {
    auto plan = plan_reference_architecture(model, options);
    EXPECT_TRUE(plan.has_value());
    return plan ? *plan : ReferencePlan{};
}

// The lane of the box holding `id` (as its own box or as a member), or "left out".
std::string lane_of(const ReferencePlan& plan, std::string_view id) {
    // A member reports the lane of the box that holds it, not a lane of its own, so for a folded
    // table this shows where its group went.
    for (const PlanBox& box : plan.boxes) {
        if (box.id == id || std::find(box.members.begin(), box.members.end(), id) != box.members.end()) {
            return std::string(vocabulary::lane_name(box.lane));
        }
    }
    // An id that is not in the model at all gives the same answer, so a mistyped id in a case
    // table also reads as left out.
    return "left out";
}

// The pointer reaches into plan.boxes, so the plan must be a named variable that outlives it.
// Members are not searched: an element folded into another box gives nullptr here, while lane_of
// still finds it.
const PlanBox* box_of(const ReferencePlan& plan, std::string_view id) {
    for (const PlanBox& box : plan.boxes) {
        if (box.id == id) return &box;
    }
    return nullptr;
}

// All rules run against one model, because several of them depend on neighbours: parents, data
// lines and trigger lines. An element added here can therefore move another one to a different
// lane.
TEST(ReferencePlan, RulesPutEachKindInItsLane) {
    model::Model model = testing::bare_model();
    add(model, "uc:main.sales", ElementKind::schema, "sales");
    add(model, "t-uc", ElementKind::table, "accounts", {}, "uc:main.sales");
    add(model, "db", ElementKind::database, "Databricks warehouse");
    add(model, "silver", ElementKind::schema, "silver", "delta");
    add(model, "orders", ElementKind::table, "orders gold", "delta", "silver");
    add(model, "path:s3://salesbucket/raw/orders.parquet", ElementKind::table, "orders.parquet", "delta");
    // The table above names its bucket in lower case inside its id, and this element spells it
    // SalesBucket. The match ignores case, so the table becomes a member of this box although it
    // has no parent set.
    add(model, "bucket", ElementKind::storage, "SalesBucket");
    add(model, "trig", ElementKind::pipeline, "Nightly");
    add(model, "target", ElementKind::application, "Shop");
    link(model, "trig", "target", RelKind::triggers);
    add(model, "sched:p", ElementKind::pipeline, "Nightly");
    add(model, "sched:a", ElementKind::application, "Timer");
    add(model, "dbx", ElementKind::container, "Compute", "Databricks");
    add(model, "dbx-jobs", ElementKind::container, "Databricks jobs", "Databricks");
    add(model, "room", ElementKind::server, "Partner clean room");
    // A ref.lane property overrides what the kind and name would give. Case and surrounding space
    // don't matter here: "Gold " is read as gold.
    add(model, "pin-gold", ElementKind::server, "Pinned", {}, std::nullopt, {{"ref.lane", "Gold "}});
    add(model, "pin-none", ElementKind::report, "Dropped", {}, std::nullopt, {{"ref.lane", "NoNe"}});
    // A pin that is present but names no lane leaves the element out; it does not fall back to the
    // rules. An unpinned report does get a box, as the workspace test shows, so empty text differs
    // from having no property.
    add(model, "pin-empty", ElementKind::report, "Empty pin", {}, std::nullopt, {{"ref.lane", ""}});
    // The whole value has to be a lane name. Containing the word storage is not enough.
    add(model, "pin-two", ElementKind::report, "Two words", {}, std::nullopt, {{"ref.lane", "lakehouse storage"}});
    add(model, "bi", ElementKind::software_system, "Power BI");
    add(model, "ai", ElementKind::service, "Azure AI Search");
    add(model, "train", ElementKind::pipeline, "Model training");
    add(model, "check", ElementKind::pipeline, "Constraint checker");
    add(model, "erp", ElementKind::software_system, "ERP");
    link(model, "erp", "check");
    // This pipeline has an input from outside the lakehouse and an output into it, which is what
    // makes it ingest.
    link(model, "check", "t-uc");
    add(model, "laws", ElementKind::software_system, "Tax laws portal");
    add(model, "note", ElementKind::note, "A note");
    add(model, "self", ElementKind::table, "loop", "Delta", "self"); // its own parent
    // With c2 below, each is the other's parent, so a walk up the parents has no root to stop at.
    // Planning must still end, and c1 must still take gold from the name of its schema.
    add(model, "c1", ElementKind::table, "c1", "Delta", "c2");        // a nesting cycle
    add(model, "c2", ElementKind::schema, "gold", "Delta", "c1");

    const ReferencePlan plan = plan_of(model);
    struct Case {
        const char* id;
        const char* lane;
    };
    const Case cases[] = {
        {"t-uc", "storage"},          // a uc: schema makes its table lakehouse data
        {"db", "source"},             // a database is never lakehouse data
        {"orders", "silver"},         // the schema's name decides before the table's own
        {"path:s3://salesbucket/raw/orders.parquet", "bronze"},
        {"trig", "orchestration"},    // triggers, no data lines
        {"sched:p", "orchestration"}, // through the pipeline rule, not linked
        {"sched:a", "integrate"},
        {"dbx", "left out"},
        {"dbx-jobs", "source"},
        {"room", "collaboration"},
        {"pin-gold", "gold"},
        {"pin-none", "left out"},
        {"pin-empty", "left out"},
        {"pin-two", "left out"},
        {"bi", "analysis"},
        {"ai", "integrate"},
        {"train", "process"},
        {"check", "ingest"}, // reads outside the lakehouse; "train" inside "constraint" is no word
        {"laws", "source"},
        {"note", "left out"},
        {"self", "storage"},
        {"c1", "gold"},
    };
    for (const Case& c : cases) EXPECT_EQ(lane_of(plan, c.id), c.lane) << c.id;
    // The lane alone would not show the grouping, since lane_of reports bronze whether the table
    // has its own box or is a member. This pins that the bucket is the box and the table its only
    // member.
    const PlanBox* bucket = box_of(plan, "bucket");
    ASSERT_NE(bucket, nullptr);
    EXPECT_EQ(bucket->members, std::vector<std::string>{"path:s3://salesbucket/raw/orders.parquet"});
}

TEST(ReferencePlan, KeywordsMatchOnlyWhereAWordBegins) {
    struct Case {
        const char* text;
        const char* keyword;
        bool hit;
    };
    // Only the start of the word is tested, so "train" also hits "training"; a keyword such as
    // "adf " carries its own trailing space to demand a word end. In "éentra" the character before
    // the keyword is not ASCII, and it still has to count as part of the word. A digit blocks a
    // match, while a hyphen or a bracket opens a new word.
    const Case cases[] = {
        {"central billing", "entra", false}, {"microsoft entra id", "entra", true}, {"tax laws", "aws", false},
        {"aws glue", "aws", true},           {"constraint checker", "train", false}, {"model-train", "train", true},
        {"adf copy", "adf ", true},          {"éentra", "entra", false},            {"(entra)", "entra", true},
        {"2aws", "aws", false},              {"", "aws", false},                     {"training", "train", true},
    };
    for (const Case& c : cases) EXPECT_EQ(contains_word_start(c.text, c.keyword), c.hit) << c.text;
}

TEST(ReferencePlan, GroupsFoldWorkspacesSchemasAndDatasets) {
    model::Model model = testing::bare_model();
    add(model, "ws7", ElementKind::group, "Busy workspace");
    add(model, "ws6", ElementKind::group, "Quiet workspace");
    // Seven reports fold into the workspace box and the six below do not, so the two loops sit on
    // either side of the threshold. Changing either count loses the boundary.
    for (int i = 0; i < 7; ++i) add(model, fmt::format("a{}", i), ElementKind::report, fmt::format("R{}", i), {}, "ws7");
    for (int i = 0; i < 6; ++i) add(model, fmt::format("b{}", i), ElementKind::report, fmt::format("Q{}", i), {}, "ws6");
    // A dataset under the busy workspace that holds tables: it keeps its own box.
    add(model, "ds", ElementKind::dataset, "Sales model", "Power BI", "ws7");
    add(model, "dt1", ElementKind::table, "Fact", {}, "ds");
    add(model, "dt2", ElementKind::table, "Dim", {}, "ds");
    // Three silver and three gold tables under a schema whose names decide nothing: silver.
    add(model, "uc:cat", ElementKind::catalog, "main");
    // Neither the schema name nor the table name "t" points to a lane, so the pins on the tables
    // are the only votes. The box can have just one lane, although its members are split three to
    // three.
    add(model, "uc:mixed", ElementKind::schema, "mixed", {}, "uc:cat");
    for (int i = 0; i < 3; ++i) {
        add(model, fmt::format("s{}", i), ElementKind::table, "t", {}, "uc:mixed", {{"ref.lane", "silver"}});
        add(model, fmt::format("g{}", i), ElementKind::table, "t", {}, "uc:mixed", {{"ref.lane", "gold"}});
    }
    const ReferencePlan plan = plan_of(model);
    const PlanBox* busy = box_of(plan, "ws7");
    ASSERT_NE(busy, nullptr);
    EXPECT_EQ(busy->members.size(), 7U); // the dataset is no member
    // A group that does not fold gets no box of its own; its reports are placed one by one
    // instead.
    EXPECT_EQ(box_of(plan, "ws6"), nullptr);
    EXPECT_NE(box_of(plan, "b0"), nullptr);
    const PlanBox* dataset = box_of(plan, "ds");
    ASSERT_NE(dataset, nullptr);
    EXPECT_EQ(dataset->members, (std::vector<std::string>{"dt2", "dt1"})); // Dim before Fact
    EXPECT_EQ(dataset->lane, Lane::analysis);
    const PlanBox* mixed = box_of(plan, "uc:mixed");
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(mixed->lane, Lane::silver);
    EXPECT_TRUE(mixed->collapsed);
}

TEST(ReferencePlan, DetailedSchemasOpenUpToTwentyFourTables) {
    struct Case {
        int tables;
        const char* detail;
        bool collapsed;
    };
    // The limit is inclusive: 24 tables open, 25 stay collapsed. The detail text is compared
    // exactly, so "Detailed" with a capital counts as not detailed and even three tables stay
    // collapsed.
    const Case cases[] = {{24, "detailed", false}, {25, "detailed", true}, {24, "overview", true}, {3, "Detailed", true}};
    for (const Case& c : cases) {
        model::Model model = testing::bare_model();
        add(model, "uc:s", ElementKind::schema, "gold");
        for (int i = 0; i < c.tables; ++i) add(model, fmt::format("t{:02}", i), ElementKind::table, "t", {}, "uc:s");
        PlanOptions options;
        options.detail = c.detail;
        const ReferencePlan plan = plan_of(model, options);
        // An assertion that stops the test is needed here, since the next lines index boxes[0].
        ASSERT_EQ(plan.boxes.size(), 1U);
        EXPECT_EQ(plan.boxes[0].collapsed, c.collapsed) << c.tables << " " << c.detail;
        EXPECT_EQ(plan.boxes[0].lane, Lane::gold);
        ASSERT_EQ(plan.lanes.size(), 1U);
        // The label carries the member count whether the box is open or collapsed.
        EXPECT_EQ(plan.lanes[0].names, std::vector<std::string>{fmt::format("gold ({})", c.tables)});
        // The schema itself is not counted: 24 tables give 24 elements, not 25.
        EXPECT_EQ(plan.lanes[0].elements, static_cast<std::uint64_t>(c.tables));
    }
}

TEST(ReferencePlan, MembersSortByExactNameAndBoxesByLaneThenNameThenBarycentre) {
    model::Model model = testing::bare_model();
    add(model, "uc:s", ElementKind::schema, "silver");
    // Members compare by exact characters, where capitals come before small letters: "B", "a",
    // "b", hence m2, m3, m1. Boxes ignore case instead, which is why beta comes before Beta2 in
    // the source lane; exact order would put Beta2 first.
    add(model, "m1", ElementKind::table, "b", {}, "uc:s");
    add(model, "m2", ElementKind::table, "B", {}, "uc:s");
    add(model, "m3", ElementKind::table, "a", {}, "uc:s");
    add(model, "x1", ElementKind::file_transfer, "beta");
    // By name this queue would lead the ingest lane. It has no neighbour in the lane before, so it
    // goes last, which shows that the barycentre outranks the name.
    add(model, "x2", ElementKind::queue, "Alpha");
    add(model, "y1", ElementKind::file_transfer, "Beta2");
    add(model, "y2", ElementKind::file_transfer, "alpha2");
    // Three ingest boxes: one fed by beta (position 1), one by alpha2 (position 0), one by nothing.
    add(model, "q1", ElementKind::queue, "q-a");
    add(model, "q2", ElementKind::queue, "q-b");
    link(model, "x1", "q1");
    link(model, "y2", "q2");
    const ReferencePlan plan = plan_of(model);
    const PlanBox* schema = box_of(plan, "uc:s");
    ASSERT_NE(schema, nullptr);
    EXPECT_EQ(schema->members, (std::vector<std::string>{"m2", "m3", "m1"}));
    std::vector<std::string> ids;
    for (const PlanBox& box : plan.boxes) ids.push_back(box.id);
    // Source keeps name order: alpha2, beta, Beta2. Ingest by barycentre: q2 (0), q1 (1), Alpha (none).
    EXPECT_EQ(ids, (std::vector<std::string>{"y2", "x1", "y1", "q2", "q1", "x2", "uc:s"}));
}

// Barycentres 2.5, none and 0.0 order as 0.0, 2.5, then the box without positioned neighbours.
TEST(ReferencePlan, ALaneFollowsTheMeanPositionOfItsNeighboursInTheLaneBefore) {
    model::Model model = testing::bare_model();
    // Names in rising order make each source's position equal to its number, 0 to 5, so the means
    // can be read off the links: s2 and s3 give (2 + 3) / 2 = 2.5, and s0 gives 0.
    for (int i = 0; i < 6; ++i) add(model, fmt::format("s{}", i), ElementKind::file_transfer, fmt::format("s{}", i));
    add(model, "half", ElementKind::queue, "a");
    add(model, "none", ElementKind::queue, "b");
    // A mean of 0.0 is a real position and must not be taken for "no neighbours". The name "c"
    // would put this box last, so leading the lane can only come from its barycentre.
    add(model, "zero", ElementKind::queue, "c");
    link(model, "s2", "half");
    link(model, "s3", "half");
    link(model, "s0", "zero");
    const ReferencePlan plan = plan_of(model);
    ASSERT_EQ(plan.lanes.size(), 2U);
    EXPECT_EQ(plan.lanes[1].names, (std::vector<std::string>{"c", "a", "b"}));
}

TEST(ReferencePlan, LeftOutNamesAreCountedCutAndJudgedById) {
    model::Model model = testing::bare_model();
    // Thirty notes and the twin make 31 left out, above the cut of 25. The count is taken before
    // the cut, so it stays 31 while the list holds 25 names, starting with the first note added.
    for (int i = 0; i < 30; ++i) add(model, fmt::format("n{}", i), ElementKind::note, fmt::format("Note {}", i));
    // A left-out element sharing a placed box's name is still listed; a left-out schema that
    // became a group box is not.
    add(model, "twin", ElementKind::note, "Orders");
    add(model, "orders", ElementKind::queue, "Orders");
    add(model, "plain", ElementKind::schema, "Plain schema");
    // This table turns its schema into a group box. Without a member the schema would have no box
    // to keep it off the left-out list.
    add(model, "pt", ElementKind::table, "pt", {}, "plain");
    const ReferencePlan plan = plan_of(model);
    EXPECT_EQ(plan.left_out_count, 31U);
    ASSERT_EQ(plan.left_out.size(), 25U);
    EXPECT_EQ(plan.left_out.front(), "Note 0");
    ASSERT_NE(box_of(plan, "plain"), nullptr);
    EXPECT_EQ(lane_of(plan, "pt"), "source");

    PlanOptions few;
    // A repeated id is reported once per mention, so the twin gives two names and a count of 2. An
    // id that is not in the model is skipped without an error and is not counted as left out.
    few.ids = {"twin", "orders", "missing", "twin"};
    const ReferencePlan twice = plan_of(model, few);
    EXPECT_EQ(twice.left_out, (std::vector<std::string>{"Orders", "Orders"}));
    EXPECT_EQ(twice.left_out_count, 2U);
}

TEST(ReferencePlan, BandsOffListsTheBandBoxesAsLeftOut) {
    model::Model model = testing::bare_model();
    add(model, "idp", ElementKind::identity_provider, "Entra ID");
    add(model, "cat", ElementKind::catalog, "Unity Catalog");
    add(model, "trig", ElementKind::pipeline, "Nightly");
    // No element has the id "x". The outgoing trigger line alone is enough to make the pipeline
    // orchestration.
    link(model, "trig", "x", RelKind::triggers);
    add(model, "src", ElementKind::file_transfer, "SFTP drop");
    PlanOptions options;
    // The run with bands on proves that all four elements get a box, so the three missing below
    // are lost to the option and not to a lane rule.
    EXPECT_EQ(plan_of(model, options).boxes.size(), 4U);
    options.bands = false;
    const ReferencePlan plan = plan_of(model, options);
    EXPECT_EQ(plan.boxes.size(), 1U);
    EXPECT_EQ(plan.left_out, (std::vector<std::string>{"Entra ID", "Unity Catalog", "Nightly"}));
    EXPECT_EQ(plan.left_out_count, 3U);
}

TEST(ReferencePlan, ScopeFromIdsViewOrModelAndAMissingViewFails) {
    model::Model model = testing::bare_model();
    add(model, "a", ElementKind::queue, "A");
    add(model, "b", ElementKind::queue, "B");
    // The view also places a node whose element does not exist. It is ignored, which is why the
    // view gives one box and no failure.
    testing::add_view(model, "v", "View", {model::place_node("b", 0, 0), model::place_node("ghost", 0, 0)});
    PlanOptions options;
    EXPECT_EQ(plan_of(model, options).boxes.size(), 2U);
    options.from_view = "v";
    EXPECT_EQ(plan_of(model, options).boxes.size(), 1U);
    // from_view is still set to "v", and "a" is not on that view, so getting "a" back shows that
    // ids take precedence.
    options.ids = {"a"};
    EXPECT_EQ(plan_of(model, options).boxes.at(0).id, "a");
    // The ids have to be emptied first; otherwise they would win again and the missing view would
    // never be looked up.
    options.ids.clear();
    options.from_view = "nope";
    auto plan = plan_reference_architecture(model, options);
    ASSERT_FALSE(plan.has_value());
    EXPECT_EQ(model::fmt_core_error(plan.error()), "view 'nope' not found");
    // An empty scope is a success with no rows, unlike a view that cannot be found.
    EXPECT_TRUE(plan_of(testing::bare_model()).lanes.empty());
}

TEST(ReferencePlan, StressModelFillsTheMedallionLanes) {
    const model::Model model = sample::stress_model(500, 8);
    const ReferencePlan plan = plan_of(model);
    struct Row {
        const char* lane;
        std::uint64_t boxes;
        std::uint64_t elements;
    };
    // The rows are in summary order, which the loop compares by index. Transform has as many boxes
    // as elements, so nothing is folded there, while bronze packs 180 elements into 5 boxes.
    const Row rows[] = {{"transform", 49, 49}, {"bronze", 5, 180}, {"silver", 4, 160}, {"gold", 4, 160}, {"storage", 1, 1}};
    ASSERT_EQ(plan.lanes.size(), std::size(rows));
    for (std::size_t i = 0; i < plan.lanes.size(); ++i) {
        EXPECT_EQ(vocabulary::lane_name(plan.lanes[i].lane), rows[i].lane);
        EXPECT_EQ(plan.lanes[i].boxes, rows[i].boxes) << rows[i].lane;
        EXPECT_EQ(plan.lanes[i].elements, rows[i].elements) << rows[i].lane;
        // Only the names are cut: the transform row lists at most 8 while its box count remains
        // 49.
        EXPECT_LE(plan.lanes[i].names.size(), kRowNames);
    }
    EXPECT_TRUE(plan.left_out.empty());
    EXPECT_EQ(plan.left_out_count, 0U);
}

TEST(ReferencePlan, DetectCloudNeedsAClearLead) {
    struct Case {
        std::vector<const char*> technologies;
        const char* cloud;
    };
    // Counting one per element, 3 to 1 is a clear lead but 4 to 2 is not, though both differ by
    // two, so the difference alone does not decide. A single hit is too few even without a rival,
    // while two are enough. The "Central" and "laws" rows would come out as azure and aws if
    // keywords matched inside words.
    const Case cases[] = {
        {{"Azure SQL", "ADLS", "Synapse", "AWS S3"}, "azure"},
        {{"Azure SQL", "ADLS", "Synapse", "Cosmos", "Redshift", "Kinesis"}, "none"},
        {{"Azure SQL"}, "none"},
        {{"Central billing", "Central ledger", "Central stock", "Azure SQL"}, "none"},
        {{"Tax laws", "By-laws", "Outlaws"}, "none"},
        {{"BigQuery", "Looker", "Pub/Sub"}, "gcp"},
        {{"Glue", "Lambda"}, "aws"},
    };
    for (const Case& c : cases) {
        model::Model model = testing::bare_model();
        for (const char* technology : c.technologies) {
            // The name is the same neutral "x" throughout, so the technology text alone supplies
            // the product words. The running element count keeps the ids distinct.
            add(model, fmt::format("e{}", model.elements.size()), ElementKind::container, "x", technology);
        }
        EXPECT_EQ(detect_cloud(model), c.cloud) << c.technologies.front();
    }
}

} // namespace
} // namespace quav::core::planner
