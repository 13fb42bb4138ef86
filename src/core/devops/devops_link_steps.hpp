// The steps the Azure DevOps mapping repeats: resolving the variable groups a pipeline or
// release names to their elements, the variables of a release stage by stage, and the keys kept
// in more than one place with the pipelines that use each copy. They see names, numeric ids,
// element ids and `secret.store` texts only; a missing member or property reads as empty.
#pragma once

#include "base/json/value.hpp"
#include "core/connectors/shared_routines.hpp"
#include "core/merge/import_accumulator.hpp"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quav::core::devops {

using GroupIdLookup = connectors::IdNames;
using GroupNameLookup = std::unordered_map<std::string, std::string>;
using IdSet = std::set<std::string, std::less<>>;
using UsageMap = std::map<std::string, IdSet, std::less<>>;
using ElementMap = merge::ImportElements;

// The group elements of YAML "group" names, looked up lower-cased; unknown names give nothing.
[[nodiscard]] std::vector<std::string> yaml_group_element_ids(const IdSet& names, const GroupNameLookup& lookup);

// The group elements of a build definition's "variableGroups" entries (by their integer "id").
[[nodiscard]] std::vector<std::string> definition_group_element_ids(const base::json::Value& definition,
                                                                    const GroupIdLookup& lookup);

// The release's own "variableGroups" ids, then each environment's, in order; repeats stay.
[[nodiscard]] std::vector<std::string> release_group_element_ids(const base::json::Value& release,
                                                                 const GroupIdLookup& lookup);

// (the release's "variables", ""), then per environment (its "variables" or null, " (stage {name})").
[[nodiscard]] std::vector<std::pair<base::json::Value, std::string>>
release_variable_sets(const base::json::Value& release);

// The ASCII letters and digits of a name, lower-cased.
[[nodiscard]] std::string secret_compare_key(std::string_view name);

// The id lists of the keys with more than one id, in key order.
[[nodiscard]] std::vector<std::vector<std::string>>
duplicate_key_groups(std::map<std::string, std::vector<std::string>, std::less<>> groups);

[[nodiscard]] std::vector<std::string> group_secret_stores(const std::vector<std::string>& group,
                                                           const ElementMap& elements);
[[nodiscard]] std::vector<std::string> other_secret_stores(const std::vector<std::string>& group, std::string_view id,
                                                           const ElementMap& elements);

// The texts but the one at `skipped`, in order, joined with `separator`: what other_secret_stores
// gives, joined, for every member of a group from one list of its stores. A key shared by
// thousands of pipelines makes thousands of these, each nearly as long as the whole list, so each
// is written in one allocation instead of being looked up and grown store by store.
[[nodiscard]] std::string joined_except(const std::vector<std::string>& texts, std::size_t skipped,
                                        std::string_view separator);

// joined_except for every member of one group: the whole list is joined once and each member's
// text is cut from it in two block copies, where joining store by store made thousands of small
// copies per member. The texts must outlive it.
class JoinedExcept {
public:
    JoinedExcept(const std::vector<std::string>& texts, std::string_view separator);
    [[nodiscard]] std::string operator()(std::size_t skipped) const;

private:
    const std::vector<std::string>& texts_;
    std::string separator_;
    std::string whole_;
    // Where each text starts in whole_; left empty when a text is empty, whose joining the cut
    // does not follow, and then each member is joined as joined_except does.
    std::vector<std::size_t> starts_;
};

// (id, pipelines) of every entry used by two pipelines or more, most used first (stable).
[[nodiscard]] std::vector<std::pair<std::string, std::size_t>> widely_used_entries(const UsageMap& usage);
// The same from (id, pipelines) pairs in ascending id order.
[[nodiscard]] std::vector<std::pair<std::string, std::size_t>>
widely_used_entries(std::vector<std::pair<std::string, std::size_t>> user_counts);
[[nodiscard]] std::vector<std::string> widely_used_labels(const std::vector<std::pair<std::string, std::size_t>>& entries,
                                                          std::size_t limit, const ElementMap& elements);

// Every grouped id and every pipeline that uses one.
[[nodiscard]] IdSet copies_view_ids(const std::vector<std::vector<std::string>>& groups, const UsageMap& usage);

} // namespace quav::core::devops
