/*
 * Builds a complete retail example model in memory from constant tables of elements, columns,
 * relationships and lineage pairs. sample_model drives everything: it turns rows into shared
 * records, then changes those records in place through slots looked up by id. The order of its
 * steps is part of the result, because each view is laid out, and the foreign keys are inferred,
 * from what the model holds at that moment. A broken link between the tables, such as columns for
 * an element that does not exist, ends the process in most steps. The column and lineage
 * converters have external linkage, so code elsewhere can use them too.
 */
#include "core/sample/sample_model.hpp"

#include "core/datamodel/data_model_edits.hpp"
#include "core/edit/apply_edit.hpp"
#include "core/layout/layout_edits.hpp"
#include "core/model/ids.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/shared_record.hpp"
#include "core/schedule/cron.hpp"
#include "core/schedule/schedule.hpp"
#include "core/vocabulary/viewpoint.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string>

namespace quav::core::sample {
namespace {

using model::Element;
using model::Model;
using vocabulary::ElementKind;
using vocabulary::RelKind;
using vocabulary::Viewpoint;

// One element as constant data. The views point at string literals, and add_sample_element copies
// them into owned strings, so the table itself never allocates.
struct ElementRow {
    std::string_view id;
    ElementKind kind;
    std::string_view name;
    std::string_view technology;
    std::string_view parent; // empty: top level
    std::string_view description;
};

// Split where the star schema's columns go in: the key inference must find them, and only them.
constexpr std::size_t kElementsBeforeColumns = 24;

// Position matters here. The first 24 rows, customer to dim-store, are added before any columns
// are set, and the remaining 12 after. The five star schema tables must stay within the first 24,
// or set_sample_columns will not find them and the process aborts. A new row above the split means
// raising the constant by one. Each parent is listed above its children, and ids must be unique,
// since lookups stop at the first match.
constexpr std::array kElementRows = {
    ElementRow{"customer", ElementKind::person, "Customer", "", "", "Buys products online."},
    ElementRow{"staff", ElementKind::person, "Store Staff", "", "", "Manages stock and fulfilment."},
    ElementRow{"cap-sales", ElementKind::capability, "Sell Products", "", "", ""},
    ElementRow{"cap-fulfil", ElementKind::capability, "Fulfil Orders", "", "", ""},
    ElementRow{"shop", ElementKind::software_system, "Online Shop", "", "",
               "Lets customers browse and order products."},
    ElementRow{"erp", ElementKind::software_system, "ERP", "SAP S/4HANA", "", "Stock, finance and fulfilment."},
    ElementRow{"payments", ElementKind::software_system, "Payment Provider", "Stripe", "", "External card payments."},
    ElementRow{"web", ElementKind::container, "Web Storefront", "React", "shop", ""},
    ElementRow{"orders-svc", ElementKind::container, "Order Service", "Rust / Axum", "shop",
               "Takes and tracks orders."},
    ElementRow{"catalog-svc", ElementKind::container, "Catalog Service", "Rust / Axum", "shop",
               "Product search and pricing."},
    ElementRow{"shop-db", ElementKind::database, "Orders DB", "PostgreSQL", "shop", ""},
    ElementRow{"order-events", ElementKind::event_stream, "Order Events", "Kafka", "shop", ""},
    ElementRow{"lake", ElementKind::data_lake, "Analytics Lake", "ADLS Gen2", "", ""},
    ElementRow{"raw-orders", ElementKind::dataset, "Raw Orders", "Delta", "lake", ""},
    ElementRow{"curated-sales", ElementKind::dataset, "Curated Sales", "Delta", "lake", ""},
    ElementRow{"ingest", ElementKind::pipeline, "Order Ingestion", "Databricks", "",
               "Streams order events into the lake."},
    // Its description is written late, with its schedule; the row keeps the element's place.
    ElementRow{"transform", ElementKind::pipeline, "Sales Transform", "dbt", "", ""},
    ElementRow{"dwh", ElementKind::data_warehouse, "Sales Warehouse", "Snowflake", "", ""},
    ElementRow{"analytics", ElementKind::schema, "analytics", "Snowflake schema", "dwh",
               "Star schema for sales reporting."},
    ElementRow{"fact-sales", ElementKind::table, "fact_sales", "", "analytics", "One row per order line."},
    ElementRow{"dim-date", ElementKind::table, "dim_date", "", "analytics", ""},
    ElementRow{"dim-customer", ElementKind::table, "dim_customer", "", "analytics", ""},
    ElementRow{"dim-product", ElementKind::table, "dim_product", "", "analytics", ""},
    ElementRow{"dim-store", ElementKind::table, "dim_store", "", "analytics", ""},
    ElementRow{"team-data", ElementKind::team, "Data Platform Team", "", "", "Owns the lake, warehouse and pipelines."},
    ElementRow{"pol-pii", ElementKind::policy, "PII Classification", "", "",
               "Customer personal data must be masked outside the analytics schema."},
    ElementRow{"adr-star", ElementKind::decision, "ADR-012: Star schema for sales", "", "",
               "Dimensional model chosen for BI performance and self-service."},
    ElementRow{"sales-report", ElementKind::report, "Sales Dashboard", "Power BI", "", ""},
    ElementRow{"region", ElementKind::cloud_region, "Azure East US", "", "", ""},
    ElementRow{"vnet", ElementKind::network, "Prod VNet", "10.0.0.0/16", "region", ""},
    ElementRow{"aks", ElementKind::cluster, "AKS Prod", "Kubernetes 1.31", "vnet", ""},
    ElementRow{"lb", ElementKind::load_balancer, "App Gateway", "Azure App Gateway", "vnet", ""},
    ElementRow{"pg-server", ElementKind::server, "PostgreSQL Server", "Azure Flexible Server", "vnet", ""},
    ElementRow{"fw", ElementKind::firewall, "Edge Firewall", "Azure Firewall", "vnet", ""},
    ElementRow{"idp", ElementKind::identity_provider, "Entra ID", "", "", ""},
    ElementRow{"kv", ElementKind::key_vault, "Key Vault", "", "", ""},
};

// Only sale_id is flagged. The four columns ending in _key repeat the names of the dimensions'
// primary keys but are left unmarked, because linking them is the job of the inference step in
// sample_model.
constexpr std::array kFactSales = {
    ColumnDescriptor{"sale_id", "BIGINT", "pk"},      ColumnDescriptor{"date_key", "INT", ""},
    ColumnDescriptor{"customer_key", "INT", ""},      ColumnDescriptor{"product_key", "INT", ""},
    ColumnDescriptor{"store_key", "INT", ""},         ColumnDescriptor{"quantity", "INT", ""},
    ColumnDescriptor{"revenue", "DECIMAL(12,2)", ""}, ColumnDescriptor{"discount", "DECIMAL(5,2)", "null"},
};
constexpr std::array kDimDate = {
    ColumnDescriptor{"date_key", "INT", "pk"},
    ColumnDescriptor{"full_date", "DATE", ""},
    ColumnDescriptor{"year", "INT", ""},
    ColumnDescriptor{"quarter", "VARCHAR(2)", ""},
    ColumnDescriptor{"month_name", "VARCHAR(20)", ""},
};
// customer_key is the primary key that the fact table refers to; customer_id is an ordinary
// column. The product and store dimensions follow the same pattern.
constexpr std::array kDimCustomer = {
    ColumnDescriptor{"customer_key", "INT", "pk"},         ColumnDescriptor{"customer_id", "VARCHAR(50)", ""},
    ColumnDescriptor{"customer_name", "VARCHAR(200)", ""}, ColumnDescriptor{"segment", "VARCHAR(50)", "null"},
    ColumnDescriptor{"region", "VARCHAR(50)", "null"},
};
constexpr std::array kDimProduct = {
    ColumnDescriptor{"product_key", "INT", "pk"},         ColumnDescriptor{"product_id", "VARCHAR(50)", ""},
    ColumnDescriptor{"product_name", "VARCHAR(200)", ""}, ColumnDescriptor{"category", "VARCHAR(100)", "null"},
    ColumnDescriptor{"unit_price", "DECIMAL(10,2)", ""},
};
constexpr std::array kDimStore = {
    ColumnDescriptor{"store_key", "INT", "pk"},         ColumnDescriptor{"store_id", "VARCHAR(20)", ""},
    ColumnDescriptor{"store_name", "VARCHAR(200)", ""}, ColumnDescriptor{"city", "VARCHAR(100)", "null"},
    ColumnDescriptor{"state", "VARCHAR(50)", "null"},
};
// Shares column names with the star schema, for example customer_id with dim_customer and quantity
// with fact_sales. That is why these columns may only be set once the foreign keys have been
// inferred.
constexpr std::array kRawOrders = {
    ColumnDescriptor{"order_id", "STRING", "pk"},
    ColumnDescriptor{"line_no", "INT", ""},
    ColumnDescriptor{"customer_id", "STRING", ""},
    ColumnDescriptor{"product_sku", "STRING", ""},
    ColumnDescriptor{"store_code", "STRING", ""},
    ColumnDescriptor{"quantity", "INT", ""},
    ColumnDescriptor{"unit_price", "DECIMAL(10,2)", ""},
    ColumnDescriptor{"discount_pct", "DECIMAL(5,2)", "null"},
    ColumnDescriptor{"status", "STRING", ""},
    ColumnDescriptor{"order_ts", "TIMESTAMP", ""},
    ColumnDescriptor{"_ingested_at", "TIMESTAMP", ""},
};
constexpr std::array kCuratedSales = {
    ColumnDescriptor{"sale_id", "BIGINT", "pk"},      ColumnDescriptor{"order_date", "DATE", ""},
    ColumnDescriptor{"customer_id", "STRING", ""},    ColumnDescriptor{"product_sku", "STRING", ""},
    ColumnDescriptor{"store_code", "STRING", ""},     ColumnDescriptor{"quantity", "INT", ""},
    ColumnDescriptor{"revenue", "DECIMAL(12,2)", ""}, ColumnDescriptor{"discount", "DECIMAL(5,2)", ""},
};
// The pipeline's output shape: no key and nothing nullable, unlike the dataset it writes.
constexpr std::array kTransform = {
    ColumnDescriptor{"sale_id", "BIGINT", ""},        ColumnDescriptor{"order_date", "DATE", ""},
    ColumnDescriptor{"customer_id", "STRING", ""},    ColumnDescriptor{"product_sku", "STRING", ""},
    ColumnDescriptor{"store_code", "STRING", ""},     ColumnDescriptor{"quantity", "INT", ""},
    ColumnDescriptor{"revenue", "DECIMAL(12,2)", ""}, ColumnDescriptor{"discount", "DECIMAL(5,2)", ""},
};

// The expression that computes one output column of the transform. The text is stored for display
// and is not evaluated here.
struct TransformRow {
    std::string_view column;
    std::string_view expression;
};
// Every name must match a column in kTransform, or set_transform_details aborts. Revenue and
// discount add up to the gross amount: 3 units at 20.00 with discount_pct 10 give 54.00 revenue
// and 6.00 discount, together 60.00. A null discount_pct counts as 0, giving 60.00 and 0.00.
// Columns passed through unchanged, such as store_code, have no row.
constexpr std::array kTransformRows = {
    TransformRow{"sale_id", "xxhash64(order_id, line_no)"},
    TransformRow{"order_date", "CAST(order_ts AS DATE)"},
    TransformRow{"customer_id", "UPPER(TRIM(customer_id))"},
    TransformRow{"revenue", "quantity * unit_price * (1 - COALESCE(discount_pct, 0) / 100)"},
    TransformRow{"discount", "quantity * unit_price * COALESCE(discount_pct, 0) / 100"},
};

// Mirrors the inputs of the expressions above, so the two tables have to change together. One
// target can have several sources (order_id and line_no both feed sale_id), and one source several
// targets (quantity feeds quantity, revenue and discount). The raw columns status and _ingested_at
// feed no output and have no pair.
constexpr std::array kRawToTransform = {
    ColumnPair{"order_id", "sale_id"},        ColumnPair{"line_no", "sale_id"},
    ColumnPair{"order_ts", "order_date"},     ColumnPair{"customer_id", "customer_id"},
    ColumnPair{"product_sku", "product_sku"}, ColumnPair{"store_code", "store_code"},
    ColumnPair{"quantity", "quantity"},       ColumnPair{"quantity", "revenue"},
    ColumnPair{"unit_price", "revenue"},      ColumnPair{"discount_pct", "revenue"},
    ColumnPair{"quantity", "discount"},       ColumnPair{"unit_price", "discount"},
    ColumnPair{"discount_pct", "discount"},
};
// One pair for each of the eight pipeline columns, all with unchanged names, as the pipeline
// writes its output straight to the dataset.
constexpr std::array kTransformToCurated = {
    ColumnPair{"sale_id", "sale_id"},         ColumnPair{"order_date", "order_date"},
    ColumnPair{"customer_id", "customer_id"}, ColumnPair{"product_sku", "product_sku"},
    ColumnPair{"store_code", "store_code"},   ColumnPair{"quantity", "quantity"},
    ColumnPair{"revenue", "revenue"},         ColumnPair{"discount", "discount"},
};
// The step where business values turn into dimension keys: order_date, a DATE, leads to date_key,
// an INT, and customer_id, a STRING, to customer_key. Together the pairs cover all eight columns
// of fact_sales.
constexpr std::array kCuratedToFact = {
    ColumnPair{"sale_id", "sale_id"},          ColumnPair{"order_date", "date_key"},
    ColumnPair{"customer_id", "customer_key"}, ColumnPair{"product_sku", "product_key"},
    ColumnPair{"store_code", "store_key"},     ColumnPair{"quantity", "quantity"},
    ColumnPair{"revenue", "revenue"},          ColumnPair{"discount", "discount"},
};

// Source and target are element ids. They are copied into the relationship without a lookup, so a
// misspelt id is not caught when the row is added.
struct RelationshipRow {
    std::string_view source;
    std::string_view target;
    RelKind kind;
    std::string_view label;
};
// Relationship ids are not listed because they are generated row by row. Code that needs one
// particular row must therefore find it by its ends, as the nightly load step does with
// curated-sales and fact-sales; that pair should stay unique.
constexpr std::array kRelationshipRows = {
    RelationshipRow{"customer", "shop", RelKind::uses, "Browses and buys"},
    RelationshipRow{"staff", "erp", RelKind::uses, "Manages stock"},
    RelationshipRow{"shop", "payments", RelKind::calls, "Takes payment"},
    RelationshipRow{"shop", "erp", RelKind::calls, "Sends orders"},
    RelationshipRow{"customer", "web", RelKind::uses, "Browses and buys"},
    RelationshipRow{"web", "orders-svc", RelKind::calls, "Places orders"},
    RelationshipRow{"web", "catalog-svc", RelKind::calls, "Searches products"},
    RelationshipRow{"orders-svc", "shop-db", RelKind::writes, ""},
    RelationshipRow{"orders-svc", "order-events", RelKind::publishes, "OrderPlaced"},
    RelationshipRow{"orders-svc", "payments", RelKind::calls, "Charges card"},
    RelationshipRow{"orders-svc", "erp", RelKind::calls, "Creates sales order"},
    RelationshipRow{"order-events", "ingest", RelKind::data_flow, ""},
    RelationshipRow{"ingest", "raw-orders", RelKind::writes, ""},
    RelationshipRow{"raw-orders", "transform", RelKind::data_flow, ""},
    RelationshipRow{"transform", "curated-sales", RelKind::writes, ""},
    RelationshipRow{"curated-sales", "fact-sales", RelKind::data_flow, "Nightly load"},
    RelationshipRow{"fact-sales", "sales-report", RelKind::data_flow, ""},
    RelationshipRow{"web", "aks", RelKind::deployed_on, ""},
    RelationshipRow{"orders-svc", "aks", RelKind::deployed_on, ""},
    RelationshipRow{"catalog-svc", "aks", RelKind::deployed_on, ""},
    RelationshipRow{"shop-db", "pg-server", RelKind::deployed_on, ""},
    RelationshipRow{"fw", "lb", RelKind::connects_to, "HTTPS 443"},
    RelationshipRow{"lb", "aks", RelKind::connects_to, ""},
    RelationshipRow{"aks", "pg-server", RelKind::connects_to, "5432"},
    RelationshipRow{"aks", "kv", RelKind::uses, "Reads secrets"},
    RelationshipRow{"web", "idp", RelKind::uses, "Signs users in"},
    RelationshipRow{"shop", "cap-sales", RelKind::realizes, ""},
    RelationshipRow{"erp", "cap-fulfil", RelKind::realizes, ""},
    RelationshipRow{"dwh", "team-data", RelKind::owned_by, ""},
    RelationshipRow{"lake", "team-data", RelKind::owned_by, ""},
    RelationshipRow{"transform", "team-data", RelKind::owned_by, ""},
    RelationshipRow{"dim-customer", "pol-pii", RelKind::governed_by, ""},
    RelationshipRow{"adr-star", "analytics", RelKind::constrains, ""},
};

// The build's own data is wrong when this fires; there is nothing a caller could do about it.
[[noreturn]] void broken_assumption(std::string_view message, std::string_view detail = {}) {
    // The detail names the offending record. A missing dim-date prints "internal error: sample
    // element exists: dim-date"; with no detail the second colon is dropped as well.
    if (detail.empty()) {
        fmt::print(stderr, "internal error: {}\n", message);
    } else {
        fmt::print(stderr, "internal error: {}: {}\n", message, detail);
    }
    std::abort();
}

// The slot of the first record that `matches`, or null.
template <class T, class Matches>
model::Shared<T>* find_slot(model::SharedList<T>& list, Matches matches) {
    // Each record is dereferenced before the test, so the list must not hold null entries.
    auto found = std::ranges::find_if(list, [&](const model::Shared<T>& record) { return matches(*record); });
    // Returns the address of the list's own slot, not of a copy, because model::edit has to work
    // on the handle that the model holds. Use the pointer right away, before anything is added to
    // the list.
    return found == list.end() ? nullptr : &*found;
}

// The returned predicate is generic, so it suits any record type with an id. It keeps only a view
// of the text, so the caller's string must live until the search is done.
auto has_id(std::string_view id) {
    return [id](const auto& record) { return record.id == id; };
}

// Does not check for a duplicate id or for a parent that exists; the table has to be right. With
// two equal ids, later lookups would reach only the first element.
void add_sample_element(Model& model, const ElementRow& row) {
    Element element = model::new_element(std::string(row.id), row.kind, std::string(row.name));
    element.technology = std::string(row.technology);
    // An empty parent is skipped rather than stored, so a top-level element does not end up
    // pointing at an element with an empty id.
    if (!row.parent.empty()) element.parent = std::string(row.parent);
    element.description = std::string(row.description);
    model.elements.push_back(model::share(std::move(element)));
}

// Replaces the whole column list, in descriptor order. Anything already attached to the old
// columns is lost, so per-column details have to be written after this call.
void set_sample_columns(Model& model, std::string_view id, std::span<const ColumnDescriptor> descriptors) {
    auto* slot = find_slot(model.elements, has_id(id));
    // broken_assumption never returns, so the slot can be dereferenced below without a further
    // check.
    if (slot == nullptr) broken_assumption("sample element exists", id);
    model::edit(*slot, [&](Element& element) {
        element.columns.clear();
        element.columns.reserve(descriptors.size());
        for (const auto& descriptor : descriptors) element.columns.push_back(column_from_descriptor(descriptor));
    });
}

// Must run after the transform's columns are set, because it attaches each expression to an
// existing column and does not create any.
void set_transform_details(Model& model) {
    auto* slot = find_slot(model.elements, has_id("transform"));
    if (slot == nullptr) broken_assumption("sample element exists", "transform");
    model::edit(*slot, [](Element& element) {
        for (const auto& row : kTransformRows) {
            // The projection compares each column's name with the row's text, so the match is
            // exact and case-sensitive.
            auto column = std::ranges::find(element.columns, row.column, &model::Column::name);
            if (column == element.columns.end()) broken_assumption("sample column exists", row.column);
            column->details.insert_or_assign("transform", std::string(row.expression));
        }
    });
}

// Turns the false that set_column_lineage returns for a missing target into an abort. The lineage
// function itself only reports the problem, which leaves other callers free to handle it.
void require(bool element_found, std::string_view id) {
    if (!element_found) broken_assumption("sample element exists", id);
}

// Callers list each element once: unlike add_hr_view, this does not filter repeats, and a repeated
// id would give two nodes. The description comes from the viewpoint's descriptor, so views of the
// same viewpoint share the same text.
void add_sample_view(Model& model, std::string_view name, Viewpoint viewpoint,
                     std::initializer_list<std::string_view> ids) {
    model::View view;
    view.id = model::new_id(model, "view");
    view.name = std::string(name);
    view.viewpoint = viewpoint;
    view.description = std::string(vocabulary::viewpoint_descriptor(viewpoint).description);
    view.show_fields = true;
    view.nodes.reserve(ids.size());
    // Every node starts at the origin; the real positions come from the layout edit below.
    for (auto id : ids) view.nodes.push_back(model::place_node(std::string(id), 0, 0));
    // Copied before the view is moved into the model, because the layout edit still needs the id
    // to name its view.
    std::string id = view.id;
    model.views.push_back(model::share(std::move(view)));
    // Laid out at once, so each view's positions reflect only what the model holds at this step.
    if (auto laid_out =
            edit::apply_edit(model, edit::Op{layout::AutoLayout{.view = std::move(id), .grid = std::nullopt}});
        !laid_out) {
        broken_assumption("sample views lay out", model::debug_core_error(laid_out.error()));
    }
}

} // namespace

// The single flag decides both key and nullability. "pk" gives a primary key that is not nullable,
// "null" a nullable column without a key, and anything else, including an empty flag, a plain
// column that is not nullable. So discount in kFactSales, flagged "null", becomes nullable with
// key none. A foreign key cannot be expressed here.
model::Column column_from_descriptor(const ColumnDescriptor& descriptor) {
    model::Column column;
    column.name = std::string(descriptor.name);
    column.data_type = std::string(descriptor.data_type);
    column.key = descriptor.flag == "pk" ? model::ColumnKey::primary : model::ColumnKey::none;
    column.nullable = descriptor.flag == "null";
    return column;
}

// Stores the pairs on the target element, as one property per source, so a target can keep lineage
// from several sources. A second call for the same source and target replaces the first. Returns
// false and changes nothing when the target is missing. Neither the source element nor the column
// names are checked, so the call does not depend on columns being set.
bool set_column_lineage(Model& model, std::string_view source_id, std::string_view target_id,
                        std::span<const ColumnPair> pairs) {
    auto* slot = find_slot(model.elements, has_id(target_id));
    if (slot == nullptr) return false;
    std::string value;
    // Joins the pairs into one string, with no comma at the front or the end. The first two pairs
    // of kRawToTransform give "order_id>sale_id,line_no>sale_id". Nothing is escaped, so column
    // names must not contain a comma or a greater-than sign. An empty span leaves an empty value,
    // which is still stored.
    for (const auto& [source, target] : pairs) {
        if (!value.empty()) value += ',';
        fmt::format_to(std::back_inserter(value), "{}>{}", source, target);
    }
    model::edit(*slot, [&](Element& element) {
        // The key is the lineage prefix followed directly by the source id. The value is moved, so
        // it is spent once this has run.
        element.properties.insert_or_assign(fmt::format("{}{}", model::kLineageColumnsPrefix, source_id),
                                            std::move(value));
    });
    return true;
}

// Builds a new model on each call and shares no state between calls. Keep the order of steps: star
// schema columns, relationships, the first five views, key inference, lake columns, lineage,
// schedules, and the last two views.
Model sample_model() {
    Model model;
    model.format_version = 1;
    model.name = "Retail Platform";
    model.description = "Online retail: the shop, its data platform and the Azure estate it runs on.";
    // Set before the first generated id is requested. Elements bring fixed ids from their table;
    // only relationships and views ask for new ones.
    model.next_id = 0;

    const std::span rows(kElementRows);
    for (const auto& row : rows.first(kElementsBeforeColumns)) add_sample_element(model, row);
    set_sample_columns(model, "fact-sales", kFactSales);
    set_sample_columns(model, "dim-date", kDimDate);
    set_sample_columns(model, "dim-customer", kDimCustomer);
    set_sample_columns(model, "dim-product", kDimProduct);
    set_sample_columns(model, "dim-store", kDimStore);
    for (const auto& row : rows.subspan(kElementsBeforeColumns)) add_sample_element(model, row);

    // Iterates by reference because the edit must reach the slot in the list. Both systems are
    // modelled as outside the platform, and the tag is the only place that says so.
    for (auto& slot : model.elements) {
        if (slot->id == "payments" || slot->id == "erp") {
            model::edit(slot, [](Element& element) { element.tags.emplace_back("external"); });
        }
    }

    // Relationships go in before the views, so they are already in the model when the first layout
    // runs.
    for (const auto& row : kRelationshipRows) {
        model::Relationship relationship;
        relationship.id = model::new_id(model, "rel");
        relationship.kind = row.kind;
        relationship.source = std::string(row.source);
        relationship.target = std::string(row.target);
        relationship.label = std::string(row.label);
        model.relationships.push_back(model::share(std::move(relationship)));
    }

    add_sample_view(model, "System Context", Viewpoint::system_context,
                    {"customer", "staff", "shop", "erp", "payments"});
    add_sample_view(
        model, "Online Shop Containers", Viewpoint::container,
        {"customer", "shop", "web", "orders-svc", "catalog-svc", "shop-db", "order-events", "payments", "erp"});
    // Laid out while raw-orders, transform and curated-sales still have no columns. Moving this
    // call below the steps that set them would let the layout see different content.
    add_sample_view(
        model, "Sales Data Lineage", Viewpoint::data_lineage,
        {"order-events", "ingest", "raw-orders", "transform", "curated-sales", "dwh", "fact-sales", "sales-report"});
    add_sample_view(
        model, "Production Deployment", Viewpoint::deployment,
        {"region", "vnet", "fw", "lb", "aks", "pg-server", "kv", "web", "orders-svc", "catalog-svc", "shop-db"});
    add_sample_view(model, "Capability Map", Viewpoint::capability_map, {"cap-sales", "cap-fulfil", "shop", "erp"});

    // Only the star schema has columns at this point, so only its keys link up; the lake's
    // datasets get their columns afterwards on purpose.
    if (auto inferred = edit::apply_edit(model, edit::Op{datamodel::InferForeignKeys{}}); !inferred) {
        broken_assumption("star schema keys link up", model::debug_core_error(inferred.error()));
    }

    // Has to stay below the inference. curated-sales, for instance, has a primary key sale_id, the
    // same name as the key of fact_sales, and such matches must not be there for the inference to
    // see.
    set_sample_columns(model, "raw-orders", kRawOrders);
    set_sample_columns(model, "curated-sales", kCuratedSales);
    set_sample_columns(model, "transform", kTransform);

    // Needs the transform columns from the line above and would abort without them.
    set_transform_details(model);

    // The three calls form one chain, raw-orders to transform to curated-sales to fact-sales, so a
    // column can be followed end to end: unit_price feeds revenue in the transform, which carries
    // on to revenue in the fact table. Each link is stored on its target, which is why require
    // names the target.
    require(set_column_lineage(model, "raw-orders", "transform", kRawToTransform), "transform");
    require(set_column_lineage(model, "transform", "curated-sales", kTransformToCurated), "curated-sales");
    require(set_column_lineage(model, "curated-sales", "fact-sales", kCuratedToFact), "fact-sales");

    // The late steps find their record and skip when it is missing, unlike the column steps:
    // nothing after them depends on what they write.
    if (auto transform = find_slot(model.elements, has_id("transform"))) {
        model::edit(*transform, [](Element& element) {
            element.description = "Drops cancelled orders, prices each order line and keys it.";
            // The cron text has six fields and starts with seconds, so this is 01:30:00 every day,
            // in UTC.
            schedule::write_schedule_properties(schedule::describe_cron_times("0 30 1 * * ?", "UTC"),
                                                element.properties);
            element.properties.insert_or_assign(std::string(model::kScheduleMinutes), "18");
        });
    }
    // The ingestion streams events and has no clock times to describe, so its schedule is plain
    // text instead of a cron expression.
    if (auto ingest = find_slot(model.elements, has_id("ingest"))) {
        model::edit(*ingest, [](Element& element) {
            schedule::write_schedule_properties(schedule::text_schedule("Continuous"), element.properties);
        });
    }
    // Searched by its two ends because its id was generated and is not known here.
    if (auto nightly = find_slot(model.relationships, [](const model::Relationship& r) {
            return r.source == "curated-sales" && r.target == "fact-sales";
        })) {
        model::edit(*nightly, [](model::Relationship& relationship) {
            // 02:00:00 every day in UTC, half an hour after the transform starts. The schedule
            // sits on the relationship because the load has no element of its own.
            schedule::write_schedule_properties(schedule::describe_cron_times("0 0 2 * * ?", "UTC"),
                                                relationship.properties);
        });
    }

    // Added last on purpose: the star schema view is laid out with the inferred foreign keys
    // already in the model, which the five earlier views did not have.
    add_sample_view(model, "Sales Star Schema", Viewpoint::data_model,
                    {"dwh", "analytics", "fact-sales", "dim-date", "dim-customer", "dim-product", "dim-store"});
    add_sample_view(model, "Data Ownership", Viewpoint::governance,
                    {"team-data", "pol-pii", "adr-star", "dwh", "lake", "transform", "dim-customer", "analytics"});

    return model;
}

} // namespace quav::core::sample
