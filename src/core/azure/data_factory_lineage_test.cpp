/*
 * Feeds small hand-built JSON documents to the linked-service reader and the pipeline mapper, and
 * compares the resulting ids, properties and links with literal text. The builders wrap names and
 * settings in the nested shape the mapper reads, and `mapped` runs one call on an empty graph
 * against a shared list of linked services. Expected ids are written in lower case while the input
 * names mix cases, so a lookup that stopped folding case would fail here. Link counts at the end
 * of the two larger tests catch links that should not have been made.
 */
#include "base/json/full_value.hpp"
#include "core/azure/data_factory_lineage.hpp"

#include <gtest/gtest.h>

namespace quav::core::azure {
namespace {

using Json = nlohmann::json;
using vocabulary::RelKind;
using azure::AzureLink;

// Already lower-case, so expected ids can be built from it unchanged.
constexpr std::string_view kFactory = "/subscriptions/s1/resourcegroups/rg/providers/microsoft.datafactory/factories/adf1";
// Tests append the pipeline's name in lower case: "P" is expected under ".../pipeline/p".
const std::string kPipelines = "adf:" + std::string(kFactory) + "/pipeline/";

// Writes no "type" for the service, so host, kind and database have to come from the type
// properties alone.
Json linked(std::string name, Json type_properties) {
    return {{"name", std::move(name)}, {"properties", {{"typeProperties", std::move(type_properties)}}}};
}

// Ties the dataset to its service by name only. The type matters where the dataset cannot be
// resolved, because it then becomes the element's technology.
Json dataset(std::string name, std::string service, Json type_properties, std::string type = "AzureSqlTable") {
    return {{"name", std::move(name)},
            {"properties",
             {{"type", std::move(type)},
              {"linkedServiceName", {{"referenceName", std::move(service)}}},
              {"typeProperties", std::move(type_properties)}}}};
}

Json pipeline(std::string name, Json activities) {
    return {{"name", std::move(name)}, {"properties", {{"activities", std::move(activities)}}}};
}

// Four shapes of service: a plain connection string with protocol and port, a lake URL, a server
// without a database, and a connection string held in an object's "value". Tests refer to them in
// other casings, such as "sqlls" and "LAKE".
const std::vector<Json> kServices{
    linked("SqlLs", {{"connectionString", "Server=tcp:sql1.database.windows.net,1433;Database=sales;Password=x"}}),
    linked("Lake", {{"url", "https://lake1.dfs.core.windows.net/"}}),
    linked("NoDb", {{"server", "sql2.database.windows.net"}}),
    linked("Secure", {{"connectionString", {{"type", "SecureString"}, {"value", "Server=sql3.database.windows.net;Database=ops"}}}}),
};

// Owns the graph of one run. The pointer from `link` points into that graph, so the Mapped must
// outlive it.
struct Mapped {
    EstateGraph graph;
    [[nodiscard]] bool has(const std::string& id) const { return graph.elements.contains(id); }
    [[nodiscard]] const AzureLink* link(const std::string& from, const std::string& to, RelKind kind) const {
        // The key includes direction and kind, so swapping `from` and `to` looks up a different
        // link.
        const auto found = graph.links.find({from, to, kind});
        return found == graph.links.end() ? nullptr : &found->second;
    }
};

Mapped mapped(const std::vector<Json>& pipelines, const std::vector<Json>& datasets) {
    Mapped out;
    map_data_factory(out.graph, kFactory, pipelines, datasets, kServices);
    return out;
}


TEST(LinkedServiceEndpoint, ConnectionStringsThenAddressKeys) {
    struct Case {
        Json type_properties;
        std::optional<LinkedServiceEndpoint> expected;
    };
    // The first case drops "tcp:" and ",1433" from the server and lower-cases the rest. An empty
    // database stays an empty string, which differs from having none: the "host" case expects "",
    // the "Account/path" case nullopt. That last address has no scheme, so its host is the text
    // before the slash. A number under "server" gives no endpoint.
    const std::vector<Case> cases{
        {{{"connectionString", "Server=tcp:Sql1.database.windows.net,1433;Database=sales"}},
         LinkedServiceEndpoint{"sql1.database.windows.net", scan::EndpointKind::sql_server, "sales"}},
        {{{"connectionString", {{"type", "SecureString"}, {"value", "Server=sql3.database.windows.net;Database=ops"}}}},
         LinkedServiceEndpoint{"sql3.database.windows.net", scan::EndpointKind::sql_server, "ops"}},
        // An object under "url" is passed over for the next key.
        {{{"url", {{"value", "https://x.example"}}}, {"host", "Lake1.dfs.core.windows.net"}, {"database", ""}},
         LinkedServiceEndpoint{"lake1.dfs.core.windows.net", scan::EndpointKind::azure_storage, ""}},
        {{{"url", "Account/path"}}, LinkedServiceEndpoint{"account", scan::EndpointKind::http_api, std::nullopt}},
        {{{"server", 7}}, std::nullopt},
        {Json::object(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type_properties.dump());
        EXPECT_EQ(linked_service_endpoint(linked("x", c.type_properties)), c.expected);
    }
    EXPECT_EQ(linked_service_endpoint(Json{{"name", "bare"}}), std::nullopt);
    const auto table = linked_service_endpoints({linked("LS", {{"server", "a.example"}}), linked("ls", {{"server", "b.example"}})});
    // One entry for two inputs shows that "LS" and "ls" share a key; the host below shows which of
    // them won.
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.at("ls").host, "b.example");
}

TEST(MapDataFactory, CopyActivityLinksTablesAndLakeFiles) {
    const std::vector<Json> datasets{
        dataset("SrcOrders", "sqlls", {{"tableName", "stage.dbo.Orders"}}),
        dataset("Lake", "LAKE", {{"location", {{"fileSystem", "raw"}, {"folderPath", "sales/2024"}, {"fileName", "orders.csv"}}}},
                "DelimitedText"),
        dataset("Plain", "Unknown", {{"table", "X"}}, "DelimitedText"),
        dataset("Split", "SqlLs", {{"table", "Orders"}, {"schema", "sales"}}),
    };
    // The references differ in case from the dataset names, and "missing" matches no dataset, so
    // it must be skipped without disturbing the other input.
    const Json copy = {{"name", "Copy orders"},
                       {"type", "Copy"},
                       {"inputs", {{{"referenceName", "SRCORDERS"}}, {{"referenceName", "missing"}}}},
                       {"outputs", {{{"referenceName", "Lake"}}, {{"referenceName", "Plain"}}, {{"referenceName", "split"}}}},
                       {"typeProperties", {{"source", {{"sqlReaderQuery", "select * from dbo.A join B on A.id = B.id"}}}}}};
    const Mapped result = mapped({pipeline("P", {copy})}, datasets);
    const std::string pid = kPipelines + "p";
    const auto& element = result.graph.elements.at(pid);
    EXPECT_EQ(element.name, "P");
    EXPECT_EQ(element.parent, "azure:" + std::string(kFactory));

    // The dataset says "stage.dbo.Orders", but the database in the id is "sales", from the linked
    // service. Only schema and table are taken from the three-part name.
    const std::string table = "sqlobj:sql1.database.windows.net/sales.dbo.orders";
    // A table brings its host and database along as elements of their own.
    ASSERT_TRUE(result.has("host:sql1.database.windows.net"));
    ASSERT_TRUE(result.has("sqldb:sql1.database.windows.net/sales"));
    ASSERT_TRUE(result.has(table));
    // Links follow the data: an input runs from table to pipeline, an output from pipeline to
    // target.
    const AzureLink* in = result.link(table, pid, RelKind::data_flow);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->properties.at("lineage.evidence"), "P / Copy orders");
    EXPECT_EQ(in->properties.at("lineage.source"), "Data Factory");

    // Built from four values: file system "raw" before the "@", the host of the service's URL,
    // then folder and file name.
    const std::string file = "path:abfss://raw@lake1.dfs.core.windows.net/sales/2024/orders.csv";
    ASSERT_TRUE(result.has(file));
    EXPECT_EQ(result.graph.elements.at(file).tags, std::vector<std::string>{"external"});
    EXPECT_NE(result.link(pid, file, RelKind::data_flow), nullptr);
    // A dataset whose linked service is not listed stays a dataset of its own type.
    const std::string plain = "adf:" + std::string(kFactory) + "/dataset/plain";
    ASSERT_TRUE(result.has(plain));
    EXPECT_EQ(result.graph.elements.at(plain).technology, "DelimitedText");
    EXPECT_NE(result.link(pid, plain, RelKind::data_flow), nullptr);
    // Here schema and table come from separate keys. The first "sales" is the database, the second
    // the schema.
    EXPECT_NE(result.link(pid, "sqlobj:sql1.database.windows.net/sales.sales.orders", RelKind::data_flow), nullptr);
    // The source query's tables, on the first input's database.
    EXPECT_NE(result.link("sqlobj:sql1.database.windows.net/sales.dbo.a", pid, RelKind::data_flow), nullptr);
    // B has no schema in the query and is placed under "dbo".
    EXPECT_NE(result.link("sqlobj:sql1.database.windows.net/sales.dbo.b", pid, RelKind::data_flow), nullptr);
    // Three in (orders, a, b) and three out (the file, plain, sales.orders). The reference to
    // "missing" adds none.
    EXPECT_EQ(result.graph.links.size(), 6u);
}

TEST(MapDataFactory, RunsPipelinesNotebooksAndProcedures) {
    // The first four each give one link. The other four lack something: a database on the service,
    // a notebook path, the exact spelling "Copy", or a type.
    const Json activities = {
        {{"name", "Child"}, {"type", "ExecutePipeline"}, {"typeProperties", {{"pipeline", {{"referenceName", "Child"}}}}}},
        {{"name", "Nb"}, {"type", "DatabricksNotebook"}, {"typeProperties", {{"notebookPath", "/Workspace/Shared/ETL/load.py"}}}},
        {{"name", "Py"}, {"type", "DatabricksSparkPython"}, {"typeProperties", {{"pythonFile", "dbfs:/jobs/run.py"}}}},
        {{"name", "Proc"}, {"type", "SqlServerStoredProcedure"}, {"linkedServiceName", {{"referenceName", "secure"}}},
         {"typeProperties", {{"storedProcedureName", {{"value", "etl.LoadOrders"}, {"type", "Expression"}}}}}},
        {{"name", "No db"}, {"type", "SqlServerStoredProcedure"}, {"linkedServiceName", {{"referenceName", "NoDb"}}},
         {"typeProperties", {{"storedProcedureName", "x"}}}},
        {{"name", "Empty"}, {"type", "DatabricksNotebook"}},
        {{"name", "Lower"}, {"type", "copy"}, {"inputs", {{{"referenceName", "x"}}}}},
        {{"name", "Untyped"}},
    };
    const Mapped result = mapped({pipeline("Main", activities), pipeline("Idle", Json::array())}, {});
    const std::string pid = kPipelines + "main";
    // "Child" is not among the pipelines passed in. The link to it is still made, but no element
    // is, so a link's target may be absent from `elements`.
    EXPECT_EQ(result.link(pid, kPipelines + "child", RelKind::triggers)->label, "runs");
    EXPECT_FALSE(result.has(kPipelines + "child"));
    EXPECT_TRUE(result.has(kPipelines + "idle"));

    // The id keeps the whole path in lower case and the name keeps the last segment. The
    // "key.dbxpath" value also loses "/Workspace" and the ".py" ending, while "dbfs:" stays.
    const auto& notebook = result.graph.elements.at("adfnb:/workspace/shared/etl/load.py");
    EXPECT_EQ(notebook.name, "load.py");
    EXPECT_EQ(notebook.properties.at("key.dbxpath"), "/shared/etl/load");
    EXPECT_EQ(result.graph.elements.at("adfnb:dbfs:/jobs/run.py").properties.at("key.dbxpath"), "dbfs:/jobs/run");

    // The server and database come from the connection string inside the SecureString object, and
    // the procedure's name from the "value" of an expression object.
    const std::string procedure = "sqlobj:sql3.database.windows.net/ops.etl.loadorders";
    ASSERT_TRUE(result.has(procedure));
    // A procedure shares the "sqlobj:" id form with tables, so kind and technology are what tell
    // them apart.
    EXPECT_EQ(result.graph.elements.at(procedure).kind, model::ElementKind::pipeline);
    EXPECT_EQ(result.graph.elements.at(procedure).technology, "Stored procedure");
    EXPECT_NE(result.link(pid, procedure, RelKind::triggers), nullptr);
    // Three runs and the procedure; nothing from the activities that are not understood.
    EXPECT_EQ(result.graph.links.size(), 4u);
}

TEST(MapDataFactory, ALinkMadeTwiceCarriesTheLastEvidence) {
    const std::vector<Json> datasets{dataset("T", "SqlLs", {{"tableName", "[dbo].[Orders]"}})};
    // Has no source query, so the input dataset is the only origin of a link.
    const auto copy = [](std::string name) {
        return Json{{"name", std::move(name)}, {"type", "Copy"}, {"inputs", {{{"referenceName", "T"}}}}};
    };
    // Both activities yield the same from, to and kind, hence one link. The bracketed
    // "[dbo].[Orders]" must give the same id as the unbracketed name.
    const Mapped result = mapped({pipeline("P", {copy("first"), copy("second")})}, datasets);
    const AzureLink* link =
        result.link("sqlobj:sql1.database.windows.net/sales.dbo.orders", kPipelines + "p", RelKind::data_flow);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->properties.at("lineage.evidence"), "P / second");
}

} // namespace
} // namespace quav::core::azure
