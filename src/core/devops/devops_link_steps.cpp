/*
 * Resolves the variable groups that pipelines and releases name to element ids, and works out
 * which secrets are held in several places and who uses them. The first half reads JSON through
 * member, which gives null for whatever is absent, so a badly shaped definition yields fewer
 * results and no failure. The second half works on plain id lists: duplicate_key_groups picks
 * them, the store functions turn them into texts, and JoinedExcept or joined_except writes those
 * out with one left out.
 */
#include "core/devops/devops_link_steps.hpp"

#include "base/json/full_value.hpp"
#include "base/unicode_text.hpp"
#include "core/model/devops_property_keys.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace quav::core::devops {
namespace {

using base::json::Value;

// The result refers into `value` or to one shared null, so `value` has to outlive it. Calls can be
// chained, as a null gives null again.
const Value& member(const Value& value, std::string_view key) {
    static const Value null;
    if (!value.is_object()) return null;
    const auto found = value.find(key);
    return found == value.end() ? null : *found;
}

void append_known(std::vector<std::string>& out, const Value& id, const GroupIdLookup& lookup) {
    if (auto name = connectors::json_id_to_name(id, lookup)) out.push_back(std::move(*name));
}

std::string store_of(const ElementMap& elements, const std::string& id) {
    const auto element = elements.find(id);
    if (element == elements.end()) return {};
    const auto store = element->second.properties.find(model::kSecretStore);
    return store == element->second.properties.end() ? std::string() : store->second;
}

} // namespace

// Names that differ only in case are separate entries of the set and each give the id, so the
// result can repeat one. The keys of the lookup have to be lower-cased already.
std::vector<std::string> yaml_group_element_ids(const IdSet& names, const GroupNameLookup& lookup) {
    std::vector<std::string> ids;
    for (const std::string& name : names)
        if (const auto found = lookup.find(base::to_lower(name)); found != lookup.end()) ids.push_back(found->second);
    return ids;
}

std::vector<std::string> definition_group_element_ids(const Value& definition, const GroupIdLookup& lookup) {
    std::vector<std::string> ids;
    const Value& groups = member(definition, "variableGroups");
    if (!groups.is_array()) return ids;
    for (const Value& entry : groups) append_known(ids, member(entry, "id"), lookup);
    return ids;
}

std::vector<std::string> release_group_element_ids(const Value& release, const GroupIdLookup& lookup) {
    std::vector<std::string> ids;
    const auto add_all = [&](const Value& groups) {
        if (!groups.is_array()) return;
        for (const Value& entry : groups) append_known(ids, entry, lookup);
    };
    add_all(member(release, "variableGroups"));
    if (const Value& environments = member(release, "environments"); environments.is_array())
        for (const Value& environment : environments) add_all(member(environment, "variableGroups"));
    return ids;
}

std::vector<std::pair<Value, std::string>> release_variable_sets(const Value& release) {
    // The pairs hold copies, so they stay valid without the release. This first one is there even
    // when the release has no variables; its value is then null.
    std::vector<std::pair<Value, std::string>> sets{{member(release, "variables"), ""}};
    if (const Value& environments = member(release, "environments"); environments.is_array()) {
        for (const Value& environment : environments) {
            const Value& name = member(environment, "name");
            sets.emplace_back(member(environment, "variables"),
                              fmt::format(" (stage {})", name.is_string() ? name.get<std::string>() : std::string()));
        }
    }
    return sets;
}

// "DB-Password" and "db_password" both give "dbpassword" and so count as one key. Other bytes are
// dropped, and a name with no ASCII letter or digit gives an empty key.
std::string secret_compare_key(std::string_view name) {
    std::string key;
    for (const char c : name) {
        if (c >= 'A' && c <= 'Z') key += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) key += c;
    }
    return key;
}

// Takes the map by value so that the id lists can be moved out. Only the length of a list decides,
// so an id must not be listed twice under one key.
std::vector<std::vector<std::string>> duplicate_key_groups(std::map<std::string, std::vector<std::string>, std::less<>> groups) {
    std::vector<std::vector<std::string>> kept;
    for (auto& [key, ids] : groups)
        if (ids.size() > 1) kept.push_back(std::move(ids));
    return kept;
}

// One text per id, in the same order and empty where there is no store, so that a position in
// `group` is also one in the result.
std::vector<std::string> group_secret_stores(const std::vector<std::string>& group, const ElementMap& elements) {
    std::vector<std::string> stores;
    for (const std::string& id : group) stores.push_back(store_of(elements, id));
    return stores;
}

std::vector<std::string> other_secret_stores(const std::vector<std::string>& group, std::string_view id,
                                             const ElementMap& elements) {
    std::vector<std::string> stores;
    for (const std::string& other : group)
        if (other != id) stores.push_back(store_of(elements, other));
    return stores;
}

std::string joined_except(const std::vector<std::string>& texts, std::size_t skipped, std::string_view separator) {
    std::size_t size = 0;
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (i != skipped) size += texts[i].size() + separator.size();
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i == skipped) continue;
        // As the report joins its other lists: empty texts before the first one add no separator.
        if (!out.empty()) out += separator;
        out += texts[i];
    }
    return out;
}

JoinedExcept::JoinedExcept(const std::vector<std::string>& texts, std::string_view separator)
    : texts_(texts), separator_(separator) {
    // Cutting cannot follow the separator rule once a text is empty: "a", "", "c" join to "a; ;
    // c", and cutting off the first leaves "; c" where joined_except gives "c".
    if (std::ranges::any_of(texts, [](const std::string& text) { return text.empty(); })) return;
    std::size_t size = 0;
    for (const std::string& text : texts) size += text.size() + separator.size();
    whole_.reserve(size);
    starts_.reserve(texts.size());
    for (const std::string& text : texts) {
        if (!whole_.empty()) whole_ += separator;
        // Taken after the separator and before the text: "ab", "c", "de", "f" with "; " give "ab;
        // c; de; f" and the starts 0, 4, 7, 11.
        starts_.push_back(whole_.size());
        whole_ += text;
    }
}

std::string JoinedExcept::operator()(std::size_t skipped) const {
    // No starts means an empty text or an empty list, so the slower join answers; past this line
    // there is at least one start.
    if (starts_.empty()) return joined_except(texts_, skipped, separator_);
    const std::size_t count = starts_.size();
    if (skipped >= count) return whole_;
    if (count == 1) return {};
    if (skipped == 0) return whole_.substr(starts_[1]);
    // The last text has no start after it, so the cut ends before its separator: for "f" at 11 it
    // keeps 9 characters, "ab; c; de".
    if (skipped + 1 == count) return whole_.substr(0, starts_[skipped] - separator_.size());
    std::string out;
    out.reserve(whole_.size() - (starts_[skipped + 1] - starts_[skipped]));
    // For "de", position 2, this is "ab; c; " up to 7 and then "f" from 11. The separator after
    // the skipped text goes with it, the one before it stays.
    out.append(whole_, 0, starts_[skipped]);
    out.append(whole_, starts_[skipped + 1]);
    return out;
}

std::vector<std::pair<std::string, std::size_t>> widely_used_entries(const UsageMap& usage) {
    std::vector<std::pair<std::string, std::size_t>> user_counts;
    for (const auto& [id, users] : usage) user_counts.emplace_back(id, users.size());
    return widely_used_entries(std::move(user_counts));
}

std::vector<std::pair<std::string, std::size_t>>
widely_used_entries(std::vector<std::pair<std::string, std::size_t>> user_counts) {
    std::erase_if(user_counts, [](const auto& entry) { return entry.second < 2; });
    // Stable, so that entries with equal counts stay in the ascending id order they came in.
    std::ranges::stable_sort(user_counts, [](const auto& a, const auto& b) { return a.second > b.second; });
    return user_counts;
}

std::vector<std::string> widely_used_labels(const std::vector<std::pair<std::string, std::size_t>>& entries,
                                            std::size_t limit, const ElementMap& elements) {
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < entries.size() && i < limit; ++i) {
        const auto element = elements.find(entries[i].first);
        const std::string name = element == elements.end() ? std::string() : element->second.name;
        labels.push_back(fmt::format("{} ({} pipelines)", name, entries[i].second));
    }
    return labels;
}

IdSet copies_view_ids(const std::vector<std::vector<std::string>>& groups, const UsageMap& usage) {
    IdSet ids;
    for (const auto& group : groups) {
        for (const std::string& id : group) {
            ids.insert(id);
            // A grouped id that nothing uses stays in the view alone; a pipeline using several
            // copies is held once.
            if (const auto users = usage.find(id); users != usage.end()) ids.insert(users->second.begin(), users->second.end());
        }
    }
    return ids;
}

} // namespace quav::core::devops
