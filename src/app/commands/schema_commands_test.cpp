#include "app/commands/schema_commands.hpp"

#include "app/commands/dispatch_test_support.hpp"
#include "app/review_switch.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace quav::app::commands {
namespace {

using testing::App;
using testing::call;
using testing::call_ok;
using testing::OrderedJson;

constexpr std::string_view kShop = R"(CREATE TABLE customers (id INT PRIMARY KEY, email VARCHAR(200) NOT NULL);
CREATE TABLE orders (id BIGINT PRIMARY KEY, customer_id INT REFERENCES customers(id), total DECIMAL(10,2));)";

OrderedJson import(App& app, std::string_view text, std::string_view format, std::string_view name) {
    return call_ok(app.dispatcher, "import_model_text",
                   OrderedJson({{"text", text}, {"format", format}, {"name", name}}).dump());
}

std::string failure(App& app, const OrderedJson& args) {
    const auto reply = call(app.dispatcher, "import_model_text", args.dump());
    EXPECT_FALSE(reply.ok) << reply.body;
    return reply.body;
}

TEST(SchemaCommands, ImportsTablesAsOneStepAndAgainUpdatesNothing) {
    App app;
    const OrderedJson first = import(app, kShop, "auto", "  ");
    EXPECT_EQ(first["stats"]["warnings"], OrderedJson::array({"Read 2 table(s)."}));
    EXPECT_EQ(first["summary"]["elements_added"], 2);
    EXPECT_EQ(first["summary"]["relationships_added"], 1);
    EXPECT_EQ(first["summary"]["views"], OrderedJson::array({"erd:imported-data-model"}));
    const auto& model = first["snapshot"]["model"];
    bool found = false;
    for (const auto& view : model["views"]) found |= view["id"] == "erd:imported-data-model";
    EXPECT_TRUE(found);

    const OrderedJson again = import(app, kShop, "sql", "Imported data model");
    EXPECT_EQ(again["summary"]["elements_added"], 0);
    EXPECT_EQ(again["summary"]["relationships_added"], 0);
}

// A set of scripts read one file at a time, as Oracle's sample schemas come: the later file adds
// keys to tables of the earlier one. They go onto those tables, and a key whose table nothing
// holds is named.
TEST(SchemaCommands, KeysOfALaterFileGoOntoTablesOfAnEarlierImport) {
    // Changed tables of an earlier import would wait in a review draft: here they go to the model.
    set_review_switch(core::draft::ReviewSyncs::off);
    App app;
    import(app,
           "CREATE TABLE oe.customers (customer_id NUMBER(6), cust_email VARCHAR2(40));\n"
           "CREATE TABLE oe.orders (order_id NUMBER(12), customer_id NUMBER(6));\n",
           "sql", "OE tables");
    const OrderedJson later = import(app,
                                     "CREATE TABLE oe.order_items (order_id NUMBER(12), line_item_id NUMBER(3));\n"
                                     "ALTER TABLE oe.customers ADD ( CONSTRAINT customers_pk PRIMARY KEY (customer_id) );\n"
                                     "ALTER TABLE oe.orders ADD ( CONSTRAINT order_pk PRIMARY KEY (order_id),\n"
                                     "  CONSTRAINT orders_customer_id_fk FOREIGN KEY (customer_id)\n"
                                     "  REFERENCES oe.customers(customer_id) );\n"
                                     "ALTER TABLE oe.order_items ADD CONSTRAINT order_items_order_id_fk\n"
                                     "  FOREIGN KEY (order_id) REFERENCES oe.orders;\n"
                                     "ALTER TABLE oe.inventories ADD CONSTRAINT inventory_pk PRIMARY KEY (product_id);\n",
                                     "sql", "OE keys");
    EXPECT_EQ(later["stats"]["warnings"],
              OrderedJson::array({"Read 1 table(s).",
                                  "Placed 4 key(s) on tables already in the model: the primary key of oe.customers; "
                                  "the primary key of oe.orders; a link from oe.orders to oe.customers; a link from "
                                  "oe.order_items to oe.orders.",
                                  "Left out the primary key of oe.inventories: no table of that name in this text or "
                                  "the model."}));
    EXPECT_EQ(later["summary"]["relationships_added"], 2);
    std::map<std::string, std::string> keys;
    for (const auto& element : later["snapshot"]["model"]["elements"]) {
        if (!element.contains("columns")) continue;
        for (const auto& column : element["columns"])
            keys[element["id"].get<std::string>() + "." + column["name"].get<std::string>()] = column.value("key", "");
    }
    EXPECT_EQ(keys["table:oe.customers.customer_id"], "pk");
    EXPECT_EQ(keys["table:oe.orders.order_id"], "pk");
    EXPECT_EQ(keys["table:oe.orders.customer_id"], "fk");
    EXPECT_EQ(keys["table:oe.order_items.order_id"], "fk");
    set_review_switch(core::draft::ReviewSyncs::on);
}

TEST(SchemaCommands, AFlowchartCountsNoTables) {
    App app;
    const OrderedJson reply = import(app, "flowchart LR\n  web[Web app] --> api[Orders API]\n", "mermaid", "Map");
    EXPECT_EQ(reply["stats"]["warnings"], OrderedJson::array());
    EXPECT_EQ(reply["summary"]["elements_added"], 2);
    // What the diagram draws and the import leaves out is named.
    const OrderedJson placed = import(app, "flowchart LR\n  K ~~~ L\n", "mermaid", "Placed");
    EXPECT_EQ(placed["stats"]["warnings"],
              OrderedJson::array({"Left out 1 invisible link(s) (~~~): they only place nodes in the drawing."}));
    EXPECT_EQ(placed["summary"]["elements_added"], 2);
}

TEST(SchemaCommands, RefusalsComeBackAsMessagesAndLeaveTheModel) {
    App app;
    EXPECT_TRUE(failure(app, {{"text", "{"}, {"format", "json"}, {"name", ""}}).starts_with("not valid JSON: "));
    EXPECT_EQ(failure(app, {{"text", "id,name"}, {"format", "auto"}, {"name", ""}}), "no tables found (read as Yaml)");
    // An unknown format is refused by the request reader, before anything is read.
    const std::string xml = failure(app, {{"text", "<a/>"}, {"format", "xml"}, {"name", ""}});
    EXPECT_NE(xml.find("unknown variant `xml`"), std::string::npos) << xml;
    EXPECT_EQ(failure(app, {{"text", std::string((100u << 20) + 1, ' ')}, {"format", "sql"}, {"name", ""}}),
              "that file is over 100 MB");
    const std::string deep = failure(app, {{"text", std::string(100'000, '[')}, {"format", "auto"}, {"name", ""}});
    EXPECT_TRUE(deep.starts_with("not valid JSON: ")) << deep;
    const OrderedJson snapshot = call_ok(app.dispatcher, "snapshot");
    EXPECT_FALSE(snapshot["dirty"].get<bool>());
}

} // namespace
} // namespace quav::app::commands
