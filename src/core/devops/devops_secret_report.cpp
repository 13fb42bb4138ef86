/*
 * Works out which pipelines use each secret, writes the answer onto the secret's element and
 * returns the run's warnings and views. Relationships are first indexed by target; each secret
 * then gets a pointer to its set of users, secrets with the same compare key are grouped, and
 * texts, warnings and views follow from both results. The accumulator is changed in place, so its
 * elements and relationships have to be complete before the call. Grouping has to come before the
 * description loop, which reads the "also in" property that grouping sets.
 */
#include "core/devops/devops_secret_report.hpp"

#include "core/devops/devops_link_steps.hpp"
#include "core/merge/import_builders.hpp"
#include "core/merge/view_members.hpp"
#include "core/model/devops_property_keys.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <map>

namespace quav::core::devops {
namespace {

using vocabulary::ElementKind;
using vocabulary::RelKind;

// At most this many groups are named in the warning, while the summary line counts them all: 20
// groups give 15 names and "20 kept in more than one place".
constexpr std::size_t kCopyGroupsListed = 15;
constexpr std::size_t kWidelyUsedListed = 8;
constexpr std::size_t kUserNamesListed = 6;

const char* plural(std::size_t count) { return count == 1 ? "" : "s"; }

// A missing property reads as empty text, so the prefix tests on a store below simply fail for a
// secret that has none.
std::string property_or_empty(const model::Element& element, std::string_view key) {
    const auto found = element.properties.find(key);
    return found == element.properties.end() ? std::string() : found->second;
}

// The separator is written once there is text before it, so an empty first entry leaves no mark:
// {"", "a"} gives "a", but {"a", "", "b"} with ", " gives "a, , b".
std::string joined(const std::vector<std::string>& texts, std::string_view separator) {
    std::string out;
    for (const std::string& text : texts) {
        if (!out.empty()) out += separator;
        out += text;
    }
    return out;
}

} // namespace

// `pipeline_ids` decides what counts as a user. `counts` goes into the warning texts as given and
// is not compared with the accumulator; the totals of secrets, groups and unused secrets are
// counted here.
SecretReport devops_secret_report(merge::ImportAccumulator& accumulator, const IdSet& pipeline_ids,
                                  std::string_view org, std::string_view org_key, const DevOpsCounts& counts) {
    std::vector<std::string> secrets;
    for (const auto& [id, element] : accumulator.elements)
        if (element.kind == ElementKind::secret) secrets.push_back(id);

    // Two passes over the relationships; nothing below searches per pair.
    std::map<std::string, IdSet, std::less<>> direct_users;
    // Who reads a target without being a pipeline, such as a variable group.
    std::map<std::string, std::vector<std::string>, std::less<>> holders;
    for (const auto& [key, entry] : accumulator.relationships) {
        // A relationship from a pipeline counts as use whatever its kind; from other sources only
        // `reads` matters. With P using G and G reading S, direct_users[G] is {P} and holders[S]
        // is {G}, which later makes P a user of S. This goes one step: the holders of a holder are
        // not followed.
        if (pipeline_ids.contains(key.source)) direct_users[std::string(key.target)].emplace(key.source);
        else if (key.kind == RelKind::reads) holders[std::string(key.target)].emplace_back(key.source);
    }
    // The pointer leads into `direct_users`, which must not change from here on. Null means no
    // pipeline is linked to the id.
    const auto users_of = [&](const std::string& id) -> const IdSet* {
        const auto found = direct_users.find(id);
        return found == direct_users.end() ? nullptr : &found->second;
    };

    // Most secrets are used by exactly the users of one other element (every item of a vault by
    // the pipelines that read the vault): those share that element's set instead of each holding
    // a copy, which for a large vault read by many pipelines came to millions of copied ids.
    const IdSet no_users;
    // A deque, because emplace_back leaves references to its existing entries valid. In a vector,
    // growth would move the sets and leave the pointers in `usage` dangling.
    std::deque<IdSet> unions;
    // Borrowed pointers into `no_users`, `direct_users` or `unions`, all of which have to outlive
    // the last read of `usage` near the end. Both branches of the loop add an entry, so `usage.at`
    // finds each id in `secrets`.
    std::map<std::string, const IdSet*, std::less<>> usage;
    for (const std::string& id : secrets) {
        const model::Element& secret = accumulator.elements.at(id);
        std::vector<const IdSet*> parts;
        // Repeats are dropped by address, not by content: a parent that is also a holder adds one
        // part, which keeps the secret on the sharing path below.
        const auto take = [&](const IdSet* part) {
            if (part != nullptr && std::ranges::find(parts, part) == parts.end()) parts.push_back(part);
        };
        take(users_of(id));
        // A secret variable defined in a pipeline has that pipeline as its parent. The parent is
        // itself a user, yet it is missing from users_of(parent), so it has to be inserted
        // separately, into a set this secret owns.
        const bool parent_uses = secret.parent && pipeline_ids.contains(*secret.parent);
        if (secret.parent) take(users_of(*secret.parent));
        if (const auto held = holders.find(id); held != holders.end())
            for (const std::string& holder : held->second) take(users_of(holder));
        if (!parent_uses && parts.size() <= 1) {
            usage.emplace(id, parts.empty() ? &no_users : parts.front());
            continue;
        }
        // Reached with several parts or a pipeline as parent. Parts {P1} and {P1, P2} become {P1,
        // P2}; the shared sets are read and never written.
        IdSet& users = unions.emplace_back();
        if (parent_uses) users.insert(*secret.parent);
        for (const IdSet* part : parts) users.insert(part->begin(), part->end());
        usage.emplace(id, &users);
    }

    std::map<std::string, std::vector<std::string>, std::less<>> by_key;
    for (const std::string& id : secrets) {
        const model::Element& secret = accumulator.elements.at(id);
        const std::string key = secret_compare_key(secret.name);
        // A compare key of three bytes or fewer forms no group, one of four can. Service
        // connections are left out by the start of their technology text.
        if (key.size() <= 3 || secret.technology.starts_with("Service connection")) continue;
        by_key[key].push_back(id);
    }
    const auto groups = duplicate_key_groups(std::move(by_key));
    std::vector<std::string> group_texts;
    for (const auto& group : groups) {
        // The stores are read once per group: the loops below change no store.
        const std::vector<std::string> stores = group_secret_stores(group, accumulator.elements);
        // The first member kept in a Key Vault becomes the primary, or the first member when none
        // is. The others point to it and not to one another: for a in a variable group and b and c
        // in vaults, the links are a to b and c to b.
        std::string primary = group.front();
        for (const std::string& id : group)
            if (property_or_empty(accumulator.elements.at(id), model::kSecretStore).starts_with("Azure Key Vault")) {
                primary = id;
                break;
            }
        for (const std::string& id : group)
            if (id != primary) merge::add_relationship_str(accumulator, RelKind::depends_on, id, primary, "same key as", "");
        // `others` is asked by position in `group`, so `stores` has to follow the group's order,
        // one entry for each member.
        const JoinedExcept others(stores, "; ");
        for (std::size_t i = 0; i < group.size(); ++i) {
            model::Element& secret = accumulator.elements.at(group[i]);
            // The number includes the secret itself: three copies store "3" on each of them.
            secret.properties[std::string(model::kSecretCopies)] = std::to_string(group.size());
            secret.properties[std::string(model::kSecretAlsoIn)] = others(i);
        }
        group_texts.push_back(fmt::format("{} ({})", accumulator.elements.at(group.front()).name, joined(stores, ", ")));
    }

    std::size_t in_devops = 0;
    std::size_t unused = 0;
    for (const std::string& id : secrets) {
        model::Element& secret = accumulator.elements.at(id);
        // The set may be shared with other secrets, hence the const reference.
        const IdSet& users = *usage.at(id);
        std::string text =
            fmt::format("Stored in {}. Change it in: {}.", property_or_empty(secret, model::kSecretStore),
                        property_or_empty(secret, model::kSecretChangeIn));
        if (users.empty()) {
            text += " No pipeline was found using it.";
        } else {
            std::vector<std::string> names;
            // Names stop after six, in id order, but the count stays complete: nine users give
            // "Used by 9 pipelines", six names and an ellipsis. A user without an element appears
            // under its id.
            for (const std::string& user : users) {
                if (names.size() == kUserNamesListed) break;
                const auto element = accumulator.elements.find(user);
                names.push_back(element == accumulator.elements.end() ? user : element->second.name);
            }
            text += fmt::format(" Used by {} pipeline{}: {}{}.", users.size(), plural(users.size()), joined(names, ", "),
                                users.size() > kUserNamesListed ? ", \u2026" : "");
        }
        if (const auto also = secret.properties.find(model::kSecretAlsoIn); also != secret.properties.end()) {
            // Appended in place: the list can be long, and a formatted copy of it would be made twice.
            text.reserve(text.size() + also->second.size() + 64);
            text.append(" The same key is also kept in: ").append(also->second).append(". Update every copy together.");
        }
        // Replaces whatever description the element had.
        secret.description = std::move(text);
        secret.properties[std::string(model::kSecretUsedBy)] = std::to_string(users.size());
        // Relies on the wording of the store text: map_pipeline_variables begins it with "Azure
        // DevOps " for a pipeline's own secret variables. Changing that text there changes this
        // count.
        if (property_or_empty(secret, model::kSecretStore).starts_with("Azure DevOps")) ++in_devops;
        if (users.empty()) ++unused;
    }

    SecretReport report;
    const std::size_t total = secrets.size();
    // The summary is pushed unconditionally and comes first; the warnings after it each depend on
    // a condition.
    report.warnings.push_back(fmt::format(
        "Read {} project{}: {} variable group{} ({} linked to Key Vault), {} pipeline{}, {} classic release{}, {} "
        "service connection{}; {} Key Vault{} with {} item{}. {} key{} and secret{} in all, {} kept in more than one "
        "place.",
        counts.projects, plural(counts.projects), counts.variable_groups, plural(counts.variable_groups),
        counts.key_vault_groups, counts.pipelines, plural(counts.pipelines), counts.classic_releases,
        plural(counts.classic_releases), counts.service_connections, plural(counts.service_connections), counts.vaults,
        plural(counts.vaults), counts.vault_items, plural(counts.vault_items), total, plural(total), plural(total),
        groups.size()));
    if (!groups.empty()) {
        const std::vector<std::string> listed(group_texts.begin(),
                                              group_texts.begin() + std::min(group_texts.size(), kCopyGroupsListed));
        report.warnings.push_back(fmt::format(
            "Kept in more than one place (updating one copy leaves the others stale): {}.", joined(listed, "; ")));
    }
    std::vector<std::pair<std::string, std::size_t>> user_counts;
    // Unused secrets are handed over too, with a count of 0; widely_used_entries picks from the
    // whole list.
    for (const auto& [id, users] : usage) user_counts.emplace_back(id, users->size());
    if (const auto widely = widely_used_entries(std::move(user_counts)); !widely.empty())
        report.warnings.push_back(fmt::format(
            "Most widely used: {}.", joined(widely_used_labels(widely, kWidelyUsedListed, accumulator.elements), ", ")));
    if (in_devops > 0)
        report.warnings.push_back(fmt::format("{} secret{} {} stored in Azure DevOps itself (variable groups or pipeline "
                                              "variables), not in Key Vault: updating the vault does not change them.",
                                              in_devops, plural(in_devops), in_devops == 1 ? "is" : "are"));
    if (unused > 0)
        report.warnings.push_back(fmt::format("{} key{} or secret{} had no pipeline found using {}.", unused,
                                              plural(unused), plural(unused), unused == 1 ? "it" : "them"));
    if (counts.template_refs > 0)
        report.warnings.push_back(fmt::format(
            "{} YAML template reference{} not followed: variables used only inside templates are linked through their "
            "variable group, not one by one.",
            counts.template_refs, plural(counts.template_refs)));
    if (counts.yaml_without_text > 0)
        report.warnings.push_back(fmt::format("{} YAML pipeline{} kept outside Azure Repos (or unreadable): their "
                                              "variable groups and Key Vault tasks were not read.",
                                              counts.yaml_without_text, plural(counts.yaml_without_text)));

    // View ids are built from `org_key` and view names from `org`, so a different display name
    // leaves the ids alone.
    const std::string org_slug = merge::slug(org_key);
    std::vector<std::string> all_ids;
    // The main view takes all elements in the accumulator, not just the secrets, and is added even
    // when there are none.
    for (const auto& [id, element] : accumulator.elements) all_ids.push_back(id);
    report.views.push_back({.id = "view-devops-" + org_slug,
                            .name = fmt::format("Keys and secrets \u00b7 {} (Azure DevOps and Key Vault)", org),
                            .description = "Every key and secret the pipelines depend on: where it is stored, where to "
                                           "change it, and which pipelines use it.",
                            .viewpoint = vocabulary::Viewpoint::security,
                            .element_ids = merge::with_ancestors(accumulator, std::move(all_ids))});
    // Without copies the report holds one view, with them two.
    if (!groups.empty()) {
        // Only the grouped secrets' users are asked for.
        UsageMap grouped_usage;
        for (const auto& group : groups)
            for (const std::string& id : group) grouped_usage.emplace(id, *usage.at(id));
        const IdSet copies = copies_view_ids(groups, grouped_usage);
        report.views.push_back({.id = "view-devops-" + org_slug + "-copies",
                                .name = fmt::format("Keys kept in more than one place \u00b7 {}", org),
                                .description = "Keys stored in more than one place (Key Vault, variable groups, pipeline "
                                               "variables) and the pipelines that use each copy: when one is updated, "
                                               "update them all.",
                                .viewpoint = vocabulary::Viewpoint::security,
                                .element_ids = merge::with_ancestors(
                                    accumulator, std::vector<std::string>(copies.begin(), copies.end()))});
    }
    return report;
}

} // namespace quav::core::devops
