// The built-in rows of the HR analytics sample, in build order. Only hr_sample.cpp includes this.
#pragma once

#include "core/model/portfolio_property_keys.hpp"
#include "core/model/property_keys.hpp"
#include "core/vocabulary/element_kind.hpp"
#include "core/vocabulary/rel_kind.hpp"

#include <string_view>
#include <utility>
#include <vector>

namespace quav::core::sample::hr_data {

using vocabulary::ElementKind;
using vocabulary::RelKind;

// Plain aggregate filled by position. All three fields are string views, so two swapped values in
// a row still compile, and a new field placed anywhere but last shifts every existing row. The
// views own no text; they stay valid because the rows are written with string literals, which live
// for the whole program. A row built from a temporary std::string would dangle. The same holds for
// the view fields of the row types below.
struct PlainRow {
    // A bare id with no scheme prefix, which other rows repeat as plain text. Nothing ties the two
    // spellings together at compile time, so renaming an id means searching the later tables for
    // it as well.
    std::string_view id;
    std::string_view name;
    std::string_view description;
};

// The ids are what ReportRow::users lists. The person "payroll" has the same spelling as the
// dataset key "payroll": in the payroll-cost report the dataset field means the dataset, while the
// users entry means this person. Being inline, this vector is one object shared by every including
// source file. It is filled during dynamic initialisation, so read it from functions that run
// after start-up and not from another file's static initialiser.
inline const std::vector<PlainRow> kPeople = {
    {"hrbp", "HR Business Partner", "Uses workforce dashboards with their leaders."},
    {"payroll", "Payroll Analyst", "Reconciles payroll cost by cost center."},
    {"planner", "Workforce Planner", "Plans staffing against schedules and overtime."},
    {"exec", "HR Executive", "Reviews the HR scorecard monthly."},
    {"ops", "Operations Manager", "Manages labor hours on site."},
};

// These ids are the targets of the owned_by rows in kGovernanceRelationships and the second half
// of the pairs in kPortfolioOwners. A renamed team has to change in both places.
inline const std::vector<PlainRow> kTeams = {
    {"team-hr-de", "HR Data Engineering", "Builds and runs the HR lakehouse."},
    {"team-bi", "BI & Analytics", "Owns the semantic models and reports."},
    {"team-payroll", "Payroll Operations", "Business owner of payroll data."},
};

// Like PlainRow, but with the element kind held in the row, so that one table can mix kinds:
// policies with controls, or software systems with an identity provider.
struct KindRow {
    std::string_view id;
    ElementKind kind;
    std::string_view name;
    // May be empty, as both policy rows show, so a reader has to treat an empty text as no
    // technology.
    std::string_view technology;
    std::string_view description;
};

// The two kinds meet again in kGovernanceRelationships: control-masks is tied to policy-pii there,
// and the payroll dataset to policy-payroll. The descriptions are display text only. Changing a
// mask name in them changes no column.
inline const std::vector<KindRow> kPoliciesAndControls = {
    {"policy-pii", ElementKind::policy, "Employee PII", "",
     "Personal data (SSN, birth date, contact details) is confidential: masked in Unity Catalog, never shown in "
     "reports."},
    {"policy-payroll", ElementKind::policy, "Payroll data", "",
     "Compensation and payroll amounts are restricted to payroll, finance and HR leadership."},
    {"control-masks", ElementKind::control, "Column masks on PII", "Unity Catalog column masks",
     "hr_prod.security.mask_ssn / mask_dob / mask_contact applied to vault and gold columns."},
    {"control-rls", ElementKind::control, "Row-level security by org unit", "Power BI RLS",
     "HR business partners see only their divisions."},
};

// Status, context and decision are kept apart so that each can be shown on its own. They are all
// views next to each other, so mind the order when adding a row: the situation comes before the
// choice made.
struct DecisionRow {
    std::string_view id;
    std::string_view name;
    std::string_view status;
    std::string_view context;
    std::string_view decision;
};

// Each id is the source of one constrains row in kGovernanceRelationships: adr-vault constrains
// the raw vault schema, adr-directquery the workforce dataset and adr-masking the mask control. A
// decision added here has no such tie until a row is added there too.
inline const std::vector<DecisionRow> kDecisions = {
    {"adr-vault", "Model UKG data as a Data Vault 2.0", "Accepted",
     "UKG changes job, org and pay structures often and history must be auditable.",
     "Integrate in a raw vault (hubs, links, satellites) with insert-only loads; derive the star schema from it."},
    {"adr-directquery", "Serve Power BI from Gold through a SQL warehouse", "Accepted",
     "Reports must reflect the nightly load without dataset refresh windows.",
     "Semantic models read Gold through the hr-bi SQL warehouse; aggregations cover large visuals."},
    {"adr-masking", "Mask PII in Unity Catalog, not in reports", "Accepted", "Masking in each report is easy to miss.",
     "Column masks on PII columns in the vault and Gold; reports never see clear values."},
};

// The ids are reused by ApiRow::system, by the portfolio properties and by kRealizes and
// kPortfolioOwners. Entra ID is the one row with another kind, which is why the table uses KindRow
// and not PlainRow.
inline const std::vector<KindRow> kSystems = {
    {"ukg-pro", ElementKind::software_system, "UKG Pro", "UKG Pro HCM & Payroll",
     "System of record for employees, jobs, organisation and payroll."},
    {"ukg-wfm", ElementKind::software_system, "UKG Pro Workforce Management", "UKG Dimensions",
     "Timekeeping, scheduling and accruals."},
    {"powerbi", ElementKind::software_system, "Power BI Service", "Power BI", "Reporting and semantic models."},
    {"entra", ElementKind::identity_provider, "Microsoft Entra ID", "Entra ID",
     "Single sign-on and groups for RLS and Unity Catalog grants."},
    {"platform", ElementKind::software_system, "HR Analytics Platform", "Azure Databricks",
     "The lakehouse that integrates UKG data and serves HR reporting."},
};

struct ApiRow {
    // The full element id, prefix included, since kLayerFlows repeats it unchanged as the start of
    // a flow. It also contains the owning system, so "api:ukg-pro/hcm" and the system "ukg-pro"
    // have to be changed together.
    std::string_view id;
    std::string_view name;
    // Must be the id of a row in kSystems. It is stored and not cut out of the API id, so both
    // have to agree.
    std::string_view system;
    // Each entry is the HTTP method, one space and the path in a single text. The verb does not
    // tell reads from writes: the multi_read calls are POST although they fetch data.
    std::vector<std::string_view> operations;
};

inline const std::vector<ApiRow> kApis = {
    {"api:ukg-pro/hcm",
     "UKG Pro HCM API",
     "ukg-pro",
     {"GET /personnel/v1/employee-details", "GET /personnel/v1/person-details", "GET /configuration/v1/jobs",
      "GET /configuration/v1/positions", "GET /configuration/v1/org-levels", "GET /configuration/v1/locations",
      "GET /benefits/v1/enrollments"}},
    {"api:ukg-pro/payroll",
     "UKG Pro Payroll API",
     "ukg-pro",
     {"GET /payroll/v1/pay-groups", "GET /payroll/v1/earnings", "GET /payroll/v1/deductions",
      "GET /payroll/v1/payroll-runs"}},
    {"api:ukg-wfm/timekeeping",
     "UKG WFM Timekeeping API",
     "ukg-wfm",
     {"POST /v1/timekeeping/timecard/multi_read", "POST /v1/scheduling/schedule/multi_read",
      "POST /v1/timekeeping/accruals/balances/multi_read", "GET /v1/scheduling/timeoff_requests"}},
};

struct SchemaRow {
    std::string_view name;
    std::string_view description;
};

// Listed in the direction the data moves. The name is the last part of the schema's id, so
// "raw_vault" becomes uc:hr_prod.raw_vault, the form the governance rows use, and "s:raw_vault" in
// kLayerFlows. Renaming a schema breaks those texts without a compile error.
inline const std::vector<SchemaRow> kSchemas = {
    {"bronze", "Raw UKG records as delivered, appended by Auto Loader."},
    {"raw_vault", "Data Vault 2.0 raw vault: hubs, links and satellites, insert-only."},
    {"business_vault", "Derived vault structures: point-in-time, bridges, computed satellites."},
    {"gold", "Star schema for reporting."},
};

// The ids return in kLayerFlows, where each pipeline stands between one source and the lake, and
// in kRunHealth. Their endings hcm, payroll, wfm and sftp are the same four words that
// EntityRow::domain uses.
inline const std::vector<PlainRow> kFactoryPipelines = {
    {"pl-ukg-hcm", "pl_ukg_hcm_extract", "Pages the HCM API and writes one JSON file per entity."},
    {"pl-ukg-payroll", "pl_ukg_payroll_extract", "Payroll configuration and runs."},
    {"pl-ukg-wfm", "pl_ukg_wfm_extract", "Timecards, schedules, accruals and time off from WFM."},
    {"pl-ukg-sftp", "pl_ukg_sftp_pickup", "Picks up the payroll register CSV from SFTP."},
};

// Has the same four views as KindRow without the kind. The technology is stored per row because a
// workflow, a Delta Live Tables pipeline and notebooks share the table.
struct JobRow {
    std::string_view id;
    std::string_view name;
    std::string_view technology;
    std::string_view description;
};

// After the workflow, the rows follow the load order: Bronze, then hubs, links and satellites,
// then the business vault, then dimensions and facts. The workflow dbx-wf orchestrates and moves
// no data itself, so it has no row in kLayerFlows or kRunHealth, while each of the others has rows
// in both.
inline const std::vector<JobRow> kDatabricksJobs = {
    {"dbx-wf", "wf_hr_daily", "Databricks workflow", "Orchestrates the nightly load after the UKG extracts land."},
    {"dlt-bronze", "dlt_ukg_bronze", "Delta Live Tables pipeline",
     "Auto Loader ingestion of the landing zone into Bronze, with expectations."},
    {"job-hubs", "nb_load_hubs", "Databricks job · notebook", "Loads new business keys into the hubs."},
    {"job-links", "nb_load_links", "Databricks job · notebook", "Loads relationships between business keys."},
    {"job-sats", "nb_load_satellites", "Databricks job · notebook",
     "Loads changed descriptive attributes (hash diff)."},
    {"job-bv", "nb_business_vault", "Databricks job · notebook",
     "Point-in-time and bridge tables, computed satellites."},
    {"job-dims", "nb_gold_dimensions", "Databricks job · notebook", "Builds the dimensions (SCD2 for employee)."},
    {"job-facts", "nb_gold_facts", "Databricks job · notebook", "Builds the facts from links and satellites."},
};

// One source entity and its columns. The same entity appears under two names further down the
// path: "landing:person" for the file and "bronze.ukg_person" for the table, both from the bare
// name "person".
struct EntityRow {
    // The bare name, without the ukg_ that the Bronze table carries. HubRow::sources,
    // LinkRow::source and SatelliteRow::source refer to an entity by exactly this text.
    std::string_view entity;
    // Groups entities by the route they arrive on. It is not always the business area:
    // payroll_earning and payroll_deduction are payroll data but say sftp, because they come from
    // the register file and not from the payroll API.
    std::string_view domain;
    // Follows the route: the two sftp entities are csv and the others are json.
    std::string_view format;
    // A small column language: entries parted by a semicolon and a space, each holding a name, a
    // type and optionally a flag such as nn, pk or fk. Types contain commas, as in DECIMAL(18,2),
    // so never split on commas. Long lists are joined from adjacent literals, and the space at a
    // break must be inside one of them: "annual_salary " followed by "DECIMAL(18,2)" works, but
    // without that space the name and type run together.
    std::string_view columns;
};

// The vault rows below depend on these column names. Each hub's business key is a column of every
// source it lists, and each satellite attribute exists in its source entity with the same name and
// type. Renaming or retyping a column here therefore means changing the satellites, hubs and extra
// lineage with it. Several columns can carry nn: payroll_earning flags run, employee and earning
// code, because no single column identifies a row.
inline const std::vector<EntityRow> kEntities = {
    {"employee", "hcm", "json",
     "employee_id STRING nn; person_id STRING; company_code STRING; employee_number STRING; hire_date DATE; "
     "original_hire_date DATE; termination_date DATE; termination_reason STRING; employment_status STRING; "
     "employee_type STRING; full_part_time STRING; job_code STRING; position_code STRING; org_unit_code STRING; "
     "location_code STRING; pay_group_code STRING; cost_center_code STRING; supervisor_id STRING; annual_salary "
     "DECIMAL(18,2); last_modified TIMESTAMP"},
    {"person", "hcm", "json",
     "person_id STRING nn; first_name STRING; last_name STRING; preferred_name STRING; date_of_birth DATE; gender "
     "STRING; ssn STRING; email STRING; phone STRING; address_line1 STRING; city STRING; state STRING; postal_code "
     "STRING; country STRING; last_modified TIMESTAMP"},
    {"job", "hcm", "json",
     "job_code STRING nn; job_title STRING; job_family STRING; job_level STRING; flsa_status STRING; eeo_category "
     "STRING; is_active BOOLEAN; last_modified TIMESTAMP"},
    {"position", "hcm", "json",
     "position_code STRING nn; position_title STRING; job_code STRING; org_unit_code STRING; location_code STRING; "
     "fte DECIMAL(5,2); is_budgeted BOOLEAN; status STRING; last_modified TIMESTAMP"},
    {"org_unit", "hcm", "json",
     "org_unit_code STRING nn; org_unit_name STRING; parent_org_unit_code STRING; org_level INT; "
     "manager_employee_id STRING; last_modified TIMESTAMP"},
    {"location", "hcm", "json",
     "location_code STRING nn; location_name STRING; address_line1 STRING; city STRING; state STRING; country "
     "STRING; time_zone STRING; last_modified TIMESTAMP"},
    {"cost_center", "hcm", "json",
     "cost_center_code STRING nn; cost_center_name STRING; gl_company STRING; gl_department STRING; last_modified "
     "TIMESTAMP"},
    {"benefit_plan", "hcm", "json",
     "benefit_plan_code STRING nn; plan_name STRING; plan_type STRING; carrier STRING; last_modified TIMESTAMP"},
    {"benefit_enrollment", "hcm", "json",
     "enrollment_id STRING nn; employee_id STRING; benefit_plan_code STRING; coverage_level STRING; start_date DATE; "
     "end_date DATE; employee_cost DECIMAL(18,2); employer_cost DECIMAL(18,2); last_modified TIMESTAMP"},
    {"pay_group", "payroll", "json",
     "pay_group_code STRING nn; pay_group_name STRING; pay_frequency STRING; company_code STRING; last_modified "
     "TIMESTAMP"},
    {"earning_code", "payroll", "json",
     "earning_code STRING nn; earning_name STRING; earning_type STRING; is_overtime BOOLEAN; taxable BOOLEAN; "
     "last_modified TIMESTAMP"},
    {"deduction_code", "payroll", "json",
     "deduction_code STRING nn; deduction_name STRING; deduction_type STRING; pre_tax BOOLEAN; last_modified "
     "TIMESTAMP"},
    {"payroll_run", "payroll", "json",
     "payroll_run_id STRING nn; pay_group_code STRING; pay_period_start DATE; pay_period_end DATE; pay_date DATE; "
     "run_type STRING; status STRING"},
    {"payroll_earning", "sftp", "csv",
     "payroll_run_id STRING nn; employee_id STRING nn; earning_code STRING nn; cost_center_code STRING; hours "
     "DECIMAL(9,2); rate DECIMAL(18,4); amount DECIMAL(18,2)"},
    {"payroll_deduction", "sftp", "csv",
     "payroll_run_id STRING nn; employee_id STRING nn; deduction_code STRING nn; employee_amount DECIMAL(18,2); "
     "employer_amount DECIMAL(18,2)"},
    {"timecard_punch", "wfm", "json",
     "punch_id STRING nn; employee_id STRING; punch_date DATE; punch_in TIMESTAMP; punch_out TIMESTAMP; pay_code "
     "STRING; hours DECIMAL(9,2); location_code STRING; approved_by STRING"},
    {"schedule", "wfm", "json",
     "schedule_id STRING nn; employee_id STRING; shift_date DATE; shift_start TIMESTAMP; shift_end TIMESTAMP; "
     "scheduled_hours DECIMAL(9,2); location_code STRING"},
    {"accrual", "wfm", "json",
     "employee_id STRING nn; accrual_code STRING nn; balance_date DATE; balance_hours DECIMAL(9,2); accrued_hours "
     "DECIMAL(9,2); taken_hours DECIMAL(9,2)"},
    {"timeoff_request", "wfm", "json",
     "request_id STRING nn; employee_id STRING; accrual_code STRING; start_date DATE; end_date DATE; hours "
     "DECIMAL(9,2); status STRING; approved_by STRING"},
};

// One hub, described by its business key and the feeds that key is found in. Other rows name the
// table as "hub_" plus the entity, for example hub_employee.
struct HubRow {
    std::string_view entity;
    // Spelled as the Bronze column, because the key is read from there. It cannot be derived from
    // the entity with one rule: employee gives employee_id, job gives job_code, and earning_code
    // is its own key.
    std::string_view business_key;
    // The entity of the same name comes first, followed by other feeds that carry the same key.
    // For cost_center that is the master record and then payroll_earning, where cost_center_code
    // also appears.
    std::vector<std::string_view> sources; // Bronze entities
};

// Only things with a business key that others refer to have a hub. Events and assignments such as
// punches, shifts and enrollments are links instead, so an entity in kEntities need not have a row
// here. Every hub name used in kLinks and kSatellites has to be present in this table.
inline const std::vector<HubRow> kHubs = {
    {"employee", "employee_id", {"employee", "payroll_earning", "timecard_punch", "accrual"}},
    {"person", "person_id", {"person", "employee"}},
    {"job", "job_code", {"job", "position"}},
    {"position", "position_code", {"position", "employee"}},
    {"org_unit", "org_unit_code", {"org_unit", "position"}},
    {"location", "location_code", {"location", "timecard_punch"}},
    {"cost_center", "cost_center_code", {"cost_center", "payroll_earning"}},
    {"pay_group", "pay_group_code", {"pay_group", "employee"}},
    {"earning_code", "earning_code", {"earning_code", "payroll_earning"}},
    {"deduction_code", "deduction_code", {"deduction_code", "payroll_deduction"}},
    {"payroll_run", "payroll_run_id", {"payroll_run", "payroll_earning"}},
    {"benefit_plan", "benefit_plan_code", {"benefit_plan", "benefit_enrollment"}},
};

// One end of a link. The role names the part the hub plays and the hub says where the reference
// points, so one link can refer to the same hub twice.
struct HubReference {
    // Equals the hub name except where that would clash. In employee_manager the roles are
    // employee and manager, yet both point to hub employee; in org_unit_parent they are org_unit
    // and parent_org_unit. Roles must differ within one link, or its two ends could not be told
    // apart.
    std::string_view role;
    // The bare entity of a HubRow, without "hub_", unlike SatelliteRow::parent, which includes the
    // prefix.
    std::string_view hub;
};

struct LinkRow {
    // Without its "lnk_" prefix. Some links share a name with a Bronze entity, as payroll_earning
    // does, so the bare name is unique only among links.
    std::string_view link;
    std::vector<HubReference> references;
    // A single Bronze entity that holds the keys of all the ends. The column there may be named
    // differently from the role: the manager of an employee comes from supervisor_id.
    std::string_view source;
};

// Links vary in width, so code must loop over the references and not assume a pair: timeoff has
// one end, most have two, payroll_deduction has three and payroll_earning four. A link holds only
// the relationship. The hours, amounts and dates of an event are in a satellite whose parent is
// that link, such as sat_timecard_punch on lnk_timecard.
inline const std::vector<LinkRow> kLinks = {
    {"employee_person", {{"employee", "employee"}, {"person", "person"}}, "employee"},
    {"employee_position", {{"employee", "employee"}, {"position", "position"}}, "employee"},
    {"employee_manager", {{"employee", "employee"}, {"manager", "employee"}}, "employee"},
    {"employee_pay_group", {{"employee", "employee"}, {"pay_group", "pay_group"}}, "employee"},
    {"employee_cost_center", {{"employee", "employee"}, {"cost_center", "cost_center"}}, "employee"},
    {"position_job", {{"position", "position"}, {"job", "job"}}, "position"},
    {"position_org_unit", {{"position", "position"}, {"org_unit", "org_unit"}}, "position"},
    {"position_location", {{"position", "position"}, {"location", "location"}}, "position"},
    {"org_unit_parent", {{"org_unit", "org_unit"}, {"parent_org_unit", "org_unit"}}, "org_unit"},
    {"payroll_run_pay_group", {{"payroll_run", "payroll_run"}, {"pay_group", "pay_group"}}, "payroll_run"},
    {"payroll_earning",
     {{"payroll_run", "payroll_run"},
      {"employee", "employee"},
      {"earning_code", "earning_code"},
      {"cost_center", "cost_center"}},
     "payroll_earning"},
    {"payroll_deduction",
     {{"payroll_run", "payroll_run"}, {"employee", "employee"}, {"deduction_code", "deduction_code"}},
     "payroll_deduction"},
    {"timecard", {{"employee", "employee"}, {"location", "location"}}, "timecard_punch"},
    {"schedule", {{"employee", "employee"}, {"location", "location"}}, "schedule"},
    {"timeoff", {{"employee", "employee"}}, "timeoff_request"},
    {"benefit_enrollment", {{"employee", "employee"}, {"benefit_plan", "benefit_plan"}}, "benefit_enrollment"},
};

// Descriptive columns that hang from one hub or link. The satellite name lacks its "sat_" prefix,
// so timecard_punch here is sat_timecard_punch in the Gold sources.
struct SatelliteRow {
    std::string_view satellite;
    // Written with its prefix because a satellite can belong to either kind of table, and the bare
    // name would be ambiguous: benefit_enrollment is a link, while benefit_plan is a hub.
    std::string_view parent;
    std::string_view source;
    // Uses the column language of EntityRow::columns but lists only the descriptive attributes.
    // Key columns are left out, in contrast to the full column lists of BusinessVaultRow and
    // GoldRow.
    std::string_view attributes;
};

// One entity can feed several satellites. Person is split into three so that ssn stands alone in
// person_identifiers: dim_employee reads the demographics and contact satellites, and no Gold row
// names the identifiers one. Moving ssn into another satellite would put it in a table that Gold
// does read. Each parent must exist in kHubs or kLinks.
inline const std::vector<SatelliteRow> kSatellites = {
    {"employee_details", "hub_employee", "employee",
     "employee_number STRING; company_code STRING; hire_date DATE; original_hire_date DATE; employee_type STRING; "
     "full_part_time STRING; annual_salary DECIMAL(18,2)"},
    {"employee_status", "hub_employee", "employee",
     "employment_status STRING; termination_date DATE; termination_reason STRING"},
    {"person_demographics", "hub_person", "person",
     "first_name STRING; last_name STRING; preferred_name STRING; date_of_birth DATE; gender STRING"},
    {"person_identifiers", "hub_person", "person", "ssn STRING"},
    {"person_contact", "hub_person", "person",
     "email STRING; phone STRING; address_line1 STRING; city STRING; state STRING; postal_code STRING; country "
     "STRING"},
    {"job_details", "hub_job", "job",
     "job_title STRING; job_family STRING; job_level STRING; flsa_status STRING; eeo_category STRING; is_active "
     "BOOLEAN"},
    {"position_details", "hub_position", "position",
     "position_title STRING; fte DECIMAL(5,2); is_budgeted BOOLEAN; status STRING"},
    {"org_unit_details", "hub_org_unit", "org_unit", "org_unit_name STRING; org_level INT; manager_employee_id STRING"},
    {"location_details", "hub_location", "location",
     "location_name STRING; address_line1 STRING; city STRING; state STRING; country STRING; time_zone STRING"},
    {"cost_center_details", "hub_cost_center", "cost_center",
     "cost_center_name STRING; gl_company STRING; gl_department STRING"},
    {"pay_group_details", "hub_pay_group", "pay_group",
     "pay_group_name STRING; pay_frequency STRING; company_code STRING"},
    {"earning_code_details", "hub_earning_code", "earning_code",
     "earning_name STRING; earning_type STRING; is_overtime BOOLEAN; taxable BOOLEAN"},
    {"deduction_code_details", "hub_deduction_code", "deduction_code",
     "deduction_name STRING; deduction_type STRING; pre_tax BOOLEAN"},
    {"payroll_run_details", "hub_payroll_run", "payroll_run",
     "pay_period_start DATE; pay_period_end DATE; pay_date DATE; run_type STRING; status STRING"},
    {"benefit_plan_details", "hub_benefit_plan", "benefit_plan", "plan_name STRING; plan_type STRING; carrier STRING"},
    {"accrual_balance", "hub_employee", "accrual",
     "accrual_code STRING; balance_date DATE; balance_hours DECIMAL(9,2); accrued_hours DECIMAL(9,2); taken_hours "
     "DECIMAL(9,2)"},
    {"payroll_earning_amounts", "lnk_payroll_earning", "payroll_earning",
     "hours DECIMAL(9,2); rate DECIMAL(18,4); amount DECIMAL(18,2)"},
    {"payroll_deduction_amounts", "lnk_payroll_deduction", "payroll_deduction",
     "employee_amount DECIMAL(18,2); employer_amount DECIMAL(18,2)"},
    {"timecard_punch", "lnk_timecard", "timecard_punch",
     "punch_id STRING; punch_date DATE; punch_in TIMESTAMP; punch_out TIMESTAMP; pay_code STRING; hours "
     "DECIMAL(9,2); approved_by STRING"},
    {"schedule_shift", "lnk_schedule", "schedule",
     "schedule_id STRING; shift_date DATE; shift_start TIMESTAMP; shift_end TIMESTAMP; scheduled_hours DECIMAL(9,2)"},
    {"timeoff_request", "lnk_timeoff", "timeoff_request",
     "request_id STRING; accrual_code STRING; start_date DATE; end_date DATE; hours DECIMAL(9,2); status STRING; "
     "approved_by STRING"},
    {"benefit_enrollment", "lnk_benefit_enrollment", "benefit_enrollment",
     "enrollment_id STRING; coverage_level STRING; start_date DATE; end_date DATE; employee_cost DECIMAL(18,2); "
     "employer_cost DECIMAL(18,2)"},
};

// A foreign key from a business-vault table into the raw vault, with both column names spelled
// out.
struct VaultReference {
    std::string_view fk;
    // A raw-vault table name with its prefix, which may be a hub or a link: payroll_earning_hk
    // points to lnk_payroll_earning.
    std::string_view target;
    // Needed because the two ends can differ in name: ancestor_org_unit_hk refers to org_unit_hk
    // in hub_org_unit. Assuming equal names would point that reference to a column the hub does
    // not have.
    std::string_view pk;
};

// A derived table with its full column list, the tables it is computed from and its key
// references. Sources and references are separate facts: pit_employee reads six tables but has a
// key reference to only one of them.
struct BusinessVaultRow {
    std::string_view table;
    std::string_view description;
    // Includes the keys, flagged pk. More than one column may carry the flag, and together they
    // form the key: pit_employee is keyed by employee_hk and snapshot_date, giving one row per
    // employee and snapshot.
    std::string_view columns;
    std::vector<std::string_view> sources; // raw-vault tables
    // May be empty, as for payroll_run_calendar, so a reader must accept a table with sources but
    // no key reference.
    std::vector<VaultReference> references;
};

// Every source is a raw-vault table, so no row depends on another row here and their order does
// not matter. The point-in-time table has one timestamp column for each satellite it reads. It
// lists lnk_employee_person because the person satellites hang from hub_person and can be reached
// from an employee only through that link.
inline const std::vector<BusinessVaultRow> kBusinessVault = {
    {"pit_employee",
     "Point-in-time: the satellite versions valid on each snapshot date.",
     "employee_hk BINARY pk; snapshot_date DATE pk; sat_employee_details_ts TIMESTAMP; sat_employee_status_ts "
     "TIMESTAMP; sat_person_demographics_ts TIMESTAMP; sat_person_contact_ts TIMESTAMP",
     {"hub_employee", "sat_employee_details", "sat_employee_status", "lnk_employee_person", "sat_person_demographics",
      "sat_person_contact"},
     {{"employee_hk", "hub_employee", "employee_hk"}}},
    {"bridge_org_hierarchy",
     "Every org unit with each of its ancestors, for roll-ups.",
     "org_unit_hk BINARY pk; ancestor_org_unit_hk BINARY pk; depth INT; org_path STRING",
     {"hub_org_unit", "lnk_org_unit_parent", "sat_org_unit_details"},
     {{"org_unit_hk", "hub_org_unit", "org_unit_hk"}, {"ancestor_org_unit_hk", "hub_org_unit", "org_unit_hk"}}},
    {"bsat_employee_tenure",
     "Computed satellite: tenure in months, tenure band, rehire flag.",
     "employee_hk BINARY pk; load_ts TIMESTAMP pk; tenure_months INT; tenure_band STRING; is_rehire BOOLEAN",
     {"sat_employee_details", "sat_employee_status"},
     {{"employee_hk", "hub_employee", "employee_hk"}}},
    {"bsat_payroll_cost_allocation",
     "Computed satellite: earnings allocated to cost centers.",
     "payroll_earning_hk BINARY pk; load_ts TIMESTAMP pk; allocated_cost_center_hk BINARY; allocation_pct "
     "DECIMAL(5,2)",
     {"lnk_payroll_earning", "sat_payroll_earning_amounts", "lnk_employee_cost_center"},
     {{"payroll_earning_hk", "lnk_payroll_earning", "payroll_earning_hk"}}},
    {"payroll_run_calendar",
     "Pay dates per pay group, for the date dimension.",
     "pay_date DATE pk; pay_group_hk BINARY; pay_period_start DATE; pay_period_end DATE",
     {"sat_payroll_run_details", "lnk_payroll_run_pay_group"},
     {}},
};

// A foreign key of a fact. It has no column for the other end, because each dimension flags
// exactly one column pk: month_date_key with target dim_date means date_key there. A dimension
// with a two-column key would need a richer row, like VaultReference.
struct GoldReference {
    std::string_view fk;
    std::string_view target;
};

// One star-schema table. Dimensions and facts share the type; they are told apart by the dim_ or
// fct_ start of the name, and only the facts fill the references.
struct GoldRow {
    std::string_view table;
    std::string_view description;
    std::string_view columns;
    // The prefix is needed because the two vault schemas are mixed in one list: "rv:hub_job" is
    // the table hub_job in raw_vault. The separator is a colon here but a dot in
    // kExtraColumnLineage, so the two forms cannot be exchanged.
    std::vector<std::string_view> sources; // "rv:" raw vault, "bv:" business vault
    // Names the same columns that are flagged fk in the column list. The two are kept by hand, so
    // adding a foreign key to a fact means editing both.
    std::vector<GoldReference> references;
};

// Dimensions come first and facts after them, so every target of a reference stands above the row
// that uses it. Keep new dimensions above the facts. Each fact refers to dim_date under a name
// that tells which date it means: pay_date_key, work_date_key, month_date_key and so on. Column
// names are repeated in kPowerBiTables, kTerms and kExtraColumnLineage, so a rename here has to be
// carried there.
inline const std::vector<GoldRow> kGold = {
    {"dim_date",
     "Calendar and fiscal periods, with pay dates.",
     "date_key INT pk; date DATE; month_name STRING; quarter STRING; year INT; fiscal_period STRING; is_pay_date "
     "BOOLEAN",
     {"bv:payroll_run_calendar"},
     {}},
    {"dim_employee",
     "One row per employee version (SCD2), built from the point-in-time table.",
     "employee_key BIGINT pk; employee_id STRING; employee_number STRING; full_name STRING; email STRING; hire_date "
     "DATE; termination_date DATE; employment_status STRING; employee_type STRING; full_part_time STRING; "
     "tenure_band STRING; manager_employee_key BIGINT; is_current BOOLEAN; valid_from TIMESTAMP; valid_to TIMESTAMP",
     {"bv:pit_employee", "bv:bsat_employee_tenure", "rv:sat_employee_details", "rv:sat_employee_status",
      "rv:sat_person_demographics", "rv:sat_person_contact", "rv:hub_employee"},
     {}},
    {"dim_job",
     "Jobs and job families.",
     "job_key BIGINT pk; job_code STRING; job_title STRING; job_family STRING; job_level STRING; flsa_status STRING",
     {"rv:hub_job", "rv:sat_job_details"},
     {}},
    {"dim_position",
     "Budgeted and filled positions.",
     "position_key BIGINT pk; position_code STRING; position_title STRING; fte DECIMAL(5,2); is_budgeted BOOLEAN",
     {"rv:hub_position", "rv:sat_position_details"},
     {}},
    {"dim_org_unit",
     "Organisation units with their flattened hierarchy.",
     "org_unit_key BIGINT pk; org_unit_code STRING; org_unit_name STRING; level_1 STRING; level_2 STRING; level_3 "
     "STRING; org_path STRING",
     {"rv:hub_org_unit", "rv:sat_org_unit_details", "bv:bridge_org_hierarchy"},
     {}},
    {"dim_location",
     "Work locations.",
     "location_key BIGINT pk; location_code STRING; location_name STRING; city STRING; state STRING; country STRING; "
     "time_zone STRING",
     {"rv:hub_location", "rv:sat_location_details"},
     {}},
    {"dim_cost_center",
     "Cost centers mapped to GL departments.",
     "cost_center_key BIGINT pk; cost_center_code STRING; cost_center_name STRING; gl_department STRING",
     {"rv:hub_cost_center", "rv:sat_cost_center_details"},
     {}},
    {"dim_pay_group",
     "Pay groups and frequencies.",
     "pay_group_key BIGINT pk; pay_group_code STRING; pay_group_name STRING; pay_frequency STRING",
     {"rv:hub_pay_group", "rv:sat_pay_group_details"},
     {}},
    {"dim_earning_code",
     "Earning codes (regular, overtime, bonus…).",
     "earning_code_key BIGINT pk; earning_code STRING; earning_name STRING; earning_type STRING; is_overtime BOOLEAN",
     {"rv:hub_earning_code", "rv:sat_earning_code_details"},
     {}},
    {"dim_deduction_code",
     "Deduction codes.",
     "deduction_code_key BIGINT pk; deduction_code STRING; deduction_name STRING; deduction_type STRING; pre_tax "
     "BOOLEAN",
     {"rv:hub_deduction_code", "rv:sat_deduction_code_details"},
     {}},
    {"dim_benefit_plan",
     "Benefit plans and carriers.",
     "benefit_plan_key BIGINT pk; benefit_plan_code STRING; plan_name STRING; plan_type STRING; carrier STRING",
     {"rv:hub_benefit_plan", "rv:sat_benefit_plan_details"},
     {}},
    {"fct_payroll_earnings",
     "Earnings per employee, pay date and earning code.",
     "payroll_earning_key BIGINT pk; pay_date_key INT fk; employee_key BIGINT fk; earning_code_key BIGINT fk; "
     "cost_center_key BIGINT fk; pay_group_key BIGINT fk; hours DECIMAL(9,2); amount DECIMAL(18,2)",
     {"rv:lnk_payroll_earning", "rv:sat_payroll_earning_amounts", "rv:sat_payroll_run_details",
      "bv:bsat_payroll_cost_allocation"},
     {{"pay_date_key", "dim_date"},
      {"employee_key", "dim_employee"},
      {"earning_code_key", "dim_earning_code"},
      {"cost_center_key", "dim_cost_center"},
      {"pay_group_key", "dim_pay_group"}}},
    {"fct_payroll_deductions",
     "Employee and employer deductions per pay date.",
     "pay_date_key INT fk; employee_key BIGINT fk; deduction_code_key BIGINT fk; employee_amount DECIMAL(18,2); "
     "employer_amount DECIMAL(18,2)",
     {"rv:lnk_payroll_deduction", "rv:sat_payroll_deduction_amounts", "rv:sat_payroll_run_details"},
     {{"pay_date_key", "dim_date"}, {"employee_key", "dim_employee"}, {"deduction_code_key", "dim_deduction_code"}}},
    {"fct_labor_hours",
     "Worked, overtime and scheduled hours per day.",
     "work_date_key INT fk; employee_key BIGINT fk; location_key BIGINT fk; org_unit_key BIGINT fk; regular_hours "
     "DECIMAL(9,2); overtime_hours DECIMAL(9,2); scheduled_hours DECIMAL(9,2); variance_hours DECIMAL(9,2)",
     {"rv:lnk_timecard", "rv:sat_timecard_punch", "rv:lnk_schedule", "rv:sat_schedule_shift"},
     {{"work_date_key", "dim_date"},
      {"employee_key", "dim_employee"},
      {"location_key", "dim_location"},
      {"org_unit_key", "dim_org_unit"}}},
    {"fct_headcount_monthly",
     "Month-end headcount snapshot with hires and terminations.",
     "month_date_key INT fk; employee_key BIGINT fk; org_unit_key BIGINT fk; job_key BIGINT fk; location_key BIGINT "
     "fk; fte DECIMAL(5,2); is_active BOOLEAN; is_new_hire BOOLEAN; is_termination BOOLEAN",
     {"bv:pit_employee", "rv:lnk_employee_position", "rv:lnk_position_org_unit", "rv:lnk_position_job",
      "rv:sat_position_details"},
     {{"month_date_key", "dim_date"},
      {"employee_key", "dim_employee"},
      {"org_unit_key", "dim_org_unit"},
      {"job_key", "dim_job"},
      {"location_key", "dim_location"}}},
    {"fct_turnover",
     "Terminations with reason and tenure.",
     "termination_date_key INT fk; employee_key BIGINT fk; org_unit_key BIGINT fk; job_key BIGINT fk; "
     "termination_reason STRING; is_voluntary BOOLEAN; tenure_months INT",
     {"rv:sat_employee_status", "bv:bsat_employee_tenure", "bv:pit_employee"},
     {{"termination_date_key", "dim_date"},
      {"employee_key", "dim_employee"},
      {"org_unit_key", "dim_org_unit"},
      {"job_key", "dim_job"}}},
    {"fct_accrual_balance",
     "Paid time off balances.",
     "balance_date_key INT fk; employee_key BIGINT fk; accrual_code STRING; balance_hours DECIMAL(9,2); "
     "accrued_hours DECIMAL(9,2); taken_hours DECIMAL(9,2)",
     {"rv:sat_accrual_balance"},
     {{"balance_date_key", "dim_date"}, {"employee_key", "dim_employee"}}},
    {"fct_time_off",
     "Time off requests and approvals.",
     "start_date_key INT fk; employee_key BIGINT fk; accrual_code STRING; hours DECIMAL(9,2); status STRING",
     {"rv:lnk_timeoff", "rv:sat_timeoff_request"},
     {{"start_date_key", "dim_date"}, {"employee_key", "dim_employee"}}},
    {"fct_benefit_enrollment",
     "Benefit elections and costs.",
     "start_date_key INT fk; employee_key BIGINT fk; benefit_plan_key BIGINT fk; coverage_level STRING; "
     "employee_cost DECIMAL(18,2); employer_cost DECIMAL(18,2)",
     {"rv:lnk_benefit_enrollment", "rv:sat_benefit_enrollment"},
     {{"start_date_key", "dim_date"}, {"employee_key", "dim_employee"}, {"benefit_plan_key", "dim_benefit_plan"}}},
};

// One column-to-column step. Both names are bare, since the tables come from the row that holds
// the pair.
struct ColumnLink {
    std::string_view source;
    std::string_view target;
};

// Ends written "rv." (raw vault), "bv." (business vault), "gold.", "bronze." or "landing:person".
struct ExtraLineageRow {
    // The target comes before the source here, while each pair inside the row is source first. For
    // dim_employee and the demographics satellite, the row reads target then source, yet
    // {"first_name", "full_name"} runs from the satellite to the dimension. Swapping either order
    // still compiles and reverses the lineage.
    std::string_view target;
    std::string_view source;
    // A column may occur in several pairs, on either side: two sources can merge into one target,
    // and one source can spread over many.
    std::vector<ColumnLink> pairs;
};

// Holds links that matching by name would not find, such as first_name and last_name both feeding
// full_name, or org_path feeding level_1 to level_3, along with some between equal names. The last
// two rows chain: ssn goes from landing:person to bronze.ukg_person and on to
// sat_person_identifiers, where its path in this table ends. Both tables and both columns of a
// pair must exist, or the link points at nothing.
inline const std::vector<ExtraLineageRow> kExtraColumnLineage = {
    {"gold.dim_employee", "rv.sat_person_demographics", {{"first_name", "full_name"}, {"last_name", "full_name"}}},
    {"gold.dim_employee", "bv.bsat_employee_tenure", {{"tenure_band", "tenure_band"}}},
    {"gold.fct_labor_hours", "rv.sat_timecard_punch", {{"hours", "regular_hours"}, {"hours", "overtime_hours"}}},
    {"gold.fct_labor_hours",
     "rv.sat_schedule_shift",
     {{"scheduled_hours", "scheduled_hours"}, {"scheduled_hours", "variance_hours"}}},
    {"gold.fct_payroll_earnings", "rv.sat_payroll_run_details", {{"pay_date", "pay_date_key"}}},
    {"gold.dim_org_unit",
     "bv.bridge_org_hierarchy",
     {{"org_path", "org_path"}, {"org_path", "level_1"}, {"org_path", "level_2"}, {"org_path", "level_3"}}},
    {"rv.sat_person_identifiers", "bronze.ukg_person", {{"ssn", "ssn"}}},
    {"bronze.ukg_person",
     "landing:person",
     {{"ssn", "ssn"}, {"email", "email"}, {"first_name", "first_name"}, {"last_name", "last_name"}}},
};

struct DatasetRow {
    // The short form that table, measure and report rows use. As a full element id it is written
    // with a prefix, so "payroll" becomes pbi:ds:payroll in the governance and layer-flow rows.
    std::string_view key;
    std::string_view name;
    std::string_view description;
};

inline const std::vector<DatasetRow> kDatasets = {
    {"workforce", "HR Workforce Model", "Headcount, turnover, labor, time off and benefits. DirectQuery on hr-bi."},
    {"payroll", "Payroll Cost Model", "Payroll earnings and deductions by cost center. Restricted."},
};

// One table of a semantic model and the Gold table it reads. Display names and lake names are kept
// side by side, so that a report column can be followed back to its Gold column.
struct PowerBiTableRow {
    std::string_view dataset;
    // Unique only within its dataset: Employee and Date exist in both models with different
    // columns. A lookup therefore needs the dataset and the table together.
    std::string_view table;
    std::string_view gold;
    // Display names may contain spaces, so cut at the equals sign first and split only the
    // right-hand part at its space. "Org Unit=org_unit_name String" gives the name Org Unit, the
    // column org_unit_name and the type String; splitting on spaces first would tear the name
    // apart.
    std::string_view columns; // "Display=gold_column Type; ..."
};

// Each table exposes a selection of its Gold columns, and every Gold column named must exist in
// kGold. The payroll version of Employee leaves out hire date and tenure, and neither version
// lists email. Some names change meaningfully on the way: level_1 is shown as Division, level_2 as
// Department and level_3 as Team. Types are those of the model, so DECIMAL becomes Double, and
// both INT and BIGINT become Int64.
inline const std::vector<PowerBiTableRow> kPowerBiTables = {
    {"workforce", "Employee", "dim_employee",
     "Employee Key=employee_key Int64; Employee ID=employee_id String; Employee Name=full_name String; Hire "
     "Date=hire_date DateTime; Status=employment_status String; Employee Type=employee_type String; Tenure "
     "Band=tenure_band String"},
    {"workforce", "Job", "dim_job",
     "Job Key=job_key Int64; Job Title=job_title String; Job Family=job_family String; Job Level=job_level String"},
    {"workforce", "Org Unit", "dim_org_unit",
     "Org Unit Key=org_unit_key Int64; Org Unit=org_unit_name String; Division=level_1 String; Department=level_2 "
     "String; Team=level_3 String"},
    {"workforce", "Location", "dim_location",
     "Location Key=location_key Int64; Location=location_name String; State=state String; Country=country String"},
    {"workforce", "Date", "dim_date",
     "Date Key=date_key Int64; Date=date DateTime; Month=month_name String; Quarter=quarter String; Year=year Int64"},
    {"workforce", "Headcount", "fct_headcount_monthly",
     "Month Key=month_date_key Int64; Employee Key=employee_key Int64; Org Unit Key=org_unit_key Int64; Job "
     "Key=job_key Int64; FTE=fte Double; Active=is_active Boolean; New Hire=is_new_hire Boolean; "
     "Termination=is_termination Boolean"},
    {"workforce", "Turnover", "fct_turnover",
     "Termination Date Key=termination_date_key Int64; Employee Key=employee_key Int64; Reason=termination_reason "
     "String; Voluntary=is_voluntary Boolean; Tenure Months=tenure_months Int64"},
    {"workforce", "Labor Hours", "fct_labor_hours",
     "Work Date Key=work_date_key Int64; Employee Key=employee_key Int64; Location Key=location_key Int64; Regular "
     "Hours=regular_hours Double; Overtime Hours=overtime_hours Double; Scheduled Hours=scheduled_hours Double"},
    {"workforce", "Time Off", "fct_time_off",
     "Start Date Key=start_date_key Int64; Employee Key=employee_key Int64; Accrual Code=accrual_code String; "
     "Hours=hours Double; Status=status String"},
    {"workforce", "Accrual Balance", "fct_accrual_balance",
     "Balance Date Key=balance_date_key Int64; Employee Key=employee_key Int64; Accrual Code=accrual_code String; "
     "Balance Hours=balance_hours Double"},
    {"workforce", "Benefits", "fct_benefit_enrollment",
     "Employee Key=employee_key Int64; Plan Key=benefit_plan_key Int64; Coverage=coverage_level String; Employee "
     "Cost=employee_cost Double; Employer Cost=employer_cost Double"},
    {"payroll", "Payroll Earnings", "fct_payroll_earnings",
     "Pay Date Key=pay_date_key Int64; Employee Key=employee_key Int64; Earning Code Key=earning_code_key Int64; Cost "
     "Center Key=cost_center_key Int64; Hours=hours Double; Amount=amount Double"},
    {"payroll", "Payroll Deductions", "fct_payroll_deductions",
     "Pay Date Key=pay_date_key Int64; Employee Key=employee_key Int64; Deduction Code Key=deduction_code_key Int64; "
     "Employee Amount=employee_amount Double; Employer Amount=employer_amount Double"},
    {"payroll", "Earning Code", "dim_earning_code",
     "Earning Code Key=earning_code_key Int64; Earning=earning_name String; Earning Type=earning_type String; "
     "Overtime=is_overtime Boolean"},
    {"payroll", "Cost Center", "dim_cost_center",
     "Cost Center Key=cost_center_key Int64; Cost Center=cost_center_name String; GL Department=gl_department "
     "String"},
    {"payroll", "Employee", "dim_employee",
     "Employee Key=employee_key Int64; Employee ID=employee_id String; Employee Name=full_name String; "
     "Status=employment_status String"},
    {"payroll", "Date", "dim_date",
     "Date Key=date_key Int64; Date=date DateTime; Month=month_name String; Fiscal Period=fiscal_period String; Pay "
     "Date=is_pay_date Boolean"},
};

// A DAX measure and the table it is shown under. The home table need not be the one it calculates
// from: Total Labor Cost sits under Date and adds two measures from other tables.
struct MeasureRow {
    std::string_view dataset;
    std::string_view table;
    std::string_view name;
    // DAX text. A bare [Name] is another measure of the same dataset, while Table[Column] is a
    // column by its display name, with quotes around table names that contain spaces. Renaming a
    // table, column or measure means editing the expressions that mention it.
    std::string_view expression;
};

// A measure used by another is listed above it. Overtime % builds on Hours Worked: with 40 regular
// and 10 overtime hours, Hours Worked is 50 and the result is 10 / 50, or 0.2. Schedule Variance
// for those hours against 45 scheduled is 5. DIVIDE is used for the ratios because it returns
// blank on a zero denominator, so a filter that matches no rows gives an empty cell and not an
// error.
inline const std::vector<MeasureRow> kMeasures = {
    {"workforce", "Headcount", "Headcount", "CALCULATE(DISTINCTCOUNT(Headcount[Employee Key]), Headcount[Active])"},
    {"workforce", "Headcount", "New Hires", "CALCULATE(COUNTROWS(Headcount), Headcount[New Hire])"},
    {"workforce", "Headcount", "Total FTE", "SUM(Headcount[FTE])"},
    {"workforce", "Turnover", "Terminations", "COUNTROWS(Turnover)"},
    {"workforce", "Turnover", "Turnover Rate %", "DIVIDE([Terminations], [Headcount])"},
    {"workforce", "Turnover", "Voluntary Turnover %",
     "DIVIDE(CALCULATE([Terminations], Turnover[Voluntary]), [Headcount])"},
    {"workforce", "Labor Hours", "Hours Worked",
     "SUM('Labor Hours'[Regular Hours]) + SUM('Labor Hours'[Overtime Hours])"},
    {"workforce", "Labor Hours", "Overtime %", "DIVIDE(SUM('Labor Hours'[Overtime Hours]), [Hours Worked])"},
    {"workforce", "Labor Hours", "Schedule Variance", "[Hours Worked] - SUM('Labor Hours'[Scheduled Hours])"},
    {"workforce", "Time Off", "Time Off Hours", "SUM('Time Off'[Hours])"},
    {"workforce", "Accrual Balance", "PTO Liability Hours", "SUM('Accrual Balance'[Balance Hours])"},
    {"workforce", "Benefits", "Employer Benefit Cost", "SUM(Benefits[Employer Cost])"},
    {"payroll", "Payroll Earnings", "Gross Pay", "SUM('Payroll Earnings'[Amount])"},
    {"payroll", "Payroll Earnings", "Overtime Pay", "CALCULATE([Gross Pay], 'Earning Code'[Overtime])"},
    {"payroll", "Payroll Earnings", "Avg Hourly Rate", "DIVIDE([Gross Pay], SUM('Payroll Earnings'[Hours]))"},
    {"payroll", "Payroll Deductions", "Employer Taxes & Benefits", "SUM('Payroll Deductions'[Employer Amount])"},
    {"payroll", "Date", "Total Labor Cost", "[Gross Pay] + [Employer Taxes & Benefits]"},
};

// A report reads one dataset and is used by one or more people.
struct ReportRow {
    std::string_view key;
    std::string_view name;
    // A key from kDatasets, not a full element id.
    std::string_view dataset;
    // Person ids from kPeople. It is a list because several people can share a report, and one
    // person can appear in many.
    std::vector<std::string_view> users;
    std::string_view description;
};

// Through the dataset, a report also falls under the rules of that dataset: payroll-cost is the
// one report on the payroll model, which policy-payroll governs, and the rest use the workforce
// model, which has the row-level security control. Changing a report's dataset therefore changes
// which rule applies to it.
inline const std::vector<ReportRow> kReports = {
    {"workforce-overview",
     "Workforce Overview",
     "workforce",
     {"hrbp", "exec"},
     "Headcount, FTE and hires by division, location and job family."},
    {"headcount-turnover",
     "Headcount & Turnover",
     "workforce",
     {"hrbp", "planner"},
     "Monthly headcount trend, turnover and voluntary attrition."},
    {"labor-overtime",
     "Labor & Overtime",
     "workforce",
     {"planner", "ops"},
     "Hours worked against schedule, overtime by location."},
    {"time-off", "Time Off & Accruals", "workforce", {"hrbp"}, "PTO taken and liability by org unit."},
    {"benefits", "Benefits Enrollment", "workforce", {"hrbp"}, "Elections and employer cost by plan."},
    {"payroll-cost",
     "Payroll Cost Analysis",
     "payroll",
     {"payroll", "exec"},
     "Gross pay, overtime pay and total labor cost by cost center."},
    {"exec-scorecard",
     "Executive HR Scorecard",
     "workforce",
     {"exec"},
     "Board-level KPIs: headcount, turnover, labor cost."},
};

// Column names without a table, so an entry cannot tell one table's column from another's:
// employee_cost occurs in Bronze, in a satellite and in Gold. Before adding a general word, check
// which tables use it. A money column with a new name is not covered until it is listed here.
inline const std::vector<std::string_view> kConfidentialColumns = {
    "rate", "amount", "annual_salary", "employee_cost", "employer_cost", "employee_amount", "employer_amount"};

// A relationship given in full: its kind, both ends and a label.
struct RelationshipRow {
    RelKind kind;
    // Both ends are complete element ids, unlike the short keys of the dataset and schema rows. A
    // bare "payroll" would name the person and not the dataset, so the prefix pbi:ds: matters
    // here.
    std::string_view source;
    std::string_view target;
    // Usually empty. Only the tie between the mask control and the PII policy sets its own
    // wording.
    std::string_view label;
};

// Direction carries the meaning. For governed_by and owned_by, the source is the thing ruled or
// owned and the target is the policy, control or team; for constrains, the source is the decision.
// Reversing a row would make a team owned by its dataset.
inline const std::vector<RelationshipRow> kGovernanceRelationships = {
    {RelKind::governed_by, "pbi:ds:payroll", "policy-payroll", ""},
    {RelKind::governed_by, "pbi:ds:workforce", "control-rls", ""},
    {RelKind::governed_by, "control-masks", "policy-pii", "enforces"},
    {RelKind::owned_by, "policy-pii", "team-hr-de", ""},
    {RelKind::owned_by, "policy-payroll", "team-payroll", ""},
    {RelKind::owned_by, "pbi:ds:payroll", "team-bi", ""},
    {RelKind::owned_by, "pbi:ds:workforce", "team-bi", ""},
    {RelKind::owned_by, "dbx-wf", "team-hr-de", ""},
    {RelKind::constrains, "adr-vault", "uc:hr_prod.raw_vault", ""},
    {RelKind::constrains, "adr-directquery", "pbi:ds:workforce", ""},
    {RelKind::constrains, "adr-masking", "control-masks", ""},
};

// A Gold column. Table and column are separate fields, and the table is the bare name from kGold
// without a schema.
struct TermColumn {
    std::string_view table;
    std::string_view column;
};

// A business term, with its definition and the data that carries it.
struct TermRow {
    std::string_view id;
    std::string_view name;
    std::string_view definition;
    // One text with the synonyms parted by commas, as in "Worker, Team member", and not a list. A
    // synonym cannot itself contain a comma.
    std::string_view synonyms;
    std::vector<std::string_view> tables; // Gold tables the term describes
    // May name a table that is not in the tables list: Cost center describes dim_cost_center, but
    // its column is cost_center_key in fct_payroll_earnings. Do not assume that one list contains
    // the other.
    std::vector<TermColumn> columns;
};

// Definitions state the business rule in words, and nothing computes from them, so a changed rule
// must also be checked against kMeasures. By the FTE definition, 30 scheduled hours give 30 / 40 =
// 0.75, and 50 hours give 1.0 because of the cap. Tenure maps to two tables, as months in
// fct_turnover and as a band in dim_employee.
inline const std::vector<TermRow> kTerms = {
    {"term-employee",
     "Employee",
     "A person with an active or past employment record in UKG Pro, identified by the employee ID. Contractors are "
     "not employees.",
     "Worker, Team member",
     {"dim_employee"},
     {{"dim_employee", "employee_id"}}},
    {"term-headcount",
     "Headcount",
     "Distinct active employees at month end. Leave of absence counts; terminated and pre-hire records do not.",
     "HC",
     {"fct_headcount_monthly"},
     {{"fct_headcount_monthly", "is_active"}}},
    {"term-fte",
     "Full-time equivalent (FTE)",
     "Scheduled hours divided by the standard 40-hour week, capped at 1.0 per employee.",
     "FTE",
     {"fct_headcount_monthly"},
     {{"fct_headcount_monthly", "fte"}}},
    {"term-turnover",
     "Turnover rate",
     "Terminations in the period divided by average headcount. Voluntary turnover counts resignations and "
     "retirements only.",
     "Attrition",
     {"fct_turnover"},
     {{"fct_turnover", "is_voluntary"}}},
    {"term-gross-pay",
     "Gross pay",
     "Total earnings before deductions and taxes, from posted payroll runs only.",
     "Gross earnings",
     {"fct_payroll_earnings"},
     {{"fct_payroll_earnings", "amount"}}},
    {"term-cost-center",
     "Cost center",
     "The finance cost center an employee's pay is charged to, as allocated per pay period.",
     "CC",
     {"dim_cost_center"},
     {{"fct_payroll_earnings", "cost_center_key"}}},
    {"term-tenure",
     "Tenure",
     "Months from the latest hire date to the termination date or today. Rehires restart tenure.",
     "Length of service",
     {"fct_turnover", "dim_employee"},
     {{"fct_turnover", "tenure_months"}, {"dim_employee", "tenure_band"}}},
    {"term-overtime",
     "Overtime hours",
     "Hours worked above the employee's scheduled hours in a work week, per the timekeeping pay rules.",
     "OT",
     {"fct_labor_hours"},
     {{"fct_labor_hours", "overtime_hours"}}},
};

// Run figures for one pipeline or job. Numbers and times are held as text, so comparing them means
// converting first: as text, "4" sorts after "30".
struct RunHealthRow {
    std::string_view id;
    std::string_view runs;
    // Counted separately from the last state: the payroll extract has one failure and still shows
    // SUCCEEDED, because a later run can succeed after an earlier one failed. It should not exceed
    // runs.
    std::string_view failures;
    std::string_view last_state;
    // Fixed text without a time zone. It does not move with the clock, so anything that works out
    // the age of a run from today's date will show these runs getting older.
    std::string_view last_run;
    std::string_view avg_minutes;
};

// The figures tell one consistent story. The satellite load failed on its latest run, 3 failures
// in 30 runs or 10 percent, and the business vault, dimensions and facts last ran a day earlier,
// since they come after it in the load. Change these rows together, or the downstream jobs will
// seem to have run past the failed step. The SFTP pickup has 4 runs against 30 for the others.
inline const std::vector<RunHealthRow> kRunHealth = {
    {"pl-ukg-hcm", "30", "0", "SUCCEEDED", "2026-10-09 01:12:00", "6.5"},
    {"pl-ukg-payroll", "30", "1", "SUCCEEDED", "2026-10-09 01:20:00", "9.1"},
    {"pl-ukg-wfm", "30", "0", "SUCCEEDED", "2026-10-09 01:18:00", "7.8"},
    {"pl-ukg-sftp", "4", "0", "SUCCEEDED", "2026-10-07 23:05:00", "2.2"},
    {"dlt-bronze", "30", "0", "SUCCEEDED", "2026-10-09 01:41:00", "14.0"},
    {"job-hubs", "30", "0", "SUCCEEDED", "2026-10-09 01:58:00", "4.3"},
    {"job-links", "30", "0", "SUCCEEDED", "2026-10-09 02:03:00", "5.0"},
    {"job-sats", "30", "3", "FAILED", "2026-10-09 02:11:00", "11.6"},
    {"job-bv", "30", "0", "SUCCEEDED", "2026-10-08 02:24:00", "3.1"},
    {"job-dims", "30", "0", "SUCCEEDED", "2026-10-08 02:31:00", "2.7"},
    {"job-facts", "30", "0", "SUCCEEDED", "2026-10-08 02:40:00", "8.9"},
};

// One arrow of the high-level data flow, from the side that gives data to the side that takes it.
struct LayerFlowRow {
    std::string_view source; // "s:{schema}" is the schema uc:hr_prod.{schema}
    // May use the same "s:" short form as the source, so both ends have to be expanded in the same
    // way. Other values are used as they stand.
    std::string_view target;
};

// Schemas are linked through the job that moves the data and never directly to each other. One
// full path is the HCM API, pl-ukg-hcm, lake, dlt-bronze, s:bronze, job-hubs, s:raw_vault, job-bv,
// s:business_vault, job-dims, s:gold and the workforce dataset. The rows must agree with the
// detailed tables: dimensions and facts each read both vault schemas because kGold has rv: and bv:
// sources for both. A Gold table reading Bronze directly would need a new arrow here.
inline const std::vector<LayerFlowRow> kLayerFlows = {
    {"api:ukg-pro/hcm", "pl-ukg-hcm"},
    {"api:ukg-pro/payroll", "pl-ukg-payroll"},
    {"api:ukg-wfm/timekeeping", "pl-ukg-wfm"},
    {"ukg-sftp", "pl-ukg-sftp"},
    {"pl-ukg-hcm", "lake"},
    {"pl-ukg-payroll", "lake"},
    {"pl-ukg-wfm", "lake"},
    {"pl-ukg-sftp", "lake"},
    {"lake", "dlt-bronze"},
    {"dlt-bronze", "s:bronze"},
    {"s:bronze", "job-hubs"},
    {"s:bronze", "job-links"},
    {"s:bronze", "job-sats"},
    {"job-hubs", "s:raw_vault"},
    {"job-links", "s:raw_vault"},
    {"job-sats", "s:raw_vault"},
    {"s:raw_vault", "job-bv"},
    {"job-bv", "s:business_vault"},
    {"s:raw_vault", "job-dims"},
    {"s:business_vault", "job-dims"},
    {"s:raw_vault", "job-facts"},
    {"s:business_vault", "job-facts"},
    {"job-dims", "s:gold"},
    {"job-facts", "s:gold"},
    {"s:gold", "pbi:ds:workforce"},
    {"s:gold", "pbi:ds:payroll"},
};

// A business capability in a tree, with its scores. The three scores stand next to the description
// as plain text, so a wrong order compiles unnoticed.
struct CapabilityRow {
    std::string_view id;
    std::string_view name;
    // Empty for the root; otherwise the id of another capability. Test for empty before looking it
    // up.
    std::string_view parent;
    std::string_view description;
    // A level written as text, to be read against target: the difference is the gap to close. For
    // cap-payroll that is 5 - 3 = 2.
    std::string_view maturity;
    std::string_view target;
    std::string_view importance;
};

// The root comes first, so a parent already exists when its children are reached; keep that order
// when adding deeper levels. In each row the target is at or above the maturity, so the gap is
// never negative.
inline const std::vector<CapabilityRow> kCapabilities = {
    {"cap-hcm", "Human capital management", "",
     "Everything the business does to hire, pay, schedule and understand its people.", "3", "4", "5"},
    {"cap-core-hr", "Core HR and organisation", "cap-hcm",
     "Employee records, jobs, positions and the organisation structure.", "3", "4", "4"},
    {"cap-payroll", "Payroll", "cap-hcm", "Pay everyone correctly and on time, with deductions and cost allocation.",
     "3", "5", "5"},
    {"cap-time", "Time and attendance", "cap-hcm", "Timekeeping, schedules, overtime and accruals.", "2", "4", "4"},
    {"cap-analytics", "Workforce analytics", "cap-hcm", "Headcount, turnover and labour cost reporting.", "2", "4",
     "4"},
    {"cap-planning", "Workforce planning", "cap-hcm", "Plan staffing against demand and budget.", "1", "3", "3"},
};

// One property for one element, so an element with many properties takes many rows. This lets
// elements carry different sets of keys without empty fields.
struct PropertyRow {
    std::string_view id;
    // Taken from the model's named constants and not typed as text, so a misspelled key fails to
    // compile, unlike a misspelled id.
    std::string_view key;
    // Always text, whatever the key holds. Lifecycle points come in different precision: a year
    // alone, a year and month, or a year and quarter. A reader that expects a full date would
    // reject them all.
    std::string_view value;
};

// Rows are grouped by element, and no element has the same key twice; keep it so, since a repeated
// pair would leave two values for one property. Not every element has every key. Only platform and
// legacy-recon set kApmTime, and only ukg-wfm and legacy-recon have sunset and retire points, so
// readers must cope with absent keys.
inline const std::vector<PropertyRow> kPortfolioProperties = {
    {"ukg-pro", model::kApmBusinessFit, "5"},
    {"ukg-pro", model::kApmTechnicalFit, "4"},
    {"ukg-pro", model::kApmCriticality, "mission critical"},
    {"ukg-pro", model::kCostAnnual, "480000"},
    {"ukg-pro", model::kLifecycle, "live"},
    {"ukg-pro", model::kLifecycleLive, "2017-04"},
    {"ukg-wfm", model::kApmBusinessFit, "4"},
    {"ukg-wfm", model::kApmTechnicalFit, "2"},
    {"ukg-wfm", model::kApmCriticality, "high"},
    {"ukg-wfm", model::kCostAnnual, "160000"},
    {"ukg-wfm", model::kLifecycle, "live"},
    {"ukg-wfm", model::kLifecycleLive, "2018-09"},
    {"ukg-wfm", model::kLifecycleSunset, "2027-Q1"},
    {"ukg-wfm", model::kLifecycleRetire, "2027-12"},
    {"platform", model::kApmBusinessFit, "5"},
    {"platform", model::kApmTechnicalFit, "5"},
    {"platform", model::kApmTime, "invest"},
    {"platform", model::kApmCriticality, "high"},
    {"platform", model::kCostAnnual, "210000"},
    {"platform", model::kLifecycle, "live"},
    {"platform", model::kLifecyclePlan, "2023-06"},
    {"platform", model::kLifecycleLive, "2024-03"},
    {"powerbi", model::kApmBusinessFit, "4"},
    {"powerbi", model::kApmTechnicalFit, "4"},
    {"powerbi", model::kApmCriticality, "medium"},
    {"powerbi", model::kCostAnnual, "36000"},
    {"powerbi", model::kLifecycle, "live"},
    {"powerbi", model::kLifecycleLive, "2020-01"},
    {"legacy-recon", model::kApmBusinessFit, "2"},
    {"legacy-recon", model::kApmTechnicalFit, "1"},
    {"legacy-recon", model::kApmTime, "eliminate"},
    {"legacy-recon", model::kApmCriticality, "medium"},
    {"legacy-recon", model::kCostAnnual, "12000"},
    {"legacy-recon", model::kLifecycle, "sunset"},
    {"legacy-recon", model::kLifecycleLive, "2015"},
    {"legacy-recon", model::kLifecycleSunset, "2026-03"},
    {"legacy-recon", model::kLifecycleRetire, "2026-12"},
};

using IdPair = std::pair<std::string_view, std::string_view>;

// The system comes first and the capability second; both are plain views, so a reversed pair
// compiles. The relation is many to many: ukg-pro realizes two capabilities, and cap-analytics is
// realized by two systems. Pairs point to the leaf capabilities and never to the root cap-hcm,
// which is reached through its children.
inline const std::vector<IdPair> kRealizes = {
    {"ukg-pro", "cap-core-hr"},      {"ukg-pro", "cap-payroll"},   {"ukg-wfm", "cap-time"},
    {"platform", "cap-analytics"},   {"powerbi", "cap-analytics"}, {"powerbi", "cap-planning"},
    {"legacy-recon", "cap-payroll"},
};

// The owned element comes first and the team second, the same direction as the owned_by rows in
// kGovernanceRelationships. Those rows cover the datasets, policies and the workflow, while these
// cover the systems, so look in both tables when a team changes. One team may own several systems,
// as team-payroll does.
inline const std::vector<IdPair> kPortfolioOwners = {
    {"platform", "team-hr-de"},
    {"powerbi", "team-bi"},
    {"ukg-pro", "team-payroll"},
    {"legacy-recon", "team-payroll"},
};

} // namespace quav::core::sample::hr_data
