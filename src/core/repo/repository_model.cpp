#include "core/repo/repository_model.hpp"

#include "base/unicode_text.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/repo/scan_result_steps.hpp"
#include "core/connectors/element_builders.hpp"

#include <algorithm>

namespace quav::core::repo {
namespace {

using vocabulary::ElementKind;
using vocabulary::RelKind;

std::string with_line(const std::string& path, std::uint64_t line) { return path + ":" + std::to_string(line); }

std::uint64_t line_of(const scan::SourceScan& findings, const std::string& name) {
    const auto found = findings.lines.find(name);
    return found == findings.lines.end() ? 1 : found->second;
}

bool is_spark_style(const std::string& path, bool has_connections) {
    if (path.size() < 3) return false;
    const std::string lowered = base::to_lower(path);
    if (lowered.ends_with(".py") || lowered.ends_with(".scala") || lowered.ends_with(".ipynb")) return true;
    return lowered.ends_with(".sql") && !has_connections;
}

std::vector<std::pair<std::string, std::string>> sql_server_connections(const std::vector<RepoFile>& files) {
    const auto databases = sql_server_databases(files);
    return {databases.begin(), databases.end()};
}

void procedure_step(const std::string& name, const std::pair<std::string, std::string>& connection,
                    const std::string& project_id, const RepoFile& file, RepositoryTables& tables) {
    const auto& [server, database] = connection;
    const auto parts = connectors::parse_qualified_name(name, "dbo");
    tables.add_element(connectors::sql_schema_element(server, database, parts.schema));
    auto procedure = connectors::sql_object_element(server, database, parts.schema, parts.object, ElementKind::pipeline,
                                              "Stored procedure");
    const std::string id = procedure.id;
    tables.add_element(std::move(procedure));
    tables.add_relationship(project_id, id, RelKind::triggers, with_line(file.path, line_of(file.findings, name)));
}

void table_reference_step(const scan::EndpointTable& reference, const std::string& project_id, const RepoFile& file,
                          RepositoryTables& tables) {
    const auto parts = connectors::parse_qualified_name(reference.table, "dbo");
    const std::string database_id = "sqldb:" + reference.host + "/" + base::to_lower(reference.database);
    if (!tables.elements.contains(database_id))
        tables.add_element(connectors::sql_database_element(reference.host, reference.database, "SQL database"));
    tables.add_element(connectors::sql_schema_element(reference.host, reference.database, parts.schema));
    auto table = connectors::sql_object_element(reference.host, reference.database, parts.schema, parts.object,
                                          ElementKind::table, "SQL table");
    const std::string id = table.id;
    tables.add_element(std::move(table));
    if (reference.write) tables.add_relationship(project_id, id, RelKind::data_flow, file.path);
    else tables.add_relationship(id, project_id, RelKind::data_flow, file.path);
}

void scan_file(const RepoFile& file, const std::string& project_id,
               const std::vector<std::pair<std::string, std::string>>& connections, const std::string& repository_id,
               RepositoryTables& tables) {
    const auto& findings = file.findings;
    for (const auto& hit : findings.endpoints) {
        auto elements = scan::endpoint_element(hit);
        for (auto& extra : elements.supporting) tables.add_element(std::move(extra));
        const std::string id = elements.primary.id;
        tables.add_element(std::move(elements.primary));
        tables.add_relationship(project_id, id, RelKind::uses, with_line(file.path, hit.line));
    }
    const TableContext context{is_spark_style(file.path, !connections.empty()), connections, repository_id};
    for (const auto& name : findings.lineage.sources) {
        const std::string id = resolve_code_table(name, context, tables);
        tables.add_relationship(id, project_id, RelKind::data_flow, with_line(file.path, line_of(findings, name)));
    }
    auto written_or_used = [&](const std::string& name, RelKind kind) {
        const std::string id = resolve_code_table(name, context, tables);
        tables.add_relationship(project_id, id, kind, with_line(file.path, line_of(findings, name)));
    };
    for (const auto& name : findings.lineage.targets)
        written_or_used(name, findings.entity_tables.contains(name) ? RelKind::uses : RelKind::data_flow);
    for (const auto& name : findings.entity_tables) written_or_used(name, RelKind::uses);
    if (connections.size() == 1) {
        for (const auto& name : findings.lineage.calls) procedure_step(name, connections[0], project_id, file, tables);
    }
    for (const auto& reference : findings.endpoint_tables) table_reference_step(reference, project_id, file, tables);
    auto add_path = [&](const std::string& path, bool written) {
        auto element = connectors::path_element(path);
        element.tags.push_back("external");
        const std::string id = element.id;
        tables.add_element(std::move(element));
        if (written) tables.add_relationship(project_id, id, RelKind::data_flow, file.path);
        else tables.add_relationship(id, project_id, RelKind::data_flow, file.path);
    };
    for (const auto& path : findings.path_reads) add_path(path, false);
    for (const auto& path : findings.path_writes) add_path(path, true);
}

} // namespace

void RepositoryTables::add_element(model::Element element) {
    const std::string id = element.id;
    elements.try_emplace(id, std::move(element));
}

void RepositoryTables::add_relationship(const std::string& source, const std::string& target, RelKind kind,
                                        std::string evidence) {
    relationships[{source, target, kind}].insert(std::move(evidence));
}

std::string resolve_code_table(const std::string& name, const TableContext& context, RepositoryTables& tables) {
    if (context.spark_style && std::ranges::count(name, '.') == 2) {
        auto element = model::new_element("uc:" + name, ElementKind::table, name.substr(name.rfind('.') + 1));
        element.technology = "Delta table";
        const std::string id = element.id;
        tables.add_element(std::move(element));
        return id;
    }
    if (context.connections.size() != 1) {
        auto element = model::new_element(context.repository_id + "/table/" + name, ElementKind::table, name);
        element.technology = "Table referenced in code";
        element.tags.push_back("unresolved");
        const std::string id = element.id;
        tables.add_element(std::move(element));
        return id;
    }
    const auto& [server, database] = context.connections[0];
    const auto parts = connectors::parse_qualified_name(name, "dbo");
    if (!tables.elements.contains("host:" + server))
        tables.add_element(connectors::host_element(server, ElementKind::server, "SQL Server"));
    if (!tables.elements.contains("sqldb:" + server + "/" + base::to_lower(database)))
        tables.add_element(connectors::sql_database_element(server, database, "SQL database"));
    tables.add_element(connectors::sql_schema_element(server, database, parts.schema));
    auto table =
        connectors::sql_object_element(server, database, parts.schema, parts.object, ElementKind::table, "SQL table");
    const std::string id = table.id;
    tables.add_element(std::move(table));
    return id;
}

std::vector<std::pair<std::string, std::string>> project_folder_ids(const std::vector<model::Element>& elements) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& element : elements) {
        if (const auto found = element.properties.find(model::kCodeFolder); found != element.properties.end())
            pairs.emplace_back(found->second, element.id);
    }
    return pairs;
}

merge::ImportResult scan_repository(const RepoScan& scan, const ScanRepositoryOptions& options) {
    RepositoryTables tables;
    const std::string repository_id = "code:" + base::to_lower(options.key ? *options.key : scan.name);
    auto repository = model::new_element(repository_id, ElementKind::software_system, scan.name);
    repository.technology = "Code repository";
    repository.properties[std::string(model::kPath)] = options.path;
    tables.add_element(std::move(repository));

    const std::size_t pairs = std::min(scan.projects.size(), scan.files.size());
    for (std::size_t i = 0; i < pairs; ++i) {
        const auto& project = scan.projects[i];
        const std::string project_id =
            base::to_lower(repository_id + "/" + (project.folder.empty() ? std::string(".") : project.folder));
        auto element = model::new_element(project_id, ElementKind::service, project.name);
        element.technology = project.technology;
        element.parent = repository_id;
        element.properties[std::string(model::kIdentityApprole)] = base::to_lower(project.name);
        element.properties[std::string(model::kCodeFolder)] = project.folder;
        tables.add_element(std::move(element));
        const auto connections = sql_server_connections(scan.files[i]);
        for (const auto& file : scan.files[i]) scan_file(file, project_id, connections, repository_id, tables);
    }

    merge::ImportResult result;
    result.source = "code";
    result.scope_ids.push_back(repository_id);
    std::vector<std::string> ids;
    for (auto& [id, element] : tables.elements) {
        ids.push_back(id);
        result.elements.push_back(std::move(element));
    }
    result.relationships = code_lineage_relationships(std::move(tables.relationships));
    if (options.create_views) {
        // Keyed like the repository, so two remote repositories of one name keep two views.
        std::string view_id = "view-code-" + base::to_lower(options.key ? *options.key : scan.name);
        std::ranges::replace(view_id, ' ', '-');
        result.views.push_back({.id = std::move(view_id),
                                .name = scan.name + " \u00b7 dependencies",
                                .description = "Projects in the repository and the databases, services and data they "
                                               "use, found in code and configuration.",
                                .viewpoint = vocabulary::Viewpoint::custom,
                                .element_ids = std::move(ids)});
    }
    return result;
}

} // namespace quav::core::repo
