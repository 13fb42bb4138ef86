/*
 * Reads the resources of an ARM template into flat records and links their `dependsOn` entries to
 * one another. A recursive walk lists each resource ahead of its nested ones, completing type and
 * name from the parent. Only then is the index built and each dependency resolved against it, so
 * an entry may point to a resource listed later. Names in brackets are not evaluated; only their
 * quoted literals are read.
 */
#include "core/iac/arm_template.hpp"

#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/replace_all.hpp"
#include "base/unicode_text.hpp"

#include <fmt/format.h>

namespace quav::core::iac {
namespace {

using base::replace_all;
using base::json::json_text_or_empty;
using base::json::member_or_null;
using base::json::Value;

// A name written as an expression, read from its literals: [parameters('sqlName')] is sqlName,
// [format('{0}-sql', parameters('prefix'))] is {prefix}-sql, [concat('a', 'b')] is a-b.
std::string expression_name(std::string_view expression) {
    const std::vector<std::string> literals = arm_expression_literals(expression);
    if (literals.size() == 1) return literals.front();
    if (literals.empty()) {
        // Without literals the text inside the brackets serves as the name, so
        // `[resourceGroup().name]` gives `resourceGroup().name`; brackets alone give an empty
        // name.
        const std::size_t first = expression.find_first_not_of("[]");
        if (first == std::string_view::npos) return {};
        return std::string(expression.substr(first, expression.find_last_not_of("[]") - first + 1));
    }
    if (literals.front().find("{0}") != std::string::npos) {
        // The first literal is the pattern, so {0} takes literal 1, {1} takes literal 2, and so
        // on. The braces are put back around each one: `[format('{0}-{1}', 'a', parameters('b'))]`
        // becomes `{a}-{b}`.
        std::string name = literals.front();
        for (std::size_t index = 0; index + 1 < literals.size(); ++index)
            replace_all(name, fmt::format("{{{}}}", index), fmt::format("{{{}}}", literals[index + 1]));
        return name;
    }
    std::string joined = literals.front();
    for (std::size_t index = 1; index < literals.size(); ++index) joined += "-" + literals[index];
    return joined;
}

// Stage 1: the address itself; 2: type and name both named; 3: the type named. Among several,
// the longest type wins, the later entry on a tie.
const ArmIndexEntry* resolve(const std::vector<ArmIndexEntry>& index, std::string_view file_name,
                             std::string_view entry) {
    // This finds resources that are addressed by symbol: entry `sql` in `main.json` is looked up
    // as `main.json/sql`.
    const std::string wanted = base::to_lower(fmt::format("{}/{}", file_name, entry));
    for (const ArmIndexEntry& candidate : index)
        if (base::to_lower(candidate.address) == wanted) return &candidate;
    const std::string lower = base::to_lower(entry);
    // The index already holds type and name in lower case, so only the entry is lowered. The
    // longest type is preferred because an entry for `Microsoft.Sql/servers/databases` also
    // contains `Microsoft.Sql/servers`, the type of the parent.
    const auto best = [&](bool with_name) {
        const ArmIndexEntry* chosen = nullptr;
        for (const ArmIndexEntry& candidate : index) {
            if (lower.find(candidate.type) == std::string::npos) continue;
            if (with_name && lower.find(candidate.name) == std::string::npos) continue;
            if (chosen == nullptr || candidate.type.size() >= chosen->type.size()) chosen = &candidate;
        }
        return chosen;
    };
    if (const ArmIndexEntry* chosen = best(true)) return chosen;
    return best(false);
}

} // namespace

// Items of an array get an empty symbol, members of an object get their key, and any other value
// gives no entries. The entries point into `resources`, which must outlive them.
std::vector<ArmEntry> arm_resource_entries(const Value& resources) {
    std::vector<ArmEntry> entries;
    if (resources.is_array())
        for (const Value& item : resources) entries.emplace_back(std::string(), &item);
    else if (resources.is_object())
        for (const auto& [key, value] : resources.items()) entries.emplace_back(key, &value);
    return entries;
}

std::vector<std::string> arm_expression_literals(std::string_view expression) {
    std::vector<std::string> literals;
    for (std::size_t open = expression.find('\''); open != std::string_view::npos;) {
        const std::size_t close = expression.find('\'', open + 1);
        // A quote without a partner ends the search, and the literals found so far are kept.
        if (close == std::string_view::npos) break;
        literals.emplace_back(expression.substr(open + 1, close - open - 1));
        open = expression.find('\'', close + 1);
    }
    return literals;
}

void walk_arm_resources(const std::vector<ArmEntry>& entries, const std::optional<ArmParent>& parent,
                        std::string_view file_name, std::vector<IacResource>& out) {
    for (const auto& [symbol, resource] : entries) {
        std::string type = json_text_or_empty(*resource, "type");
        std::string name(base::trim_white_space(json_text_or_empty(*resource, "name")));
        if (name.starts_with('[')) name = expression_name(name);
        // A child's short type is put behind its parent's: `databases` under
        // `Microsoft.Sql/servers` becomes `Microsoft.Sql/servers/databases`. A type that has a
        // slash and already starts with the parent's stays as it is, as does a name with a slash.
        if (parent) {
            if (type.find('/') == std::string::npos || !base::to_lower(type).starts_with(base::to_lower(parent->type)))
                type = fmt::format("{}/{}", parent->type, type);
            if (name.find('/') == std::string::npos) name = fmt::format("{}/{}", parent->name, name);
        }
        const std::string address =
            symbol.empty() ? fmt::format("{}/{}/{}", file_name, type, name) : fmt::format("{}/{}", file_name, symbol);
        std::vector<std::string> depends_on;
        if (const Value& listed = member_or_null(*resource, "dependsOn"); listed.is_array())
            for (const Value& item : listed)
                if (item.is_string()) depends_on.push_back(item.get<std::string>());
        // The record keeps only the last part of the name, while the address above and the nested
        // resources below use the full one.
        const std::size_t slash = name.rfind('/');
        out.push_back({.address = address,
                       .resource_type = type,
                       .name = slash == std::string::npos ? name : name.substr(slash + 1),
                       .depends_on = std::move(depends_on),
                       .module = {},
                       .attributes = nullptr});
        if (const Value& nested = member_or_null(*resource, "resources"); nested.is_array())
            walk_arm_resources(arm_resource_entries(nested), ArmParent{type, name}, file_name, out);
    }
}

// The index keeps the order of the records, on which the choice between types of equal length
// depends.
std::vector<ArmIndexEntry> arm_resource_index(const std::vector<IacResource>& records) {
    std::vector<ArmIndexEntry> index;
    index.reserve(records.size());
    for (const IacResource& record : records)
        index.push_back({record.address, base::to_lower(record.resource_type), base::to_lower(record.name)});
    return index;
}

std::vector<IacResource> read_arm_template(const Value& template_value, std::string_view file_name) {
    std::vector<IacResource> records;
    walk_arm_resources(arm_resource_entries(member_or_null(template_value, "resources")), std::nullopt, file_name,
                       records);
    const std::vector<ArmIndexEntry> index = arm_resource_index(records);
    for (IacResource& record : records) {
        std::vector<std::string> resolved;
        // Entries that match nothing and those that lead back to the record itself are dropped.
        // The rest become addresses, in the order they were listed.
        for (const std::string& entry : record.depends_on)
            if (const ArmIndexEntry* chosen = resolve(index, file_name, entry);
                chosen && chosen->address != record.address)
                resolved.push_back(chosen->address);
        record.depends_on = std::move(resolved);
    }
    return records;
}

} // namespace quav::core::iac
