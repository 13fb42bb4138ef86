// Keys from the equality joins that scanned SQL recorded in "sql.joins" as
// "table#column=table#column;...". A table text is a table's name or a dot-separated tail of
// its full name; a text several tables share resolves to nothing rather than to a guess.
#include "core/assess/evidence.hpp"
#include "core/assess/naming.hpp"
#include "core/datamodel/logical_types.hpp"
#include "core/model/lookup.hpp"

#include "base/unicode_text.hpp"
#include "core/model/shared_property_keys.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace quav::core::assess {

namespace {

using NameIndex = std::unordered_map<std::string, std::optional<std::string>>;
using JoinKey = std::tuple<std::string, std::string, std::string, std::string>;

// A recorded full name wins over the id. Without one, the part of the id after its last ':' or '/'
// is used, so "x:main.sales.orders" gives "main.sales.orders"; an id with neither is taken whole.
std::string full_name_of(const model::Element& table) {
    if (auto found = table.properties.find(model::kUcFullName); found != table.properties.end()) return found->second;
    if (auto found = table.properties.find(model::kSqlFullName); found != table.properties.end()) return found->second;
    const auto cut = table.id.find_last_of(":/");
    return cut == std::string::npos ? table.id : table.id.substr(cut + 1);
}

// Maps each lower-case text that can name a table to its id: "main.sales.orders" is entered as
// itself, as "sales.orders" and as "orders", along with the table's own name.
NameIndex build_name_index(const model::Model& model) {
    NameIndex index;
    for (const auto& element : model.elements) {
        if (element->kind != model::ElementKind::table) continue;
        std::set<std::string> keys;
        const std::string full = base::to_lower(full_name_of(*element));
        for (std::size_t at = 0;;) {
            keys.insert(full.substr(at));
            const auto dot = full.find('.', at);
            if (dot == std::string::npos) break;
            at = dot + 1;
        }
        keys.insert(base::to_lower(element->name));
        for (const std::string& key : keys) {
            auto [slot, inserted] = index.try_emplace(key, element->id);
            // An empty slot marks a text shared by several tables. It differs from every id, so a
            // third table can't claim it again.
            if (!inserted && slot->second != element->id) slot->second = std::nullopt;
        }
    }
    return index;
}

struct Side {
    std::string_view table;
    std::string_view column;
};

// Cuts at the first '#' and trims nothing, so a blank next to '=' or '#' stays part of the name.
// The views point into the model's property text.
std::optional<Side> split_side(std::string_view text) {
    const auto hash = text.find('#');
    if (hash == std::string_view::npos) return std::nullopt;
    return Side{text.substr(0, hash), text.substr(hash + 1)};
}

const model::Column* column_named(const model::Element& table, std::string_view name) {
    const auto found =
        std::ranges::find_if(table.columns, [&](const model::Column& c) { return base::ascii_equal_ignoring_case(c.name, name); });
    return found == table.columns.end() ? nullptr : &*found;
}

} // namespace

// First gathers the joins of all elements, then turns those between two tables in scope into
// suggestions. The recording elements need not be in scope themselves.
std::vector<Suggestion> join_evidence(const model::Model& model, const Rules& rules, std::span<const std::string> ids) {
    const std::unordered_set<std::string_view> scope(ids.begin(), ids.end());
    if (scope.empty()) return {};
    const NameIndex names = build_name_index(model);
    // The ordered map makes the result order repeatable, by source id and column, then target id
    // and column. The set counts an element name once, however often that join is recorded under
    // it.
    std::map<JoinKey, std::set<std::string>> joins;
    for (const auto& element : model.elements) {
        const auto recorded = element->properties.find(model::kSqlJoins);
        if (recorded == element->properties.end()) continue;
        std::string_view rest = recorded->second;
        while (true) {
            const auto semicolon = rest.find(';');
            const std::string_view entry = rest.substr(0, semicolon);
            const auto equals = entry.find('=');
            if (equals != std::string_view::npos) {
                const auto left = split_side(entry.substr(0, equals));
                const auto right = split_side(entry.substr(equals + 1));
                if (left && right) {
                    const auto left_id = find_by_lowercase_name(names, left->table);
                    const auto right_id = find_by_lowercase_name(names, right->table);
                    // A table joined to itself is left out, as is a side whose name is unknown or
                    // shared.
                    if (left_id && right_id && *left_id != *right_id) {
                        const std::string left_column = base::to_lower(left->column);
                        const std::string right_column = base::to_lower(right->column);
                        joins[JoinKey{*left_id, left_column, *right_id, right_column}].insert(element->name);
                        // An equality has no direction, so both are entered; the key checks below
                        // decide which of them can be a foreign key.
                        joins[JoinKey{*right_id, right_column, *left_id, left_column}].insert(element->name);
                    }
                }
            }
            // Tested after the entry is handled, so the last one is read without a closing ';'.
            if (semicolon == std::string_view::npos) break;
            rest.remove_prefix(semicolon + 1);
        }
    }

    const model::ElementIndex index(model);
    std::vector<Suggestion> out;
    for (const auto& [key, recorders] : joins) {
        const auto& [from_id, from_column, to_id, to_column] = key;
        if (!scope.contains(from_id) || !scope.contains(to_id)) continue;
        const model::Element* from = index.find(from_id);
        const model::Element* to = index.find(to_id);
        if (from == nullptr || to == nullptr) continue;
        const model::Column* child = column_named(*from, from_column);
        const model::Column* parent = column_named(*to, to_column);
        if (child == nullptr || parent == nullptr) continue;

        const auto target_keys = key_columns(rules, *to);
        const auto target_key = std::ranges::find_if(
            target_keys, [&](const KeyColumn& k) { return base::ascii_equal_ignoring_case(k.column->name, to_column); });
        // The target column must be a key of its table by the rules, declared or not. For
        // orders.customer_id = customers.id this keeps the direction towards customers.id.
        if (target_key == target_keys.end()) continue;
        // A join from the source's only declared primary key is one-to-one, not a foreign key.
        const auto source_keys = key_columns(rules, *from);
        const bool from_own_key = std::ranges::any_of(
            source_keys, [&](const KeyColumn& k) { return base::ascii_equal_ignoring_case(k.column->name, from_column); });
        const auto declared_in_source = std::ranges::count_if(
            from->columns, [](const model::Column& c) { return c.key == model::ColumnKey::primary; });
        // With a composite primary key the count is above one and the join stays: order_id in a
        // key of order_id and line_no may well refer to orders.
        if (from_own_key && declared_in_source == 1) continue;
        // A missing type says nothing against the join; two known types must agree in logical
        // type, not in spelling.
        if (!child->data_type.empty() && !parent->data_type.empty() &&
            datamodel::infer_logical_type(child->data_type) != datamodel::infer_logical_type(parent->data_type)) {
            continue;
        }

        const auto count = recorders.size();
        // One recorder gives 0.6, two give 0.75, and three or more stop at 0.9, so joins alone
        // never reach certainty.
        const double weight = std::min((static_cast<double>(count) - 1) * 0.15 + 0.6, 0.9);
        std::string sources;
        std::size_t listed = 0;
        // The set yields names in sorted order, so the text does not depend on the order of the
        // elements. Five recorders read "e1, e2, e3 and 2 more".
        for (const std::string& name : recorders) {
            if (listed == 3) break;
            if (listed > 0) sources += ", ";
            sources += name;
            ++listed;
        }
        if (count > 3) sources = fmt::format("{} and {} more", sources, count - 3);

        std::vector<Evidence> evidence{Evidence{"code", weight,
                                                fmt::format("joined on {}.{} = {}.{} in {}", from->name, child->name,
                                                            to->name, parent->name, sources)}};
        // A key that is merely inferred still gets its suggestion, but without this extra weight.
        if (target_key->declared) {
            evidence.push_back(
                Evidence{"target_key", 0.4, fmt::format("{}.{} is the declared primary key", to->name, parent->name)});
        }
        out.push_back(make_fk_suggestion(*from, *child, *to, *parent, std::move(evidence)));
    }
    return out;
}

} // namespace quav::core::assess
