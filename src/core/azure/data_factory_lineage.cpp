/*
 * Draws the data lineage of one Data Factory into the scan's graph, as elements for pipelines,
 * datasets, tables, files, notebooks and procedures and the links between them. map_data_factory
 * first resolves linked services to endpoints and indexes datasets by name, and only then walks
 * the pipelines, because activities look up both. A copy activity leads from a dataset reference
 * to the dataset, then to its linked service, whose endpoint decides which element stands for the
 * data. Lookups use lower-cased names, and a reference that finds nothing is passed over.
 */
#include "core/azure/data_factory_lineage.hpp"

#include "base/json/full_value.hpp"
#include "base/unicode_text.hpp"
#include "core/azure/azure_resource_types.hpp"
#include "core/connectors/shared_routines.hpp"
#include "core/connectors/element_builders.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/scan/endpoint_scanner.hpp"
#include "core/scan/sql_lineage.hpp"

#include <fmt/format.h>

#include <array>

namespace quav::core::azure {
namespace {

using base::json::Value;
using model::Element;
using vocabulary::ElementKind;
using vocabulary::RelKind;

std::string lower(std::string_view text) { return base::to_lower(text); }

// A text that may also come as an expression object {"value": "…", "type": "Expression"}.
std::optional<std::string> text_or_value(const Value& value) {
    // Any other shape gives no value at all, which is distinct from a text that is present but
    // empty.
    if (value.is_string()) return value.get<std::string>();
    const Value& inner = value_at(value, "/value");
    if (value.is_object() && inner.is_string()) return inner.get<std::string>();
    return std::nullopt;
}

// Working state for a single map_data_factory call. It writes into the caller's graph through a
// reference, and both tables must be filled before pipeline() runs.
struct Factory {
    EstateGraph& graph;
    std::string key; // lower-cased
    // Keyed by lower-cased service name; a service whose endpoint could not be worked out has no
    // entry.
    std::unordered_map<std::string, LinkedServiceEndpoint> services;
    // Holds pointers rather than copies, so the dataset JSON must outlive this object.
    connectors::JsonIndex datasets; // by lower-cased name

    // The id follows from the factory key and the name alone, so a link can point at a pipeline
    // that has not been mapped yet. Factory "f" and name "Load" give "adf:f/pipeline/load".
    [[nodiscard]] std::string pipeline_id(std::string_view name) const {
        return fmt::format("adf:{}/pipeline/{}", key, lower(name));
    }

    [[nodiscard]] const Value* dataset(std::string_view reference) const {
        const auto found = datasets.find(lower(reference));
        return found == datasets.end() ? nullptr : found->second;
    }

    // The pointer refers into `services`, which stays unchanged while pipelines are mapped.
    [[nodiscard]] const LinkedServiceEndpoint* service(std::string_view reference) const {
        const auto found = services.find(lower(reference));
        return found == services.end() ? nullptr : &found->second;
    }

    // The SQL table's id after adding its chain; the host and database only when asked.
    std::string add_table(const LinkedServiceEndpoint& endpoint, std::string_view name, bool with_database,
                          ElementKind kind = ElementKind::table, std::string_view technology = "SQL table") {
        // "dbo" is SQL Server's usual default schema, supplied here for names that carry none.
        const connectors::QualifiedName parts = connectors::parse_qualified_name(name, "dbo");
        // The endpoint must have a database: dereferencing an empty optional is undefined, so each
        // caller tests for it first.
        const std::string& database = *endpoint.database;
        if (with_database) {
            insert_if_absent(graph, connectors::host_element(endpoint.host, ElementKind::server, "SQL Server"));
            insert_if_absent(graph, connectors::sql_database_element(endpoint.host, database, "SQL database"));
        }
        insert_if_absent(graph, connectors::sql_schema_element(endpoint.host, database, parts.schema));
        Element object =
            connectors::sql_object_element(endpoint.host, database, parts.schema, parts.object, kind, technology);
        // The id is copied out before the object is moved into the graph on the next line.
        std::string id = object.id;
        insert_if_absent(graph, std::move(object));
        return id;
    }

    // The element a dataset stands for: a SQL table, a lake file, or the dataset itself.
    std::string dataset_element(const Value& dataset) {
        const std::string name = text_at(dataset, "/name");
        const LinkedServiceEndpoint* endpoint = service(text_at(dataset, "/properties/linkedServiceName/referenceName"));
        const Value& settings = value_at(dataset, "/properties/typeProperties");

        std::optional<std::string> table;
        // A "tableName" is used as it stands. Otherwise "table" is joined to "schema" if there is
        // one: "sales" and "orders" give "sales.orders".
        if (const Value& table_name = value_at(settings, "/tableName"); table_name.is_string()) {
            table = table_name.get<std::string>();
        } else if (const Value& bare = value_at(settings, "/table"); bare.is_string()) {
            const Value& schema = value_at(settings, "/schema");
            table = schema.is_string() ? fmt::format("{}.{}", schema.get<std::string>(), bare.get<std::string>())
                                       : bare.get<std::string>();
        }
        // Only a SQL Server endpoint with a known database turns a table name into a table
        // element. With any other service the dataset goes on to the checks below.
        if (table && endpoint != nullptr && endpoint->database && endpoint->kind == scan::EndpointKind::sql_server)
            return add_table(*endpoint, *table, true);

        const Value& location = value_at(settings, "/location");
        if (settings.is_object() && settings.contains("location") && endpoint != nullptr &&
            endpoint->kind == scan::EndpointKind::azure_storage) {
            std::string container;
            // The presence of "fileSystem" decides, not its content; "container" is read only when
            // that member is absent.
            if (location.is_object() && location.contains("fileSystem"))
                container = text_at(location, "/fileSystem");
            else
                container = text_at(location, "/container");
            std::string path;
            for (const std::string& part : {text_at(location, "/folderPath"), text_at(location, "/fileName")}) {
                // Empty parts are left out so that no stray slash appears: "raw" and "a.csv" give
                // "raw/a.csv", and a file without a folder gives "a.csv".
                if (part.empty()) continue;
                if (!path.empty()) path += '/';
                path += part;
            }
            // Uses the Azure Data Lake address form, with the container before the '@' and the
            // storage host after it.
            Element file = connectors::path_element(fmt::format("abfss://{}@{}/{}", container, endpoint->host, path));
            file.tags.push_back("external");
            std::string id = file.id;
            insert_if_absent(graph, std::move(file));
            return id;
        }

        // The fallback keeps the flow visible when the real store cannot be named. Its id includes
        // the factory key, so equal dataset names in two factories stay apart.
        Element plain = model::new_element(fmt::format("adf:{}/dataset/{}", key, lower(name)), ElementKind::dataset, name);
        plain.technology = text_at(dataset, "/properties/type");
        std::string id = plain.id;
        insert_if_absent(graph, std::move(plain));
        return id;
    }

    // Data runs from inputs through the pipeline to outputs, so the pipeline is the target of
    // input links and the source of output links. A reader query then adds the tables it reads, on
    // top of the input datasets.
    void copy(const Value& activity, const std::string& pipeline, const LinkDetails& details) {
        for (const std::string_view side : {"/inputs", "/outputs"}) {
            const Value& references = value_at(activity, side);
            if (!references.is_array()) continue;
            for (const Value& reference : references) {
                const Value* found = dataset(text_at(reference, "/referenceName"));
                // The reference names a dataset that is not among those given for this factory, so
                // there is nothing to link.
                if (found == nullptr) continue;
                const std::string end = dataset_element(*found);
                if (side == "/inputs")
                    insert_link(graph, RelKind::data_flow, end, pipeline, "", details);
                else
                    insert_link(graph, RelKind::data_flow, pipeline, end, "", details);
            }
        }
        const auto query = text_or_value(value_at(activity, "/typeProperties/source/sqlReaderQuery"));
        if (!query) return;
        const scan::SqlLineage read = scan::scan_sql(*query);
        // The query's tables are placed on the server and database of the first input's linked
        // service, since the query text itself does not say where it runs.
        const Value* first_input = dataset(text_at(activity, "/inputs/0/referenceName"));
        if (first_input == nullptr) return;
        const LinkedServiceEndpoint* endpoint =
            service(text_at(*first_input, "/properties/linkedServiceName/referenceName"));
        if (endpoint == nullptr || !endpoint->database) return;
        // Passes false for the host and database elements: only the schema and the table are added
        // for names found in a query.
        for (const std::string& table : read.sources)
            insert_link(graph, RelKind::data_flow, add_table(*endpoint, table, false), pipeline, "", details);
    }

    void notebook(const Value& activity, const std::string& pipeline, const LinkDetails& details) {
        // A notebook activity gives one of these settings and a Python activity the other, so
        // joining them yields whichever is present.
        const std::string path =
            text_at(activity, "/typeProperties/notebookPath") + text_at(activity, "/typeProperties/pythonFile");
        if (path.empty()) return;
        const std::size_t slash = path.rfind('/');
        // The id is built from the whole path without the factory key, so two factories that run
        // the same notebook arrive at the same id. The shown name is only the part after the last
        // slash.
        Element element = model::new_element("adfnb:" + lower(path), ElementKind::pipeline,
                                             slash == std::string::npos ? path : path.substr(slash + 1));
        element.technology = "Databricks notebook";
        std::string key_path = lower(path);
        // 10 is the length of "/workspace". With the ".py" ending also removed,
        // "/Workspace/Users/a/Load.py" becomes "/users/a/load".
        if (key_path.starts_with("/workspace")) key_path.erase(0, 10);
        while (key_path.ends_with(".py")) key_path.resize(key_path.size() - 3);
        element.properties[std::string(model::kIdentityDbxpath)] = key_path;
        // Copied first because the element is moved into the graph before the link needs its id.
        const std::string id = element.id;
        insert_if_absent(graph, std::move(element));
        insert_link(graph, RelKind::triggers, pipeline, id, "runs", details);
    }

    void stored_procedure(const Value& activity, const std::string& pipeline, const LinkDetails& details) {
        const std::string procedure =
            text_or_value(value_at(activity, "/typeProperties/storedProcedureName")).value_or(std::string());
        // The server comes from the activity's own linked service; unlike a copy, no dataset lies
        // between.
        const LinkedServiceEndpoint* endpoint = service(text_at(activity, "/linkedServiceName/referenceName"));
        if (endpoint == nullptr || !endpoint->database) return;
        // A procedure gets its id the same way as a table but is entered as a pipeline, because it
        // is something that runs, not something that stores data.
        const std::string id = add_table(*endpoint, procedure, false, ElementKind::pipeline, "Stored procedure");
        insert_link(graph, RelKind::triggers, pipeline, id, "runs", details);
    }

    void pipeline(const Value& item) {
        const std::string name = text_at(item, "/name");
        const std::string id = pipeline_id(name);
        Element element = model::new_element(id, ElementKind::pipeline, name);
        element.technology = "Data Factory pipeline";
        // The parent is found by id, so the factory key must equal the factory element's own id
        // without its "azure:" prefix, in lower case.
        element.parent = "azure:" + key;
        insert_if_absent(graph, std::move(element));

        const Value& activities = value_at(item, "/properties/activities");
        // The pipeline's element is already in the graph by now, so one without activities still
        // shows up.
        if (!activities.is_array()) return;
        for (const Value& activity : activities) {
            // Shared by all links of this activity; the evidence reads like "Load / Copy orders",
            // the pipeline and then the activity.
            const LinkDetails details{
                {std::string(model::kLineageEvidence), fmt::format("{} / {}", name, text_at(activity, "/name"))},
                {std::string(model::kLineageSource), "Data Factory"}};
            // Types are compared exactly, and an activity of a type not listed here adds nothing.
            const std::string type = text_at(activity, "/type");
            if (type == "Copy") {
                copy(activity, id, details);
            } else if (type == "ExecutePipeline") {
                // Links by id only and adds no element for the started pipeline; that one is added
                // when its own item is mapped.
                insert_link(graph, RelKind::triggers, id,
                            pipeline_id(text_at(activity, "/typeProperties/pipeline/referenceName")), "runs", details);
            } else if (type == "DatabricksNotebook" || type == "DatabricksSparkPython") {
                notebook(activity, id, details);
            } else if (type == "SqlServerStoredProcedure") {
                stored_procedure(activity, id, details);
            }
        }
    }
};

} // namespace

std::optional<LinkedServiceEndpoint> linked_service_endpoint(const Value& linked_service) {
    const Value& settings = value_at(linked_service, "/properties/typeProperties");
    if (settings.is_null()) return std::nullopt;
    const auto connection = text_or_value(value_at(settings, "/connectionString"));
    // A connection string is tried first because it can give host, kind and database together. If
    // no endpoint is found in it, the single settings below are still tried.
    if (connection && !connection->empty()) {
        const std::vector<scan::EndpointFinding> found = scan::scan_endpoints(*connection);
        if (!found.empty())
            return LinkedServiceEndpoint{
                .host = found.front().host, .kind = found.front().kind, .database = found.front().database};
    }
    // The order is the precedence: the first key whose text yields a host is used, and a text
    // without one moves on to the next key.
    static constexpr std::array kKeys{"url", "baseUrl", "domain", "endpoint", "server", "host", "accountEndpoint"};
    for (const char* key : kKeys) {
        const Value& value = value_at(settings, std::string("/") + key);
        if (!value.is_string()) continue;
        std::string host = azure::url_host(value.get<std::string>());
        if (host.empty()) continue;
        // Only the host is known here, so the kind is worked out from its name and the database
        // has to come from a setting of its own.
        LinkedServiceEndpoint endpoint{.host = host, .kind = scan::endpoint_kind_from_host(host, std::nullopt),
                                       .database = std::nullopt};
        if (const Value& database = value_at(settings, "/database"); database.is_string())
            endpoint.database = database.get<std::string>();
        return endpoint;
    }
    return std::nullopt;
}

std::unordered_map<std::string, LinkedServiceEndpoint>
linked_service_endpoints(const std::vector<Value>& linked_services) {
    connectors::JsonIndex by_name;
    connectors::index_by_lower_name(linked_services, by_name);
    std::unordered_map<std::string, LinkedServiceEndpoint> table;
    // Services without an endpoint are left out, so a later lookup returns a null pointer and the
    // activity or dataset takes its path for an unknown service.
    for (const auto& [name, service] : by_name)
        if (auto endpoint = linked_service_endpoint(*service)) table.emplace(name, std::move(*endpoint));
    return table;
}

void map_data_factory(EstateGraph& graph, std::string_view factory_key, const std::vector<Value>& pipelines,
                      const std::vector<Value>& datasets, const std::vector<Value>& linked_services) {
    // The key is lower-cased once here, so all ids built from it agree whatever case the caller
    // passes.
    Factory factory{.graph = graph, .key = lower(factory_key), .services = linked_service_endpoints(linked_services),
                    .datasets = {}};
    // Must come before the loop: with an empty index each dataset reference would be skipped and
    // the copy links would be missing.
    connectors::index_by_lower_name(datasets, factory.datasets);
    for (const Value& pipeline : pipelines) factory.pipeline(pipeline);
}

} // namespace quav::core::azure
