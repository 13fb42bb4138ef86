#include "core/warehouses/warehouse_lineage.hpp"

#include "base/unicode_text.hpp"
#include "core/merge/import_builders.hpp"
#include "core/merge/view_members.hpp"
#include "core/model/column_constraints.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/property_lists.hpp"
#include "core/model/usage_properties.hpp"
#include "core/connectors/element_builders.hpp"
#include "core/scan/sql_lineage.hpp"
#include "core/vocabulary/viewpoint.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <map>
#include <span>
#include <tuple>

namespace quav::core::warehouses {

namespace {

using model::ElementKind;
using vocabulary::RelKind;

// The model view lists at most this many tables when no foreign key picks them.
constexpr std::size_t kModelTableLimit = 150;

std::string object_id(const WarehouseImport& import, const WarehouseName& name) {
    return connectors::sql_object_id(import.server_key, name.database, name.schema, name.name);
}

void add_flow(merge::ImportAccumulator& accumulator, std::set<std::string>& nodes, const std::string& source,
              const std::string& target, std::string note) {
    if (merge::add_relationship(accumulator, RelKind::data_flow, source, target, "", std::move(note)) == nullptr)
        return;
    nodes.insert(source);
    nodes.insert(target);
}

// An object only named by another row (no type, columns or definition) gives no element.
bool emitted(const WarehouseObject& object) {
    return !object.object_type.empty() || !object.columns.empty() || !object.definition.empty();
}

// The column of `object` named `lowered` in any letter case, as the object spells it.
const model::Column* own_column(const WarehouseObject& object, std::string_view lowered) {
    for (const auto& column : object.columns)
        if (base::to_lower(column.column.name) == lowered) return &column.column;
    return nullptr;
}

// One `references` line per key constraint, in the order the keys were read, its column pairs
// ("child>parent") each once: two keys from film to language stay two lines, and a key to its
// own table is kept. Rows that name no constraint gather on one line per pair of tables. Keys
// whose ends were not both read are left out.
std::vector<merge::ImportRelationship> foreign_key_lines(const WarehouseImport& import) {
    std::vector<merge::ImportRelationship> lines;
    std::map<std::tuple<WarehouseName, WarehouseName, std::string>, std::size_t> line_of;
    for (const auto& key : import.foreign_keys) {
        if (!import.objects.contains(key.child) || !import.objects.contains(key.parent)) continue;
        auto [at, added] = line_of.try_emplace({key.child, key.parent, key.constraint}, lines.size());
        if (added) {
            merge::ImportRelationship& line = lines.emplace_back();
            line.source = object_id(import, key.child);
            line.target = object_id(import, key.parent);
            line.kind = RelKind::references;
            line.properties.emplace(std::string(model::kCardinality), "n:1");
            if (!key.on_delete.empty() && key.on_delete != "NO ACTION")
                line.properties.emplace(std::string(model::kSqlOnDelete), key.on_delete);
            if (!key.on_update.empty() && key.on_update != "NO ACTION")
                line.properties.emplace(std::string(model::kSqlOnUpdate), key.on_update);
        }
        // The pair names the columns as their tables spell them: "OrderId" is not orderid to a
        // database that keeps case.
        const model::Column* child_column = own_column(import.objects.at(key.child), key.child_column);
        const model::Column* parent_column = own_column(import.objects.at(key.parent), key.parent_column);
        const std::string child_name = child_column ? child_column->name.str() : key.child_column;
        const std::string parent_name = parent_column ? parent_column->name.str() : key.parent_column;
        std::string& pairs = lines[at->second].properties[std::string(model::kColumnPairs)];
        bool present = false;
        model::for_each_column_pair(pairs, model::PairTrim::none, [&](const model::ColumnPair& pair) {
            present = pair.source == child_name && pair.target == parent_name;
            return !present;
        });
        if (present) continue;
        if (!pairs.empty()) pairs += ',';
        pairs += child_name + ">" + parent_name;
    }
    return lines;
}

// The databases the run read objects of, in order; the one it was pointed at when it read none.
// Each is a source of its own: two databases on one server never re-sync one another.
std::set<std::string> databases_read(const WarehouseImport& import) {
    std::set<std::string> databases;
    for (const auto& [name, object] : import.objects) {
        if (emitted(object)) databases.insert(name.database);
    }
    if (databases.empty()) databases.insert(import.default_database);
    return databases;
}

// A table's unique and check constraints: on the column when they are about one column, else on
// the table, one constraint a line.
void add_constraints(const WarehouseImport& import, const WarehouseName& table, model::Element& element) {
    auto& columns = element.columns.edit();
    for (const auto& constraint : import.constraints) {
        if (constraint.table != table) continue;
        const auto column = constraint.columns.size() != 1
                                ? columns.end()
                                : std::ranges::find_if(columns, [&](const model::Column& c) {
                                      return base::to_lower(c.name) == constraint.columns.front();
                                  });
        if (constraint.type == 'U') {
            if (column != columns.end()) {
                column->details.insert_or_assign(std::string(model::kDetailUnique), "yes");
            } else if (!constraint.columns.empty()) {
                std::string names;
                for (const auto& name : constraint.columns) {
                    const auto own = std::ranges::find_if(
                        columns, [&](const model::Column& c) { return base::to_lower(c.name) == name; });
                    names += (names.empty() ? "" : ", ") + (own == columns.end() ? name : own->name.str());
                }
                model::add_constraint_line(element.properties, model::kSqlUnique, names);
            }
        } else if (constraint.type == 'X') {
            model::add_constraint_line(element.properties, model::kSqlExclude, constraint.definition);
        } else if (column != columns.end()) {
            model::add_constraint_line(column->details, model::kDetailCheck, constraint.definition);
        } else {
            model::add_constraint_line(element.properties, model::kSqlCheck, constraint.definition);
        }
    }
}

bool clause_word(std::string_view word) {
    static constexpr std::string_view kWords[] = {"on",    "join",   "inner", "left",  "right", "full",  "outer",
                                                  "cross", "where",  "group", "order", "having", "limit", "union",
                                                  "using", "natural", "lateral", "window", "as", "except",
                                                  "intersect", "fetch", "offset"};
    return std::ranges::find(kWords, word) != std::end(kWords);
}

std::string_view last_part(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

// What a view's select list says of its columns: the pairs by the table each is read from, and
// the columns whose expression reads no column that could be followed (count(*), a constant, a
// bare name two tables have), each with that expression, so that a trace of one says it was not
// traced instead of finding no sources.
struct ViewColumnLineage {
    std::map<WarehouseName, std::string> pairs;
    std::vector<std::pair<std::string, std::string>> untraced; // view column, expression
};

// The longest expression kept for a column that was not traced; a longer one ends in "…".
constexpr std::size_t kLongestUntracedExpression = 160;

// An expression as SQL again from its tokens (names lower-cased, spacing normalised): enough
// for a person to recognise "count(*)" or "now()" in a trace.
std::string expression_text(std::span<const scan::SqlToken> tokens) {
    std::string text;
    const scan::SqlToken* previous = nullptr;
    for (const scan::SqlToken& token : tokens) {
        const bool symbol = token.kind == scan::SqlTokenKind::symbol;
        const bool tight = previous == nullptr || (previous->kind == scan::SqlTokenKind::symbol && previous->text == "(") ||
                           (symbol && (token.text == ")" || token.text == ",")) ||
                           (symbol && token.text == "(" && previous->kind == scan::SqlTokenKind::name);
        if (!tight) text += ' ';
        if (token.kind == scan::SqlTokenKind::string) text += "'" + token.text + "'";
        else text += token.text;
        previous = &token;
        if (text.size() > kLongestUntracedExpression) {
            text.resize(kLongestUntracedExpression);
            while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
            if (!text.empty()) text.pop_back();
            return text + "\u2026";
        }
    }
    return text;
}

// The column lineage of a view from its select list. Tables are found through the aliases of the
// first FROM clause; a bare column in the one FROM table that has it.
ViewColumnLineage view_column_lineage(const WarehouseImport& import, const WarehouseName& view,
                                      const WarehouseObject& object) {
    const auto tokens = scan::tokenize_sql(object.definition);
    const auto is = [&](std::size_t i, std::string_view text) {
        return i < tokens.size() && tokens[i].kind == scan::SqlTokenKind::name && tokens[i].text == text;
    };
    const auto symbol = [&](std::size_t i, std::string_view text) {
        return i < tokens.size() && tokens[i].kind == scan::SqlTokenKind::symbol && tokens[i].text == text;
    };
    std::size_t at = 0;
    while (at < tokens.size() && !is(at, "select")) ++at;
    if (at == tokens.size()) return {};
    ++at;
    if (is(at, "distinct") || is(at, "all")) ++at;
    // The select list's items, split at commas outside brackets, up to its FROM.
    std::vector<std::pair<std::size_t, std::size_t>> items;
    std::size_t depth = 0;
    std::size_t start = at;
    for (; at < tokens.size(); ++at) {
        if (symbol(at, "(")) ++depth;
        else if (symbol(at, ")") && depth > 0) --depth;
        else if (depth == 0 && symbol(at, ",")) items.emplace_back(start, at), start = at + 1;
        else if (depth == 0 && is(at, "from")) break;
    }
    if (at == tokens.size()) return {};
    items.emplace_back(start, at);
    // The FROM clause's tables by their aliases and their own names.
    std::map<std::string, std::string, std::less<>> aliases;
    std::vector<std::string> tables;
    for (std::size_t i = at; i < tokens.size(); ++i) {
        // A subquery, the conditions after the FROM clause and the next part of a union read apart.
        if (is(i, "select") || is(i, "where") || is(i, "group") || is(i, "order") || is(i, "having") ||
            is(i, "union"))
            break;
        if (!is(i, "from") && !is(i, "join") && !symbol(i, ",")) continue;
        std::size_t table = i + 1;
        while (symbol(table, "(")) ++table;
        if (table >= tokens.size() || tokens[table].kind != scan::SqlTokenKind::name || clause_word(tokens[table].text))
            continue;
        const std::string& name = tokens[table].text;
        tables.push_back(name);
        aliases.emplace(std::string(last_part(name)), name);
        std::size_t alias = table + 1;
        if (is(alias, "as")) ++alias;
        if (alias < tokens.size() && tokens[alias].kind == scan::SqlTokenKind::name && !clause_word(tokens[alias].text))
            aliases.insert_or_assign(tokens[alias].text, name);
    }
    ViewColumnLineage lineage;
    std::map<WarehouseName, std::string>& pairs = lineage.pairs;
    // The source table and column a name of the select list reads: "alias.column" by its alias,
    // a bare name in the only table, else in the one FROM table that has such a column.
    const auto read_column = [&](std::string_view reference)
        -> std::optional<std::pair<WarehouseName, const model::Column*>> {
        const auto dot = reference.rfind('.');
        std::vector<std::string> candidates;
        if (dot == std::string_view::npos) {
            candidates = tables;
        } else {
            const auto found = aliases.find(reference.substr(0, dot));
            candidates.push_back(found != aliases.end() ? found->second : std::string(reference.substr(0, dot)));
        }
        std::optional<std::pair<WarehouseName, const model::Column*>> read;
        for (const auto& table_name : candidates) {
            const auto source = resolve_warehouse_name(import, table_name, view);
            if (!source || *source == view) continue;
            const auto source_object = import.objects.find(*source);
            if (source_object == import.objects.end()) continue;
            const model::Column* column = own_column(source_object->second, last_part(reference));
            if (column == nullptr) continue;
            if (read) return std::nullopt; // a bare name two tables have: no telling which
            read.emplace(*source, column);
        }
        return read;
    };
    const auto add_pair = [&](const WarehouseName& source, const model::Column& source_column,
                              const model::Column& view_column) {
        std::string& text = pairs[source];
        const std::string pair = fmt::format("{}>{}", source_column.name.view(), view_column.name.view());
        if (("," + text + ",").find("," + pair + ",") != std::string::npos) return;
        if (!text.empty()) text += ',';
        text += pair;
    };
    for (const auto& [from, to] : items) {
        if (from >= to) continue;
        // The item's own name: "x AS name", "expression name", or a lone column's own.
        std::string_view output;
        std::size_t expression_end = to;
        if (to - from >= 3 && is(to - 2, "as") && tokens[to - 1].kind == scan::SqlTokenKind::name) {
            output = tokens[to - 1].text;
            expression_end = to - 2;
        } else if (to - from == 1 && tokens[from].kind == scan::SqlTokenKind::name) {
            output = last_part(tokens[from].text);
        } else if (to - from >= 2 && tokens[to - 1].kind == scan::SqlTokenKind::name && !clause_word(tokens[to - 1].text) &&
                   (tokens[to - 2].kind == scan::SqlTokenKind::name || symbol(to - 2, ")"))) {
            output = tokens[to - 1].text;
            expression_end = to - 1;
        } else {
            continue;
        }
        const model::Column* view_column = own_column(object, output);
        if (view_column == nullptr) continue;
        // Every column the expression reads feeds the item: "sum(l.qty * p.price) AS revenue" is
        // fed by qty and price. A name followed by "(" is a function, not a column.
        bool traced = false;
        for (std::size_t i = from; i < expression_end; ++i) {
            if (tokens[i].kind != scan::SqlTokenKind::name || symbol(i + 1, "(")) continue;
            if (const auto read = read_column(tokens[i].text)) {
                add_pair(read->first, *read->second, *view_column);
                traced = true;
            }
        }
        if (!traced)
            lineage.untraced.emplace_back(std::string(view_column->name.view()),
                                          expression_text(std::span(tokens).subspan(from, expression_end - from)));
    }
    return lineage;
}

// A view's members with their ancestors, of the kinds its viewpoint admits: the server above the
// databases belongs on neither the data model nor the lineage, and validation would flag it.
std::vector<std::string> suited_members(const merge::ImportAccumulator& accumulator, vocabulary::Viewpoint viewpoint,
                                        std::vector<std::string> ids) {
    const auto kinds = vocabulary::viewpoint_kinds(viewpoint);
    auto members = merge::with_ancestors(accumulator, std::move(ids));
    std::erase_if(members, [&](const std::string& id) {
        const auto found = accumulator.elements.find(id);
        return found != accumulator.elements.end() && std::ranges::find(kinds, found->second.kind) == kinds.end();
    });
    return members;
}

} // namespace

void mark_key_columns(const WarehouseImport& import, const WarehouseName& table, std::vector<model::Column>& columns) {
    for (auto& column : columns) {
        const std::string lower = base::to_lower(column.name);
        if (import.primary_keys.contains({table, lower})) {
            column.key = model::ColumnKey::primary;
        } else if (std::ranges::any_of(import.foreign_keys, [&](const WarehouseForeignKey& key) {
                       return key.child == table && key.child_column == lower;
                   })) {
            column.key = model::ColumnKey::foreign;
        }
    }
    if (const auto order = import.key_order.find(table); order != import.key_order.end()) {
        auto positions = order->second;
        std::ranges::stable_sort(positions, {}, &std::pair<std::int64_t, std::string>::first);
        std::vector<std::string> key;
        for (auto& position : positions) key.push_back(std::move(position.second));
        model::number_key_columns(columns, key);
    }
}

std::set<std::string> add_warehouse_lineage(const WarehouseImport& import, merge::ImportAccumulator& accumulator) {
    std::set<std::string> nodes;
    const auto same = [](const WarehouseName& a, const WarehouseName& b) { return a == b; };
    for (const auto& [name, object] : import.objects) {
        if (base::trim_white_space(object.definition).empty()) continue;
        const std::string id = object_id(import, name);
        const auto lineage = scan::scan_sql(object.definition);
        const bool routine = warehouse_object_kind(object.object_type).kind == ElementKind::pipeline;
        const std::string_view read_note = routine ? "routine reads" : "view definition";
        for (const auto& read : lineage.sources) {
            const auto resolved = resolve_warehouse_name(import, read, name);
            if (!resolved || same(*resolved, name)) continue;
            add_flow(accumulator, nodes, object_id(import, *resolved), id, std::string(read_note));
        }
        if (!routine) continue;
        for (const auto& written : lineage.targets) {
            const auto resolved = resolve_warehouse_name(import, written, name);
            if (!resolved || same(*resolved, name)) continue;
            add_flow(accumulator, nodes, id, object_id(import, *resolved), "routine writes");
        }
    }
    if (!import.objects.empty()) {
        for (const auto& dependency : import.dependencies) {
            if (!import.objects.contains(dependency.referenced) || dependency.dependent == dependency.referenced)
                continue;
            add_flow(accumulator, nodes, object_id(import, dependency.referenced),
                     object_id(import, dependency.dependent), "dependency");
        }
    }
    for (const auto& flow : import.observed_flows) {
        if (flow.source == flow.target) continue;
        if (import.objects.empty() || !import.objects.contains(flow.source) || !import.objects.contains(flow.target))
            continue;
        std::string note = flow.runs.empty() ? std::string("observed in query history")
                                             : "observed in query history (" + flow.runs + " runs)";
        add_flow(accumulator, nodes, object_id(import, flow.source), object_id(import, flow.target), std::move(note));
    }
    return nodes;
}

merge::ImportResult build_warehouse_lineage(const WarehouseImport& import, std::string_view source) {
    merge::ImportAccumulator accumulator(import.platform);
    const std::string& server = import.server_key;
    auto host_record =
        connectors::host_element(server, import.host_kind.value_or(ElementKind::server), import.platform);
    // The host's own name (pg01 for pg01.prod, an address whole) names the views too.
    const std::string host = host_record.name;
    merge::add_element(accumulator, std::move(host_record));

    const std::string database_technology = import.platform + " database";
    // The dialect its server writes the tables' expressions in: MySQL finds a name in any case
    // and reads "…" as a string, PostgreSQL reads a bracket in a string as a character, and the
    // DDL for another server writes them so.
    const std::string_view written_in = source == "postgres" || source == "postgresql" ? "postgres"
                                        : source == "mysql" || source == "mariadb"     ? "my_sql"
                                                                                       : "";
    for (const auto& [name, object] : import.objects) {
        if (!emitted(object)) continue;
        auto kind = warehouse_object_kind(object.object_type);
        // A function that writes no table is code that answers a question, not a pipeline.
        if (kind.kind == ElementKind::pipeline && object.object_type == "function" &&
            scan::scan_sql(object.definition).targets.empty())
            kind = {ElementKind::code_function, "function"};
        // Ids stay lower-cased, so the live and the pasted roads meet; names keep their case.
        const WarehouseName& spelt = spelt_name(import, name);
        merge::add_element(accumulator, connectors::sql_database_element(server, spelt.database, database_technology));
        merge::add_element(accumulator, connectors::sql_schema_element(server, spelt.database, spelt.schema));
        auto element = connectors::sql_object_element(server, spelt.database, spelt.schema, spelt.name, kind.kind,
                                                import.platform + " " + std::string(kind.word));
        // A partition is shown under the table it is a part of, not as a table of its own.
        if (object.partition_of) {
            const auto whole = import.objects.find(*object.partition_of);
            if (whole != import.objects.end() && emitted(whole->second))
                element.parent = object_id(import, *object.partition_of);
        }
        if (!object.partition_key.empty())
            element.properties[std::string(model::kSqlPartitionBy)] = object.partition_key;
        if (!object.partition_bound.empty() && element.parent)
            element.properties[std::string(model::kSqlPartitionBound)] = object.partition_bound;
        if (object.inherits && import.objects.contains(*object.inherits))
            element.properties[std::string(model::kSqlInherits)] = object_id(import, *object.inherits);
        for (const auto& index : object.indexes) model::add_constraint_line(element.properties, model::kSqlIndexes, index);
        for (const auto& type : object.types) model::add_constraint_line(element.properties, model::kSqlTypes, type);
        if (!object.collation.empty()) {
            element.properties[std::string(model::kSqlCollation)] = object.collation;
            element.properties[std::string(model::kSqlCharset)] = object.collation.substr(0, object.collation.find('_'));
        }
        if (!written_in.empty() && kind.kind == ElementKind::table)
            element.properties[std::string(model::kSqlDialect)] = std::string(written_in);
        element.description = object.comment;
        if (!object.row_count.empty()) element.properties[std::string(model::kRows)] = object.row_count;

        std::vector<WarehouseColumn> columns = object.columns;
        std::ranges::stable_sort(columns, {}, &WarehouseColumn::position);
        element.columns.reserve(columns.size());
        for (auto& column : columns) {
            // A column in its table's collation says nothing of its own.
            if (const auto own = column.column.details.find(model::kDetailCollation);
                own != column.column.details.end() && own->second == object.collation) {
                column.column.details.erase(model::kDetailCollation);
                column.column.details.erase(model::kDetailCharset);
            }
            element.columns.push_back(std::move(column.column));
        }
        mark_key_columns(import, name, element.columns.edit());
        add_constraints(import, name, element);
        if (kind.word == "view" && !object.definition.empty()) {
            const ViewColumnLineage lineage = view_column_lineage(import, name, object);
            for (const auto& [source, pairs] : lineage.pairs)
                element.properties.insert_or_assign(
                    fmt::format("{}{}", model::kLineageColumnsPrefix, object_id(import, source)), pairs);
            for (const auto& [column, expression] : lineage.untraced)
                element.properties.insert_or_assign(fmt::format("{}{}", model::kLineageUntracedPrefix, column), expression);
        }

        if (kind.kind == ElementKind::table) {
            if (const auto usage = import.usage.find(name); usage != import.usage.end()) {
                const auto& figures = usage->second;
                model::usage_properties_from_counts(
                    element.properties,
                    {figures.reads, figures.readers, figures.last_read, figures.last_write},
                    import.usage_window_days);
            } else if (kind.word == "table" && !import.usage.empty() && import.usage_window_days) {
                model::write_usage_properties(element.properties, *import.usage_window_days);
            }
        }
        merge::add_element(accumulator, std::move(element));
    }

    const auto lineage_nodes = add_warehouse_lineage(import, accumulator);

    // The views are those of the databases read, so that another database on the server gets
    // views of its own instead of rewriting these.
    const std::set<std::string> databases = databases_read(import);
    const std::string slug = merge::slug(fmt::format("{}-{}-{}", import.platform, server, fmt::join(databases, "-")));
    const std::string read_place = fmt::format("{}/{}", host, fmt::join(databases, ", "));
    // Partitions stand inside their table on the view, not beside it.
    const auto partition = [&](const model::Element& element) {
        return element.parent && accumulator.elements.contains(*element.parent) &&
               accumulator.elements.find(*element.parent)->second.kind == ElementKind::table;
    };
    std::vector<std::string> model_nodes;
    if (!import.foreign_keys.empty()) {
        // Every table belongs to the data model, with a key or without one.
        std::set<std::string> ends;
        for (const auto& key : import.foreign_keys) {
            ends.insert(object_id(import, key.child));
            ends.insert(object_id(import, key.parent));
        }
        for (const auto& [name, object] : import.objects) {
            if (object.columns.empty() || warehouse_object_kind(object.object_type).word != "table") continue;
            ends.insert(object_id(import, name));
        }
        for (const auto& [id, element] : accumulator.elements) {
            if (partition(element)) ends.erase(id);
        }
        model_nodes.assign(ends.begin(), ends.end());
    } else {
        for (const auto& [id, element] : accumulator.elements) {
            if (model_nodes.size() >= kModelTableLimit) break;
            if (element.kind == ElementKind::table && !element.columns.empty() && !partition(element))
                model_nodes.push_back(id);
        }
    }

    std::vector<merge::ImportViewSpec> views;
    if (!model_nodes.empty()) {
        views.push_back({"view-" + slug + "-model", import.platform + " " + read_place + " \u00b7 data model",
                         import.platform + " tables with their fields and keys.", vocabulary::Viewpoint::data_model,
                         suited_members(accumulator, vocabulary::Viewpoint::data_model, std::move(model_nodes))});
    }
    if (!lineage_nodes.empty()) {
        views.push_back({"view-" + slug + "-lineage", import.platform + " " + read_place + " \u00b7 lineage",
                         "What views and routines read and write.", vocabulary::Viewpoint::data_lineage,
                         suited_members(accumulator, vocabulary::Viewpoint::data_lineage,
                                        {lineage_nodes.begin(), lineage_nodes.end()})});
    }
    std::string technology = accumulator.tool;
    auto result =
        merge::finish_import(std::move(accumulator), std::string(source),
                             connectors::database_ids({databases.begin(), databases.end()}, server), std::move(views));
    for (auto& line : foreign_key_lines(import)) {
        line.technology = technology;
        result.relationships.push_back(std::move(line));
    }
    return result;
}

} // namespace quav::core::warehouses
