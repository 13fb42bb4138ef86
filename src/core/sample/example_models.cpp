/*
 * Builds the fictional example models from constant row tables, lists them for a caller and builds
 * one on request by id. A builder feeds its tables through shared helpers that add elements, then
 * relationships, then views over lists of element ids, and ends by moving the build into
 * finish_example. Everything is tied together by string ids, so an id in one table must match its
 * uses in relationships, steps, places and views. The data model example goes further: it runs
 * real edits on the finished logical model to make tables and lay out a second view. The ids in
 * list_examples and build_examples must agree.
 */
#include "core/sample/example_models.hpp"
#include "core/datamodel/data_model_edits.hpp"
#include "core/edit/apply_edit.hpp"
#include "core/layout/layout_edits.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/sample_property_keys.hpp"
#include "core/sample/column_notation.hpp"
#include "core/sample/examples.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace quav::core::sample {

using model::FlowStep;
using model::Model;
using vocabulary::ElementKind;
using vocabulary::RelKind;
using vocabulary::Viewpoint;

namespace {

// One element as constant data. The views point at string literals, which live as long as the
// program, so a row owns nothing and whole tables can be constexpr.
struct ElementRow {
    std::string_view id;
    ElementKind kind;
    std::string_view name;
    // Free text shown with the element. It mostly holds a product or language, but the networks in
    // kDeploymentElements carry their address range here.
    std::string_view technology;
    // Id of the element that contains this one, or empty at the top level. The tables list a
    // parent before its children, as with "lake" before "bronze", so keep that order when adding
    // rows.
    std::string_view parent;
    std::string_view description;
};

// One relationship as constant data. Source and target are element ids, and a row reads from left
// to right: writes, "orders", "orders_db" means that orders writes to orders_db.
struct RelationshipRow {
    RelKind kind;
    std::string_view source;
    std::string_view target;
    std::string_view label;
};

// Adds rows in table order and drops the element reference that the helper returns. Builders that
// must tag an element or set its columns call add_example_element themselves instead.
void add_rows(ExampleBuild& build, std::span<const ElementRow> rows) {
    for (const auto& row : rows) {
        add_example_element(build, row.id, row.kind, row.name, row.technology, row.parent, row.description);
    }
}

// The overload for relationships. A table converts only to a span of its own row type, so the call
// picks the right overload without a cast. Call it after the elements it names have been added.
void add_rows(ExampleBuild& build, std::span<const RelationshipRow> rows) {
    for (const auto& row : rows) add_example_relationship(build, row.kind, row.source, row.target, row.label);
}

// Lists the ids of the elements added so far, in model order, so call it after the last element
// that a view should show. The result holds views and not copies, so use it while the elements are
// still alive, before the build is moved away.
std::vector<std::string_view> element_ids(const ExampleBuild& build) {
    std::vector<std::string_view> ids;
    for (const auto& element : build.model.elements) ids.push_back(element->id);
    return ids;
}

// The array size is deduced from the rows, which works only because each one spells out
// ElementRow. Only bronze, silver and gold have a parent, the lake; the pipelines between them
// stay at the top level.
constexpr std::array kDataFlowElements = {
    ElementRow{"shopper", ElementKind::person, "Shopper", "", "", "Buys online."},
    ElementRow{"web", ElementKind::application, "Web shop", "React", "", "Browse, basket and checkout."},
    ElementRow{"orders", ElementKind::service, "Order service", "Java", "", "Takes and tracks orders."},
    ElementRow{"orders_db", ElementKind::database, "Orders DB", "PostgreSQL", "", "The order system's own database."},
    ElementRow{"crm", ElementKind::application, "CRM", "Salesforce", "", "Customer accounts and campaigns."},
    ElementRow{"supplier", ElementKind::file_transfer, "Supplier stock feed", "SFTP", "",
               "A CSV of stock levels from each supplier, nightly."},
    ElementRow{"cdc", ElementKind::pipeline, "Change data capture", "Debezium", "",
               "Streams every row change out of the orders database."},
    ElementRow{"events", ElementKind::event_stream, "Order events", "Apache Kafka", "",
               "orders.v1 topic, 7 days retention."},
    ElementRow{"ingest", ElementKind::pipeline, "Ingest to Bronze", "Apache Spark", "",
               "Streaming and nightly loads, stored as received."},
    ElementRow{"crm_extract", ElementKind::pipeline, "CRM extract", "Azure Data Factory", "",
               "Accounts and contacts every hour."},
    ElementRow{"lake", ElementKind::data_lake, "Lakehouse", "Delta Lake", "", "Medallion layers on object storage."},
    ElementRow{"bronze", ElementKind::schema, "Bronze", "", "lake", "Raw, as received."},
    ElementRow{"silver", ElementKind::schema, "Silver", "", "lake", "Cleaned and conformed."},
    ElementRow{"gold", ElementKind::schema, "Gold", "", "lake", "Business marts."},
    ElementRow{"conform", ElementKind::pipeline, "Clean and conform", "dbt", "",
               "De-duplicates, types and joins the raw data."},
    ElementRow{"marts", ElementKind::pipeline, "Build marts", "dbt", "", "Sales, stock and customer marts."},
    ElementRow{"dashboard", ElementKind::report, "Sales dashboard", "Power BI", "",
               "Daily sales by channel and region."},
    ElementRow{"forecast_job", ElementKind::pipeline, "Demand forecasting", "MLflow", "",
               "Weekly model run per product."},
    ElementRow{"forecast", ElementKind::dataset, "Demand forecast", "Delta Lake", "",
               "Next 8 weeks per product and store."},
    ElementRow{"stock_report", ElementKind::report, "Stock planning", "Power BI", "", "What to reorder, and when."},
    ElementRow{"reverse", ElementKind::pipeline, "Segments to CRM", "Reverse ETL", "",
               "Sends customer segments back to the CRM."},
};

// Element id and lifecycle value. Elements not listed, such as "orders", get no lifecycle from
// this table. The size is written by hand: an extra row without a new count does not compile,
// while a count that is too high leaves empty pairs that the loop in build_data_flow would still
// pass on.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kDataFlowLifecycles = {{
    {"crm_extract", "live"},
    {"cdc", "live"},
    {"forecast_job", "build"},
    {"forecast", "build"},
    {"stock_report", "build"},
    {"reverse", "plan"},
    {"supplier", "sunset"},
}};

// The flow is not a plain tree, because customer segments go back to their source: crm,
// crm_extract, bronze, conform, silver, marts, gold, reverse and then crm again. The lake itself
// has no row here; its layers carry the flow.
constexpr std::array kDataFlowRelationships = {
    RelationshipRow{RelKind::uses, "shopper", "web", "places orders"},
    RelationshipRow{RelKind::calls, "web", "orders", "order JSON over HTTPS"},
    RelationshipRow{RelKind::writes, "orders", "orders_db", "orders, order lines"},
    RelationshipRow{RelKind::data_flow, "orders_db", "cdc", "row changes"},
    RelationshipRow{RelKind::data_flow, "cdc", "events", "order events"},
    RelationshipRow{RelKind::data_flow, "events", "ingest", "stream"},
    RelationshipRow{RelKind::data_flow, "supplier", "ingest", "nightly CSV"},
    RelationshipRow{RelKind::data_flow, "crm", "crm_extract", "accounts"},
    RelationshipRow{RelKind::data_flow, "crm_extract", "bronze", "accounts, contacts"},
    RelationshipRow{RelKind::data_flow, "ingest", "bronze", "raw orders, stock"},
    RelationshipRow{RelKind::data_flow, "bronze", "conform", ""},
    RelationshipRow{RelKind::data_flow, "conform", "silver", "clean orders, customers"},
    RelationshipRow{RelKind::data_flow, "silver", "marts", ""},
    RelationshipRow{RelKind::data_flow, "marts", "gold", "sales, stock marts"},
    RelationshipRow{RelKind::data_flow, "gold", "dashboard", "sales mart"},
    RelationshipRow{RelKind::data_flow, "gold", "forecast_job", "sales history"},
    RelationshipRow{RelKind::data_flow, "forecast_job", "forecast", "predictions"},
    RelationshipRow{RelKind::data_flow, "forecast", "stock_report", ""},
    RelationshipRow{RelKind::data_flow, "gold", "reverse", "customer segments"},
    RelationshipRow{RelKind::data_flow, "reverse", "crm", "segments"},
};

// Adds elements, lifecycles and relationships, then makes two views over the same ids. The first
// carries the flow steps and the second is coloured by lifecycle.
Model build_data_flow() {
    ExampleBuild build =
        new_example("Wide World Shop: order data flow",
                    "How an order travels from the web shop to dashboards and the demand forecast. Fictional.");
    add_rows(build, kDataFlowElements);
    // Runs after the elements are in, because the property is set on an element found by its id.
    for (const auto& [id, lifecycle] : kDataFlowLifecycles) {
        set_element_property(build.model.elements, id, model::kLifecycle, lifecycle);
    }
    add_rows(build, kDataFlowRelationships);
    // Taken once everything is added, so both views show the whole model. An element added below
    // this line would be in neither.
    const auto ids = element_ids(build);
    // One path through the model, where each step starts at the element the last one ended on.
    // Every pair also has a row in kDataFlowRelationships in the same direction, so change both
    // together. The last field marks a reply, and this one-way path has none. The supplier, CRM
    // and forecast branches are left out.
    const std::vector<FlowStep> steps = {
        {"shopper", "web", "places an order", false},
        {"web", "orders", "order JSON", false},
        {"orders", "orders_db", "saves the order", false},
        {"orders_db", "cdc", "row change", false},
        {"cdc", "events", "OrderPlaced event", false},
        {"events", "ingest", "streamed in", false},
        {"ingest", "bronze", "stored as received", false},
        {"bronze", "conform", "cleaned", false},
        {"conform", "silver", "conformed order", false},
        {"silver", "marts", "joined to customers and products", false},
        {"marts", "gold", "sales mart row", false},
        {"gold", "dashboard", "on tomorrow\u2019s dashboard", false},
    };
    // The view reference goes straight into set_flow_steps, so no reference to one view is kept
    // while the next is added.
    model::set_flow_steps(add_example_view(build, "df-main", "Order data flow", Viewpoint::data_flow,
                                           "From the web shop to dashboards. Press Play in the view\u2019s Flow "
                                           "steps to follow one order.",
                                           ids),
                          steps);
    // The colour property holds the name of another property, here the lifecycle key that was set
    // on elements above. Both are string views, and a string is not made from a view implicitly,
    // hence the explicit conversions.
    add_example_view(build, "df-lifecycle", "Order data flow: what is live and what is coming", Viewpoint::data_flow,
                     "The same flow coloured by lifecycle: planned, being built, live and phasing out.", ids)
        .properties.insert_or_assign(std::string(model::kStyleColorBy), std::string(model::kLifecycle));
    // The move gives up the model, so neither the build nor the id views taken from it may be used
    // after this point.
    return finish_example(std::move(build));
}

constexpr std::array kSequenceElements = {
    ElementRow{"shopper", ElementKind::person, "Shopper", "", "", ""},
    ElementRow{"web", ElementKind::application, "Web shop", "React", "", "Checkout page."},
    ElementRow{"gw", ElementKind::api_gateway, "API gateway", "Kong", "", "Authenticates and routes API calls."},
    ElementRow{"orders", ElementKind::service, "Order service", "Java", "", ""},
    ElementRow{"payments", ElementKind::service, "Payment service", "Go", "", "Talks to the card payment provider."},
    ElementRow{"psp", ElementKind::software_system, "Card payment provider", "Stripe", "",
               "External payment provider."},
    ElementRow{"db", ElementKind::database, "Orders DB", "PostgreSQL", "", ""},
    ElementRow{"bus", ElementKind::event_stream, "Order events", "Apache Kafka", "", ""},
};

// One row for each pair that talks, in the direction of the call. Replies have no rows of their
// own; they exist only as steps in build_sequence.
constexpr std::array kSequenceRelationships = {
    RelationshipRow{RelKind::uses, "shopper", "web", "pays"},
    RelationshipRow{RelKind::calls, "web", "gw", "HTTPS"},
    RelationshipRow{RelKind::calls, "gw", "orders", "REST"},
    RelationshipRow{RelKind::calls, "orders", "payments", "gRPC"},
    RelationshipRow{RelKind::calls, "payments", "psp", "HTTPS"},
    RelationshipRow{RelKind::writes, "orders", "db", "orders"},
    RelationshipRow{RelKind::publishes, "orders", "bus", "OrderPaid"},
};

// Tells one checkout twice: the same steps and ids go into a sequence view and a landscape view,
// so an edit to the steps changes both.
Model build_sequence() {
    ExampleBuild build =
        new_example("Wide World Shop: checkout", "One checkout with a card payment, call by call. Fictional.");
    // Does the work of add_rows by hand, because the tag below needs the element that was just
    // added.
    for (const auto& row : kSequenceElements) {
        auto& element =
            add_example_element(build, row.id, row.kind, row.name, row.technology, row.parent, row.description);
        // The match is on the id text. If "psp" is renamed in the table and not here, the code
        // still compiles but the tag is lost.
        if (row.id == "psp") element.tags.emplace_back("external");
    }
    add_rows(build, kSequenceRelationships);
    const auto ids = element_ids(build);
    // Thirteen steps: eight forward and five replies marked true. A reply swaps the ends of its
    // call, so psp to payments answers the earlier payments to psp and follows that relationship
    // backwards. The forward steps match rows in kSequenceRelationships, and orders to db is used
    // twice, for the insert and the update.
    const std::vector<FlowStep> steps = {
        {"shopper", "web", "clicks Pay", false},
        {"web", "gw", "POST /checkout", false},
        {"gw", "orders", "create order", false},
        {"orders", "db", "INSERT order (pending)", false},
        {"orders", "payments", "authorise 42.00 EUR", false},
        {"payments", "psp", "create payment intent", false},
        {"psp", "payments", "authorised", true},
        {"payments", "orders", "payment OK", true},
        {"orders", "db", "UPDATE order (paid)", false},
        {"orders", "bus", "OrderPaid event", false},
        {"orders", "gw", "201 Created", true},
        {"gw", "web", "order confirmation", true},
        {"web", "shopper", "thank-you page", true},
    };
    model::set_flow_steps(add_example_view(build, "seq-main", "Checkout: card payment", Viewpoint::sequence,
                                           "Who talks to whom, in order. Replies are dashed. Edit the steps in the "
                                           "view inspector.",
                                           ids),
                          steps);
    // Passes the same steps again, so the list must still be intact here; do not move it into the
    // first call.
    model::set_flow_steps(
        add_example_view(build, "seq-landscape", "Checkout: systems involved", Viewpoint::application_landscape,
                         "The same journey as steps through the systems. Press Play in Flow steps.", ids),
        steps);
    return finish_example(std::move(build));
}

// A trust zone. It has no kind, technology or parent, because build_threat gives each zone the
// same ones: a top-level group with an empty technology.
struct ZoneRow {
    std::string_view id;
    std::string_view name;
    std::string_view description;
};

// The ids serve as parents in kThreatSystem, so a renamed zone must be renamed there as well.
constexpr std::array kZones = {
    ZoneRow{"z_internet", "Internet (untrusted)", "Anything here can be forged."},
    ZoneRow{"z_corp", "Hospital network", "Managed devices, staff only."},
    ZoneRow{"z_edge", "Edge", "The only way in from outside."},
    ZoneRow{"z_app", "Application zone", "Private network, no inbound internet."},
    ZoneRow{"z_data", "Restricted data zone", "Health records. Access by managed identity only."},
    ZoneRow{"z_saas", "Third-party services", "Outside our control; contracts and DPAs apply."},
};

// Keeps an element and its data classification in one row, so the two cannot drift apart as they
// could in separate tables.
struct ClassifiedRow {
    ElementRow element;
    std::string_view classification;
};

// Fifteen elements, each inside a zone. That count matters: build_threat takes the first fifteen
// rows of kThreatPlaces for the view without notes. The row order may differ between the two
// tables, since both name elements by id.
constexpr std::array kThreatSystem = {
    ClassifiedRow{{"patient", ElementKind::person, "Patient", "", "z_internet", ""}, "Public"},
    ClassifiedRow{{"portal", ElementKind::user_interface, "Patient portal", "React", "z_internet",
                   "Runs in the patient\u2019s browser."},
                  "Confidential"},
    ClassifiedRow{{"clinician", ElementKind::person, "Clinician", "", "z_corp", ""}, "Internal"},
    ClassifiedRow{{"staff_app", ElementKind::user_interface, "Clinician app", "Angular", "z_corp", ""}, "Confidential"},
    ClassifiedRow{{"waf", ElementKind::firewall, "Web application firewall", "Azure Front Door", "z_edge",
                   "OWASP rules, rate limits."},
                  "Internal"},
    ClassifiedRow{{"gw", ElementKind::api_gateway, "API gateway", "Azure API Management", "z_edge",
                   "Validates tokens, routes by path."},
                  "Confidential"},
    ClassifiedRow{{"idp", ElementKind::identity_provider, "Identity provider", "Microsoft Entra ID", "z_saas",
                   "Patient and staff sign-in, MFA."},
                  "Confidential"},
    ClassifiedRow{{"appts", ElementKind::service, "Appointments service", ".NET", "z_app", ""}, "Confidential"},
    ClassifiedRow{
        {"records", ElementKind::service, "Records service", ".NET", "z_app", "Reads and writes health records."},
        "Health data"},
    ClassifiedRow{
        {"notify", ElementKind::service, "Notification service", ".NET", "z_app", "Reminders by SMS and e-mail."},
        "Confidential"},
    ClassifiedRow{{"queue", ElementKind::queue, "Notification queue", "Azure Service Bus", "z_app", ""},
                  "Confidential"},
    ClassifiedRow{{"ehr", ElementKind::database, "Health records DB", "Azure SQL", "z_data", ""}, "Health data"},
    ClassifiedRow{{"docs", ElementKind::storage, "Document store", "Azure Blob Storage", "z_data",
                   "Scanned letters and results."},
                  "Health data"},
    ClassifiedRow{
        {"kv", ElementKind::key_vault, "Key vault", "Azure Key Vault", "z_data", "Keys and connection secrets."},
        "Secret"},
    ClassifiedRow{{"sms", ElementKind::software_system, "SMS provider", "Twilio", "z_saas", ""}, "Confidential"},
};

// Rows point from the one who acts, which is not always the way the data travels. A reminder goes
// from appts through queue to notify, yet the second row runs from notify to queue because notify
// is the subscriber.
constexpr std::array kThreatRelationships = {
    RelationshipRow{RelKind::uses, "patient", "portal", ""},
    RelationshipRow{RelKind::uses, "clinician", "staff_app", ""},
    RelationshipRow{RelKind::data_flow, "portal", "idp", "OIDC sign-in"},
    RelationshipRow{RelKind::data_flow, "staff_app", "idp", "OIDC sign-in, MFA"},
    RelationshipRow{RelKind::data_flow, "portal", "waf", "HTTPS: appointments, records"},
    RelationshipRow{RelKind::data_flow, "staff_app", "waf", "HTTPS"},
    RelationshipRow{RelKind::data_flow, "waf", "gw", "filtered HTTPS"},
    RelationshipRow{RelKind::calls, "gw", "appts", "JWT, appointment requests"},
    RelationshipRow{RelKind::calls, "gw", "records", "JWT, record requests"},
    RelationshipRow{RelKind::reads, "records", "ehr", "health records (TLS)"},
    RelationshipRow{RelKind::writes, "records", "docs", "uploaded results"},
    RelationshipRow{RelKind::uses, "records", "kv", "managed identity"},
    RelationshipRow{RelKind::publishes, "appts", "queue", "reminder due"},
    RelationshipRow{RelKind::subscribes, "notify", "queue", ""},
    RelationshipRow{RelKind::data_flow, "notify", "sms", "phone number, message"},
};

// One threat, which becomes two things in the model: a note element and an annotates relationship
// from the note to the element it is about.
struct ThreatRow {
    std::string_view id;
    std::string_view name;
    // Id of an element in kThreatSystem, which must already be in the model when the note is
    // linked.
    std::string_view annotates;
    std::string_view description;
};

// One row for each STRIDE letter, in that order. The ids come back in kThreatPlaces, so a new
// threat needs a place there too, after the system elements.
constexpr std::array kThreats = {
    ThreatRow{"t_spoof", "S \u00b7 Spoofing", "idp",
              "Stolen patient passwords. Require MFA at the identity provider; lock out after repeated failures."},
    ThreatRow{"t_tamper", "T \u00b7 Tampering", "appts",
              "Appointment ids in URLs can be changed (IDOR). Check the caller owns the appointment in the service, "
              "not only in the app."},
    ThreatRow{"t_repud", "R \u00b7 Repudiation", "ehr",
              "Who opened which record must be provable. Audit-log every record read with the user and reason."},
    ThreatRow{"t_info", "I \u00b7 Information disclosure", "notify",
              "Health details would leave the trust boundary in SMS text. Send a link to the portal, never the "
              "details."},
    ThreatRow{"t_dos", "D \u00b7 Denial of service", "gw",
              "The sign-in and booking endpoints are public. Rate-limit at the WAF and gateway; queue bookings at "
              "peak."},
    ThreatRow{"t_elev", "E \u00b7 Elevation of privilege", "records",
              "Patients and clinicians call the same API. Enforce roles per route in the records service, from token "
              "claims."},
};

// System elements first (fifteen), then the six notes.
constexpr std::array kThreatPlaces = {
    NodePlace{"patient", 0, 0},      NodePlace{"portal", 0, 160},    NodePlace{"clinician", 0, 440},
    NodePlace{"staff_app", 0, 600},  NodePlace{"waf", 520, 160},     NodePlace{"gw", 520, 320},
    NodePlace{"idp", 520, -320},     NodePlace{"sms", 1040, -320},   NodePlace{"appts", 1040, 0},
    NodePlace{"queue", 1040, 160},   NodePlace{"notify", 1040, 320}, NodePlace{"records", 1040, 520},
    NodePlace{"ehr", 1560, 360},     NodePlace{"docs", 1560, 520},   NodePlace{"kv", 1560, 680},
    NodePlace{"t_spoof", 760, -320}, NodePlace{"t_tamper", 1280, 0}, NodePlace{"t_info", 1280, 300},
    NodePlace{"t_elev", 1280, 520},  NodePlace{"t_dos", 760, 320},   NodePlace{"t_repud", 1800, 360},
};

// Zones go in first because they are the parents of the system elements, and notes go in last
// because they point at those elements. One view shows everything and the other leaves out the
// notes.
Model build_threat() {
    ExampleBuild build = new_example(
        "Contoso Health: patient portal threat model",
        "Trust boundaries, entry points and data flows of a patient portal, with STRIDE threats. Fictional.");
    for (const auto& zone : kZones) {
        add_example_element(build, zone.id, ElementKind::group, zone.name, "", "", zone.description);
        // Turns a plain group into a trust boundary; without it the zone would be an ordinary
        // group with a name.
        set_element_property(build.model.elements, zone.id, "group.kind", "trust boundary");
    }
    for (const auto& row : kThreatSystem) {
        const auto& e = row.element;
        auto& element = add_example_element(build, e.id, e.kind, e.name, e.technology, e.parent, e.description);
        // Only the SMS provider gets the tag. The identity provider sits in the same third-party
        // zone but is not tagged.
        if (e.id == "sms") element.tags.emplace_back("external");
    }
    // The key must stay the same as the one after "prop:" in the colour setting of tm-data, or
    // that view would colour by a property no element has.
    for (const auto& row : kThreatSystem) {
        set_element_property(build.model.elements, row.element.id, "data.classification", row.classification);
    }
    add_rows(build, kThreatRelationships);
    for (const auto& threat : kThreats) {
        add_example_element(build, threat.id, ElementKind::note, threat.name, "", "", threat.description);
        add_example_relationship(build, RelKind::annotates, threat.id, threat.annotates, "");
    }
    std::vector<std::string_view> system;
    // Room for the 6 zones and 15 system elements, 21 ids in all.
    system.reserve(kZones.size() + kThreatSystem.size());
    for (const auto& zone : kZones) system.push_back(zone.id);
    for (const auto& row : kThreatSystem) system.push_back(row.element.id);
    // A copy, so that the six note ids added next reach tm-main only: 27 ids there against 21 in
    // tm-data.
    std::vector<std::string_view> with_notes = system;
    for (const auto& threat : kThreats) with_notes.push_back(threat.id);
    add_example_view(build, "tm-main", "Patient portal: trust boundaries and threats", Viewpoint::threat_model,
                     "Each box around a group is a trust boundary; every line crossing one is an entry point to "
                     "review. Notes hold the STRIDE threats and what to do.",
                     with_notes);
    // Takes the list without notes. The colour setting names a custom property with a "prop:"
    // prefix, unlike the views that colour by lifecycle and give the bare key.
    add_example_view(build, "tm-data", "Patient portal: data classification", Viewpoint::threat_model,
                     "Coloured by the most sensitive data each part handles.", system)
        .properties.insert_or_assign(std::string(model::kStyleColorBy), "prop:data.classification");
    // Places go in once the view exists, as they are addressed by its id. Each note is set 240 to
    // the right of its subject: idp is at 520, -320 and t_spoof at 760, -320. Move the note along
    // when you move an element. The zones have no rows in the table.
    place_nodes(build, "tm-main", kThreatPlaces);
    // Keeps the rows up to "kv" and drops the notes, which this view does not hold. The 15 is the
    // number of system elements, so adding one means placing its row before t_spoof and raising
    // this number.
    place_nodes(build, "tm-data", std::span(kThreatPlaces).first(15));
    return finish_example(std::move(build));
}

// The infrastructure nests by parent: region, environment, network, subnet, then the service. The
// three services that run on the cluster have no parent and are tied to it by relationships
// instead. If you change the ranges, keep the subnets inside the network and apart: the cluster's
// /21 covers 8 to 15 in the third octet, clear of 0 and 1 used by the edge and data subnets.
constexpr std::array kDeploymentElements = {
    ElementRow{"region", ElementKind::cloud_region, "West Europe", "Azure", "", ""},
    ElementRow{"prod", ElementKind::environment, "Production", "", "region", ""},
    ElementRow{"vnet", ElementKind::network, "Production VNet", "10.20.0.0/16", "prod", ""},
    ElementRow{"snet_edge", ElementKind::network, "Edge subnet", "10.20.0.0/24", "vnet", ""},
    ElementRow{"snet_aks", ElementKind::network, "Cluster subnet", "10.20.8.0/21", "vnet", ""},
    ElementRow{"snet_data", ElementKind::network, "Data subnet", "10.20.1.0/24", "vnet", "Private endpoints only."},
    ElementRow{"agw", ElementKind::load_balancer, "Application gateway", "Azure Application Gateway", "snet_edge",
               "TLS termination and WAF."},
    ElementRow{"fw", ElementKind::firewall, "Egress firewall", "Azure Firewall", "vnet",
               "All outbound traffic goes through here."},
    ElementRow{"aks", ElementKind::cluster, "Shop cluster", "Azure Kubernetes Service", "snet_aks",
               "3 node pools, autoscaling."},
    ElementRow{"pg", ElementKind::database, "Orders DB", "Azure Database for PostgreSQL", "snet_data",
               "Flexible server, zone redundant, private endpoint."},
    ElementRow{"blob", ElementKind::storage, "Product images", "Azure Blob Storage", "snet_data", "Private endpoint."},
    ElementRow{"kv", ElementKind::key_vault, "Key vault", "Azure Key Vault", "snet_data", "Private endpoint."},
    ElementRow{"idp", ElementKind::identity_provider, "Workload identity", "Microsoft Entra ID", "",
               "Pods sign in without secrets."},
    ElementRow{"web", ElementKind::service, "Web front end", "Next.js", "", ""},
    ElementRow{"orders", ElementKind::service, "Order service", "Java", "", ""},
    ElementRow{"worker", ElementKind::service, "Image worker", "Go", "", "Resizes product images."},
    ElementRow{"bus", ElementKind::event_stream, "Order events", "Azure Event Hubs", "snet_data",
               "Kafka API, private endpoint."},
};

// The first three rows say where each service runs; they take the place of a parent in
// kDeploymentElements. A new service needs such a row to appear as running on the cluster.
constexpr std::array kDeploymentRelationships = {
    RelationshipRow{RelKind::deployed_on, "web", "aks", ""},
    RelationshipRow{RelKind::deployed_on, "orders", "aks", ""},
    RelationshipRow{RelKind::deployed_on, "worker", "aks", ""},
    RelationshipRow{RelKind::connects_to, "agw", "aks", "HTTPS to ingress"},
    RelationshipRow{RelKind::connects_to, "aks", "fw", "egress"},
    RelationshipRow{RelKind::connects_to, "aks", "kv", "private endpoint"},
    RelationshipRow{RelKind::connects_to, "aks", "idp", "workload identity"},
    RelationshipRow{RelKind::calls, "web", "orders", "REST"},
    RelationshipRow{RelKind::writes, "orders", "pg", "orders"},
    RelationshipRow{RelKind::publishes, "orders", "bus", "order events"},
    RelationshipRow{RelKind::subscribes, "worker", "bus", ""},
    RelationshipRow{RelKind::writes, "worker", "blob", "resized images"},
};

// One table for both deployment views, so shared elements sit in the same spot in each. Containers
// are listed as well, and a subnet starts at the same point as its first element: snet_aks and aks
// are both at 380, 0, and snet_data and pg both at 760, 0.
constexpr std::array kDeploymentPlaces = {
    NodePlace{"agw", 0, 0},         NodePlace{"aks", 380, 0},       NodePlace{"fw", 380, 220},
    NodePlace{"pg", 760, 0},        NodePlace{"bus", 760, 130},     NodePlace{"blob", 760, 260},
    NodePlace{"kv", 760, 390},      NodePlace{"idp", 1200, 130},    NodePlace{"web", 100, -340},
    NodePlace{"orders", 380, -340}, NodePlace{"worker", 660, -340}, NodePlace{"region", 0, 0},
    NodePlace{"prod", 0, 0},        NodePlace{"vnet", 0, 0},        NodePlace{"snet_edge", 0, 0},
    NodePlace{"snet_aks", 380, 0},  NodePlace{"snet_data", 760, 0},
};

// Makes a full view from all the elements and a narrower one from a hand-picked list, then places
// both from the same table.
Model build_deployment() {
    ExampleBuild build =
        new_example("Wide World Shop: production deployment",
                    "The web shop's services on a Kubernetes cluster, with the network and managed services around it. "
                    "Fictional.");
    add_rows(build, kDeploymentElements);
    add_rows(build, kDeploymentRelationships);
    add_example_view(build, "dep-main", "Production deployment", Viewpoint::deployment,
                     "Which service runs where, inside which network.", element_ids(build));
    // The infrastructure only. Left out are pg, bus and the services web, orders and worker, so 12
    // of the 17 elements remain. A new network element must be added here by hand to appear in
    // this view.
    constexpr std::array<std::string_view, 12> kNetwork = {
        "region", "prod", "vnet", "snet_edge", "snet_aks", "snet_data", "agw", "fw", "aks", "blob", "kv", "idp"};
    add_example_view(build, "dep-network", "Network and security", Viewpoint::infrastructure,
                     "Region, networks and the controls around the cluster.", kNetwork);
    place_nodes(build, "dep-main", kDeploymentPlaces);
    place_nodes(build, "dep-network", kDeploymentPlaces);
    return finish_example(std::move(build));
}

// Two levels: five areas without a parent and twelve capabilities beneath them. Applications are
// linked to the lower level only.
constexpr std::array kCapabilities = {
    ElementRow{"c_sales", ElementKind::capability, "Sales and distribution", "", "", ""},
    ElementRow{"c_quote", ElementKind::capability, "Quote and bind", "", "c_sales", ""},
    ElementRow{"c_agents", ElementKind::capability, "Agent management", "", "c_sales", ""},
    ElementRow{"c_policy", ElementKind::capability, "Policy administration", "", "", ""},
    ElementRow{"c_issue", ElementKind::capability, "Policy issuance", "", "c_policy", ""},
    ElementRow{"c_change", ElementKind::capability, "Mid-term changes", "", "c_policy", ""},
    ElementRow{"c_renew", ElementKind::capability, "Renewals", "", "c_policy", ""},
    ElementRow{"c_claims", ElementKind::capability, "Claims", "", "", ""},
    ElementRow{"c_fnol", ElementKind::capability, "First notice of loss", "", "c_claims", ""},
    ElementRow{"c_assess", ElementKind::capability, "Claims assessment", "", "c_claims", ""},
    ElementRow{"c_settle", ElementKind::capability, "Claims settlement", "", "c_claims", ""},
    ElementRow{"c_finance", ElementKind::capability, "Finance", "", "", ""},
    ElementRow{"c_billing", ElementKind::capability, "Billing and collections", "", "c_finance", ""},
    ElementRow{"c_reins", ElementKind::capability, "Reinsurance", "", "c_finance", ""},
    ElementRow{"c_service", ElementKind::capability, "Customer service", "", "", ""},
    ElementRow{"c_self", ElementKind::capability, "Self-service", "", "c_service", ""},
    ElementRow{"c_contact", ElementKind::capability, "Contact centre", "", "c_service", ""},
};

// An application together with the capabilities it supports, so that one row gives an element, its
// lifecycle and one relationship for each listed capability.
struct ApplicationRow {
    std::string_view id;
    std::string_view name;
    std::string_view technology;
    std::string_view lifecycle;
    std::string_view description;
    // Ids from kCapabilities. An initializer_list does not own its items: it points to an array
    // made by the braces, which lives as long as kApplications because the rows are initialised in
    // place. A row built in a function and copied out would be left pointing at a dead array.
    std::initializer_list<std::string_view> realises;
};

// Some capabilities have several applications at different stages, which is what sets the today
// and next year views apart. Billing, for one, has a live system and a retired module, and policy
// issuance has one system on its way out and one being built.
const std::array<ApplicationRow, 11> kApplications = {{
    {"a_legacy",
     "Legacy policy system",
     "COBOL on mainframe",
     "sunset",
     "Being replaced; renewals move last.",
     {"c_issue", "c_change", "c_renew"}},
    {"a_pas",
     "Policy admin platform",
     "SaaS",
     "build",
     "Replaces the legacy system line of business by line of business.",
     {"c_issue", "c_change", "c_renew"}},
    {"a_quote", "Quote engine", "Java", "live", "", {"c_quote"}},
    {"a_agent", "Agent portal", "React", "plan", "Self-service for agents, next year.", {"c_agents", "c_quote"}},
    {"a_agent_sheet", "Agent commission spreadsheet", "Excel", "sunset", "", {"c_agents"}},
    {"a_claims", "Claims platform", "SaaS", "live", "", {"c_fnol", "c_assess", "c_settle"}},
    {"a_billing", "Billing system", "SAP", "live", "", {"c_billing"}},
    {"a_old_billing", "Old billing module", "Oracle Forms", "retired", "Switched off in March.", {"c_billing"}},
    {"a_reins", "Reinsurance workbook", "Excel", "sunset", "", {"c_reins"}},
    {"a_portal", "Customer portal", "React", "plan", "", {"c_self", "c_fnol"}},
    {"a_crm", "Contact centre CRM", "Dynamics 365", "live", "", {"c_contact"}},
}};

// Adds the capabilities before the applications, since each application is linked to capabilities
// as soon as it is added.
Model build_capabilities() {
    ExampleBuild build =
        new_example("Tailwind Insurance: capabilities and applications",
                    "What the business does, which applications support it, and how that changes over the next "
                    "year. Fictional.");
    add_rows(build, kCapabilities);
    for (const auto& row : kApplications) {
        add_example_element(build, row.id, ElementKind::application, row.name, row.technology, "", row.description);
        set_element_property(build.model.elements, row.id, model::kLifecycle, row.lifecycle);
        // The application is the source and the capability the target. The agent portal lists
        // c_agents and c_quote, so it gives two relationships.
        for (auto capability : row.realises) add_example_relationship(build, RelKind::realizes, row.id, capability, "");
    }
    // Works out positions from the model itself, so it must follow the last element and
    // relationship. The result is used for all three views, which keeps each box in the same spot
    // when a reader switches between them.
    const auto places = place_capability_map(build.model);
    const auto ids = element_ids(build);
    struct MapView {
        std::string_view id;
        std::string_view name;
        std::string_view description;
        // Value for the state filter of the view, or empty for a view that shows every state.
        std::string_view show;
    };
    // All three views get the same ids. What is hidden depends only on the filter value stored
    // with the view, so no element has to be removed from a list by hand.
    constexpr std::array<MapView, 3> kViews = {{
        {"cap-all", "Capabilities and applications (all)",
         "Coloured by lifecycle. Compare the Today and Next year views.", ""},
        {"cap-today", "Capabilities: today", "What runs now: planned applications are hidden.", "current"},
        {"cap-target", "Capabilities: next year", "The target: what is being phased out or retired is hidden.",
         "target"},
    }};
    for (const auto& view : kViews) {
        // The reference is used only within this pass, before the next view is added.
        auto& properties =
            add_example_view(build, view.id, view.name, Viewpoint::capability_map, view.description, ids).properties;
        properties.insert_or_assign(std::string(model::kStyleColorBy), std::string(model::kLifecycle));
        // With an empty value the key is left out altogether, rather than stored as an empty
        // string.
        if (!view.show.empty()) properties.insert_or_assign(std::string(model::kStateShow), std::string(view.show));
    }
    for (const auto& view : kViews) place_nodes(build, view.id, places);
    return finish_example(std::move(build));
}

// A business entity. The attributes stay packed in one string until example_columns turns them
// into columns.
struct EntityRow {
    std::string_view id;
    std::string_view name;
    std::string_view description;
    // Entries are parted by semicolons. Each has a name of one or more words, then a type, then at
    // most one mark, pk or nn. In "Full Name text nn" the name is Full Name, the type is text and
    // the mark is nn.
    std::string_view attributes;
};

// Each entity has exactly one pk attribute, listed first. Links to other entities are not
// attributes: Policy has none for its customer, because that link is a row in kEntityReferences.
constexpr std::array kEntities = {
    EntityRow{"e_customer", "Customer", "A person or company we insure.",
              "Customer ID identifier pk; Full Name text nn; Date Of Birth date; Email text"},
    EntityRow{"e_agent", "Agent", "Sells and services policies.", "Agent Code text pk; Name text nn; Region text"},
    EntityRow{"e_product", "Product", "What can be insured, and on what terms.",
              "Product Code text pk; Name text nn; Line Of Business text nn"},
    EntityRow{"e_policy", "Policy", "A contract of insurance for a period.",
              "Policy Number text pk; Start Date date nn; End Date date nn; Status text nn; Annual Premium money nn"},
    EntityRow{"e_coverage", "Coverage", "One risk covered by a policy, with its limit.",
              "Coverage ID integer pk; Coverage Type text nn; Limit Amount money nn; Deductible money"},
    EntityRow{"e_claim", "Claim", "A request to be paid for a loss.",
              "Claim Number text pk; Loss Date date nn; Reported At datetime nn; Amount Claimed money; Status text nn"},
    EntityRow{"e_payment", "Premium Payment", "Money received for a policy.",
              "Payment ID identifier pk; Paid At datetime nn; Amount money nn; Method text"},
};

// The first id is the many side and the second the one side: many policies refer to one customer.
// A claim refers to both its policy and one coverage.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kEntityReferences = {{
    {"e_policy", "e_customer"},
    {"e_policy", "e_product"},
    {"e_policy", "e_agent"},
    {"e_coverage", "e_policy"},
    {"e_claim", "e_policy"},
    {"e_claim", "e_coverage"},
    {"e_payment", "e_policy"},
}};

} // namespace

// Builds the logical half alone: entities, references, two glossary terms and one view, with no
// tables. build_data_model starts from this result. Both stand outside the unnamed namespace, so
// other source files can link to them.
Model build_data_model_logical() {
    ExampleBuild build = new_example(
        "Tailwind Insurance: policy data model",
        "A logical model of customers, policies, claims and payments, and the PostgreSQL tables made from it. "
        "Fictional.");
    // Naming rules stored on the model as text, even the number and the switch. The length of 63
    // matches the usual limit of PostgreSQL, in bytes, for identifiers, in line with the dialect
    // chosen in build_data_model.
    constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kNaming = {{
        {"tables", "snake"},
        {"columns", "snake"},
        {"entities", "title"},
        {"fk_suffix", "_id"},
        {"max_length", "63"},
        {"reserved", "1"},
    }};
    // Each suffix becomes a full key, so "fk_suffix" is stored as naming.fk_suffix with the value
    // "_id". This is done on the model and not on an element, and the rules are therefore in place
    // before tables are derived.
    for (const auto& [suffix, value] : kNaming) {
        build.model.properties.insert_or_assign(fmt::format("naming.{}", suffix), std::string(value));
    }
    for (const auto& row : kEntities) {
        // In an assignment the right side is evaluated first, so the attribute text is parsed
        // before the element is added, and the columns then go straight into the new element.
        add_example_element(build, row.id, ElementKind::entity, row.name, "", "", row.description).columns =
            example_columns(row.attributes);
    }
    for (const auto& [source, target] : kEntityReferences) {
        // Reads from source to target, many to one, which is why the order of ids in
        // kEntityReferences matters.
        add_example_relationship(build, RelKind::references, source, target, "")
            .properties.insert_or_assign(std::string(model::kCardinality), "n:1");
    }
    add_example_element(build, "t_policyholder", ElementKind::glossary_term, "Policyholder", "", "",
                        "The customer named on a policy, who pays for it and can claim on it.");
    add_example_element(build, "t_premium", ElementKind::glossary_term, "Premium", "", "",
                        "The price of a policy for one year, before taxes.");
    // Each term points at the entity it explains, so this has to come after both the entities and
    // the terms.
    add_example_relationship(build, RelKind::describes, "t_policyholder", "e_customer", "");
    add_example_relationship(build, RelKind::describes, "t_premium", "e_policy", "");
    std::vector<std::string_view> ids;
    // The 2 is for the glossary terms pushed below. A further term needs its own push_back, or it
    // will be in the model but not in the view.
    ids.reserve(kEntities.size() + 2);
    for (const auto& row : kEntities) ids.push_back(row.id);
    ids.push_back("t_policyholder");
    ids.push_back("t_premium");
    // This view id is used again by build_data_model and as the start view in list_examples, so
    // rename it in all three places.
    add_example_view(build, "dm-logical", "Logical model: policies and claims", Viewpoint::logical_model,
                     "Business entities and attributes with logical types. Select an entity to see its table.", ids);
    return finish_example(std::move(build));
}

// Starts from the finished logical model, derives PostgreSQL tables and a view for them, wraps the
// tables in a database and schema, and lays the view out last. It works through apply_edit and the
// model functions instead of the example helpers, since the build has already been turned into a
// model. The checks rely on broken_example not returning, because the lines after them use the
// results directly.
Model build_data_model() {
    Model model = build_data_model_logical();
    datamodel::DerivePhysical derive;
    // Names the entities only; the glossary terms have no table to become.
    for (const auto& row : kEntities) derive.entities.emplace_back(row.id);
    derive.dialect = "postgres";
    derive.view = "dm-logical";
    // The edit changes the model in place, so the new tables are found in its elements afterwards.
    // The result brings back only success or an error, and the id of what was created.
    auto derived = edit::apply_edit(model, edit::Op{std::move(derive)});
    if (!derived) broken_example("entities become tables", model::debug_core_error(derived.error()));
    // A second check, because the edit can succeed and still carry no id, and the next line needs
    // one.
    if (!derived->created) broken_example("a physical view");
    const std::string view_id = *derived->created;

    // Database and schema are filled in as plain values first and shared only when they go into
    // the model. After that, changes go through model::edit, as in the loop below.
    model::Element database = model::new_element("db_policy", ElementKind::database, "Policy administration DB");
    database.technology = "PostgreSQL";
    database.description = "The system of record for policies and claims.";
    model.elements.push_back(model::share(std::move(database)));
    model::Element schema = model::new_element("sch_policy", ElementKind::schema, "policy_admin");
    schema.parent = "db_policy";
    model.elements.push_back(model::share(std::move(schema)));
    // Puts each derived table in the schema, giving the chain table, sch_policy, db_policy. The
    // slot is taken by reference so that the edit works on the model's own entry and not on a copy
    // of it.
    for (auto& slot : model.elements) {
        if (slot->kind != ElementKind::table) continue;
        model::edit(slot, [](model::Element& table) { table.parent = "sch_policy"; });
    }
    // Finds the view by the id the edit returned, as its name is not known here and is replaced
    // below.
    auto view = std::ranges::find_if(model.views, [&](const auto& v) { return v->id == view_id; });
    if (view == model.views.end()) broken_example("physical view", fmt::format("view '{}'", view_id));
    model::edit(*view, [](model::View& physical) {
        physical.name = "Physical model: PostgreSQL";
        physical.description = "Tables made from the logical model: database types, keys and foreign keys. File "
                               "\u2192 Export \u2192 SQL DDL writes them out.";
        // The database and schema were added by hand after the view was made, so they need nodes
        // of their own to be shown in it. The zeros are only starting positions, since the layout
        // runs next.
        physical.nodes.push_back(model::place_node("db_policy", 0, 0));
        physical.nodes.push_back(model::place_node("sch_policy", 0, 0));
    });
    // Comes last, because the layout should see the two added nodes and the parents set above.
    // Only a failure is looked at; on success the new positions are already in the model.
    if (auto laid_out = edit::apply_edit(model, edit::Op{layout::AutoLayout{.view = view_id, .grid = 20.0}});
        !laid_out) {
        broken_example("physical view lays out", model::debug_core_error(laid_out.error()));
    }
    return model;
}

// The pointer is never read and has no name; its type alone picks this overload for
// DiagramExample. The description is built on the first call and shared by later ones, so the
// returned reference stays valid.
const base::json::RecordDesc& json_record(const DiagramExample*) {
    using base::json::Need;
    // All five fields are required, so a record that lacks one does not match. The quoted names
    // are the keys in the JSON, and changing one changes the format for whoever reads it.
    static const base::json::RecordDesc desc = base::json::make_record(
        "DiagramExample", {
                              base::json::field<&DiagramExample::id>("id", Need::required),
                              base::json::field<&DiagramExample::name>("name", Need::required),
                              base::json::field<&DiagramExample::detail>("detail", Need::required),
                              base::json::field<&DiagramExample::diagram>("diagram", Need::required),
                              base::json::field<&DiagramExample::start>("start", Need::required),
                          });
    return desc;
}

// Describes the examples without building any of them. Each entry holds, in order, id, name,
// detail, kind of diagram and the view to open first. That last value must be the id of a view the
// matching builder makes: "ex-data-model" opens on dm-logical, not on the derived tables.
std::vector<DiagramExample> list_examples() {
    return {
        {"ex-data-flow", "Order data flow",
         "A web shop's orders from the app database through Kafka and a lakehouse to dashboards and a forecast, with "
         "flow steps to play and a current-and-planned view.",
         "Data flow", "df-main"},
        {"ex-sequence", "Checkout and card payment",
         "A sequence diagram of one checkout, call by call with replies, and the same journey as flow steps on the "
         "system landscape.",
         "Sequence diagram", "seq-main"},
        {"ex-threat", "Patient portal threat model",
         "Trust boundaries, entry points and data flows, with STRIDE threats as notes, and a view coloured by data "
         "classification.",
         "Threat model", "tm-main"},
        {"ex-data-model", "Insurance policies: logical and physical",
         "A logical model of customers, policies, claims and payments, the PostgreSQL tables made from it, and a "
         "naming standard. Try File \u2192 Export \u2192 SQL DDL.",
         "Data model", "dm-logical"},
        {"ex-capabilities", "Insurer capability map",
         "Business capabilities and the applications behind them, coloured by lifecycle, with today\u2019s and next "
         "year\u2019s landscape side by side.",
         "Capability map", "cap-all"},
        {"ex-deployment", "Web app on Kubernetes",
         "Region, network, subnets, cluster and managed services, and which service runs where.", "Deployment",
         "dep-main"},
    };
}

// Builds the chosen example anew on each call and keeps nothing, so a caller may change the result
// freely. The id must match exactly, including case; an unknown or empty one gives nullopt. A new
// example needs a line here and an entry in list_examples.
std::optional<Model> build_examples(std::string_view id) {
    if (id == "ex-data-flow") return build_data_flow();
    if (id == "ex-sequence") return build_sequence();
    if (id == "ex-threat") return build_threat();
    if (id == "ex-data-model") return build_data_model();
    if (id == "ex-capabilities") return build_capabilities();
    if (id == "ex-deployment") return build_deployment();
    return std::nullopt;
}

} // namespace quav::core::sample
