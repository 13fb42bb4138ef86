/*
 * Drives the source commands through the dispatcher with JSON requests, and calls the link
 * functions directly where a live tracker would otherwise be needed. After each step the tests
 * look at the reply, the model, the undo history or the drafts. The Postgres test runs against a
 * real database server. Checks on the document take its lock in a short scope, because the next
 * import or link run has to lock the same document.
 */
#include "app/connectors/sources/commands/source_commands.hpp"

#include "support/database_server.hpp"
#include "app/commands/dispatch_test_support.hpp"
#include "app/review_switch.hpp"
#include "core/model/lookup.hpp"
#include "core/warehouses/metadata_sql.hpp"

#include <gtest/gtest.h>

namespace quav::app::commands {
namespace {

// The product name is matched without regard to case, so "ORACLE" must give the same text as
// "oracle". A request without a product is refused, as that field is required.
TEST(SourceCommands, SourceSqlAnswersTheProductsText) {
    AppStates states(testing::two_table_model());
    AppHandle handle;
    Dispatcher dispatcher(states, handle, 1);
    const auto reply = testing::call_ok(dispatcher, "source_sql", R"({"product":"ORACLE"})");
    EXPECT_EQ(reply.get<std::string>(), core::warehouses::source_sql("oracle"));
    EXPECT_FALSE(testing::call(dispatcher, "source_sql", "{}").ok);
}

// The pasted text holds two blocks split by a blank line. The first has the expected columns and
// one row, HR.EMP, which becomes one element with a lower-case id. The second has the unknown
// column foo and is skipped with a warning, without failing the import.
TEST(SourceCommands, PastedResultsAreMergedWithTheSummaryFirst) {
    AppStates states(testing::two_table_model());
    AppHandle handle;
    Dispatcher dispatcher(states, handle, 1);
    const auto reply = testing::call_ok(
        dispatcher, "source_import",
        R"({"source":{"tool":"pasted","product":"Oracle","host":"db01","database":"",)"
        R"("text":"owner,table_name,table_type\nHR,EMP,TABLE\n\nfoo\n1\n"}})");
    EXPECT_EQ(reply["stats"]["warnings"][0], "Read 1 Oracle table and view, 0 key columns.");
    EXPECT_EQ(reply["stats"]["warnings"][1], "Skipped a block with columns FOO");
    const auto& elements = reply["snapshot"]["model"]["elements"];
    EXPECT_TRUE(std::ranges::any_of(elements, [](const auto& e) { return e["id"] == "sqlobj:db01/oracle.hr.emp"; }));

    // A host of one space counts as missing. The host is part of each table's id, so the import is
    // refused instead of building ids that can't match.
    const auto refused = testing::call(dispatcher, "source_import",
                                       R"({"source":{"tool":"pasted","product":"MySQL","host":" ","database":"",)"
                                       R"("text":"x"}})");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.body, "enter the database host (or a name for it) so tables from other sources match");
}

// A work tracker's links: an id naming no element and a link already in place change nothing;
// the one real change is one undoable step, and the same links again add no step at all.
TEST(SourceCommands, LinksAreOneStepAndARerunChangesNothing) {
    AppStates states(testing::two_table_model());
    // "gone" is not in the model and "tbl-1" is. Two links therefore give one update, and the undo
    // history grows by one step even though that update sets two properties.
    const connectors::sources::ElementLinks links{
        {"gone", {{"jira.keys", "DATA-1"}}},
        {"tbl-1", {{"jira.keys", "DATA-1, DATA-2"}, {"jira.open", "1"}}},
    };
    const auto first = connectors::sources::apply_element_links(states, links, {"Linked 1 element."});
    ASSERT_TRUE(first) << core::model::fmt_core_error(first.error());
    EXPECT_EQ(first->summary.elements_updated, 1u);
    EXPECT_EQ(first->warnings, std::vector<std::string>{"Linked 1 element."});
    {
        // The lock lives only in this block. apply_element_links below takes it again, so it must
        // be free by then.
        const auto document = states.document.lock();
        ASSERT_EQ(document->undo.size(), 1u);
        EXPECT_EQ(document->undo.back().label, "Link work items and pages");
        const auto* element = core::model::find_element(document->model, "tbl-1");
        EXPECT_EQ(element->properties.at("jira.open"), "1");
    }
    const auto again = connectors::sources::apply_element_links(states, links, {});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->summary.elements_updated, 0u);
    // Still the one step from the first run. The lock taken here is a temporary and is released at
    // the end of the statement.
    EXPECT_EQ(states.document.lock()->undo.size(), 1u);

    // Through the reply the pages read.
    auto reply = connectors::sources::finish_source_outcome(
        states, connectors::sources::SourceOutcome{.outcome = links, .messages = {"again"}});
    ASSERT_TRUE(reply);
    // The run's messages reach the caller under stats.warnings, while the counts stand under
    // summary.
    const auto body = base::json::Value::parse(reply->joined());
    EXPECT_EQ(body["summary"]["elements_updated"], 0);
    EXPECT_EQ(body["stats"]["warnings"][0], "again");
}

// False covers both an element without the tag and an id that names no element, so a test that
// needs the element to exist must check that separately.
bool tagged_stale(const core::model::Model& model, std::string_view id) {
    const auto* found = core::model::find_element(model, id);
    return found != nullptr && std::ranges::find(found->tags, "stale") != found->tags.end();
}

// Copies the ids in node order, so the result stays usable after the document lock is gone and
// comparing two results also compares the order. A missing view gives an empty list, the same as a
// view without nodes.
std::vector<std::string> view_members(const core::model::Model& model, std::string_view view) {
    std::vector<std::string> ids;
    const auto* found = core::model::find_view(model, view);
    if (found == nullptr) return ids;
    for (const auto& node : found->nodes) ids.push_back(node.element);
    return ids;
}

// Two databases on one server are two sources: with re-syncs reviewed, the second import goes
// straight into the model, finds nothing of the first gone and leaves its view alone; reading
// the first again still waits for review with the table it lost.
TEST(SourceImportPostgres, ADatabaseIsNoReSyncOfAnotherOnTheSameServer) {
    std::string why;
    const auto server = checks::DatabaseServer::start(checks::Engine::postgresql, &why, {.tcp = true, .tls = false});
    ASSERT_TRUE(server) << why;
    server->fresh_database("shop");
    const auto shop = server->run_script("create table customers (id int primary key, name text);\n"
                                         "create table orders (id int primary key, customer_id int references "
                                         "customers (id));\n"
                                         "create table coupons (code text primary key);\n",
                                         "shop");
    ASSERT_TRUE(shop.ok) << shop.output;
    server->fresh_database("pagila");
    const auto pagila = server->run_script("create table language (language_id int primary key);\n"
                                           "create table film (film_id int primary key, language_id int references "
                                           "language (language_id));\n",
                                           "pagila");
    ASSERT_TRUE(pagila.ok) << pagila.output;
    // The requests differ only in the database name. Host, port and user stay the same, so only
    // that name can tell the two sources apart.
    const auto source = [&](std::string_view database) {
        const nlohmann::json args{{"source",
                                   {{"tool", "postgres"},
                                    {"host", "localhost"},
                                    {"port", server->port()},
                                    {"database", database},
                                    {"user", "quav"},
                                    {"password", checks::kTcpPassword},
                                    {"tls", "disable"}}}};
        return args.dump();
    };
    // Has to be on before the imports: a null draft after the first two says something only when a
    // re-sync would be held for review.
    set_review_switch(core::draft::ReviewSyncs::on);
    testing::App app{core::model::Model{}};
    const std::string shop_table = "sqlobj:localhost/shop.public.";
    const std::string shop_view = "view-postgresql-localhost-shop-model";

    const auto first = testing::call_ok(app.dispatcher, "source_import", source("shop"));
    EXPECT_TRUE(first["summary"]["draft"].is_null());
    // Taken before the second import, to be compared with the same view afterwards.
    const auto shown_before = view_members(app.states.document.lock()->model, shop_view);
    ASSERT_FALSE(shown_before.empty());

    const auto second = testing::call_ok(app.dispatcher, "source_import", source("pagila"));
    EXPECT_TRUE(second["summary"]["draft"].is_null()) << second["summary"].dump();
    EXPECT_EQ(second["summary"]["stale"], 0);
    {
        // Released at the end of the block, before the next import needs the document.
        auto document = app.states.document.lock();
        EXPECT_TRUE(document->model.drafts.empty());
        EXPECT_NE(core::model::find_element(document->model, "sqlobj:localhost/pagila.public.film"), nullptr);
        EXPECT_FALSE(tagged_stale(document->model, shop_table + "orders"));
        EXPECT_EQ(view_members(document->model, shop_view), shown_before);
        EXPECT_FALSE(view_members(document->model, "view-postgresql-localhost-pagila-model").empty());
    }

    // No foreign key points at coupons, so it can be dropped on its own; customers could not,
    // because orders refers to it. This leaves exactly one table missing from shop.
    const auto dropped = server->run_script("drop table coupons;\n", "shop");
    ASSERT_TRUE(dropped.ok) << dropped.output;
    const auto again = testing::call_ok(app.dispatcher, "source_import", source("shop"));
    ASSERT_TRUE(again["summary"]["draft"].is_number_unsigned()) << again["summary"].dump();
    EXPECT_EQ(again["summary"]["stale"], 1);
    auto document = app.states.document.lock();
    // The table is tagged stale only in the draft's model. The open model keeps it untagged until
    // the draft is accepted.
    EXPECT_FALSE(tagged_stale(document->model, shop_table + "coupons")) << "the model waits for review";
    ASSERT_EQ(document->model.drafts.size(), 1U);
    // The draft stores its proposed model as JSON, so it has to be read back before elements can
    // be looked up in it.
    const auto proposed = core::model::read_model_json(document->model.drafts[0]->model);
    ASSERT_TRUE(proposed);
    EXPECT_TRUE(tagged_stale(*proposed, shop_table + "coupons"));
    EXPECT_FALSE(tagged_stale(*proposed, "sqlobj:localhost/pagila.public.film"));
}

} // namespace
} // namespace quav::app::commands
