/*
 * Holds the shared steps with which a scan's rows become elements and links. Cell helpers turn
 * missing or malformed values into empty text or zero, so mapping code need not test for them.
 * References are resolved to element ids, and unknown targets get placeholders together with their
 * host, database and schema. Elements are kept by id and the first one stays, so catalogue objects
 * have to be added before references to them are resolved. Notes on the same link gather under one
 * entry, and views are completed by climbing from chosen ids through their parents.
 */
#include "core/sqlserver/sqlserver_graph.hpp"

#include "base/unicode_text.hpp"
#include "core/connectors/element_builders.hpp"
#include "core/connectors/text_routines.hpp"

#include <algorithm>
#include <charconv>

namespace quav::core::sqlserver {

// A short row and a NULL cell look the same to the caller, as empty text.
std::string_view cell(const SqlRow& row, std::size_t n) {
    if (n >= row.size()) return {};
    return row[n].value_or(std::string_view());
}

std::int64_t integer_text(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
    if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) return 0;
    std::int64_t value = 0;
    // from_chars takes a minus but no plus, which is why the plus was removed above. It also
    // reports overflow: 9223372036854775808 is one too large and gives 0.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

// " 12 " gives 12 here, while integer_text alone would refuse the blanks and give 0.
std::int64_t cell_as_integer(const SqlRow& row, std::size_t n) {
    return integer_text(base::trim_white_space(cell(row, n)));
}

void add_element(SqlServerGraph& graph, model::Element element) {
    // The id is copied out because the element that holds it is moved in the next call.
    std::string id = element.id;
    // An id already present keeps its element, so a later placeholder cannot replace a catalogued
    // table.
    graph.elements.try_emplace(std::move(id), std::move(element));
}

void add_sqlserver_link(SqlServerGraph& graph, vocabulary::RelKind kind, std::string_view source,
                        std::string_view target, std::string note) {
    if (source == target) return;
    // The key is source, target and kind: two modules reading the same pair add two notes to one
    // link, while another kind makes a separate one.
    graph.links[{std::string(source), std::string(target), kind}].insert(std::move(note));
}

// Missing leading parts come from the context: "sales.orders" met in database Shop means Shop,
// sales, orders on the scanned server. An existing id is returned with the graph untouched.
std::optional<std::string> resolve_sqlserver_reference(SqlServerGraph& graph, std::string_view name,
                                                       std::string_view database, std::string_view default_schema) {
    const auto parts = connectors::split_texts(name, '.');
    std::string server = graph.server;
    std::string_view db = database;
    std::string_view schema;
    std::string_view object;
    switch (parts.size()) {
    case 1: {
        object = parts[0];
        // The database and schema are lowered for the lookup but the object name is not, so it
        // matches only when the name arrives in lower case.
        const bool known = graph.known_objects.contains(
            {base::to_lower(database), base::to_lower(default_schema), std::string(object)});
        // A bare name belongs to the default schema only if the catalogue lists it there;
        // otherwise dbo is assumed.
        schema = known ? default_schema : std::string_view("dbo");
        break;
    }
    case 2:
        schema = parts[0];
        object = parts[1];
        break;
    case 3:
        db = parts[0];
        schema = parts[1];
        object = parts[2];
        break;
    case 4: {
        // A linked server is an alias, so its host is used when known, and the alias itself stands
        // in when it is not.
        const auto linked = graph.linked_hosts.find(base::to_lower(parts[0]));
        server = linked != graph.linked_hosts.end() ? linked->second : std::string(parts[0]);
        db = parts[1];
        schema = parts[2];
        object = parts[3];
        break;
    }
    default: return std::nullopt;
    }
    // Tested on the last part, so "tempdb.dbo.#t" is refused too, and before anything is added, so
    // a refusal leaves no stray host or database behind.
    if (object.starts_with('#') || object.starts_with('@')) return std::nullopt;
    std::string id = connectors::sql_object_id(server, db, schema, object);
    if (graph.elements.contains(id)) return id;
    // The host, database and schema go in ahead of the placeholder; add_element leaves those
    // already present as they are.
    add_element(graph, connectors::host_element(server, model::ElementKind::server, "SQL Server"));
    add_element(graph, connectors::sql_database_element(server, db, "SQL Server database"));
    add_element(graph, connectors::sql_schema_element(server, db, schema));
    auto placeholder =
        connectors::sql_object_element(server, db, schema, object, model::ElementKind::table, "SQL Server table");
    // Both the server and the database must belong to the scan. A linked server whose host
    // normalises to the scanned one therefore counts as inside.
    const bool inside = connectors::normalize_server(server) == graph.server &&
                        std::ranges::any_of(graph.scanned_databases, [&](const std::string& scanned) {
                            return base::ascii_equal_ignoring_case(scanned, db);
                        });
    if (!inside) placeholder.tags.emplace_back("outside scan");
    add_element(graph, std::move(placeholder));
    return id;
}

std::string definition_line_note(std::string_view definition, std::string_view database, std::string_view schema,
                                 std::string_view module, std::string_view name) {
    const std::string lowered = base::to_lower(definition);
    const auto dot = name.rfind('.');
    // For "sales.orders" only "orders" is searched, since module code may write the schema
    // differently or omit it. The definition is lowered but the name is not, so it must already be
    // in lower case.
    const std::string_view search = dot == std::string_view::npos ? name : name.substr(dot + 1);
    const auto found = lowered.find(search);
    const std::size_t line =
        found == std::string::npos
            ? 1
            : 1 + static_cast<std::size_t>(std::count(lowered.begin(), lowered.begin() + static_cast<std::ptrdiff_t>(found), '\n'));
    std::string note;
    note.reserve(database.size() + schema.size() + module.size() + 8);
    note.append(database).append(".").append(schema).append(".").append(module).append(":").append(std::to_string(line));
    return note;
}

std::vector<std::string> sqlserver_view_ids(const std::map<std::string, model::Element, std::less<>>& elements,
                                            const std::set<std::string>& ids) {
    std::set<std::string> chosen;
    for (const std::string& id : ids) {
        std::string at = id;
        // Stops at an id already taken: its ancestors are in, and a cycle cannot loop.
        while (chosen.insert(at).second) {
            const auto found = elements.find(at);
            // An id without an element stays in the result, but the climb ends there because its
            // parent is unknown.
            if (found == elements.end() || !found->second.parent) break;
            at = *found->second.parent;
        }
    }
    // The set has already sorted the ids and removed duplicates.
    return {chosen.begin(), chosen.end()};
}

} // namespace quav::core::sqlserver
