/*
 * Maps an element kind to a pair of hex colours, a pale one first and a darker one of similar hue
 * second. Kinds share a pair by family, so a database and a report come out alike, and the result
 * depends on nothing but the kind.
 */
#include "core/interchange/kind_colours.hpp"

namespace quav::core::interchange {

Colours kind_colours(vocabulary::ElementKind kind) {
    using vocabulary::ElementKind;
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a kind added to the enum but not here.
    switch (kind) {
    case ElementKind::person:
    case ElementKind::capability:
    case ElementKind::process:
    case ElementKind::team:
    case ElementKind::policy:
    case ElementKind::control:
    case ElementKind::decision:
    case ElementKind::glossary_term: return {"#fff2cc", "#d6b656"};
    case ElementKind::group:
    case ElementKind::software_system:
    case ElementKind::container:
    case ElementKind::component: return {"#dae8fc", "#6c8ebf"};
    case ElementKind::application:
    case ElementKind::service:
    case ElementKind::api:
    case ElementKind::user_interface:
    case ElementKind::model_endpoint: return {"#d5e8d4", "#82b366"};
    case ElementKind::catalog:
    case ElementKind::schema:
    case ElementKind::database:
    case ElementKind::data_warehouse:
    case ElementKind::data_lake:
    case ElementKind::dataset:
    case ElementKind::table:
    case ElementKind::entity:
    case ElementKind::pipeline:
    case ElementKind::report:
    case ElementKind::data_product:
    case ElementKind::ml_model:
    case ElementKind::model_version: return {"#e1d5e7", "#9673a6"};
    // An api_gateway takes the orange of queues and streams, while a plain api is green with the
    // applications.
    case ElementKind::queue:
    case ElementKind::event_stream:
    case ElementKind::api_gateway:
    case ElementKind::file_transfer: return {"#ffe6cc", "#d79b00"};
    case ElementKind::cloud_region:
    case ElementKind::environment:
    case ElementKind::network:
    case ElementKind::server:
    case ElementKind::virtual_machine:
    case ElementKind::cluster:
    case ElementKind::load_balancer:
    // Storage is grey with the servers, not purple with database and data_lake.
    case ElementKind::storage: return {"#f5f5f5", "#666666"};
    case ElementKind::firewall:
    case ElementKind::identity_provider:
    case ElementKind::key_vault:
    case ElementKind::secret: return {"#f8cecc", "#b85450"};
    case ElementKind::code_package:
    case ElementKind::code_module:
    case ElementKind::code_class:
    case ElementKind::code_function:
    case ElementKind::code_variable: return {"#eeeeee", "#888888"};
    case ElementKind::note:
    case ElementKind::text_label: return {"#fff9c4", "#e6c200"};
    }
    // Reached only by a value with no case above, which gets the same greys as servers and
    // networks. Without this return, such a value would run off the end of the function, which is
    // undefined behaviour.
    return {"#f5f5f5", "#666666"};
}

} // namespace quav::core::interchange
