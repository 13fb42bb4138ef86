/*
 * Answers which parents suit a kind from constant rows, one array per rule, with a switch that
 * picks the row. The yes-or-no test goes through the same lookup that supplies the parents named
 * in the nesting warning, so the decision and its wording cannot drift apart. Nothing here changes
 * at run time.
 */
#include "core/validate/usual_parents.hpp"

#include <algorithm>
#include <array>

namespace quav::core::validate {
namespace {

using K = vocabulary::ElementKind;

constexpr std::array kCapability{K::capability};
constexpr std::array kProcess{K::capability, K::process};
constexpr std::array kTeam{K::team};
constexpr std::array kContainer{K::software_system};
constexpr std::array kComponent{K::container, K::application, K::service};
constexpr std::array kService{K::application, K::software_system};
constexpr std::array kApi{K::application, K::service, K::container, K::api_gateway};
constexpr std::array kUserInterface{K::application, K::container};
constexpr std::array kCatalog{K::data_lake, K::data_warehouse};
constexpr std::array kSchema{K::catalog, K::database, K::data_warehouse, K::data_lake};
constexpr std::array kDataset{K::schema, K::database, K::data_warehouse, K::data_lake};
// No table in this row: check_elements lets a partition inside its parent table pass before it
// asks here, so any other table nested in a table still draws the warning.
constexpr std::array kTable{K::schema, K::database, K::data_warehouse, K::data_lake, K::dataset, K::data_product};
constexpr std::array kDataProduct{K::schema, K::catalog, K::data_lake, K::data_warehouse};
constexpr std::array kMlModel{K::schema, K::catalog};
constexpr std::array kModelVersion{K::ml_model};
constexpr std::array kEnvironment{K::cloud_region};
constexpr std::array kInfrastructure{K::cloud_region, K::environment, K::network};
constexpr std::array kCodeModule{K::code_package};
constexpr std::array kCodeClass{K::code_package, K::code_module};
// Lists its own kind, so a function inside a function passes, while a class inside a class does
// not.
constexpr std::array kCodeFunction{K::code_module, K::code_class, K::code_function};
constexpr std::array kCodeVariable{K::code_module, K::code_class};

} // namespace

// The span points into the arrays above, which live as long as the program, so callers may keep
// it.
std::span<const vocabulary::ElementKind> usual_parent_kinds(vocabulary::ElementKind kind) {
    switch (kind) {
    case K::capability: return kCapability;
    case K::process: return kProcess;
    case K::team: return kTeam;
    case K::container: return kContainer;
    case K::component: return kComponent;
    case K::service: return kService;
    case K::api: return kApi;
    case K::user_interface: return kUserInterface;
    case K::catalog: return kCatalog;
    case K::schema: return kSchema;
    case K::dataset: return kDataset;
    case K::table: return kTable;
    case K::data_product: return kDataProduct;
    case K::ml_model: return kMlModel;
    case K::model_version: return kModelVersion;
    case K::environment: return kEnvironment;
    case K::network:
    case K::server:
    case K::virtual_machine:
    case K::cluster:
    case K::load_balancer:
    case K::firewall: return kInfrastructure;
    case K::code_module: return kCodeModule;
    case K::code_class: return kCodeClass;
    case K::code_function: return kCodeFunction;
    case K::code_variable: return kCodeVariable;
    // A kind added to the vocabulary without a case lands here and is silently never warned about.
    default: return {};
    }
}

bool usually_nested_in(vocabulary::ElementKind kind, vocabulary::ElementKind parent) {
    const auto usual = usual_parent_kinds(kind);
    // The empty test must stay: a search of an empty row finds nothing, which would turn "no rule"
    // into a warning for every parent but a group. A dataset in a catalog fails all three tests
    // and gives false.
    return usual.empty() || parent == K::group || std::ranges::find(usual, parent) != usual.end();
}

} // namespace quav::core::validate
