/*
 * Adds the HR sample's eleven views to a model that the caller passes in. For each view,
 * add_hr_views assembles a list of element ids from fixed ids, the per-layer lists in HrLayers or
 * both, and hands it to add_hr_view. That helper turns the list into nodes, appends the view and
 * at once runs the auto-layout edit on it. Views are appended in the order of their numbered
 * titles, and no elements are created here.
 */
#include "core/edit/apply_edit.hpp"
#include "core/layout/layout_edits.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/shared_record.hpp"
#include "core/sample/hr_sample_data.hpp"
#include "core/sample/hr_sample_parts.hpp"

#include <initializer_list>
#include <span>
#include <unordered_set>

namespace quav::core::sample {
namespace {

using model::Model;
using vocabulary::Viewpoint;

// Nodes keep the order of the list, minus repeats, and all start at the origin because the layout
// edit at the end positions them. The span is read only during the call, so a temporary list can
// be passed.
void add_hr_view(Model& model, std::string_view id, std::string_view name, Viewpoint viewpoint,
                 std::string_view description, std::span<const std::string> ids, bool compact) {
    model::View view;
    view.id = std::string(id);
    view.name = std::string(name);
    view.viewpoint = viewpoint;
    view.description = std::string(description);
    view.show_fields = true;
    std::unordered_set<std::string_view> placed;
    view.nodes.reserve(ids.size());
    for (const auto& element : ids) {
        // Joined lists may overlap, so an id can come up twice; the first occurrence wins and
        // later ones are skipped. The list a, b, a gives the nodes a, b. The set holds views into
        // the caller's strings, which outlive it.
        if (!placed.insert(element).second) continue;
        view.nodes.push_back(model::place_node(element, 0, 0));
    }
    // Written before the view is shared and laid out, so the mode is already part of the view when
    // the layout edit runs. Without compact the property is left absent.
    if (compact) view.properties.insert_or_assign(std::string(model::kLayoutMode), "compact");
    model.views.push_back(model::share(std::move(view)));
    // The edit names its view by id, so the view has to be in the model first. The id comes from
    // the parameter because the local view has been moved from.
    if (auto laid_out = edit::apply_edit(model, edit::Op{layout::AutoLayout{.view = std::string(id), .grid = 20.0}});
        !laid_out) {
        broken_hr_assumption("sample views lay out", model::debug_core_error(laid_out.error()));
    }
}

// The braces pick the vector's iterator-pair constructor, since a pointer to string_view does not
// convert to a string. The result owns copies of the text.
std::vector<std::string> ids(std::initializer_list<std::string_view> list) { return {list.begin(), list.end()}; }

// The two arguments must be different vectors: inserting a vector's own range into itself is
// undefined.
void append(std::vector<std::string>& to, const std::vector<std::string>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

const std::vector<std::string>& schema_ids() {
    static const std::vector<std::string> schemas = {schema_id("bronze"), schema_id("raw_vault"),
                                                     schema_id("business_vault"), schema_id("gold")};
    return schemas;
}

// Step 31: the eleven views, each laid out as soon as it is added.
} // namespace

void add_hr_views(Model& model, const HrLayers& layers) {
    add_hr_view(model, "hr-context", "1 · System context", Viewpoint::system_context,
                "Who uses the platform and which systems feed it.",
                ids({"hrbp", "payroll", "planner", "exec", "ops", "ukg-pro", "ukg-wfm", "platform", "powerbi"}), false);

    auto flow = ids({"api:ukg-pro/hcm", "api:ukg-pro/payroll", "api:ukg-wfm/timekeeping", "ukg-sftp", "pl-ukg-hcm",
                     "pl-ukg-payroll", "pl-ukg-wfm", "pl-ukg-sftp", "lake", "dlt-bronze", "job-hubs", "job-links",
                     "job-sats", "job-bv", "job-dims", "job-facts"});
    append(flow, schema_ids());
    append(flow, ids({"pbi:ds:workforce", "pbi:ds:payroll"}));
    append(flow, layers.reports);
    add_hr_view(model, "hr-flow", "2 · End-to-end data flow", Viewpoint::custom,
                "UKG to Power BI, layer by layer. Double-click a schema to open its tables.", flow, false);

    auto employee =
        ids({"pl-ukg-hcm", "dlt-bronze", "job-hubs", "job-links", "job-sats", "job-bv", "job-dims", "job-facts"});
    append(employee, {landing_id("employee"), landing_id("person"), bronze_id("employee"), bronze_id("person")});
    for (auto name : {"hub_employee", "hub_person", "lnk_employee_person", "sat_employee_details",
                      "sat_employee_status", "sat_person_demographics", "sat_person_contact"}) {
        employee.push_back(table_id("raw_vault", name));
    }
    append(employee, {table_id("business_vault", "pit_employee"), table_id("business_vault", "bsat_employee_tenure"),
                      table_id("gold", "dim_employee"), table_id("gold", "fct_headcount_monthly"),
                      table_id("gold", "fct_turnover")});
    append(employee, ids({"pbi:tbl:workforce/employee", "pbi:tbl:workforce/headcount", "pbi:tbl:workforce/turnover",
                          "pbi:ds:workforce", "pbi:rpt:workforce-overview", "pbi:rpt:headcount-turnover",
                          "pbi:rpt:exec-scorecard"}));
    add_hr_view(model, "hr-employee-lineage", "3 · Employee lineage (UKG → Power BI)", Viewpoint::data_lineage,
                "Follow one entity through landing, Bronze, the vault, Gold and into reports. Click a column and press "
                "T to trace it.",
                employee, true);

    // The layer lists are const input, so a view that extends one starts from its own copy.
    std::vector<std::string> medallion = layers.landing;
    append(medallion, layers.bronze);
    append(medallion, layers.raw_vault);
    append(medallion, layers.business_vault);
    append(medallion, layers.gold);
    append(medallion, ids({"dlt-bronze", "job-hubs", "job-links", "job-sats", "job-bv", "job-dims", "job-facts"}));
    add_hr_view(model, "hr-medallion", "4 · Medallion lineage (all tables)", Viewpoint::data_lineage,
                "Every table from landing to Gold with the jobs between layers.", medallion, true);

    std::vector<std::string> vault = layers.raw_vault;
    append(vault, layers.business_vault);
    add_hr_view(model, "hr-vault", "5 · Raw vault model (hubs, links, satellites)", Viewpoint::data_model,
                "The Data Vault 2.0 model with hash-key references.", vault, true);

    add_hr_view(model, "hr-gold", "6 · Gold star schema", Viewpoint::data_model,
                "Facts and conformed dimensions served to Power BI.", layers.gold, false);

    std::vector<std::string> bronze = layers.bronze;
    bronze.push_back(schema_id("bronze"));
    add_hr_view(model, "hr-bronze", "7 · Bronze (UKG as delivered)", Viewpoint::data_model,
                "Raw UKG entities with ingestion metadata, partitioned by load date.", bronze, true);

    std::vector<std::string> power_bi = layers.power_bi;
    append(power_bi, ids({"pbi:ds:workforce", "pbi:ds:payroll"}));
    append(power_bi, layers.reports);
    add_hr_view(model, "hr-powerbi", "8 · Power BI semantic models and reports", Viewpoint::data_lineage,
                "Semantic model tables, their measures, and the reports built on them.", power_bi, true);

    add_hr_view(
        model, "hr-deploy", "9 · Platform deployment", Viewpoint::custom,
        "Where the platform runs and what it depends on.",
        std::vector<std::string>{workspace_id(), "adf", "lake", "sqlwh", "kv", "entra", "azure-region", "env-prod"},
        false);

    auto governance =
        ids({"team-hr-de", "team-bi", "team-payroll", "policy-pii", "policy-payroll", "control-masks", "control-rls",
             "adr-vault", "adr-directquery", "adr-masking", "pbi:ds:payroll", "pbi:ds:workforce"});
    for (const auto& id : layers.pii) {
        // Keeps only part of the PII list on this view. The gold test needs a dot on both sides,
        // so an id that merely ends in gold does not match, while raw_vault matches anywhere in
        // the id.
        if (id.find(".gold.") != std::string::npos || id.find("raw_vault") != std::string::npos) {
            governance.push_back(id);
        }
    }
    append(governance, schema_ids());
    add_hr_view(model, "hr-governance", "10 · Governance and ownership", Viewpoint::governance,
                "Owners, PII and payroll policies, controls and decisions.", governance, true);

    std::vector<std::string> glossary;
    // One slot per term, a guess of one table per term, and four for the fixed ids at the end: 10
    // terms reserve 24. More tables than that only cost a reallocation.
    glossary.reserve(hr_data::kTerms.size() * 2 + 4);
    for (const auto& term : hr_data::kTerms) glossary.emplace_back(term.id);
    // A second pass keeps all terms ahead of the tables in node order. Terms that name the same
    // table add its id more than once, which add_hr_view filters out.
    for (const auto& term : hr_data::kTerms) {
        for (auto table : term.tables) glossary.push_back(table_id("gold", table));
    }
    append(glossary, ids({"pbi:ds:workforce", "pbi:ds:payroll", "team-bi", "team-payroll"}));
    add_hr_view(model, "hr-glossary", "11 · Business glossary", Viewpoint::governance,
                "Agreed business terms, who owns them, and the Gold tables and models that hold them.", glossary,
                false);
}

} // namespace quav::core::sample
