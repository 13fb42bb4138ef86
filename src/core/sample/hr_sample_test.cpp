/*
 * Pins the built-in HR model to literal expectations: counts by kind, relationship order, ids,
 * lineage text, governance marks, run figures, usage and views. The checks read one shared model
 * through small lookups that throw when an id, column or relationship is missing, so a wrong id
 * fails its own test with a message. Much of what is pinned is position as well as content:
 * relationship numbers, table numbers and view node indexes all follow build order. Adding or
 * moving one row in the sample can therefore change expectations in several tests at once. The
 * last test builds a second model to set beside the shared one.
 */
#include "core/sample/hr_sample.hpp"

#include "core/model/lookup.hpp"
#include "core/sample/built_in_model_checks.hpp"
#include "core/vocabulary/element_kind.hpp"
#include "core/vocabulary/rel_kind.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace quav::core::sample {
namespace {

using model::Column;
using model::Element;
using model::Model;
using model::Relationship;
using vocabulary::ElementKind;
using vocabulary::RelKind;

// One build shared by the read-only checks: eleven layouts make it the slow part.
const Model& hr() {
    // Built on the first call, inside whichever test runs first, and kept until the program ends.
    // References handed out by the lookups below therefore stay valid across tests. If the build
    // throws, the static stays uninitialised and the next call tries again.
    static const Model model = build_hr_sample();
    return model;
}

// Throws instead of returning null, so callers can dereference at once and a missing id is
// reported by name as a failure of the test that asked for it.
const Element& element(std::string_view id) {
    const Element* found = model::find_element(hr(), id);
    if (found == nullptr) throw std::runtime_error(fmt::format("no element {}", id));
    return *found;
}

// Scans in build order and returns the first line matching kind, source and target. A duplicate
// would go unnoticed here; the totals per kind are what catch it. The throw also lets
// EXPECT_NO_THROW serve as a plain existence check.
const Relationship& relationship(RelKind kind, std::string_view source, std::string_view target) {
    for (const auto& r : hr().relationships) {
        if (r->kind == kind && r->source == source && r->target == target) return *r;
    }
    throw std::runtime_error(fmt::format("no relationship {} -> {}", source, target));
}

// Gives back the marker "<absent>" for a missing key, so a test can tell "not set" from "set to an
// empty text" and can expect absence with an ordinary string comparison. The parameter hides the
// element() lookup inside this body.
std::string property(const Element& element, std::string_view key) {
    auto found = element.properties.find(key);
    return found == element.properties.end() ? "<absent>" : std::string(found->second);
}

// The reference points into the element passed in, so it lives as long as that element does. Names
// are matched exactly, including case and spaces: Power BI columns need their display form, such
// as "Pay Date Key".
const Column& column(const Element& element, std::string_view name) {
    for (const auto& c : element.columns) {
        if (c.name == name) return c;
    }
    throw std::runtime_error(fmt::format("no column {} in {}", name, element.id));
}

// Spells out the same "path:root/entity" form as landing_id, so a changed template on the build
// side shows up here as a missing element.
std::string landing(std::string_view entity) { return fmt::format("path:{}/{}", kHrLandingRoot, entity); }

// The counts below are sums over the rows of the sample's own tables (people, teams, ... one
// term per row), written out so that a builder that drops or repeats a row is caught.
TEST(HrSample, HoldsEveryRowOfItsTablesOnceByKind) {
    // operator[] creates a zero entry for a kind that was never seen, so a kind the build dropped
    // reads as 0 and fails its comparison instead of throwing.
    std::map<ElementKind, int> elements;
    for (const auto& e : hr().elements) ++elements[e->kind];
    const int landing_files = 19;
    // 19 + 12 + 16 + 22 + 5 + 19 + 17 = 110. Power BI tables share the table kind with the catalog
    // tables, so they belong in this sum.
    const int tables = 19 /* Bronze */ + 12 /* hubs */ + 16 /* links */ + 22 /* satellites */ + 5 /* business vault */ +
                       19 /* Gold */ + 17 /* Power BI */;
    EXPECT_EQ(elements[ElementKind::table], tables);
    EXPECT_EQ(tables, 110);
    EXPECT_EQ(elements[ElementKind::dataset], landing_files + 2 /* semantic models */);
    EXPECT_EQ(elements[ElementKind::pipeline], 4 /* Data Factory */ + 7 /* Databricks jobs */);
    EXPECT_EQ(elements[ElementKind::glossary_term], 8);
    EXPECT_EQ(elements[ElementKind::report], 7);
    EXPECT_EQ(elements[ElementKind::capability], 6);
    EXPECT_EQ(elements[ElementKind::person], 5);
    EXPECT_EQ(elements[ElementKind::schema], 4);
    // The 17 Power BI tables are taken out of the table total and added back as their own term
    // next to the semantic models, so they count once: 110 - 17 = 93 catalog tables, and the full
    // sum is 202. This total also covers the kinds that have no check of their own above.
    const int all = 5 + 3 + 4 /* policies, controls */ + 3 /* decisions */ + 5 /* systems */ + 3 /* APIs */ +
                    1 /* SFTP */ + 4 /* Data Factory, lake, workspace, catalog */ + 4 /* schemas */ + 4 + 8 +
                    landing_files + tables - 17 + 4 /* infrastructure */ + 1 /* Power BI workspace */ + 2 + 17 + 7 + 8 +
                    6 + 1 /* reconciliation tool */;
    EXPECT_EQ(std::ssize(hr().elements), all);
    EXPECT_EQ(all, 202);

    std::map<RelKind, int> relationships;
    for (const auto& r : hr().relationships) ++relationships[r->kind];
    // data_flow: one per distinct (input, process) and (process, output) of every lineage row,
    // then the Power BI, report, layer and system flows.
    const int extraction = 1 /* ukg-pro -> SFTP */ + 4 /* sources -> pipelines */ + 3 * 19 /* -> landing ->
                                                                                               DLT -> Bronze */
        ;
    // A Bronze table that feeds several hubs is one line into the hub job, not one per hub. The
    // lines are therefore 17 distinct inputs plus 12 outputs, 29 in all, however many input and
    // hub pairs the rows name.
    const int hubs = 17 /* distinct Bronze inputs */ + 12;
    // Here and in the next two sums the first number counts distinct inputs and the second the
    // tables written. The second numbers, 16, 22 and 5, must agree with the table counts above.
    const int links = 10 + 16;
    const int satellites = 19 + 22;
    const int business_vault = 14 + 5;
    // Dimensions and facts are counted apart because each side has its own inputs, 27 and 22.
    // Their outputs, 11 + 8, make up the 19 Gold tables.
    const int gold = 27 + 11 /* dimensions */ + 22 + 8 /* facts */;
    const int power_bi = 2 * 17 + 7;
    // 62 + 29 + 26 + 41 + 19 + 68 + 41 + 22 + 3 = 311. A new lineage row adds a line only for an
    // input or output its process does not already have, so it can raise this by less than the
    // number of ids it names.
    const int data_flow = extraction + hubs + links + satellites + business_vault + gold + power_bi +
                          22 /* new layer flows */ + 3 /* system flows */;
    EXPECT_EQ(relationships[RelKind::data_flow], data_flow);
    EXPECT_EQ(data_flow, 311);
    // One references line per (table, target): lnk_employee_manager, lnk_org_unit_parent and
    // bridge_org_hierarchy hold two pairs on one line.
    const int references =
        (2 + 2 + 1 + 2 + 2 + 2 + 2 + 2 + 1 + 2 + 4 + 3 + 2 + 2 + 1 + 2) + 22 + 4 + (5 + 3 + 4 + 5 + 4 + 2 + 2 + 3);
    // 32 from the links, 22 from the satellites, 4 from the business vault and 28 from the facts
    // give 86.
    EXPECT_EQ(relationships[RelKind::references], references);
    EXPECT_EQ(relationships[RelKind::owned_by], 4 + 1 + 5 + 8 + 4);
    EXPECT_EQ(relationships[RelKind::uses], 4 + 2 + (2 + 2 + 2 + 1 + 1 + 2 + 1) + 5);
    EXPECT_EQ(relationships[RelKind::governed_by], 7 /* PII set */ + 11 /* payroll set */ + 3);
    EXPECT_EQ(relationships[RelKind::triggers], 4 + 7 + 1);
    EXPECT_EQ(relationships[RelKind::describes], 9 + 2);
    EXPECT_EQ(relationships[RelKind::realizes], 3 + 7);
    EXPECT_EQ(relationships[RelKind::deployed_on], 3);
    EXPECT_EQ(relationships[RelKind::constrains], 3);
    // The ten kinds add up: 311 + 86 + 22 + 22 + 21 + 12 + 11 + 10 + 3 + 3 = 501. The numbering
    // test relies on the same total when it expects hr-r502 not to exist.
    EXPECT_EQ(std::ssize(hr().relationships), 501);
    // The lines above have touched ten kinds, so a size of ten shows that no relationship of
    // another kind was built.
    EXPECT_EQ(relationships.size(), 10U);
}

// Ids count from 1 while the list counts from 0, so list[19] is hr-r20 and list[460] is hr-r461. A
// relationship inserted early in the build renumbers everything after it and moves the fixed
// positions below.
TEST(HrSample, NumbersRelationshipsWithoutGapsInBuildOrder) {
    const auto& list = hr().relationships;
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i]->id, fmt::format("hr-r{}", i + 1));
    for (int i : {0, 1, 2}) {
        EXPECT_EQ(list[i]->kind, RelKind::realizes);
        EXPECT_EQ(list[i]->label, "exposes");
    }
    EXPECT_EQ(list[19]->source, "adf");
    EXPECT_EQ(list[19]->target, "dbx-wf");
    EXPECT_EQ(list[20]->source, "api:ukg-pro/hcm");
    EXPECT_EQ(list[20]->target, "pl-ukg-hcm");
    // The 22 new layer flows, all derived; nothing before or after them is.
    for (std::size_t i = 0; i < list.size(); ++i) {
        // 460 + 22 = 482, so the layer flows are hr-r461 to hr-r482. The 19 relationships after
        // them must again lack the property.
        const bool layer = i >= 460 && i < 482;
        EXPECT_EQ(list[i]->properties.contains("derived"), layer) << list[i]->id;
        // at() throws on a missing key, so the value is read only where the property is expected.
        if (layer) {
            EXPECT_EQ(list[i]->properties.at("derived"), "true");
        }
    }
    EXPECT_EQ(list[460]->source, "pl-ukg-hcm");
    EXPECT_EQ(list[460]->target, "lake");
    EXPECT_EQ(list[481]->target, "pbi:ds:payroll");
    EXPECT_EQ(model::find_relationship(hr(), "hr-r502"), nullptr);
}

TEST(HrSample, ModelFieldsAndEndpointsAreFixedAndFictional) {
    EXPECT_EQ(hr().name, "Contoso HR Analytics (Databricks Data Vault)");
    EXPECT_EQ(hr().format_version, 1U);
    // The counter is expected to be 0 although 501 relationships carry numbered ids: the hr-r
    // numbering leaves no trace in it.
    EXPECT_EQ(hr().next_id, 0U);
    EXPECT_TRUE(hr().properties.empty());
    const Element& workspace = element(fmt::format("host:{}", kHrWorkspaceHost));
    EXPECT_EQ(property(workspace, "key.host"), kHrWorkspaceHost);
    EXPECT_EQ(property(element(landing("employee")), "path"), fmt::format("{}/employee", kHrLandingRoot));
    EXPECT_EQ(property(element(landing("employee")), "key.path"), fmt::format("{}/employee", kHrLandingRoot));
    EXPECT_EQ(element("uc:hr_prod").icon, "brand:databricks");
    for (std::string_view id : {"ukg-pro", "ukg-wfm", "powerbi"}) {
        EXPECT_EQ(element(id).tags, std::vector<std::string>{"external"}) << id;
    }
    // No token, key or real tenant text anywhere in a property.
    for (const auto& e : hr().elements) {
        // The search is for lower-case text anywhere in a value, so an ordinary word fails as
        // well: a job title with "secretary" in it contains "secret". Keys are not searched.
        for (const auto& [key, value] : e->properties) {
            EXPECT_EQ(value.find("token"), std::string::npos) << e->id << " " << key;
            EXPECT_EQ(value.find("secret"), std::string::npos) << e->id << " " << key;
        }
    }
}

TEST(HrSample, KeyReferencesShareOneLinePerTarget) {
    struct Case {
        std::string source;
        std::string target;
        std::string columns;
    };
    // Each pair reads "own column>target column", and pairs on one line are joined by commas in a
    // fixed order. Both employee_hk and manager_hk point at the key of hub_employee, so the two
    // share one relationship instead of making two. The comparison is on the whole text, so
    // swapping the pairs fails too.
    const std::vector<Case> cases = {
        {"uc:hr_prod.raw_vault.lnk_employee_manager", "uc:hr_prod.raw_vault.hub_employee",
         "employee_hk>employee_hk,manager_hk>employee_hk"},
        {"uc:hr_prod.raw_vault.lnk_org_unit_parent", "uc:hr_prod.raw_vault.hub_org_unit",
         "org_unit_hk>org_unit_hk,parent_org_unit_hk>org_unit_hk"},
        {"uc:hr_prod.business_vault.bridge_org_hierarchy", "uc:hr_prod.raw_vault.hub_org_unit",
         "org_unit_hk>org_unit_hk,ancestor_org_unit_hk>org_unit_hk"},
        {"uc:hr_prod.raw_vault.sat_payroll_earning_amounts", "uc:hr_prod.raw_vault.lnk_payroll_earning",
         "payroll_earning_hk>payroll_earning_hk"},
        {"uc:hr_prod.gold.fct_payroll_earnings", "uc:hr_prod.gold.dim_date", "pay_date_key>date_key"},
    };
    for (const auto& c : cases) {
        const Relationship& r = relationship(RelKind::references, c.source, c.target);
        EXPECT_EQ(r.properties.at("columns"), c.columns) << c.source;
        EXPECT_EQ(r.properties.at("cardinality"), "n:1") << c.source;
    }
}

TEST(HrSample, LineageRecordsInputsOutputsAndPassThroughColumns) {
    const Relationship& extract = relationship(RelKind::data_flow, "api:ukg-pro/hcm", "pl-ukg-hcm");
    // Rebuilds the expected list in the order the outputs are recorded, with a comma before each
    // id but the first. Changing the order of the entities below breaks the match even when the
    // set is the same.
    std::string nine;
    for (auto entity : {"employee", "person", "job", "position", "org_unit", "location", "cost_center", "benefit_plan",
                        "benefit_enrollment"}) {
        if (!nine.empty()) nine += ',';
        nine += landing(entity);
    }
    EXPECT_EQ(extract.properties.at("lineage.outputs"), nine);
    EXPECT_FALSE(extract.properties.contains("derived"));
    EXPECT_EQ(relationship(RelKind::data_flow, "pl-ukg-hcm", "lake").properties.at("derived"), "true");
    // The line from the job to its output carries the inputs of that one hub, not those of the
    // whole job. These four Bronze tables are the reason the hub must hold four column lists
    // below.
    EXPECT_EQ(relationship(RelKind::data_flow, "job-hubs", "uc:hr_prod.raw_vault.hub_employee")
                  .properties.at("lineage.inputs"),
              "uc:hr_prod.bronze.ukg_employee,uc:hr_prod.bronze.ukg_payroll_earning,uc:hr_prod.bronze.ukg_timecard_"
              "punch,uc:hr_prod.bronze.ukg_accrual");

    // Column lineage is stored on the target element, under one key per source: "lineage.columns."
    // followed by the source id. Counting by prefix finds lists from unexpected sources, which
    // looking up known keys would miss.
    const Element& hub = element("uc:hr_prod.raw_vault.hub_employee");
    int lineage_keys = 0;
    for (const auto& [key, value] : hub.properties) {
        if (!key.starts_with("lineage.columns.")) continue;
        ++lineage_keys;
        EXPECT_EQ(value, "employee_id>employee_id") << key;
    }
    EXPECT_EQ(lineage_keys, 4);

    struct Case {
        std::string target;
        std::string source;
        std::string pairs;
    };
    // One source column may feed several targets and several may feed one: org_path fills four
    // columns of dim_org_unit, while first_name and last_name both end in full_name. Each such
    // pairing is written out as its own pair.
    const std::vector<Case> cases = {
        // Load-technical columns never pass through.
        {"uc:hr_prod.raw_vault.sat_employee_details", "uc:hr_prod.bronze.ukg_employee",
         "employee_number>employee_number,company_code>company_code,hire_date>hire_date,original_hire_date>original_"
         "hire_date,employee_type>employee_type,full_part_time>full_part_time,annual_salary>annual_salary"},
        {"uc:hr_prod.gold.dim_employee", "uc:hr_prod.raw_vault.sat_person_demographics",
         "first_name>full_name,last_name>full_name"},
        {"uc:hr_prod.gold.dim_employee", "uc:hr_prod.business_vault.bsat_employee_tenure", "tenure_band>tenure_band"},
        {"uc:hr_prod.gold.fct_labor_hours", "uc:hr_prod.raw_vault.sat_schedule_shift",
         "scheduled_hours>scheduled_hours,scheduled_hours>variance_hours"},
        {"uc:hr_prod.gold.dim_org_unit", "uc:hr_prod.business_vault.bridge_org_hierarchy",
         "org_path>org_path,org_path>level_1,org_path>level_2,org_path>level_3"},
        {"uc:hr_prod.raw_vault.sat_person_identifiers", "uc:hr_prod.bronze.ukg_person", "ssn>ssn"},
        {"uc:hr_prod.bronze.ukg_person", landing("person"),
         "ssn>ssn,email>email,first_name>first_name,last_name>last_name"},
        {"pbi:tbl:workforce/employee", "uc:hr_prod.gold.dim_employee",
         "employee_key>Employee Key,employee_id>Employee ID,full_name>Employee Name,hire_date>Hire "
         "Date,employment_status>Status,employee_type>Employee Type,tenure_band>Tenure Band"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(property(element(c.target), "lineage.columns." + c.source), c.pairs)
            << c.target << " <- " << c.source;
    }
    // Landing files have no columns: the only lineage list naming one is the added row.
    for (const auto& e : hr().elements) {
        for (const auto& [key, value] : e->properties) {
            if (key.starts_with("lineage.columns.path:")) {
                EXPECT_EQ(e->id, "uc:hr_prod.bronze.ukg_person") << key;
            }
        }
    }
}

TEST(HrSample, RawVaultIdsNameTheCatalogAndSchema) {
    // The ids must come back in the order of the names given.
    const std::vector<std::string_view> names = {"hub_person", "lnk_timeoff"};
    EXPECT_EQ(raw_vault_ids(names),
              (std::vector<std::string>{"uc:hr_prod.raw_vault.hub_person", "uc:hr_prod.raw_vault.lnk_timeoff"}));
}

TEST(HrSample, PowerBiTablesCarryDisplayColumnsMeasuresAndSource) {
    const Element& employee = element("pbi:tbl:workforce/employee");
    EXPECT_EQ(employee.columns.size(), 7U);
    EXPECT_EQ(employee.parent, "pbi:ds:workforce");
    const Element& headcount = element("pbi:tbl:workforce/headcount");
    // Must stop the test on a mismatch, because the indexes below, up to 10, would otherwise run
    // past the end of the vector.
    ASSERT_EQ(headcount.columns.size(), 11U);
    EXPECT_EQ(headcount.columns[7].name, "Termination");
    EXPECT_EQ(headcount.columns[7].data_type, "Boolean");
    EXPECT_FALSE(headcount.columns[7].nullable);
    const std::vector<std::string> measures = {"Headcount", "New Hires", "Total FTE"};
    // Measures sit among the columns, after the data columns: 8 data columns at 0 to 7, then these
    // three at 8 to 10. They are told apart by the data type "measure".
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(headcount.columns[8 + i].name, measures[i]);
        EXPECT_EQ(headcount.columns[8 + i].data_type, "measure");
    }
    EXPECT_EQ(headcount.columns[10].description, "SUM(Headcount[FTE])");
    EXPECT_EQ(element("pbi:tbl:payroll/date").columns.back().name, "Total Labor Cost");
    EXPECT_EQ(element("pbi:tbl:payroll/employee").columns.size(), 4U);
    // Doubled braces are fmt's escape for single ones, so the expected text holds
    // {[Name="hr_prod"]}; only the pair inside Catalogs(...) is replaced, by the workspace host.
    EXPECT_EQ(property(element("pbi:tbl:payroll/cost center"), "pbi.source"),
              fmt::format("Databricks.Catalogs(\"{}\"){{[Name=\"hr_prod\"]}}\u2026{{[Name=\"dim_cost_center\"]}}",
                          kHrWorkspaceHost));
    EXPECT_EQ(relationship(RelKind::data_flow, "pbi:ds:workforce", "pbi:rpt:exec-scorecard").id.substr(0, 4), "hr-r");
    EXPECT_NO_THROW(relationship(RelKind::uses, "exec", "pbi:rpt:exec-scorecard"));
    EXPECT_EQ(element("pbi:ds:payroll").icon, "brand:powerbi");
}

TEST(HrSample, GovernancePassTagsMasksAndCertifies) {
    // Compares the whole detail map, so the Bronze column must have the tag and no mask, whereas
    // the vault column below must have both.
    EXPECT_EQ(column(element("uc:hr_prod.bronze.ukg_person"), "ssn").details,
              (base::json::TextMap{{"tag.pii", "national_id"}}));
    EXPECT_EQ(column(element("uc:hr_prod.raw_vault.sat_person_identifiers"), "ssn").details,
              (base::json::TextMap{{"mask", "hr_prod.security.mask_ssn"}, {"tag.pii", "national_id"}}));
    EXPECT_EQ(column(element("uc:hr_prod.gold.dim_employee"), "email").details.at("mask"),
              "hr_prod.security.mask_contact");
    EXPECT_EQ(column(element("uc:hr_prod.bronze.ukg_employee"), "annual_salary").details.at("tag.classification"),
              "confidential");
    for (const auto& e : hr().elements) {
        if (e->id.starts_with("uc:hr_prod.bronze.")) {
            EXPECT_EQ(column(*e, "_ingest_date").details.at("partition"), "1") << e->id;
            EXPECT_EQ(property(*e, "uc.tag.layer"), "bronze");
        }
    }
    EXPECT_EQ(column(element("uc:hr_prod.gold.fct_payroll_earnings"), "pay_date_key").details.at("partition"), "1");
    // The partition mark on the Gold column must not follow it into the Power BI table, whose
    // column has no details at all.
    EXPECT_TRUE(column(element("pbi:tbl:payroll/payroll earnings"), "Pay Date Key").details.empty());

    // Walks the entire model so that a certification on an element that should have none is caught
    // too. The order of the ifs matters: fct_accrual_balance first matches the Gold rule and is
    // then overridden with "warning".
    for (const auto& e : hr().elements) {
        const bool gold = e->kind == ElementKind::table && e->id.starts_with("uc:hr_prod.gold.");
        std::string expected = "<absent>";
        if (gold || e->id.starts_with("pbi:ds:")) expected = "certified";
        if (e->id == "uc:hr_prod.gold.fct_accrual_balance") expected = "warning";
        EXPECT_EQ(property(*e, "certification"), expected) << e->id;
    }
    EXPECT_EQ(column(element("uc:hr_prod.gold.dim_employee"), "tenure_band").details.at("term"), "term-tenure");
    EXPECT_EQ(column(element("uc:hr_prod.gold.fct_payroll_earnings"), "cost_center_key").details.at("term"),
              "term-cost-center");
    EXPECT_NO_THROW(relationship(RelKind::owned_by, "term-cost-center", "team-payroll"));
    EXPECT_NO_THROW(relationship(RelKind::owned_by, "term-gross-pay", "team-payroll"));
    EXPECT_NO_THROW(relationship(RelKind::owned_by, "term-headcount", "team-bi"));
    EXPECT_EQ(property(element("adr-vault"), "adr.author"), "HR Data Engineering");
    EXPECT_EQ(property(element("legacy-recon"), "lifecycle.retire"), "2026-12");
}

TEST(HrSample, RunHealthAndCostRoundTheBinaryValue) {
    struct Case {
        std::string id;
        std::string status;
        std::string dbus;
        std::string usd;
    };
    // In five rows the dollars equal 0.15 times the printed units, as in 156.0 * 0.15 = 23.40. For
    // pl-ukg-sftp the printed 7.0 would give 1.05, yet 1.06 is expected, so the amount cannot be
    // worked out again from the rounded text. The figures are compared as text, so trailing zeros
    // count.
    const std::vector<Case> cases = {
        {"pl-ukg-hcm", "ok", "156.0", "23.40"}, {"pl-ukg-payroll", "warning", "218.4", "32.76"},
        {"pl-ukg-sftp", "ok", "7.0", "1.06"},   {"job-sats", "failed", "278.4", "41.76"},
        {"job-facts", "ok", "213.6", "32.04"},  {"dlt-bronze", "ok", "336.0", "50.40"},
    };
    for (const auto& c : cases) {
        const Element& e = element(c.id);
        EXPECT_EQ(property(e, "health.status"), c.status) << c.id;
        EXPECT_EQ(property(e, "cost.dbus"), c.dbus) << c.id;
        EXPECT_EQ(property(e, "cost.list_usd"), c.usd) << c.id;
    }
}

TEST(HrSample, UsageFollowsTheTableNumberAndZeroesTablesThatFeedNothing) {
    // Keeps model order, which makes a position in this list the table number the cases refer to.
    std::vector<const Element*> tables;
    for (const auto& e : hr().elements) {
        if (e->kind == ElementKind::table) tables.push_back(e.get());
    }
    struct Case {
        std::size_t v;
        std::string id;
        std::string reads;
        std::string readers;
        std::string last_read;
    };
    // v counts from 1. Bronze, the vaults and Gold hold 19 + 50 + 5 + 19 = 93 tables, so the first
    // Power BI table is number 94. A table added in an earlier layer shifts the later numbers and,
    // with them, the expected figures.
    const std::vector<Case> cases = {
        {1, "uc:hr_prod.bronze.ukg_employee", "41", "1", "2026-10-08 16:20:00"},
        {3, "uc:hr_prod.bronze.ukg_job", "5", "1", "2026-08-21 14:05:00"},
        {5, "uc:hr_prod.bronze.ukg_org_unit", "1", "1", "2026-07-30 09:12:00"},
        {76, "uc:hr_prod.gold.dim_employee", "412", "7", "2026-10-09 07:42:00"},
        {94, "pbi:tbl:workforce/employee", "4", "1", "2026-08-21 14:05:00"},
    };
    for (const auto& c : cases) {
        const Element& e = *tables.at(c.v - 1);
        EXPECT_EQ(e.id, c.id);
        EXPECT_EQ(property(e, "usage.reads"), c.reads) << c.id;
        EXPECT_EQ(property(e, "usage.readers"), c.readers) << c.id;
        EXPECT_EQ(property(e, "usage.last_read"), c.last_read) << c.id;
        EXPECT_EQ(property(e, "usage.window_days"), "90") << c.id;
    }
    EXPECT_EQ(property(*tables[0], "usage.last_write"), "2026-10-09 01:41:00");
    EXPECT_EQ(property(*tables[0], "health.updated"), "2026-10-09 01:41:00");

    // Listed in model order, since the comparison below is between vectors and not sets. No Power
    // BI table appears, so each of those must have a read count other than "0".
    const std::vector<std::string> idle = {
        "uc:hr_prod.raw_vault.hub_person",
        "uc:hr_prod.raw_vault.hub_payroll_run",
        "uc:hr_prod.raw_vault.lnk_employee_manager",
        "uc:hr_prod.raw_vault.lnk_employee_pay_group",
        "uc:hr_prod.raw_vault.lnk_position_location",
        "uc:hr_prod.raw_vault.sat_person_identifiers",
        "uc:hr_prod.gold.dim_position",
        "uc:hr_prod.gold.dim_pay_group",
        "uc:hr_prod.gold.dim_deduction_code",
        "uc:hr_prod.gold.dim_benefit_plan",
    };
    std::vector<std::string> zeroed;
    for (const Element* t : tables) {
        if (property(*t, "usage.reads") == "0") zeroed.push_back(t->id);
    }
    EXPECT_EQ(zeroed, idle);
    const Element& hub_person = element("uc:hr_prod.raw_vault.hub_person");
    EXPECT_EQ(property(hub_person, "usage.readers"), "0");
    // A table without reads has no last_read at all, not an empty one, but last_used is still
    // filled in.
    EXPECT_EQ(property(hub_person, "usage.last_read"), "<absent>");
    EXPECT_EQ(property(hub_person, "usage.last_used"), "2026-10-09 02:03:00");
}

TEST(HrSample, ElevenViewsInOrderWithTheirNodeCounts) {
    struct Case {
        std::string id;
        std::size_t nodes;
        bool compact;
    };
    const std::vector<Case> cases = {
        {"hr-context", 9, false},    {"hr-flow", 29, false},     {"hr-employee-lineage", 31, true},
        {"hr-medallion", 119, true}, {"hr-vault", 55, true},     {"hr-gold", 19, false},
        {"hr-bronze", 20, true},     {"hr-powerbi", 26, true},   {"hr-deploy", 8, false},
        {"hr-governance", 21, true}, {"hr-glossary", 18, false},
    };
    // Stops on a wrong number of views, as the loop and the fixed indexes after it would otherwise
    // read past the end.
    ASSERT_EQ(hr().views.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& view = *hr().views[i];
        EXPECT_EQ(view.id, cases[i].id);
        EXPECT_EQ(view.nodes.size(), cases[i].nodes) << view.id;
        EXPECT_TRUE(view.show_fields) << view.id;
        // The whole map is compared, so a view that is not compact must have no properties, not
        // merely another layout mode.
        const base::json::TextMap expected =
            cases[i].compact ? base::json::TextMap{{"layout.mode", "compact"}} : base::json::TextMap{};
        EXPECT_EQ(view.properties, expected) << view.id;
        for (const auto& node : view.nodes) EXPECT_NE(model::find_element(hr(), node.element), nullptr) << view.id;
    }
    // Repeats of the glossary list keep the place of their first mention.
    const auto& glossary = hr().views[10]->nodes;
    // Node counts are of distinct elements: a second mention adds no node and does not move the
    // first. With 18 nodes, index 17 is the last.
    EXPECT_EQ(glossary[8].element, "uc:hr_prod.gold.dim_employee");
    EXPECT_EQ(glossary[9].element, "uc:hr_prod.gold.fct_headcount_monthly");
    EXPECT_EQ(glossary[10].element, "uc:hr_prod.gold.fct_turnover");
    EXPECT_EQ(glossary[11].element, "uc:hr_prod.gold.fct_payroll_earnings");
    EXPECT_EQ(glossary[17].element, "team-payroll");
    // View 9 is hr-governance. The Gold id stands ahead of the raw vault one, which agrees with
    // ascending id order.
    EXPECT_EQ(hr().views[9]->nodes[12].element, "uc:hr_prod.gold.dim_employee");
    EXPECT_EQ(hr().views[9]->nodes[16].element, "uc:hr_prod.raw_vault.sat_person_identifiers");
}

TEST(HrSample, BuildsAgainEquallyWithoutOverlapsOrValidationErrors) {
    // The second argument is a fresh build on purpose: passing hr() twice would compare the model
    // with itself and hide anything that differs from one build to the next.
    testing::expect_sound_built_in_model(hr(), build_hr_sample());
}

} // namespace
} // namespace quav::core::sample
