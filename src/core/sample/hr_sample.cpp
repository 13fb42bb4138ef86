/*
 * Builds the HR analytics sample in memory from the constant rows of hr_data. The add_ functions
 * run in a fixed order on one HrBuilder, which collects elements and relationships and indexes
 * them, while HrLayers gathers the ids of the tables per layer for later steps and for the views.
 * Steps look up what earlier steps added, so their order is part of the result. At the end
 * finish() moves the records into the model and add_hr_views draws on it. Rows that contradict
 * each other end the process through broken_hr_assumption.
 */
#include "core/sample/hr_sample.hpp"

#include "base/unicode_text.hpp"
#include "core/edit/apply_edit.hpp"
#include "core/model/pass_through_columns.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/property_lists.hpp"
#include "core/model/sample_property_keys.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/model/shared_record.hpp"
#include "core/model/usage_properties.hpp"
#include "core/sample/column_notation.hpp"
#include "core/sample/hr_sample_data.hpp"
#include "core/sample/hr_sample_parts.hpp"
#include "core/schedule/schedule_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace quav::core::sample {
namespace {

using model::Column;
using model::Element;
using model::Model;
using model::Relationship;
using vocabulary::ElementKind;
using vocabulary::RelKind;
using namespace hr_data;

// Turns the underscores of a row name into blanks for use in descriptions, so cost_center reads as
// cost center. Ids and table names keep the underscore form.
std::string with_blanks(std::string_view name) {
    std::string text(name);
    std::ranges::replace(text, '_', ' ');
    return text;
}

// The views borrow the text of the element's own columns. They are valid only while those columns
// are neither renamed nor replaced, so use the list at once and do not store it.
std::vector<std::string_view> column_names(const Element& element) {
    std::vector<std::string_view> names;
    names.reserve(element.columns.size());
    for (const auto& column : element.columns) names.push_back(column.name);
    return names;
}

// Elements and relationships are kept as plain records while the sample grows, with indexes by
// id and by (kind, source, target), so the many property writes touch no shared copies and the
// de-duplication of relationships does not rescan the list; the model is assembled once at the end.
class HrBuilder {
public:
    Element& add_element(std::string_view id, ElementKind kind, std::string_view name, std::string_view technology,
                         std::string_view parent, std::string_view description) {
        Element element = model::new_element(std::string(id), kind, std::string(name));
        element.technology = std::string(technology);
        // An empty parent text leaves the parent absent, which is different from a parent with an
        // empty id.
        if (!parent.empty()) element.parent = std::string(parent);
        element.description = std::string(description);
        // The position is recorded before push_back, when the size is still the index the new
        // element will get. Ids must be distinct, as emplace keeps the first entry for an id. The
        // returned reference points into the vector, and a later add_element may move the storage,
        // so finish using it before adding the next element.
        element_index_.emplace(element.id, elements_.size());
        elements_.push_back(std::move(element));
        return elements_.back();
    }

    // For ids that must already exist: a missing one ends the process instead of returning. Use
    // find_element where absence is acceptable, as lineage() does for its inputs.
    Element& element(std::string_view id) {
        auto found = element_index_.find(std::string(id));
        if (found == element_index_.end()) broken_hr_assumption("sample element", id);
        return elements_[found->second];
    }

    Element* find_element(std::string_view id) {
        auto found = element_index_.find(std::string(id));
        return found == element_index_.end() ? nullptr : &elements_[found->second];
    }

    // The relationship of that kind between the two ends; a repeat keeps the first label and
    // does not move the counter.
    Relationship& relationship(RelKind kind, std::string_view source, std::string_view target,
                               std::string_view label = {}) {
        // The separator character keeps the three parts apart, so that "ab" with "c" and "a" with
        // "bc" give different keys. The label is left out of the key, which is why two calls that
        // differ only in label meet in one relationship. Neither end is looked up, so a
        // relationship may name an element that is added later.
        std::string key = fmt::format("{}\x1f{}\x1f{}", static_cast<int>(kind), source, target);
        if (auto found = relationship_index_.find(key); found != relationship_index_.end()) {
            return relationships_[found->second];
        }
        Relationship relationship;
        // The counter moves before it is printed, so the first id is hr-r1. Numbers follow the
        // order of first calls; a new relationship early in the build renumbers those after it.
        // The returned reference holds only until another relationship is added.
        relationship.id = fmt::format("hr-r{}", ++counter_);
        relationship.kind = kind;
        relationship.source = std::string(source);
        relationship.target = std::string(target);
        relationship.label = std::string(label);
        relationship_index_.emplace(std::move(key), relationships_.size());
        relationships_.push_back(std::move(relationship));
        return relationships_.back();
    }

    // Records that a process turns the inputs into one output. Many tables pass through the same
    // process, and its relationships are shared, so the plain arrows cannot tell which input ends
    // in which output. Each arrow into the process therefore lists the outputs it serves, and the
    // arrow to the output lists its inputs. With landing file A feeding table X through
    // dlt-bronze, A's arrow lists X and X's arrow lists A.
    void lineage(std::string_view process, std::span<const std::string> inputs, std::string_view output) {
        for (const auto& input : inputs) {
            model::add_to_list_property(relationship(RelKind::data_flow, input, process).properties,
                                        model::kLineageOutputs, output);
        }
        // This reference is taken after the loop above because relationship() may grow the vector
        // there and move its records. The loop below adds no relationships, so the reference stays
        // good.
        auto& outbound = relationship(RelKind::data_flow, process, output).properties;
        for (const auto& input : inputs) model::add_to_list_property(outbound, model::kLineageInputs, input);

        // The output must have been added with its columns before this call, or element() ends the
        // process. An input that is not in the sample is only skipped and then gives no column
        // lineage. Each input with matches gets its own property, keyed by the prefix and the
        // input's id.
        Element& target = element(output);
        const auto target_columns = column_names(target);
        for (const auto& input : inputs) {
            const Element* source = find_element(input);
            if (source == nullptr) continue;
            const auto source_columns = column_names(*source);
            auto pairs = model::column_lineage_pairs(target_columns, source_columns);
            if (pairs.empty()) continue;
            target.properties.insert_or_assign(fmt::format("{}{}", model::kLineageColumnsPrefix, input),
                                               fmt::format("{}", fmt::join(pairs, ",")));
        }
    }

    // Adds a table under its schema and returns the id rather than a reference, so callers can
    // keep it while more elements are added. The columns arrive as one text, entries separated by
    // semicolons, each with a name, a type and optional marks such as pk, fk or nn.
    std::string delta_table(std::string_view schema, std::string_view table, std::string_view description,
                            std::string_view columns) {
        std::string id = table_id(schema, table);
        Element& element = add_element(id, ElementKind::table, table, "Delta table", schema_id(schema), description);
        element.columns = hr_columns(columns);
        element.properties.insert_or_assign(std::string(model::kUcFullName),
                                            fmt::format("{}.{}.{}", kHrCatalog, schema, table));
        element.properties.insert_or_assign(std::string(model::kUcFormat), "DELTA");
        return id;
    }

    void key_reference(std::string_view source, std::string_view fk, std::string_view target, std::string_view pk) {
        Relationship& reference = relationship(RelKind::references, source, target);
        // Two foreign keys between the same pair of tables share one relationship, so each call
        // adds its pair to a list instead of overwriting it. A fact with two date keys into one
        // date dimension ends with one relationship and two pairs.
        model::add_to_list_property(reference.properties, model::kColumnPairs, fmt::format("{}>{}", fk, pk));
        reference.properties.insert_or_assign(std::string(model::kCardinality), "n:1");
    }

    void column_lineage(std::string_view target, std::string_view source, std::span<const ColumnLink> pairs) {
        auto& properties = element(target).properties;
        const std::string key = fmt::format("{}{}", model::kLineageColumnsPrefix, source);
        // Creates the list only when it is absent and leaves pairs already written by lineage() in
        // place. lineage() assigns the whole value, so for the same two tables it has to run
        // first; called afterwards it would replace the pairs added here.
        properties.try_emplace(key);
        for (const auto& pair : pairs) {
            model::add_to_list_property(properties, key, fmt::format("{}>{}", pair.source, pair.target));
        }
    }

    // Gives later passes write access to the records. They may change properties and columns, but
    // must not remove, reorder or re-identify elements, because the indexes hold positions in this
    // vector and the original ids.
    std::vector<Element>& elements() { return elements_; }
    std::vector<Relationship>& relationships() { return relationships_; }

    // Moves the records into shared form in the order they were added and empties the lists
    // together with both indexes, so no index entry outlives its record. References handed out
    // earlier are invalid from here on. The counter is not reset.
    Model finish(Model model) {
        model.elements.reserve(elements_.size());
        for (auto& element : elements_) model.elements.push_back(model::share(std::move(element)));
        model.relationships.reserve(relationships_.size());
        for (auto& relationship : relationships_) model.relationships.push_back(model::share(std::move(relationship)));
        elements_.clear();
        relationships_.clear();
        element_index_.clear();
        relationship_index_.clear();
        return model;
    }

private:
    std::vector<Element> elements_;
    std::vector<Relationship> relationships_;
    std::unordered_map<std::string, std::size_t> element_index_;
    std::unordered_map<std::string, std::size_t> relationship_index_;
    std::uint64_t counter_ = 0;
};

std::string vault_source_id(std::string_view source) {
    // "bv:x" leads to table x of the business vault, and any other prefix to the raw vault.
    // Without a colon find() returns npos, and npos + 1 wraps to 0, so the whole text is taken as
    // a table name in the raw vault.
    const auto colon = source.find(':');
    const std::string_view prefix = source.substr(0, colon);
    const std::string_view rest = source.substr(colon + 1);
    return table_id(prefix == "bv" ? "business_vault" : "raw_vault", rest);
}

// Steps 2 to 11: people, teams, governance records, systems, APIs and the platform around the data.
void add_actors_and_platform(HrBuilder& builder) {
    for (const auto& row : kPeople) builder.add_element(row.id, ElementKind::person, row.name, "", "", row.description);
    for (const auto& row : kTeams) builder.add_element(row.id, ElementKind::team, row.name, "", "", row.description);
    for (const auto& row : kPoliciesAndControls) {
        builder.add_element(row.id, row.kind, row.name, row.technology, "", row.description);
    }
    for (const auto& row : kDecisions) {
        auto& properties = builder.add_element(row.id, ElementKind::decision, row.name, "", "", row.context).properties;
        properties.insert_or_assign(std::string(model::kAdrStatus), std::string(row.status));
        properties.insert_or_assign(std::string(model::kAdrContext), std::string(row.context));
        properties.insert_or_assign(std::string(model::kAdrDecision), std::string(row.decision));
        properties.insert_or_assign(std::string(model::kAdrDate), "2026-03-02");
        properties.insert_or_assign(std::string(model::kAdrAuthor), "HR Data Engineering");
    }
    for (const auto& row : kSystems) {
        Element& system = builder.add_element(row.id, row.kind, row.name, row.technology, "", row.description);
        if (row.id == "ukg-pro" || row.id == "ukg-wfm" || row.id == "powerbi") system.tags.emplace_back("external");
    }
    for (const auto& row : kApis) {
        Element& api = builder.add_element(row.id, ElementKind::api, row.name, "REST", "", "");
        // The operations of an API are stored as its columns, with a name but no data type of
        // their own, so code that walks columns meets them too.
        for (auto operation : row.operations) {
            Column column;
            column.name = std::string(operation);
            column.nullable = false;
            api.columns.push_back(std::move(column));
        }
        builder.relationship(RelKind::realizes, row.system, row.id, "exposes");
    }
    builder.add_element("ukg-sftp", ElementKind::file_transfer, "UKG Payroll Register extract", "SFTP · CSV", "",
                        "Scheduled UKG BI report delivering payroll earnings and deductions after each run.");
    builder.relationship(RelKind::data_flow, "ukg-pro", "ukg-sftp", "payroll register after each run");

    const std::string workspace = workspace_id();
    // The parents are given by id only, and nothing here checks that they exist. The ids adf, lake
    // and the workspace id are used again by the steps on deployment and layer flows, so renaming
    // one means changing it there too.
    builder.add_element("adf", ElementKind::application, "adf-contoso-hr", "Azure Data Factory", "platform",
                        "Extracts UKG data nightly into the landing zone.");
    builder.add_element("lake", ElementKind::data_lake, "stcontosohrlake", "ADLS Gen2", "platform",
                        "Landing zone for UKG extracts (JSON and CSV).");
    builder
        .add_element(workspace, ElementKind::data_lake, "dbw-contoso-hr", "Azure Databricks", "platform",
                     "Databricks workspace with Unity Catalog.")
        .properties.insert_or_assign(std::string(model::kIdentityHost), std::string(kHrWorkspaceHost));
    builder
        .add_element(fmt::format("uc:{}", kHrCatalog), ElementKind::catalog, kHrCatalog, "Unity Catalog", workspace,
                     "Production HR catalog.")
        .icon = "brand:databricks";
    for (const auto& row : kSchemas) {
        const std::string id = schema_id(row.name);
        builder.add_element(id, ElementKind::schema, row.name, "Unity Catalog schema", fmt::format("uc:{}", kHrCatalog),
                            row.description);
        builder.relationship(RelKind::owned_by, id, "team-hr-de");
    }
    for (const auto& row : kFactoryPipelines) {
        builder.add_element(row.id, ElementKind::pipeline, row.name, "Azure Data Factory pipeline", "adf",
                            row.description);
        builder.relationship(RelKind::triggers, "adf", row.id, "nightly 01:00");
    }
    for (const auto& row : kDatabricksJobs) {
        // The row dbx-wf is the workflow itself and becomes an application; the other rows become
        // pipelines that it triggers. Together with the last relationship of this function the
        // chain reads adf, then dbx-wf, then the jobs.
        const bool workflow = row.id == "dbx-wf";
        builder.add_element(row.id, workflow ? ElementKind::application : ElementKind::pipeline, row.name,
                            row.technology, workspace, row.description);
        if (!workflow) builder.relationship(RelKind::triggers, "dbx-wf", row.id);
    }
    builder.relationship(RelKind::triggers, "adf", "dbx-wf", "after extracts");
}

// Step 12: one landing file and one Bronze table per UKG entity.
void add_landing_and_bronze(HrBuilder& builder, HrLayers& layers) {
    for (const auto& row : kEntities) {
        const std::string landing = landing_id(row.entity);
        const std::string path = fmt::format("{}/{}", kHrLandingRoot, row.entity);
        auto& properties = builder
                               .add_element(landing, ElementKind::dataset, fmt::format("ukg/{}", row.entity),
                                            fmt::format("ADLS · {}", base::to_upper(row.format)), "lake", "")
                               .properties;
        properties.insert_or_assign(std::string(model::kPath), path);
        properties.insert_or_assign(std::string(model::kIdentityPath), base::to_lower(path));

        // The SFTP route is the default, so an entity with an unknown domain ends up there without
        // an error. A row with domain "wfm" is fetched by pl-ukg-wfm from the timekeeping API
        // instead.
        std::string_view pipeline = "pl-ukg-sftp";
        std::string_view source = "ukg-sftp";
        if (row.domain == "hcm") {
            pipeline = "pl-ukg-hcm";
            source = "api:ukg-pro/hcm";
        } else if (row.domain == "payroll") {
            pipeline = "pl-ukg-payroll";
            source = "api:ukg-pro/payroll";
        } else if (row.domain == "wfm") {
            pipeline = "pl-ukg-wfm";
            source = "api:ukg-wfm/timekeeping";
        }
        // lineage() takes a span of strings, so the single source needs a named string that lives
        // through the call. The same pattern is used below wherever a table has one source.
        const std::string source_id(source);
        builder.lineage(pipeline, std::span(&source_id, 1), landing);

        // The delivered columns are followed by four loading columns. Their names matter later:
        // add_sensitive_data recognises _ingest_date by name and marks it as the partition.
        const std::string bronze = builder.delta_table(
            "bronze", fmt::format("ukg_{}", row.entity),
            fmt::format("UKG {} records as delivered.", with_blanks(row.entity)),
            fmt::format("{}; _ingest_ts TIMESTAMP; _ingest_date DATE; _source_file STRING; _batch_id STRING",
                        row.columns));
        builder.lineage("dlt-bronze", std::span(&landing, 1), bronze);
        layers.landing.push_back(landing);
        layers.bronze.push_back(bronze);
    }
}

// Steps 13 to 16: hubs, links, satellites and the business vault.
void add_vault(HrBuilder& builder, HrLayers& layers) {
    // Hubs come first because links and satellites refer to them by table id and by a key column
    // named after the entity: hub_person has person_hk. The two spellings are formed separately,
    // so a change to one must be made in the others.
    for (const auto& row : kHubs) {
        const std::string hub = builder.delta_table(
            "raw_vault", fmt::format("hub_{}", row.entity),
            fmt::format("Hub: one row per {} business key.", with_blanks(row.entity)),
            fmt::format("{}_hk BINARY pk; {} STRING nn; load_ts TIMESTAMP nn; record_source STRING nn", row.entity,
                        row.business_key));
        std::vector<std::string> sources;
        sources.reserve(row.sources.size());
        for (auto source : row.sources) sources.push_back(bronze_id(source));
        builder.lineage("job-hubs", sources, hub);
        layers.raw_vault.push_back(hub);
    }
    for (const auto& row : kLinks) {
        std::string columns = fmt::format("{}_hk BINARY pk", row.link);
        // The foreign key is named after the role, not after the hub, so a link can refer to the
        // same hub more than once. A role manager on the hub person gives the column manager_hk,
        // and the pair written below is manager_hk>person_hk.
        for (const auto& reference : row.references)
            fmt::format_to(std::back_inserter(columns), "; {}_hk BINARY fk", reference.role);
        columns += "; load_ts TIMESTAMP nn; record_source STRING nn";
        const std::string link = builder.delta_table("raw_vault", fmt::format("lnk_{}", row.link),
                                                     fmt::format("Link: {}.", with_blanks(row.link)), columns);
        for (const auto& reference : row.references) {
            builder.key_reference(link, fmt::format("{}_hk", reference.role),
                                  table_id("raw_vault", fmt::format("hub_{}", reference.hub)),
                                  fmt::format("{}_hk", reference.hub));
        }
        const std::string source = bronze_id(row.source);
        builder.lineage("job-links", std::span(&source, 1), link);
        layers.raw_vault.push_back(link);
    }
    for (const auto& row : kSatellites) {
        // Strips the table prefix to arrive at the parent's own key name: hub_person and
        // lnk_person would both give person_hk. The satellite reuses that name, which is why
        // foreign and primary key are the same text in key_reference below.
        std::string_view parent_name = row.parent;
        if (parent_name.starts_with("hub_")) parent_name.remove_prefix(4);
        if (parent_name.starts_with("lnk_")) parent_name.remove_prefix(4);
        const std::string parent_key = fmt::format("{}_hk", parent_name);
        // The primary key joins the parent key with load_ts, so one parent can have many rows, one
        // per load time. That is what makes the satellite a history.
        const std::string satellite = builder.delta_table(
            "raw_vault", fmt::format("sat_{}", row.satellite),
            fmt::format("Satellite on {}: {} history.", row.parent, with_blanks(row.satellite)),
            fmt::format("{} BINARY pk; load_ts TIMESTAMP pk; hash_diff BINARY nn; {}; record_source STRING nn",
                        parent_key, row.attributes));
        builder.key_reference(satellite, parent_key, table_id("raw_vault", row.parent), parent_key);
        const std::string source = bronze_id(row.source);
        builder.lineage("job-sats", std::span(&source, 1), satellite);
        layers.raw_vault.push_back(satellite);
    }
    for (const auto& row : kBusinessVault) {
        const std::string table = builder.delta_table("business_vault", row.table, row.description, row.columns);
        std::vector<std::string> sources;
        sources.reserve(row.sources.size());
        // Sources and reference targets of the business vault are looked up in the raw vault only.
        // A row that named another business vault table would get a raw vault id.
        for (auto source : row.sources) sources.push_back(table_id("raw_vault", source));
        builder.lineage("job-bv", sources, table);
        for (const auto& reference : row.references) {
            builder.key_reference(table, reference.fk, table_id("raw_vault", reference.target), reference.pk);
        }
        layers.business_vault.push_back(table);
    }
}

// Steps 17 and 18: the Gold star schema and the column lineage the shared-name rule cannot see.
void add_gold(HrBuilder& builder, HrLayers& layers) {
    for (const auto& row : kGold) {
        const std::string table = builder.delta_table("gold", row.table, row.description, row.columns);
        std::vector<std::string> sources;
        sources.reserve(row.sources.size());
        for (auto source : row.sources) sources.push_back(vault_source_id(source));
        // Tables whose name starts with dim_ are loaded by job-dims, and whatever else is in the
        // rows counts as a fact table and goes to job-facts.
        builder.lineage(row.table.starts_with("dim_") ? "job-dims" : "job-facts", sources, table);
        for (const auto& reference : row.references) {
            // The key of a dimension is its name without the prefix plus _key, so the foreign key
            // pay_date_key into dim_date gives the pair pay_date_key>date_key.
            std::string_view dimension = reference.target;
            if (dimension.starts_with("dim_")) dimension.remove_prefix(4);
            builder.key_reference(table, reference.fk, table_id("gold", reference.target),
                                  fmt::format("{}_key", dimension));
        }
        layers.gold.push_back(table);
    }
    // Runs after the lineage() calls above on purpose, since these pairs are added to the lists
    // written there. The short ids expand by prefix: rv.x to the raw vault, bv.x to the business
    // vault, and any other prefix is taken as the schema name itself. The person landing file is
    // the one id handled by its full text, as it is not a table in a schema.
    for (const auto& row : kExtraColumnLineage) {
        const auto expand = [](std::string_view id) -> std::string {
            if (id == "landing:person") return landing_id("person");
            const auto dot = id.find('.');
            const std::string_view prefix = id.substr(0, dot);
            const std::string_view rest = id.substr(dot + 1);
            if (prefix == "rv") return table_id("raw_vault", rest);
            if (prefix == "bv") return table_id("business_vault", rest);
            return table_id(prefix, rest);
        };
        builder.column_lineage(expand(row.target), expand(row.source), row.pairs);
    }
}

// Steps 19 to 22: infrastructure and the Power BI layer.
void add_infrastructure_and_power_bi(HrBuilder& builder, HrLayers& layers) {
    const std::string workspace = workspace_id();
    builder.add_element("azure-region", ElementKind::cloud_region, "Azure East US 2", "Azure", "", "");
    builder.add_element("env-prod", ElementKind::environment, "Production", "", "azure-region", "");
    builder.add_element("sqlwh", ElementKind::cluster, "hr-bi SQL warehouse", "Databricks SQL (serverless)", "env-prod",
                        "Serves Gold to Power BI through DirectQuery.");
    builder.add_element("kv", ElementKind::key_vault, "kv-contoso-hr", "Azure Key Vault", "",
                        "UKG API credentials and SFTP keys for Data Factory.");
    // An element has a single parent, and these three already sit under the platform, so their
    // place in the region is told by relationships. The production environment and the SQL
    // warehouse are nested under the region directly.
    builder.relationship(RelKind::deployed_on, workspace, "azure-region", "deployed in");
    builder.relationship(RelKind::deployed_on, "adf", "azure-region", "deployed in");
    builder.relationship(RelKind::deployed_on, "lake", "azure-region", "deployed in");
    builder.relationship(RelKind::uses, "adf", "kv", "reads secrets");
    builder.relationship(RelKind::uses, "sqlwh", schema_id("gold"), "queries");
    builder.relationship(RelKind::uses, "powerbi", "entra", "sign-in, RLS groups");
    builder.relationship(RelKind::uses, workspace, "entra", "SSO, SCIM groups");

    builder.add_element("pbi:ws:hr-analytics", ElementKind::group, "HR Analytics", "Power BI workspace", "powerbi",
                        "Certified HR content.");
    builder.relationship(RelKind::owned_by, "pbi:ws:hr-analytics", "team-bi");
    for (const auto& row : kDatasets) {
        const std::string id = fmt::format("pbi:ds:{}", row.key);
        Element& dataset = builder.add_element(id, ElementKind::dataset, row.name, "Power BI semantic model",
                                               "pbi:ws:hr-analytics", row.description);
        dataset.icon = "brand:powerbi";
        dataset.properties.insert_or_assign(std::string(model::kOwner), "BI & Analytics");
        builder.relationship(RelKind::uses, id, "sqlwh", "DirectQuery");
    }

    for (const auto& row : kPowerBiTables) {
        std::vector<Column> columns;
        std::vector<std::string> pairs;
        std::string_view rest = row.columns;
        // Reads entries of the form "Display=source TYPE". "Net Pay=net_pay Decimal" gives a
        // column Net Pay of type Decimal and the pair net_pay>Net Pay; without a type the column
        // becomes String. A closing semicolon ends the loop, but one followed by a blank leaves an
        // empty entry, which counts as a broken row and ends the process.
        while (!rest.empty()) {
            const auto semicolon = rest.find(';');
            const std::string_view entry = base::trim_white_space(rest.substr(0, semicolon));
            rest = semicolon == std::string_view::npos ? std::string_view{} : rest.substr(semicolon + 1);
            const auto equals = entry.find('=');
            if (equals == std::string_view::npos) broken_hr_assumption("Display=source TYPE", entry);
            const auto words = schedule::split_white_space(entry.substr(equals + 1));
            if (words.empty()) broken_hr_assumption("Display=source TYPE", entry);
            Column column;
            column.name = std::string(entry.substr(0, equals));
            column.data_type = words.size() > 1 ? std::string(words[1]) : "String";
            column.nullable = false;
            pairs.push_back(fmt::format("{}>{}", words[0], column.name));
            columns.push_back(std::move(column));
        }
        // Measures are matched on dataset and table and follow the real columns. They carry their
        // expression as the description and add no pair, because they are computed and have no
        // single source column.
        for (const auto& measure : kMeasures) {
            if (measure.dataset != row.dataset || measure.table != row.table) continue;
            Column column;
            column.name = std::string(measure.name);
            column.data_type = "measure";
            column.description = std::string(measure.expression);
            column.nullable = false;
            columns.push_back(std::move(column));
        }
        const std::string id = fmt::format("pbi:tbl:{}/{}", row.dataset, base::to_lower(row.table));
        const std::string gold = table_id("gold", row.gold);
        Element& table = builder.add_element(id, ElementKind::table, row.table, "Power BI table",
                                             fmt::format("pbi:ds:{}", row.dataset), "");
        table.columns = std::move(columns);
        // The pairs are written directly instead of through lineage(): display names differ from
        // the Gold names, so matching by name would not find them, and no process stands between
        // the two tables. The path to a report runs Gold table, Power BI table, dataset, report.
        table.properties.insert_or_assign(fmt::format("{}{}", model::kLineageColumnsPrefix, gold),
                                          fmt::format("{}", fmt::join(pairs, ",")));
        table.properties.insert_or_assign(
            std::string(model::kPbiSource),
            fmt::format("Databricks.Catalogs(\"{}\"){{[Name=\"{}\"]}}\u2026{{[Name=\"{}\"]}}", kHrWorkspaceHost,
                        kHrCatalog, row.gold));
        builder.relationship(RelKind::data_flow, gold, id);
        builder.relationship(RelKind::data_flow, id, fmt::format("pbi:ds:{}", row.dataset));
        layers.power_bi.push_back(id);
    }

    for (const auto& row : kReports) {
        const std::string id = fmt::format("pbi:rpt:{}", row.key);
        builder
            .add_element(id, ElementKind::report, row.name, "Power BI report", "pbi:ws:hr-analytics", row.description)
            .icon = "brand:powerbi";
        builder.relationship(RelKind::data_flow, fmt::format("pbi:ds:{}", row.dataset), id);
        for (auto user : row.users) builder.relationship(RelKind::uses, user, id);
        layers.reports.push_back(id);
    }
}

// Step 23: tags, masks and partitions on the columns, and the governance relationships.
void add_sensitive_data(HrBuilder& builder, HrLayers& layers) {
    for (auto& table : builder.elements()) {
        if (table.kind != ElementKind::table) continue;
        const bool gold = table.id.find(".gold.") != std::string::npos;
        // The text "_vault." occurs in the ids of both vault schemas, so this covers raw and
        // business vault alike. Bronze columns are tagged but get no mask: ssn in a satellite gets
        // tag.pii national_id and the mask function mask_ssn, while in Bronze it gets the tag
        // alone.
        const bool masked = gold || table.id.find("_vault.") != std::string::npos;
        for (auto& column : table.columns) {
            const std::string& name = column.name;
            const auto tag_pii = [&](std::string_view tag, std::string_view mask) {
                column.details.insert_or_assign("tag.pii", std::string(tag));
                if (masked)
                    column.details.insert_or_assign("mask", fmt::format("{}.security.mask_{}", kHrCatalog, mask));
                layers.pii.insert(table.id);
            };
            // Names are compared exactly, and the first branch that matches wins, so a column gets
            // at most one of these treatments. Power BI tables pass through here as well, but with
            // their display names.
            if (name == "ssn") {
                tag_pii("national_id", "ssn");
            } else if (name == "date_of_birth") {
                tag_pii("birth_date", "dob");
            } else if (name == "email" || name == "phone" || name == "address_line1") {
                tag_pii("contact", "contact");
            } else if (std::ranges::find(kConfidentialColumns, name) != kConfidentialColumns.end()) {
                column.details.insert_or_assign("tag.classification", "confidential");
                layers.payroll.insert(table.id);
            } else if (name == "_ingest_date") {
                column.details.insert_or_assign("partition", "1");
            } else if (gold && (name == "pay_date_key" || name == "work_date_key" || name == "month_date_key")) {
                column.details.insert_or_assign("partition", "1");
            }
        }
        if (table.id.find(".bronze.") != std::string::npos) {
            table.properties.insert_or_assign(std::string(model::kUcTagLayer), "bronze");
        }
    }
    // The sets were filled during the walk above, so a table with several sensitive columns still
    // gets one governed_by per policy. A table holding both personal and confidential columns is
    // tied to both policies.
    for (const auto& id : layers.pii) builder.relationship(RelKind::governed_by, id, "policy-pii");
    for (const auto& id : layers.payroll) builder.relationship(RelKind::governed_by, id, "policy-payroll");
    for (const auto& row : kGovernanceRelationships) builder.relationship(row.kind, row.source, row.target, row.label);
}

// Steps 24 and 25: the glossary and certification.
void add_glossary_and_certification(HrBuilder& builder) {
    for (const auto& row : kTerms) {
        builder.add_element(row.id, ElementKind::glossary_term, row.name, "", "", row.definition)
            .properties.insert_or_assign(std::string(model::kTermSynonyms), std::string(row.synonyms));
        // Ownership is decided by the text of the id: term-gross-pay contains "pay" and goes to
        // team-payroll, while term-headcount contains neither text and goes to team-bi. A new term
        // id with "pay" or "cost" inside another word would also go to payroll.
        const bool payroll_owned =
            row.id.find("pay") != std::string_view::npos || row.id.find("cost") != std::string_view::npos;
        builder.relationship(RelKind::owned_by, row.id, payroll_owned ? "team-payroll" : "team-bi");
        for (auto table : row.tables) builder.relationship(RelKind::describes, row.id, table_id("gold", table));
        for (const auto& link : row.columns) {
            // A wrong table name ends the process here, but a column name that is not found is
            // passed over, so a misspelt column simply gets no term.
            auto& columns = builder.element(table_id("gold", link.table)).columns;
            auto column = std::ranges::find(columns, link.column, &Column::name);
            if (column != columns.end()) column->details.insert_or_assign("term", std::string(row.id));
        }
    }
    builder.relationship(RelKind::describes, "term-headcount", "pbi:ds:workforce");
    builder.relationship(RelKind::describes, "term-gross-pay", "pbi:ds:payroll");

    for (auto& element : builder.elements()) {
        const bool gold_table = element.kind == ElementKind::table && element.id.find(".gold.") != std::string::npos;
        if (gold_table || element.id.starts_with("pbi:ds:")) {
            element.properties.insert_or_assign(std::string(model::kCertification), "certified");
        }
    }
    // Has to follow the loop above, which certifies every Gold table including this one; in the
    // other order the warning would be overwritten.
    builder.element(table_id("gold", "fct_accrual_balance"))
        .properties.insert_or_assign(std::string(model::kCertification), "warning");
}

std::optional<double> read_number(std::string_view text) {
    double value = 0;
    // The whole text has to be a number: "12.5" gives 12.5, while "12 min" and empty text give
    // nothing. from_chars ignores the locale, so the decimal point is read the same on every
    // machine.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Steps 26 and 27: run health and compute cost of the pipelines, usage of every table.
void add_operations(HrBuilder& builder) {
    for (const auto& row : kRunHealth) {
        auto& properties = builder.element(row.id).properties;
        properties.insert_or_assign(std::string(model::kHealthRuns), std::string(row.runs));
        properties.insert_or_assign(std::string(model::kHealthFailures), std::string(row.failures));
        properties.insert_or_assign(std::string(model::kHealthLastState), std::string(row.last_state));
        properties.insert_or_assign(std::string(model::kHealthLastRun), std::string(row.last_run));
        properties.insert_or_assign(std::string(model::kHealthAvgMinutes), std::string(row.avg_minutes));
        // A failed last run outweighs everything else; otherwise no failures means ok and any
        // earlier failure means warning. The count is compared as text, so only the exact text "0"
        // counts as none.
        const char* status = row.last_state == "FAILED" ? "failed" : row.failures == "0" ? "ok" : "warning";
        properties.insert_or_assign(std::string(model::kHealthStatus), status);
        // An unreadable average counts as 1 minute, and an unreadable run count leaves the average
        // unmultiplied. For 30 runs of 10 minutes this gives 300 minutes, 240.0 in the dbus
        // property and 36.00 in the price property.
        double minutes = read_number(row.avg_minutes).value_or(1.0);
        if (auto runs = read_number(row.runs)) minutes *= *runs;
        const double dbus = minutes * 0.8;
        properties.insert_or_assign(std::string(model::kCostDbus), fmt::format("{:.1f}", dbus));
        properties.insert_or_assign(std::string(model::kCostListUsd), fmt::format("{:.2f}", dbus * 0.15));
    }

    // The usage figures are computed from the table's position, not drawn at random, so two builds
    // give the same numbers. Adding or moving a table shifts the figures of the tables after it.
    std::uint64_t v = 0;
    for (auto& table : builder.elements()) {
        if (table.kind != ElementKind::table) continue;
        ++v;
        const std::string& id = table.id;
        std::uint64_t reads = 0;
        std::string_view updated;
        if (id.find(".bronze.") != std::string::npos) {
            reads = v % 30 + 40;
            updated = "2026-10-09 01:41:00";
        } else if (id.find("raw_vault.sat_") != std::string::npos) {
            reads = v % 20 + 25;
            updated = "2026-10-08 02:09:00";
        } else if (id.find("_vault.") != std::string::npos) {
            reads = v % 25 + 20;
            updated = "2026-10-09 02:03:00";
        } else {
            reads = (v * 37) % 900 + 300;
            updated = "2026-10-08 02:40:00";
        }
        std::string_view last_read;
        // Overrides the figures above for two positions in seven, so that some tables look hardly
        // used. Position 3 gets 3 + 2 = 5 reads with an old date, and position 5 gets a single
        // read. The others alternate between two recent dates.
        if (v % 7 == 3) {
            reads = v % 4 + 2;
            last_read = "2026-08-21 14:05:00";
        } else if (v % 7 == 5) {
            reads = 1;
            last_read = "2026-07-30 09:12:00";
        } else {
            last_read = v % 2 == 1 ? "2026-10-08 16:20:00" : "2026-10-09 07:42:00";
        }
        table.properties.insert_or_assign(std::string(model::kHealthUpdated), std::string(updated));
        model::usage_properties_from_counts(table.properties,
                                            model::UsageCounts{.reads = std::to_string(reads),
                                                               .readers = std::to_string(reads / 60 + 1),
                                                               .last_read = std::string(last_read),
                                                               .last_write = std::string(updated)},
                                            90);
    }

    // Collects the ids that have an outgoing data flow. The set borrows the source texts of the
    // relationships, so none may be added while it is in use. The flows of add_layer_flows are
    // written later and do not count.
    std::unordered_set<std::string_view> feeding;
    for (const auto& relationship : builder.relationships()) {
        if (relationship.kind != RelKind::data_flow) continue;
        auto derived = relationship.properties.find(model::kDerived);
        if (derived != relationship.properties.end() && derived->second == "true") continue;
        feeding.insert(relationship.source);
    }
    for (auto& table : builder.elements()) {
        if (table.kind != ElementKind::table || feeding.contains(table.id)) continue;
        // A table that feeds nothing cannot have been read, so the figures made up above are
        // replaced by zero and its last read is removed. Power BI tables are not affected, since
        // each has a flow to its dataset. set_last_used comes last, after the read figures are
        // final.
        table.properties.insert_or_assign(std::string(model::kUsageReads), "0");
        table.properties.insert_or_assign(std::string(model::kUsageReaders), "0");
        table.properties.erase(std::string(model::kUsageLastRead));
        model::set_last_used(table.properties);
    }
}

// Steps 28 and 29: the layer-to-layer flows the overview draws, and the system flows.
void add_layer_flows(HrBuilder& builder) {
    for (const auto& row : kLayerFlows) {
        const auto expand = [](std::string_view end) -> std::string {
            // "s:gold" stands for the id of the schema gold; any other text is already a full id.
            if (end.starts_with("s:")) return schema_id(end.substr(2));
            return std::string(end);
        };
        const std::string source = expand(row.source);
        const std::string target = expand(row.target);
        Relationship& flow = builder.relationship(RelKind::data_flow, source, target);
        // A flow is marked as derived when an end is the lake or has an id starting with uc:, so
        // lake to s:bronze is marked because of its source. If the same flow was written by an
        // earlier step, relationship() returns that one and the mark lands on it.
        const bool derived =
            source.starts_with("uc:") || target.starts_with("uc:") || source == "lake" || target == "lake";
        if (derived) flow.properties.insert_or_assign(std::string(model::kDerived), "true");
    }
    builder.relationship(RelKind::data_flow, "ukg-pro", "platform", "nightly API extracts, payroll register");
    builder.relationship(RelKind::data_flow, "ukg-wfm", "platform", "nightly timekeeping extracts");
    builder.relationship(RelKind::data_flow, "platform", "powerbi", "Gold via SQL warehouse");
    for (std::string_view user : {"hrbp", "payroll", "planner", "exec", "ops"}) {
        builder.relationship(RelKind::uses, user, "powerbi", "reports");
    }
}

// Step 30: capabilities, the reconciliation tool and the portfolio properties.
void add_portfolio(HrBuilder& builder) {
    for (const auto& row : kCapabilities) {
        auto& properties =
            builder.add_element(row.id, ElementKind::capability, row.name, "", row.parent, row.description).properties;
        properties.insert_or_assign(std::string(model::kCapMaturity), std::string(row.maturity));
        properties.insert_or_assign(std::string(model::kCapTargetMaturity), std::string(row.target));
        properties.insert_or_assign(std::string(model::kCapImportance), std::string(row.importance));
    }
    builder.add_element("legacy-recon", ElementKind::application, "Payroll reconciliation (Access)", "Microsoft Access",
                        "",
                        "Spreadsheet-and-Access tool payroll uses to reconcile the register with the general ledger.");
    // Comes after the capabilities and legacy-recon so the rows can address them; an unknown id
    // ends the process. A key that an earlier step has set is overwritten by the row's value.
    for (const auto& row : kPortfolioProperties) {
        builder.element(row.id).properties.insert_or_assign(std::string(row.key), std::string(row.value));
    }
    for (const auto& [source, target] : kRealizes) builder.relationship(RelKind::realizes, source, target);
    for (const auto& [source, target] : kPortfolioOwners) builder.relationship(RelKind::owned_by, source, target);
}

} // namespace

// Does not return, which is why callers such as element() go on without a fallback. It is meant
// for contradictions in the built-in rows, where no caller could do anything useful.
void broken_hr_assumption(std::string_view message, std::string_view detail) {
    if (detail.empty()) {
        fmt::print(stderr, "internal error: {}\n", message);
    } else {
        fmt::print(stderr, "internal error: {} {}\n", message, detail);
    }
    std::abort();
}

// Expands short table names to raw vault ids in the order given. The ids are only formed, not
// looked up.
std::vector<std::string> raw_vault_ids(std::span<const std::string_view> names) {
    std::vector<std::string> ids;
    ids.reserve(names.size());
    for (auto name : names) ids.push_back(table_id("raw_vault", name));
    return ids;
}

Model build_hr_sample() {
    Model model;
    model.format_version = 1;
    model.name = "Contoso HR Analytics (Databricks Data Vault)";
    model.description =
        "A fictional HR analytics platform: UKG → Azure Data Factory → ADLS → Databricks Delta Live Tables (Bronze) → "
        "Data Vault 2.0 (raw and business vault) → Gold star schema → Power BI. Built to show lineage, column-level "
        "tracing, keys, PII governance and drill-down.";

    HrBuilder builder;
    HrLayers layers;
    // The order matters: lineage() quietly skips inputs that do not exist yet, so a vault built
    // before Bronze would lose its column lineage without an error. The sensitive data pass and
    // the usage figures walk the tables present at that moment, so a step that adds tables belongs
    // before them.
    add_actors_and_platform(builder);
    add_landing_and_bronze(builder, layers);
    add_vault(builder, layers);
    add_gold(builder, layers);
    add_infrastructure_and_power_bi(builder, layers);
    add_sensitive_data(builder, layers);
    add_glossary_and_certification(builder);
    add_operations(builder);
    add_layer_flows(builder);
    add_portfolio(builder);
    // The views are added after this because they work on the finished model. The layers hold ids,
    // not references into the builder, so they remain usable once finish() has emptied it.
    model = builder.finish(std::move(model));
    add_hr_views(model, layers);
    return model;
}

} // namespace quav::core::sample
