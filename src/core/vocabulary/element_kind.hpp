// The 53 element kinds. A kind fixes, for every element of it, the domain (colour family and the
// layer the pages hide or show), the shape and badge drawn on the canvas, the prefix of new ids,
// and the label and one-line help the pages and exports show. The set is closed: neither users
// nor imports add kinds.
//
// A kind is written as its name ("software_system") and read back from a name or from an object
// whose single key is the name; reading goes through the JSON layer, which finds
// `json_variant_names` below, so a document, a request and an edit operation all refuse an
// unknown name with the same message listing every name in declared order.
#pragma once

#include "base/json/error.hpp"
#include "base/json/value.hpp"
#include "core/vocabulary/domain.hpp"
#include "core/vocabulary/shape.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quav::core::vocabulary {

// Declared order is significant: it is the index, the catalogue's order and the order in which
// a reading error lists the names.
enum class ElementKind : std::uint8_t {
    person,
    capability,
    process,
    team,
    group,
    software_system,
    container,
    component,
    application,
    service,
    api,
    user_interface,
    catalog,
    schema,
    database,
    data_warehouse,
    data_lake,
    dataset,
    table,
    entity,
    pipeline,
    report,
    data_product,
    ml_model,
    model_version,
    model_endpoint,
    queue,
    event_stream,
    api_gateway,
    file_transfer,
    cloud_region,
    environment,
    network,
    server,
    virtual_machine,
    cluster,
    load_balancer,
    storage,
    firewall,
    identity_provider,
    key_vault,
    secret,
    policy,
    control,
    decision,
    glossary_term,
    code_package,
    code_module,
    code_class,
    code_function,
    code_variable,
    note,
    text_label,
};

inline constexpr std::size_t kElementKindCount = 53;

// Constant texts of the system: a descriptor owns nothing and is copied freely.
struct KindDescriptor {
    ElementKind kind = ElementKind::person;
    std::string_view label;
    Domain domain = Domain::business;
    Shape shape = Shape::box;
    std::string_view badge; // capital letters and digits, 2 to 6 characters
    std::string_view description;
};
// The assistant's list of kinds calls the same row an element kind descriptor.
using ElementKindDescriptor = KindDescriptor;

// The names in declared order; the JSON layer reads and writes the enum through it.
[[nodiscard]] std::span<const std::string_view> json_variant_names(const ElementKind*);

// All 53 kinds in declared order.
[[nodiscard]] std::span<const ElementKind> all_element_kinds();

// The kind's name ("software_system"); a constant, nothing allocated.
[[nodiscard]] std::string_view name(ElementKind kind);
// The same name as a new text, for callers that keep it.
[[nodiscard]] std::string element_kind_str(ElementKind kind);

// The kind whose name equals `text` byte for byte (no trimming, no case folding), or none.
[[nodiscard]] std::optional<ElementKind> find_element_kind(std::string_view text);
// As above, but an unknown name is the reader's "unknown variant `x`, expected one of ..." error.
[[nodiscard]] base::json::Result<ElementKind> element_kind_from_str(std::string_view text);
// A name, or an object whose single key is the name and whose value is null.
[[nodiscard]] base::json::Result<ElementKind> element_kind_from_value(const base::json::Value& value);

[[nodiscard]] const KindDescriptor& kind_descriptor(ElementKind kind);
// All 53 descriptors in declared order.
[[nodiscard]] std::span<const KindDescriptor> kind_descriptors();

[[nodiscard]] std::string_view element_kind_label(ElementKind kind);
[[nodiscard]] std::string_view badge(ElementKind kind);
[[nodiscard]] Domain domain_of(ElementKind kind);
[[nodiscard]] Shape shape_of(ElementKind kind);
// The badge with A to Z lowered and digits kept ("K8S" gives k8s): the prefix of new element ids.
[[nodiscard]] std::string element_id_prefix(ElementKind kind);

// The data assets: the kinds whose elements the data documentation lists with their columns,
// owners, facts and lineage (database, data_warehouse, data_lake, dataset, table, entity, report,
// data_product, ml_model, model_version). Catalogs, schemas and pipelines hold or move assets
// without being one. A feature that counts a narrower or a wider set derives it from this one
// beside its use and says why.
[[nodiscard]] bool is_data_asset(ElementKind kind);

} // namespace quav::core::vocabulary
