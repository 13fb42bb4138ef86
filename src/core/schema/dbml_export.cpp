/*
 * Writes a model's tables and the references between them as DBML text. `export_dbml` selects the
 * elements, settles their names, and then writes all tables before the references, which use the
 * same settled names. What a DBML parser would refuse, such as a table without columns or a
 * reference to an unknown column, is written as a comment or left out, so one poor entry does not
 * spoil the whole text.
 */
#include "core/schema/dbml_export.hpp"

#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/schema/dbml_names.hpp"
#include "core/model/column_constraints.hpp"
#include "core/model/lookup.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/property_lists.hpp"
#include "core/model/view_membership.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace quav::core::schema {
namespace {

using model::Element;

// A note is one single-quoted DBML string: an apostrophe, a backslash (at the end it would
// escape the closing quote) and a line break (which ends the string) are escaped.
std::string dbml_note(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\'': out += "\\'"; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// DBML wants a type after each column name, so an empty one becomes varchar. "decimal(10,2)" is
// quoted because of its comma, while "varchar(20)" stays bare.
std::string column_type(std::string_view data_type) {
    if (data_type.empty()) return "varchar";
    if (data_type.find_first_of(" ,\"\\\n\r") != std::string_view::npos) return dbml_quoted(data_type);
    return std::string(data_type);
}

// A missing detail and an empty one look the same to the caller. The view points into the column's
// own map, so it must not outlive the column.
std::string_view detail_of(const model::Column& column, std::string_view key) {
    const auto found = column.details.find(key);
    return found == column.details.end() ? std::string_view{} : std::string_view(found->second);
}

// Accepts "-1.5" but not "1.2.3" or "1e5"; those two fall through to back-quotes in
// `dbml_default`.
bool numeric_text(std::string_view text) {
    if (text.starts_with('-')) text.remove_prefix(1);
    return !text.empty() && text.find_first_not_of("0123456789.") == std::string_view::npos &&
           std::ranges::count(text, '.') <= 1;
}

// A column's default as DBML writes one: a number, true, false or null bare, a string literal in
// single quotes (PostgreSQL's 'new'::text without its cast), any other expression in back-quotes;
// nothing for one DBML cannot hold (a back-quote or a line break inside).
std::optional<std::string> dbml_default(std::string_view text) {
    text = base::trim_white_space(text);
    while (text.size() >= 2 && text.front() == '(' && text.back() == ')') text = base::trim_white_space(text.substr(1, text.size() - 2));
    // Reached after the outer parentheses are peeled off, so "((0))" is now "0" and "()" has
    // become empty and gives no default.
    if (text.empty()) return std::nullopt;
    const std::string lowered = base::ascii_lower(text);
    // The words are matched in any case and written in lower case, so TRUE becomes true.
    if (numeric_text(text) || lowered == "true" || lowered == "false" || lowered == "null") return lowered == text ? std::string(text) : lowered;
    if (text.front() == '\'') {
        std::string value;
        // Starts after the opening quote and stops on the closing one. SQL doubles an apostrophe
        // inside a literal, so `'it''s'` is collected as it's and escaped for DBML afterwards.
        std::size_t at = 1;
        for (; at < text.size(); ++at) {
            if (text[at] == '\'') {
                if (at + 1 < text.size() && text[at + 1] == '\'') {
                    value.push_back('\'');
                    ++at;
                    continue;
                }
                break;
            }
            value.push_back(text[at]);
        }
        // When the literal never closes, `at` equals the size, and `substr` throws for a start
        // beyond it; the minimum keeps the start in range.
        const std::string_view rest = text.substr(std::min(at + 1, text.size()));
        // Only a cast may follow the literal ('new'::text, 'G'::mpaa_rating).
        if (at < text.size() && (rest.empty() || (rest.starts_with("::") && rest.find_first_of(" ()") == std::string_view::npos)))
            return fmt::format("'{}'", dbml_note(value));
    }
    // A literal followed by more than a cast, such as `'a' || 'b'`, arrives here and is kept whole
    // as an expression.
    if (text.find_first_of("`\n\r") != std::string_view::npos) return std::nullopt;
    return fmt::format("`{}`", text);
}

// `element` is borrowed from the model. `name` is final only after `make_names_unique` has run.
struct WrittenTable {
    const Element* element = nullptr;
    std::string name;
    bool commented = false; // no columns: DBML refuses an empty Table block
};

// Gives an empty name both for an element without a parent and for a parent id that no element
// has.
std::string parent_name(const model::SharedList<model::Element>& elements, const Element& element) {
    if (!element.parent) return {};
    const auto parent = std::ranges::find_if(elements, [&](const auto& other) { return other->id == *element.parent; });
    return parent == elements.end() ? std::string() : (*parent)->name;
}

// Two tables of one name (a "Date" dimension in two marts) would be one table to DBML; each
// later one is qualified by its parent's name, and numbered when that still repeats.
void make_names_unique(const model::Model& model, std::vector<WrittenTable>& tables) {
    std::unordered_map<std::string, std::size_t> uses;
    // Counted before any renaming, so every table that shares a name is seen as repeated, the
    // first one included. Two "Date" tables under Sales and Finance both get their parent's name
    // in front.
    for (const auto& table : tables) ++uses[table.name];
    std::unordered_set<std::string> taken;
    for (auto& table : tables) {
        if (uses[table.name] > 1) {
            const std::string parent = parent_name(model.elements, *table.element);
            // A name that already has a dot is not qualified a second time; the number below then
            // tells it apart.
            if (!parent.empty() && table.name.find('.') == std::string::npos)
                table.name = dbml_identifier(parent) + "." + table.name;
        }
        std::string unique = table.name;
        // Numbers are added to the element's own name, not to the qualified one, and start at 2.
        // Each candidate is checked against the names already given out, so a number is skipped
        // when a table before this one holds that name.
        for (int suffix = 2; taken.contains(unique); ++suffix)
            unique = dbml_identifier(fmt::format("{}_{}", table.element->name, suffix));
        taken.insert(unique);
        table.name = std::move(unique);
    }
}

bool has_column(const Element& element, std::string_view name) {
    return std::ranges::any_of(element.columns, [&](const auto& column) { return column.name == name; });
}

std::string joined_identifiers(const std::vector<std::string_view>& names) {
    std::string out;
    for (const auto name : names) {
        if (!out.empty()) out += ", ";
        out += dbml_identifier(name);
    }
    return out;
}

// Settings, indexes and the note are collected or tested before they are written, so no empty
// brackets or empty indexes block appear.
void write_table(std::string& out, const WrittenTable& table) {
    const Element& element = *table.element;
    // `export_dbml` keeps such a table out of its lookup as well, so no reference names a table
    // that exists only as a comment.
    if (table.commented) {
        fmt::format_to(std::back_inserter(out), "// Table {} has no columns\n\n", table.name);
        return;
    }
    fmt::format_to(std::back_inserter(out), "Table {} {{\n", table.name);
    // A key of several columns is written as an index in the key's own order, which the fields'
    // pk marks could not say.
    const auto key_order = model::key_column_order(element.columns);
    const bool composite = key_order.size() > 1;
    for (const auto& column : element.columns) {
        std::vector<std::string> settings;
        if (column.key == model::ColumnKey::primary && !composite) settings.emplace_back("pk");
        // The pk mark already implies not null, so a single key column does not repeat it. In a
        // composite key the columns carry no pk mark, and it is written.
        if (!column.nullable && (column.key != model::ColumnKey::primary || composite)) settings.emplace_back("not null");
        if (detail_of(column, model::kDetailUnique) == "yes") settings.emplace_back("unique");
        const std::string_view fallback = detail_of(column, model::kDetailDefault);
        // A default such as `nextval('orders_id_seq')` is how PostgreSQL expresses a serial
        // column; it is written as increment, and the default itself is left out.
        const bool sequence = base::ascii_lower(fallback).starts_with("nextval(");
        if (!detail_of(column, model::kDetailIdentity).empty() || sequence) settings.emplace_back("increment");
        if (!sequence && !fallback.empty()) {
            // A default that DBML cannot hold is dropped, and the column is still written.
            if (auto value = dbml_default(fallback)) settings.push_back(fmt::format("default: {}", *value));
        }
        if (!column.description.empty()) settings.push_back(fmt::format("note: '{}'", dbml_note(column.description)));
        fmt::format_to(std::back_inserter(out), "  {} {}", dbml_identifier(column.name), column_type(column.data_type));
        if (!settings.empty()) fmt::format_to(std::back_inserter(out), " [{}]", fmt::join(settings, ", "));
        out += '\n';
    }
    std::vector<std::string> indexes;
    if (composite) {
        std::vector<std::string_view> names;
        // `key_order` holds positions in `element.columns`, arranged by the key's order and not
        // the table's.
        for (const std::size_t at : key_order) names.emplace_back(element.columns[at].name.view());
        indexes.push_back(fmt::format("    ({}) [pk]", joined_identifiers(names)));
    }
    if (const auto unique = element.properties.find(model::kSqlUnique); unique != element.properties.end()) {
        for (const auto line : model::constraint_lines(unique->second)) {
            const auto names = model::constraint_columns(line);
            // The empty test is needed because `all_of` is true for an empty list. A constraint
            // naming a column the table lacks is skipped, since the index would refer to nothing.
            const bool known = !names.empty() && std::ranges::all_of(names, [&](std::string_view name) {
                return has_column(element, name);
            });
            if (known) indexes.push_back(fmt::format("    ({}) [unique]", joined_identifiers(names)));
        }
    }
    if (!indexes.empty()) fmt::format_to(std::back_inserter(out), "  indexes {{\n{}\n  }}\n", fmt::join(indexes, "\n"));
    if (!element.description.empty())
        fmt::format_to(std::back_inserter(out), "  Note: '{}'\n", dbml_note(element.description));
    out += "}\n\n";
}

// The "id" fallback need not exist in the table, because the result is used only inside a
// commented line.
std::string first_key_column(const Element& element) {
    const auto key = std::ranges::find_if(element.columns,
                                          [](const auto& column) { return column.key == model::ColumnKey::primary; });
    return key == element.columns.end() ? std::string("id") : key->name.str();
}

void write_reference(std::string& out, const model::Relationship& relationship, const WrittenTable& source,
                     const WrittenTable& target) {
    const auto cardinality = relationship.properties.find(model::kCardinality);
    // In DBML ">" is many-to-one with the source on the many side, "-" is one-to-one and "<>" is
    // many-to-many. A missing or different cardinality is written as many-to-one.
    std::string_view symbol = ">";
    if (cardinality != relationship.properties.end() && cardinality->second == "1:1") symbol = "-";
    if (cardinality != relationship.properties.end() && cardinality->second == "n:n") symbol = "<>";

    // The two lists grow together, so the test for one source column further down also covers
    // `to`.
    std::vector<std::string_view> from;
    std::vector<std::string_view> to;
    bool all_known = true;
    if (const auto columns = relationship.properties.find(model::kColumnPairs);
        columns != relationship.properties.end()) {
        for (const auto pair : model::column_pairs(columns->second, model::PairTrim::none)) {
            from.push_back(pair.source);
            to.push_back(pair.target);
            // One unknown column on either side is enough to turn the whole reference into a
            // comment.
            all_known = all_known && has_column(*source.element, pair.source) && has_column(*target.element, pair.target);
        }
    }
    // Without column pairs there is no valid Ref to write, so both lines are comments. The second
    // is a template, with "?" for the source column and the target's first key column as a
    // suggestion.
    if (from.empty()) {
        fmt::format_to(std::back_inserter(out), "// {} references {} (columns unknown)\n// Ref: {}.? {} {}.{}\n",
                       source.element->name, target.element->name, source.name, symbol, target.name,
                       dbml_identifier(first_key_column(*target.element)));
        return;
    }
    // A pair naming a column the table does not have would make the parser refuse the whole
    // text; the line is kept for the reader, as a comment.
    const std::string_view prefix = all_known ? "" : "// columns not found: ";
    // ON DELETE and ON UPDATE, in DBML's words.
    std::vector<std::string> actions;
    // Only the five actions listed below are passed on, so " CASCADE " becomes "delete: cascade".
    // Other text is dropped, and the reference is written without that setting.
    for (const auto& [key, word] : {std::pair{model::kSqlOnDelete, "delete"}, std::pair{model::kSqlOnUpdate, "update"}}) {
        const auto found = relationship.properties.find(key);
        if (found == relationship.properties.end()) continue;
        const std::string action = base::ascii_lower(base::trim_white_space(found->second));
        if (action == "cascade" || action == "restrict" || action == "set null" || action == "set default" ||
            action == "no action")
            actions.push_back(fmt::format("{}: {}", word, action));
    }
    const std::string settings = actions.empty() ? std::string() : fmt::format(" [{}]", fmt::join(actions, ", "));
    // A single column stands bare, as in `orders.customer_id`; several go in parentheses, where
    // the order pairs them up, as in `a.(x, y) > b.(x, y)`.
    if (from.size() == 1) {
        fmt::format_to(std::back_inserter(out), "{}Ref: {}.{} {} {}.{}{}\n", prefix, source.name, dbml_identifier(from[0]),
                       symbol, target.name, dbml_identifier(to[0]), settings);
        return;
    }
    fmt::format_to(std::back_inserter(out), "{}Ref: {}.({}) {} {}.({}){}\n", prefix, source.name, joined_identifiers(from),
                   symbol, target.name, joined_identifiers(to), settings);
}

} // namespace

// Without a view id the whole model is exported; an unknown id returns the lookup's error. When no
// table is selected the result is an empty string, not an error.
model::CoreResult<std::string> export_dbml(const model::Model& model, std::optional<std::string_view> view_id) {
    // An unset optional means no filter, while a set that is empty means a view without elements,
    // which selects nothing.
    std::optional<model::IdSet> placed;
    if (view_id) {
        const model::View* view = TRY(model::view_or_error(model, *view_id));
        placed = model::node_element_ids(view->nodes);
    }
    std::vector<WrittenTable> tables;
    for (const auto& element : model.elements) {
        if (element->kind != vocabulary::ElementKind::dataset && element->kind != vocabulary::ElementKind::table) continue;
        if (placed && !placed->contains(element->id)) continue;
        tables.push_back({.element = element.get(),
                          .name = dbml_table_name(model.elements, *element),
                          .commented = element->columns.empty()});
    }
    if (tables.empty()) return std::string();
    // Has to come before the first table is written, since the table blocks and the references
    // must agree on the names.
    make_names_unique(model, tables);

    std::string out;
    // The values point into `tables`, so that vector must not grow or be reordered from here on.
    std::unordered_map<std::string_view, const WrittenTable*> by_id;
    for (const auto& table : tables) {
        write_table(out, table);
        if (!table.commented) by_id.try_emplace(table.element->id, &table);
    }
    for (const auto& relationship : model.relationships) {
        if (relationship->kind != vocabulary::RelKind::references) continue;
        const auto source = by_id.find(relationship->source);
        const auto target = by_id.find(relationship->target);
        // Passes over a reference when either end is outside the view, is not a table or dataset,
        // or has no columns.
        if (source == by_id.end() || target == by_id.end()) continue;
        write_reference(out, *relationship, *source->second, *target->second);
    }
    return out;
}

} // namespace quav::core::schema
