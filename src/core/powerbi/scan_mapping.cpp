/*
 * Turns the text of a Power BI scan into elements, data flow relationships and views. The text is
 * first parsed and folded into one object; then each workspace is mapped in turn, and finishing
 * the mapping builds the views and moves everything out. Relationships are made in one place,
 * which also collects the ids for the lineage view. Outside sources join the views only at the
 * end, when all relationships are known. The scan must outlive the mapping, which points into its
 * data source instances.
 */
#include "core/powerbi/scan_mapping.hpp"

#include "base/json/json_texts.hpp"
#include "base/json/parse.hpp"
#include "base/text_encoding.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/merge/import_builders.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/powerbi/m_sources.hpp"
#include "core/powerbi/refresh_health.hpp"
#include "core/powerbi/scan_fields.hpp"
#include "core/connectors/element_builders.hpp"
#include "core/scan/sql_lineage.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

namespace quav::core::powerbi {
namespace {

using base::json::json_text_or_empty;
using base::json::member_or_null;
using base::json::Value;
using model::CoreError;
using model::CoreResult;
using model::ElementKind;
using vocabulary::RelKind;

// Limits the lineage view only: elements and relationships beyond it are still imported, and
// outside sources that join later can take the view past this number.
constexpr std::size_t kLineageMembers = 500;

const Value& array_of(const Value& object, std::string_view key) {
    return base::json::array_member_or_empty(object, key);
}

// Ids are lowered wherever they are built, so that references differing only in case meet: a
// report's datasetId "AB1" and a model's id "ab1" both give "pbi:ds:ab1".
std::string lower_field(const Value& object, std::string_view key) {
    return base::to_lower(json_text_or_empty(object, key));
}

// Power BI's auto date/time feature generates tables with these prefixes; they are no tables of
// the user's own.
bool is_date_table(std::string_view name) {
    return name.starts_with("LocalDateTable_") || name.starts_with("DateTableTemplate_");
}

bool is_https(std::string_view url) { return base::ascii_lower(url.substr(0, 8)) == "https://"; }

// Holds the state of one import. map_workspace may be called any number of times, then finish
// once.
class Mapping {
public:
    explicit Mapping(const Value& result) {
        for (const Value& instance : array_of(result, "datasourceInstances")) {
            const Value& id = member_or_null(instance, "datasourceId");
            // When an id occurs twice the last instance wins. The stored pointer leads into the
            // scan, so its instance list must not change while the mapping is in use.
            if (id.is_string()) instances_.insert_or_assign(id.get<std::string>(), &instance);
        }
    }

    // Callable only on an rvalue, because it moves the elements, roots, views and warnings out and
    // leaves the mapping spent.
    PowerBiImport finish() && {
        // Only the first ids in order make the view: the rest are never copied.
        std::vector<std::string> lineage(
            lineage_.begin(),
            std::next(lineage_.begin(), static_cast<std::ptrdiff_t>(std::min(lineage_.size(), kLineageMembers))));
        views_.push_back({.id = "pbi-lineage",
                          .name = "Power BI lineage",
                          .description = "Warehouse tables \u2192 semantic model tables \u2192 reports",
                          .viewpoint = vocabulary::Viewpoint::data_lineage,
                          .element_ids = std::move(lineage)});
        // Must follow the push above, so that the lineage view is widened too, and come before the
        // accumulator is moved, since it reads the relationships there.
        widen_views();
        return {merge::finish_import(std::move(accumulator_), "powerbi", std::move(roots_), std::move(views_)),
                std::move(warnings_)};
    }

    void map_workspace(const Value& workspace) {
        const std::string workspace_id = fmt::format("pbi:ws:{}", lower_field(workspace, "id"));
        model::Element element =
            model::new_element(workspace_id, ElementKind::group, json_text_or_empty(workspace, "name"));
        element.technology = "Power BI workspace";
        element.icon = "brand:powerbi";
        merge::add_element(accumulator_, std::move(element));
        roots_.push_back(workspace_id);
        // The workspace's own group is the first member of its view.
        std::vector<std::string> members{workspace_id};

        for (const Value& dataflow : array_of(workspace, "dataflows"))
            members.push_back(add_dataflow(dataflow, workspace_id));
        for (const Value& dataset : array_of(workspace, "datasets"))
            members.push_back(add_semantic_model(dataset, workspace_id));
        for (const Value& dataflow : array_of(workspace, "dataflows")) {
            // Built just as in add_dataflow, so that the link ends at the element added above.
            const std::string dataflow_id = fmt::format("pbi:df:{}", lower_field(dataflow, "objectId"));
            for (const Value& usage : array_of(dataflow, "datasourceUsages"))
                if (auto source = resolve(usage)) link(*source, dataflow_id, "data source");
        }
        for (const Value& report : array_of(workspace, "reports")) members.push_back(add_report(report, workspace_id));

        // The members are the workspace, its dataflows, models and reports, but not the models'
        // tables. A source linked to a model or dataflow therefore joins this view when it is
        // widened, while one linked only to a table does not.
        views_.push_back({.id = fmt::format("pbi-ws:{}", lower_field(workspace, "id")),
                          .name = fmt::format("Power BI: {}", json_text_or_empty(workspace, "name")),
                          .description = "Semantic models, dataflows, reports and their sources",
                          .viewpoint = vocabulary::Viewpoint::data_flow,
                          .element_ids = std::move(members)});
    }

private:
    // Data runs from the first id to the second. Neither end is looked up here, so a link may name
    // an element that is added later.
    void link(std::string_view from, std::string_view to, std::string_view note) {
        merge::add_relationship_str(accumulator_, RelKind::data_flow, from, to, "", note);
        in_lineage(from);
        in_lineage(to);
    }

    // Most ids are met again and again: a copy is made only for one not yet held.
    void in_lineage(std::string_view id) {
        // The search yields the insertion point, and passing it as the hint spares a second
        // search. The set's transparent comparison lets the view be looked up without building a
        // string.
        if (const auto at = lineage_.lower_bound(id); at == lineage_.end() || *at != id) lineage_.emplace_hint(at, id);
    }

    std::string add_dataflow(const Value& dataflow, const std::string& workspace_id) {
        model::Element element = model::new_element(fmt::format("pbi:df:{}", lower_field(dataflow, "objectId")),
                                                    ElementKind::pipeline, json_text_or_empty(dataflow, "name"));
        element.technology = "Power BI dataflow";
        element.parent = workspace_id;
        element.description = json_text_or_empty(dataflow, "description");
        const Value& refreshes = member_or_null(dataflow, "refreshes");
        powerbi_refresh_health(element.properties, refreshes);
        // No configured schedule is written for a dataflow, so its schedule can come only from the
        // start times.
        powerbi_refresh_schedule(element.properties, refreshes);
        return merge::add_element(accumulator_, std::move(element));
    }

    // Returns the model's id for the workspace view; the tables reach the lineage but are not
    // returned.
    std::string add_semantic_model(const Value& dataset, const std::string& workspace_id) {
        const std::string lower_model = lower_field(dataset, "id");
        model::Element element = model::new_element(fmt::format("pbi:ds:{}", lower_model), ElementKind::dataset,
                                                    json_text_or_empty(dataset, "name"));
        element.technology = "Power BI semantic model";
        element.icon = "brand:powerbi";
        element.parent = workspace_id;
        element.description = json_text_or_empty(dataset, "description");
        if (std::string owner = json_text_or_empty(dataset, "configuredBy"); !owner.empty())
            element.properties.insert_or_assign(std::string(model::kOwner), std::move(owner));
        const Value& refreshes = member_or_null(dataset, "refreshes");
        powerbi_refresh_health(element.properties, refreshes);
        // Must come before the observed schedule, which gives way to a time already configured. In
        // reverse order the start times would be read as if nothing were configured: a model set
        // to 07:00 but also started by hand could show the wrong schedule.
        write_configured_schedule(element.properties, member_or_null(dataset, "refreshSchedule"));
        powerbi_refresh_schedule(element.properties, refreshes);
        const std::string model_id = merge::add_element(accumulator_, std::move(element));

        for (const Value& table : array_of(dataset, "tables")) {
            const std::string name = json_text_or_empty(table, "name");
            // Skipped before anything is added, so such a table gets no element, no sources and no
            // place in the lineage.
            if (is_date_table(name)) continue;
            const std::string table_id = add_table(table, model_id, lower_model);
            for (const Value& source : array_of(table, "source"))
                link_table_sources(json_text_or_empty(source, "expression"), table_id, name);
            // Adds the table even when no source was linked, so that it still shows in the
            // lineage; one already added by a link is not stored twice.
            in_lineage(table_id);
        }
        for (const Value& usage : array_of(dataset, "datasourceUsages"))
            if (auto source = resolve(usage)) link(*source, model_id, "data source");
        // The id is formed from the reference alone, because the dataflow may belong to a
        // workspace that is mapped later.
        for (const Value& upstream : array_of(dataset, "upstreamDataflows"))
            link(fmt::format("pbi:df:{}", lower_field(upstream, "targetDataflowId")), model_id, "upstream dataflow");
        return model_id;
    }

    // The model's id is part of the table's id, so tables of the same name in different models
    // stay apart: "Sales" in m1 and m2 gives "pbi:tbl:m1/sales" and "pbi:tbl:m2/sales".
    std::string add_table(const Value& table, const std::string& model_id, std::string_view lower_model) {
        model::Element element =
            model::new_element(fmt::format("pbi:tbl:{}/{}", lower_model, lower_field(table, "name")),
                               ElementKind::table, json_text_or_empty(table, "name"));
        element.technology = "Power BI table";
        element.parent = model_id;
        element.description = json_text_or_empty(table, "description");
        element.columns = powerbi_table_columns(member_or_null(table, "columns"));
        const Value& measures = member_or_null(table, "measures");
        // The one list is passed as a span of length one; a table without measures passes a null,
        // which reads as empty.
        std::vector<model::Column> measure_columns = powerbi_measure_columns(std::span<const Value>(&measures, 1));
        // Grown once to its final size: a doubled capacity would be kept by every table of the import.
        if (!measure_columns.empty()) {
            element.columns.reserve(element.columns.size() + measure_columns.size());
            std::ranges::move(measure_columns, std::back_inserter(element.columns));
        }
        return merge::add_element(accumulator_, std::move(element));
    }

    // An expression over the limit gives a warning and no links at all, so that a partial reading
    // is not taken for the full set of sources.
    void link_table_sources(std::string_view expression, const std::string& table_id, std::string_view table_name) {
        MSourceScan scan = powerbi_m_sources(expression);
        if (scan.over_limit) {
            warnings_.push_back(fmt::format(
                "{}: its Power Query expression is too large or complex to read; no source was linked.", table_name));
            return;
        }
        // The variant picks the link_source overload at compile time, so a new kind of source does
        // not build until it has an overload here.
        for (const PowerQuerySource& source : scan.sources)
            std::visit([&](const auto& record) { link_source(record, table_id); }, source);
    }

    void link_source(const SqlTable& source, const std::string& table_id) {
        if (auto id = merge::ensure_sql_object(accumulator_, source.server, ElementKind::server, source.database,
                                               source.schema, source.table, "SQL Server table"))
            link(*id, table_id, "Power Query source");
    }

    // Links each table the native query reads. Only when the scan finds no table name at all, and
    // a database is known, does the link fall back to the database as a whole.
    void link_source(const SqlQuery& source, const std::string& table_id) {
        const scan::SqlLineage lineage = scan::scan_sql(source.query);
        bool linked = false;
        for (const std::string& name : lineage.sources) {
            // A name without a schema, such as "Orders", is placed in "dbo", SQL Server's default
            // schema.
            const connectors::QualifiedName parts = connectors::parse_qualified_name(name, "dbo");
            if (auto id = merge::ensure_sql_object(accumulator_, source.server, ElementKind::server, source.database,
                                                   parts.schema, parts.object, "SQL Server table")) {
                link(*id, table_id, "Power Query native query");
                linked = true;
            }
        }
        // Names that were found but gave no element also end here: the database stands in only for
        // a query without any names, not for names that could not be placed.
        if (linked || !lineage.sources.empty() || source.database.empty()) return;
        const std::string database = merge::add_element(
            accumulator_, connectors::sql_database_element(source.server, source.database, "SQL Server database"));
        link(database, table_id, "Power Query source");
    }

    void link_source(const SnowflakeTable& source, const std::string& table_id) {
        if (auto id = merge::ensure_sql_object(accumulator_, source.account, ElementKind::data_warehouse,
                                               source.database, source.schema, source.table, "Snowflake table"))
            link(*id, table_id, "Power Query source");
    }

    void link_source(const DeltaTable& source, const std::string& table_id) {
        if (auto id = merge::add_uc_schema(accumulator_, source.full_name, "Delta table"))
            link(*id, table_id, "Power Query source");
    }

    void link_source(const Url& source, const std::string& table_id) {
        const std::string id = merge::add_element(accumulator_, connectors::path_element(source.url));
        link(id, table_id, "Power Query source");
    }

    std::string add_report(const Value& report, const std::string& workspace_id) {
        const bool paginated = json_text_or_empty(report, "reportType") == "PaginatedReport";
        model::Element element = model::new_element(fmt::format("pbi:rpt:{}", lower_field(report, "id")),
                                                    ElementKind::report, json_text_or_empty(report, "name"));
        element.technology = paginated ? "Power BI paginated report" : "Power BI report";
        element.icon = "brand:powerbi";
        element.parent = workspace_id;
        // The address becomes a link the user clicks: only the service's own https pages.
        if (std::string url = json_text_or_empty(report, "webUrl"); !url.empty() && is_https(url))
            element.properties.insert_or_assign(std::string(model::kUrl), std::move(url));
        const std::string report_id = merge::add_element(accumulator_, std::move(element));
        // The model may sit in another workspace. The relationship is made all the same, but the
        // model does not join this report's workspace view, because ids starting with "pbi:" are
        // kept out when views are widened. A report without a dataset gets no link and so no place
        // in the lineage.
        if (const std::string dataset = lower_field(report, "datasetId"); !dataset.empty())
            link(fmt::format("pbi:ds:{}", dataset), report_id, "report dataset");
        return report_id;
    }

    // Adds a data source's element when it is first used, so an instance that nothing refers to
    // adds none. The outcome is kept even when it is empty: an unknown or unusable instance is
    // tried once and then answered from the cache.
    std::optional<std::string> resolve(const Value& usage) {
        const std::string key = json_text_or_empty(usage, "datasourceInstanceId");
        if (auto cached = sources_.find(key); cached != sources_.end()) return cached->second;
        std::optional<std::string> id;
        if (auto instance = instances_.find(key); instance != instances_.end())
            id = powerbi_datasource_details(accumulator_, *instance->second);
        sources_.emplace(key, id);
        return id;
    }

    void widen_views() {
        // The pairs, and the keys of the index below, view ids held by the accumulator, so no
        // relationship may be added or removed while this runs.
        const std::vector<IdPair> pairs = data_flow_pairs(accumulator_);
        // Every workspace brings a view and its own relationships: trying each relationship on
        // each view grows with the square of the tenant, so a view asks only for its members'.
        std::unordered_map<std::string_view, std::vector<std::size_t>> by_near;
        // Groups the positions of the pairs by their target, the near end.
        for (std::size_t i = 0; i < pairs.size(); ++i) by_near[pairs[i].second].push_back(i);
        std::vector<std::size_t> joining;
        for (merge::ImportViewSpec& view : views_) {
            // Membership is tested against this copy, not the growing list, so a view widens by a
            // single step. With a feeding b and b feeding c, a view holding only c gains b but not
            // a.
            const ViewIds before(view.element_ids.begin(), view.element_ids.end());
            joining.clear();
            for (const std::string& member : before)
                if (const auto found = by_near.find(member); found != by_near.end())
                    joining.insert(joining.end(), found->second.begin(), found->second.end());
            // In the relationships' order, as the view always listed them.
            std::ranges::sort(joining);
            for (const std::size_t i : joining)
                if (outside_end_joins_view(before, pairs[i])) view.element_ids.emplace_back(pairs[i].first);
        }
    }

    merge::ImportAccumulator accumulator_{"Power BI"};
    std::map<std::string, const Value*, std::less<>> instances_;
    // An empty value means the instance was tried and gave no element; a missing key means it was
    // not tried yet.
    std::map<std::string, std::optional<std::string>, std::less<>> sources_;
    // Sorted by id, so the ids kept when the lineage view is cut depend on their text and not on
    // the order of the workspaces.
    std::set<std::string, std::less<>> lineage_;
    std::vector<std::string> roots_;
    std::vector<merge::ImportViewSpec> views_;
    std::vector<std::string> warnings_;
};

} // namespace

// Accepts one result object or an array of them, and returns an error for text that cannot be
// decoded, is not JSON or has another shape. An array is folded into a single object, so the
// mapping deals with one form only.
CoreResult<PbiScan> parse_powerbi_scan_text(std::string_view text) {
    auto parsed = base::json::parse(TRY(base::utf8_text(text, "the scan result")));
    if (!parsed) return std::unexpected(CoreError::input(fmt::format("not valid JSON: {}", parsed.error().text())));
    Value value = std::move(*parsed);
    if (value.is_array()) {
        // Views the array inside the parsed value; the members are copied into the folded object
        // before that value goes away.
        const std::span<const Value> results(value.get_ref<const Value::array_t&>());
        Value folded = Value::object();
        folded["workspaces"] = scan_result_workspaces(results);
        folded["datasourceInstances"] = scan_result_datasource_instances(results);
        return PbiScan{.warnings = {}, .result = std::move(folded)};
    }
    // Only the workspaces are required. Missing data source instances are let through, and the
    // mapping then finds no source for the usages that name them.
    if (value.is_object() && member_or_null(value, "workspaces").is_array())
        return PbiScan{.warnings = {}, .result = std::move(value)};
    return std::unexpected(CoreError::input("expected a Power BI scanner result with a \"workspaces\" list"));
}

// Leaves the scan as it was, so it can be mapped again.
PowerBiImport map_powerbi_scan(const PbiScan& scan) {
    Mapping mapping(scan.result);
    for (const Value& workspace : array_of(scan.result, "workspaces")) mapping.map_workspace(workspace);
    return std::move(mapping).finish();
}

// Consumes the scan: its workspaces are null afterwards. Emptying them during the loop is possible
// because the mapping keeps pointers only into the data source instances, which stay untouched
// until finish has run.
PowerBiImport map_powerbi_scan(PbiScan&& scan) {
    Mapping mapping(scan.result);
    // Looked up directly, because array_of gives only const access and the loop has to overwrite
    // each workspace. A missing or mistyped list still yields an import, just without workspaces.
    if (const auto workspaces = scan.result.find("workspaces");
        workspaces != scan.result.end() && workspaces->is_array())
        for (Value& workspace : *workspaces) {
            mapping.map_workspace(workspace);
            // Freed in the order the mapping read them: the next workspace's elements and
            // relationships take the memory this one's answer held.
            workspace = Value();
        }
    return std::move(mapping).finish();
}

} // namespace quav::core::powerbi
