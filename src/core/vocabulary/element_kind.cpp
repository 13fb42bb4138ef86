/*
 * Answers what a kind of element is called, how it is drawn and where it belongs, all from one
 * constant table. The table is split at compile time into parallel arrays of names, kinds and
 * descriptors that share one index, the enum value, so a kind reaches its data by plain array
 * access. The way back, from text to kind, goes through a name index whose result is a position in
 * the same order. Compile-time checks hold table and enum together. The tables have static
 * storage, so the views, spans and references handed out stay valid for the whole run, and the
 * functions can be called in any order.
 */
#include "core/vocabulary/element_kind.hpp"

#include "base/json/record.hpp"
#include "base/json/source.hpp"
#include "core/vocabulary/name_index.hpp"

#include <algorithm>
#include <array>

namespace quav::core::vocabulary {
namespace {

// A row pairs the name with the descriptor because the descriptor has no field for it. The name is
// the form JSON reads and writes, the label is only what people see, and the two can differ:
// `process` is labelled "Business process" and `code_module` "Source file". Rewording a label
// leaves written documents readable; changing a name makes documents that hold the old one fail to
// read.
struct KindRow {
    std::string_view name;
    // Filled by position in the rows below. Label, badge and description are all string views, so
    // two of them swapped in a row would still compile.
    KindDescriptor descriptor;
};

// The one table of element kinds: its order is the enum's order, the catalogue's order and the
// order of the names a reading error lists.
constexpr std::array<KindRow, kElementKindCount> kRows{{
    {"person",
     {ElementKind::person, "Person", Domain::business, Shape::person, "PERSON", "A human user, role or actor."}},
    {"capability",
     {ElementKind::capability, "Capability", Domain::business, Shape::rounded, "CAP",
      "Something the business is able to do."}},
    {"process",
     {ElementKind::process, "Business process", Domain::business, Shape::pill, "PROC",
      "A sequence of business activities."}},
    {"team",
     {ElementKind::team, "Team", Domain::business, Shape::rounded, "TEAM",
      "A team or organisational unit that owns systems, data or platforms."}},
    {"group",
     {ElementKind::group, "Group", Domain::system, Shape::rounded, "GRP",
      "A visual or logical grouping: a zone, layer, domain or boundary."}},
    {"software_system",
     {ElementKind::software_system, "Software system", Domain::system, Shape::box, "SYS",
      "C4 level 1: a system delivering value to its users."}},
    {"container",
     {ElementKind::container, "Container", Domain::system, Shape::rounded, "CTR",
      "C4 level 2: a deployable unit such as an app, service or database."}},
    {"component",
     {ElementKind::component, "Component", Domain::system, Shape::component, "CMP",
      "C4 level 3: a grouping of code inside a container."}},
    {"application",
     {ElementKind::application, "Application", Domain::application, Shape::box, "APP",
      "A business application in the portfolio."}},
    {"service",
     {ElementKind::service, "Service", Domain::application, Shape::rounded, "SVC",
      "A service or microservice exposing behaviour."}},
    {"api", {ElementKind::api, "API", Domain::application, Shape::hexagon, "API", "A programmatic interface."}},
    {"user_interface",
     {ElementKind::user_interface, "User interface", Domain::application, Shape::rounded, "UI",
      "A web, mobile or desktop front end."}},
    {"catalog",
     {ElementKind::catalog, "Catalog", Domain::data, Shape::rounded, "CAT",
      "A top-level data namespace, such as a Unity Catalog catalog."}},
    {"schema",
     {ElementKind::schema, "Schema", Domain::data, Shape::rounded, "SCH",
      "A schema (database) that groups tables inside a catalog."}},
    {"database", {ElementKind::database, "Database", Domain::data, Shape::cylinder, "DB", "An operational database."}},
    {"data_warehouse",
     {ElementKind::data_warehouse, "Data warehouse", Domain::data, Shape::cylinder, "DWH", "An analytical warehouse."}},
    {"data_lake",
     {ElementKind::data_lake, "Data lake", Domain::data, Shape::cylinder, "LAKE",
      "Object-store based data lake or lakehouse."}},
    {"dataset",
     {ElementKind::dataset, "Dataset", Domain::data, Shape::document, "DS",
      "A logical data set, file set or data product."}},
    {"table",
     {ElementKind::table, "Table", Domain::data, Shape::box, "TBL", "A physical table or view in a database."}},
    {"entity",
     {ElementKind::entity, "Entity", Domain::data, Shape::box, "ENT",
      "A logical entity: a business concept and its attributes, before any database is chosen."}},
    {"pipeline",
     {ElementKind::pipeline, "Pipeline", Domain::data, Shape::pill, "ETL", "An ingestion, ETL/ELT or streaming job."}},
    {"report",
     {ElementKind::report, "Report", Domain::data, Shape::document, "BI", "A report, dashboard or analytical output."}},
    {"data_product",
     {ElementKind::data_product, "Data product", Domain::data, Shape::rounded, "DP",
      "A governed, owned data set published for reuse (data mesh)."}},
    {"ml_model",
     {ElementKind::ml_model, "ML model", Domain::data, Shape::hexagon, "ML",
      "A machine-learning or AI model in a model registry (e.g. Unity Catalog), with its versions."}},
    {"model_version",
     {ElementKind::model_version, "Model version", Domain::data, Shape::pill, "MV",
      "One version of an ML model: its type, inputs, the data and run that trained it, and the code."}},
    {"model_endpoint",
     {ElementKind::model_endpoint, "Model endpoint", Domain::application, Shape::hexagon, "MEP",
      "A model serving endpoint that answers prediction or chat requests."}},
    {"queue", {ElementKind::queue, "Queue", Domain::integration, Shape::pipe, "QUEUE", "A message queue."}},
    {"event_stream",
     {ElementKind::event_stream, "Event stream", Domain::integration, Shape::pipe, "STREAM",
      "An event log or topic (Kafka, Event Hubs, ...)."}},
    {"api_gateway",
     {ElementKind::api_gateway, "API gateway", Domain::integration, Shape::hexagon, "GW",
      "A gateway that routes and secures API traffic."}},
    {"file_transfer",
     {ElementKind::file_transfer, "File transfer", Domain::integration, Shape::document, "SFTP",
      "A file drop or managed file transfer."}},
    {"cloud_region",
     {ElementKind::cloud_region, "Cloud region", Domain::infrastructure, Shape::rounded, "REGION",
      "A cloud region or data centre."}},
    {"environment",
     {ElementKind::environment, "Environment", Domain::infrastructure, Shape::rounded, "ENV",
      "Dev, test, prod or another environment."}},
    {"network",
     {ElementKind::network, "Network", Domain::infrastructure, Shape::rounded, "NET",
      "A VNet, VPC, subnet or network zone."}},
    {"server",
     {ElementKind::server, "Server", Domain::infrastructure, Shape::box, "HOST", "A physical or managed server."}},
    {"virtual_machine",
     {ElementKind::virtual_machine, "Virtual machine", Domain::infrastructure, Shape::box, "VM", "A virtual machine."}},
    {"cluster",
     {ElementKind::cluster, "Cluster", Domain::infrastructure, Shape::rounded, "K8S",
      "A compute cluster (Kubernetes, Spark, ...)."}},
    {"load_balancer",
     {ElementKind::load_balancer, "Load balancer", Domain::infrastructure, Shape::hexagon, "LB",
      "A load balancer or application gateway."}},
    {"storage",
     {ElementKind::storage, "Storage", Domain::infrastructure, Shape::cylinder, "STORE",
      "Block, file or object storage."}},
    {"firewall",
     {ElementKind::firewall, "Firewall", Domain::security, Shape::box, "FW",
      "A firewall or network security control."}},
    {"identity_provider",
     {ElementKind::identity_provider, "Identity provider", Domain::security, Shape::rounded, "IDP",
      "Authentication and identity (Entra ID, Okta, ...)."}},
    {"key_vault",
     {ElementKind::key_vault, "Key vault", Domain::security, Shape::box, "KV",
      "Secrets, keys and certificates store."}},
    {"secret",
     {ElementKind::secret, "Secret", Domain::security, Shape::pill, "KEY",
      "A secret, key, certificate or credential: where it is stored, when it expires and what uses it. Its value is "
      "never read."}},
    {"policy",
     {ElementKind::policy, "Policy", Domain::governance, Shape::document, "POL",
      "A rule data or systems must follow (retention, classification, access)."}},
    {"control",
     {ElementKind::control, "Control", Domain::governance, Shape::box, "CTRL",
      "A control that enforces a policy (masking, row filter, review step)."}},
    {"decision",
     {ElementKind::decision, "Decision (ADR)", Domain::governance, Shape::document, "ADR",
      "An architecture decision and its rationale."}},
    {"glossary_term",
     {ElementKind::glossary_term, "Glossary term", Domain::governance, Shape::document, "TERM",
      "A business term with an agreed definition, linked to the data that holds it."}},
    {"code_package",
     {ElementKind::code_package, "Package", Domain::code, Shape::rounded, "PKG",
      "A folder, package or namespace of source files."}},
    {"code_module",
     {ElementKind::code_module, "Source file", Domain::code, Shape::document, "SRC", "One source file (module)."}},
    {"code_class",
     {ElementKind::code_class, "Class", Domain::code, Shape::box, "CLS",
      "A class, interface, struct, trait or enum in code."}},
    {"code_function",
     {ElementKind::code_function, "Function", Domain::code, Shape::pill, "FN", "A function or method."}},
    {"code_variable",
     {ElementKind::code_variable, "Variable", Domain::code, Shape::pill, "VAR",
      "Module-level state, a constant or a class field."}},
    {"note",
     {ElementKind::note, "Note", Domain::annotation, Shape::document, "NOTE",
      "A sticky note: a comment, question or decision to remember, on any view."}},
    {"text_label",
     {ElementKind::text_label, "Text", Domain::annotation, Shape::box, "TXT",
      "A free text label or heading on the canvas."}},
}};

// Every lookup below casts between enum value and row number, so row i must hold the kind of value
// i. Two rows swapped would otherwise give each kind the other's name and badge without an error.
// The check also covers a row left out at the end: the array's size is fixed, so the gap would be
// filled with a default descriptor, whose kind is `person`.
static_assert(detail::indexed_in_order(kRows, [](const KindRow& r) { return r.descriptor.kind; }),
              "element kind rows must follow the enum's order");

// The columns are cut into arrays of their own so that the functions below can return each one as
// a contiguous span. They keep the order of the rows, which lets one index serve all of them:
// `software_system` has the value 5 and sits at position 5 in each.
constexpr auto kNames = detail::project(kRows, [](const KindRow& r) { return r.name; });
constexpr auto kKinds = detail::project(kRows, [](const KindRow& r) { return r.descriptor.kind; });
constexpr auto kDescriptors = detail::project(kRows, [](const KindRow& r) { return r.descriptor; });
// Maps a name to its position in `kNames`, and so to the enum value. It is built at compile time,
// so no set-up has to run before the first lookup.
constexpr detail::NameIndex kIndex(kNames);
// With a duplicate name, one text would stand for two kinds, and a kind written under it could be
// read back as the other.
static_assert(kIndex.names_unique(), "element kind names must be unique");

// No range check: the kind must be a declared one, with a value from 0 to 52. A number cast to
// `ElementKind` from elsewhere has to be checked first, because the arrays are then read at that
// position directly.
constexpr std::size_t index_of(ElementKind kind) { return static_cast<std::size_t>(kind); }

} // namespace

// The pointer is never read; its type alone picks this overload over the ones for other enums, so
// callers may pass null. Position i in the span is the name of the kind with value i, and the JSON
// layer depends on that order.
std::span<const std::string_view> json_variant_names(const ElementKind*) { return kNames; }

std::span<const ElementKind> all_element_kinds() { return kKinds; }

namespace {
// Membership is all that counts here; the order of the entries has no effect. The size is deduced
// from the list, so a kind can be added or dropped without changing a count. A newly declared kind
// is not a data asset until it is listed here.
constexpr std::array kDataAssets{ElementKind::database, ElementKind::data_warehouse, ElementKind::data_lake,
                                 ElementKind::dataset,  ElementKind::table,          ElementKind::entity,
                                 ElementKind::report,   ElementKind::data_product,   ElementKind::ml_model,
                                 ElementKind::model_version};
} // namespace

// A linear search over ten one-byte values; a kind that is not listed, such as `catalog` or
// `pipeline`, runs to the end and gives false.
bool is_data_asset(ElementKind kind) { return std::ranges::find(kDataAssets, kind) != kDataAssets.end(); }

// The view points at constant text, so it may be kept without a copy.
std::string_view name(ElementKind kind) { return kNames[index_of(kind)]; }

std::string element_kind_str(ElementKind kind) { return std::string(name(kind)); }

// Exact match only: "table" gives `ElementKind::table`, while "Table", " table" and the empty text
// give none. Callers that take typed text have to trim and lower-case it themselves.
std::optional<ElementKind> find_element_kind(std::string_view text) {
    auto index = kIndex.find(text);
    if (!index) return std::nullopt;
    // The cast is valid because the index counts in `kNames`, whose order was checked against the
    // enum above: "api" is found at position 10, which is the value of `ElementKind::api`.
    return static_cast<ElementKind>(*index);
}

// Shares the lookup with `find_element_kind`, so the two accept exactly the same texts and differ
// only in how they report a miss.
base::json::Result<ElementKind> element_kind_from_str(std::string_view text) {
    if (auto kind = find_element_kind(text)) return *kind;
    // The message is built only on a miss. It is given the rejected text and the full list of
    // names, so a new row in the table appears in the error without further work.
    return std::unexpected(base::Error{base::json::unknown_variant(text, kNames)});
}

// Hands over to the generic reader, which takes the accepted names from `json_variant_names`
// above. An object form is therefore handled there and not in this file, and a failure comes back
// as an error result for the caller to pass on.
base::json::Result<ElementKind> element_kind_from_value(const base::json::Value& value) {
    return base::json::from_value<ElementKind>(value);
}

// A reference into the constant array, not a copy: it stays valid, and its address is that of the
// matching entry in `kind_descriptors()`. The kind must be a declared one, as for `index_of`.
const KindDescriptor& kind_descriptor(ElementKind kind) { return kDescriptors[index_of(kind)]; }

std::span<const KindDescriptor> kind_descriptors() { return kDescriptors; }

// This and the three accessors after it read one field through `kind_descriptor`, so they cannot
// disagree with the descriptor, and they share its precondition on the kind.
std::string_view element_kind_label(ElementKind kind) { return kind_descriptor(kind).label; }

std::string_view badge(ElementKind kind) { return kind_descriptor(kind).badge; }

Domain domain_of(ElementKind kind) { return kind_descriptor(kind).domain; }

Shape shape_of(ElementKind kind) { return kind_descriptor(kind).shape; }

// The prefix follows the badge, not the name: `server` has the badge "HOST" and gives "host",
// `report` has "BI" and gives "bi". Changing a badge therefore also changes the prefix of ids made
// from then on, while ids already stored keep the old one. Two kinds with the same badge would
// share a prefix.
std::string element_id_prefix(ElementKind kind) {
    // The badge is a view of constant text, so the letters are lowered in a copy of its own.
    std::string prefix(badge(kind));
    // ASCII only: badges are capital letters and digits, and a locale must not change an id.
    for (char& c : prefix) {
        // Digits fail the range test and stay as they are, so "K8S" becomes "k8s". The subtraction
        // and addition are done in `int`, hence the cast back to `char`.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return prefix;
}

} // namespace quav::core::vocabulary
