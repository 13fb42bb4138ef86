/*
 * Turns SQL Agent job steps and schedules into graph elements and links. Steps go first: a step's
 * row creates the job's element on first sight, and a schedule row is attached only to an element
 * that is already there. T-SQL steps are scanned for calls, reads and writes, which become links
 * between the job and the objects they resolve to; steps of other kinds leave just a property.
 */
#include "base/unicode_text.hpp"
#include "core/connectors/element_builders.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/scan/sql_lineage.hpp"
#include "core/schedule/schedule.hpp"
#include "core/schedule/sql_agent_schedule.hpp"
#include "core/sqlserver/sqlserver_graph.hpp"

namespace quav::core::sqlserver {

namespace {

using vocabulary::RelKind;

std::string job_id(const SqlServerGraph& graph, std::string_view job) {
    // Lower-casing makes "Nightly" and "NIGHTLY" one job; the element keeps the name as the first
    // row spelled it.
    return "sqljob:" + graph.server + "/" + base::to_lower(job);
}

void map_step(SqlServerGraph& graph, const SqlRow& row) {
    const std::string id = job_id(graph, cell(row, 0));
    if (!graph.elements.contains(id)) {
        auto job = model::new_element(id, model::ElementKind::pipeline, std::string(cell(row, 0)));
        job.technology = "SQL Agent job";
        job.parent = connectors::host_element_id(graph.server);
        add_element(graph, std::move(job));
    }
    if (cell(row, 2) != "TSQL") {
        // Keyed by step name, so a later step of the same name in this job replaces the earlier
        // value.
        graph.elements.at(id).properties[std::string(model::kStepPrefix) + std::string(cell(row, 1))] =
            std::string(cell(row, 2));
        return;
    }
    // A step that names no database resolves its references in master, so "EXEC load_all" gives
    // master.dbo.load_all.
    const std::string_view database = cell(row, 3).empty() ? std::string_view("master") : cell(row, 3);
    const auto scanned = scan::scan_sql(cell(row, 4));
    const std::string note = std::string(cell(row, 0)) + " / " + std::string(cell(row, 1));
    for (const std::string& call : scanned.calls)
        if (const auto resolved = resolve_sqlserver_reference(graph, call, database, "dbo"))
            add_sqlserver_link(graph, RelKind::triggers, id, *resolved, note);
    for (const std::string& source : scanned.sources)
        if (const auto resolved = resolve_sqlserver_reference(graph, source, database, "dbo"))
            add_sqlserver_link(graph, RelKind::data_flow, *resolved, id, note);
    for (const std::string& target : scanned.targets)
        if (const auto resolved = resolve_sqlserver_reference(graph, target, database, "dbo"))
            add_sqlserver_link(graph, RelKind::data_flow, id, *resolved, note);
}

void map_schedule(SqlServerGraph& graph, const SqlRow& row, const std::string& time_zone) {
    auto schedule = schedule::describe_sql_agent_schedule(cell_as_integer(row, 1), cell_as_integer(row, 2),
                                                          cell_as_integer(row, 3), cell_as_integer(row, 4),
                                                          cell_as_integer(row, 5));
    if (!time_zone.empty()) schedule.tz = time_zone;
    const auto found = graph.elements.find(job_id(graph, cell(row, 0)));
    // A job with no step rows has no element, so its schedule is dropped.
    if (found == graph.elements.end()) return;
    auto& properties = found->second.properties;
    // A second schedule only adds its sentence after "; ". The properties written for the first
    // one, its time zone among them, stay as they are.
    if (const auto existing = properties.find(model::kSchedule);
        existing != properties.end() && !existing->second.empty()) {
        properties.insert_or_assign(model::kSchedule, existing->second + "; " + schedule.text);
        return;
    }
    schedule::write_schedule_properties(schedule, properties);
}

} // namespace

void map_agent_jobs(SqlServerGraph& graph, const SqlServerCatalog& catalog) {
    for (const SqlRow& row : catalog.job_steps) map_step(graph, row);
    for (const SqlRow& row : catalog.job_schedules) map_schedule(graph, row, catalog.time_zone);
}

} // namespace quav::core::sqlserver
