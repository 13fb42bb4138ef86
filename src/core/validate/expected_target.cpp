/*
 * Decides whether a relationship may end at a given kind of element, and if not, which words
 * describe the kinds it accepts. The accepted kinds are bit sets built once at namespace scope.
 * `rule_for` pairs a relationship kind with its set and text, and `expected_target` tests the
 * target against that set.
 */
#include "core/validate/expected_target.hpp"

#include "core/validate/kind_set.hpp"

#include <array>

namespace quav::core::validate {
namespace {

using vocabulary::ElementKind;
using vocabulary::RelKind;
using K = ElementKind;

// The text is a view of a string literal, so it can be returned after the rule itself is gone.
struct TargetRule {
    KindSet accepted;
    std::string_view text;
};

const KindSet kDataTargets{K::catalog,       K::schema,   K::database,      K::data_warehouse, K::data_lake,
                           K::dataset,       K::table,    K::entity,        K::pipeline,       K::report,
                           K::data_product,  K::ml_model, K::model_version, K::queue,          K::event_stream,
                           K::file_transfer, K::storage,  K::code_variable};
const KindSet kMessaging{K::queue, K::event_stream};
const KindSet kInfrastructure{K::cloud_region,    K::environment, K::network,       K::server,
                              K::virtual_machine, K::cluster,     K::load_balancer, K::storage};
// The eight infrastructure kinds plus four more. A kind added to `kInfrastructure` is therefore
// accepted by `connects_to` as well as `deployed_on`. That set must stay defined above, since it
// is read here.
const KindSet kConnectable = kInfrastructure | KindSet{K::firewall, K::identity_provider, K::key_vault, K::secret};
const KindSet kRealizable{K::capability, K::process, K::service, K::api};
const KindSet kReferenceable{K::dataset, K::table, K::entity};
const KindSet kOwners{K::person, K::team};
const KindSet kGovernors{K::policy, K::control};
// Shares its first thirteen kinds with `kDataTargets` but is a separate list, so a new data kind
// has to be added to each.
const KindSet kDescribable{K::catalog,       K::schema,  K::database,     K::data_warehouse,
                           K::data_lake,     K::dataset, K::table,        K::entity,
                           K::pipeline,      K::report,  K::data_product, K::ml_model,
                           K::model_version, K::api,     K::glossary_term};

std::optional<TargetRule> rule_for(RelKind kind) {
    switch (kind) {
    case RelKind::reads:
    case RelKind::writes: return TargetRule{kDataTargets, "a data store, queue or storage"};
    case RelKind::publishes:
    case RelKind::subscribes: return TargetRule{kMessaging, "a queue or event stream"};
    case RelKind::deployed_on: return TargetRule{kInfrastructure, "an infrastructure element"};
    case RelKind::connects_to: return TargetRule{kConnectable, "an infrastructure or security element"};
    case RelKind::realizes: return TargetRule{kRealizable, "a capability, process, service or API"};
    case RelKind::references: return TargetRule{kReferenceable, "a table, dataset or entity"};
    case RelKind::owned_by: return TargetRule{kOwners, "a team or person"};
    case RelKind::governed_by: return TargetRule{kGovernors, "a policy or control"};
    case RelKind::describes: return TargetRule{kDescribable, "data, an API, a report or another term"};
    case RelKind::extends: return TargetRule{KindSet{K::code_class}, "a class"};
    case RelKind::implements: return TargetRule{KindSet{K::entity}, "a logical entity"};
    // A relationship kind newly added to the enum lands here without a compile error and accepts
    // every target until it gets a case.
    default: return std::nullopt;
    }
}

} // namespace

std::optional<std::string_view> expected_target(RelKind rel_kind, ElementKind target_kind) {
    const std::optional<TargetRule> rule = rule_for(rel_kind);
    // The test for a missing rule comes first, so `rule->` never reads an empty optional. For
    // example, `reads` to a table gives none, while `reads` to a person gives "a data store, queue
    // or storage".
    if (!rule || rule->accepted.contains(target_kind)) return std::nullopt;
    return rule->text;
}

} // namespace quav::core::validate
