/*
 * Turns server, database, schema, object and path names into model elements whose ids come from
 * the names alone. Names are first trimmed, lower-cased and, for servers, normalised; the result
 * is joined into the id, the parent's id and the identity key, while the display name keeps its
 * case except for hosts. Elements are linked only through these texts, so each parent must be
 * spelled exactly as the builder one level up spells its id. The id functions repeat the same
 * spelling for callers that need no element, and the list helpers at the end are built on them.
 */
#include "core/connectors/element_builders.hpp"

#include "base/unicode_text.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/shared_property_keys.hpp"

#include <vector>

namespace quav::core::connectors {
namespace {

// Takes whole runs off both ends without pairing them; a part made only of such characters becomes
// empty, and one in the middle stays.
std::string_view strip_name_quotes(std::string_view part) {
    auto quote = [](char c) { return c == '"' || c == '[' || c == ']'; };
    while (!part.empty() && quote(part.front())) part.remove_prefix(1);
    while (!part.empty() && quote(part.back())) part.remove_suffix(1);
    return part;
}

std::string lower(std::string_view text) { return base::to_lower(text); }

// Names are trimmed as the model trims them, so the id and the name agree with what is kept.
std::string_view trimmed(std::string_view text) { return base::trim_white_space(text); }

} // namespace

QualifiedName parse_qualified_name(std::string_view name, std::string_view default_schema) {
    // A dot inside brackets or double quotes is part of the name: "[my.db].dbo.t" names the
    // database "my.db".
    std::vector<std::string> parts;
    auto cut = [&](std::size_t from, std::size_t to) {
        parts.push_back(lower(strip_name_quotes(name.substr(from, to - from))));
    };
    std::size_t start = 0;
    // The character that ends the quoted stretch being read, or 0 outside one. Inside brackets a
    // double quote is plain text, and the other way round.
    char closing = 0;
    for (std::size_t at = 0; at < name.size(); ++at) {
        const char c = name[at];
        if (closing != 0) {
            if (c == closing) closing = 0;
        } else if (c == '[') {
            closing = ']';
        } else if (c == '"') {
            closing = '"';
        } else if (c == '.') {
            cut(start, at);
            start = at + 1;
        }
    }
    // The last part has no dot after it. This cut also runs for an empty name, so `parts` holds at
    // least one entry and parts[0] below is valid.
    cut(start, name.size());
    QualifiedName out;
    const std::size_t n = parts.size();
    // Counted from the end, so parts further left are dropped: for "a.b.c.d" n is 4 and the
    // database is parts[1], "b".
    if (n >= 3) {
        out.database = parts[n - 3];
        out.schema = parts[n - 2];
        out.object = parts[n - 1];
    } else if (n == 2) {
        out.schema = parts[0];
        out.object = parts[1];
    } else {
        out.schema = std::string(default_schema);
        out.object = parts[0];
    }
    return out;
}

std::string joined_text(std::initializer_list<std::string_view> parts) {
    std::size_t size = 0;
    for (const std::string_view part : parts) size += part.size();
    // Given its full length at once so that the copies below never make it grow. `copy` returns
    // the count it wrote, which moves `at` on: "sf:" lands at 0 and the next part at 3.
    std::string text(size, '\0');
    std::size_t at = 0;
    for (const std::string_view part : parts) at += part.copy(text.data() + at, part.size());
    return text;
}

std::string normalize_server(std::string_view server) {
    std::string_view text = base::trim_white_space(server);
    // Only the lower-case prefix is a protocol: "TCP:Srv1" is left to be cut at its colon.
    while (text.starts_with("tcp:")) text.remove_prefix(4);
    std::string out = lower(text);
    // The cut comes before the dots go, so "Srv1.,1433" is lower-cased to "srv1.,1433", cut to
    // "srv1." and ends as "srv1".
    if (const auto cut = out.find_first_of(":,"); cut != std::string::npos) out.resize(cut);
    while (!out.empty() && out.back() == '.') out.pop_back();
    return out;
}

// Lower-cases but does not trim, so the builders pass text they have already prepared.
void set_identity_key(model::Element& element, std::string_view kind_word, std::string_view value) {
    element.properties.insert_or_assign(std::string(model::kIdentityPrefix) + std::string(kind_word), lower(value));
}

std::string host_element_id(std::string_view server) { return joined_text({"host:", normalize_server(server)}); }

// Must spell the id as sql_database_element does, because sql_schema_element takes its parent link
// from here.
std::string sql_database_id(std::string_view server, std::string_view database) {
    return joined_text({"sqldb:", normalize_server(server), "/", lower(trimmed(database))});
}

// Must stay in step with sql_object_element, which joins the same text itself from parts it also
// needs elsewhere.
std::string sql_object_id(std::string_view server, std::string_view database, std::string_view schema,
                          std::string_view object) {
    return joined_text({"sqlobj:", normalize_server(server), "/", lower(trimmed(database)), ".", lower(trimmed(schema)),
                        ".", lower(trimmed(object))});
}

namespace {

// The name a host goes by: its text up to the first dot ("pg01" for pg01.prod), but an address
// (127.0.0.1) whole, as its first number alone names nothing.
std::string short_host_name(std::string_view host) {
    // Text of digits and dots alone counts as an address. For a host without a dot, `find` gives
    // npos and `substr` keeps the whole text.
    const bool address = !host.empty() && host.find_first_not_of("0123456789.") == std::string_view::npos;
    return std::string(address ? host : host.substr(0, host.find('.')));
}

} // namespace

// One normalised text serves as id, property and key, so "Srv1" and "tcp:SRV1,1433" get the same
// id.
model::Element host_element(std::string_view server, model::ElementKind kind, std::string_view technology) {
    const std::string host = normalize_server(server);
    auto element = model::new_element(joined_text({"host:", host}), kind, short_host_name(host));
    element.technology = std::string(technology);
    element.properties[std::string(model::kHost)] = host;
    set_identity_key(element, "host", host);
    return element;
}

model::Element sql_database_element(std::string_view server, std::string_view database, std::string_view technology) {
    database = trimmed(database);
    const std::string host = normalize_server(server);
    // Only the key is lower-cased: " Sales " on "Srv1" gives the key "srv1/sales" and the name
    // "Sales".
    const std::string key = joined_text({host, "/", lower(database)});
    auto element =
        model::new_element(joined_text({"sqldb:", key}), model::ElementKind::database, std::string(database));
    element.technology = std::string(technology);
    // Just the id as text; nothing here creates the host element or checks that there is one.
    element.parent = joined_text({"host:", host});
    set_identity_key(element, "sqldb", key);
    return element;
}

// Sets neither a technology nor an identity key, unlike the other builders.
model::Element sql_schema_element(std::string_view server, std::string_view database, std::string_view schema) {
    database = trimmed(database);
    schema = trimmed(schema);
    const std::string host = normalize_server(server);
    auto element = model::new_element(joined_text({"sqlschema:", host, "/", lower(database), ".", lower(schema)}),
                                      model::ElementKind::schema, std::string(schema));
    element.parent = sql_database_id(server, database);
    return element;
}

model::Element sql_object_element(std::string_view server, std::string_view database, std::string_view schema,
                                  std::string_view object, model::ElementKind kind, std::string_view technology) {
    database = trimmed(database);
    schema = trimmed(schema);
    object = trimmed(object);
    const std::string host = normalize_server(server);
    const std::string database_key = lower(database);
    const std::string schema_key = lower(schema);
    const std::string object_key = lower(object);
    const std::string key = joined_text({host, "/", database_key, ".", schema_key, ".", object_key});
    auto element = model::new_element(joined_text({"sqlobj:", key}), kind, std::string(object));
    element.technology = std::string(technology);
    // Has to equal the id from sql_schema_element character by character, or the object hangs
    // under no schema; hence the same trimming and lower-casing of each part.
    element.parent = joined_text({"sqlschema:", host, "/", database_key, ".", schema_key});
    // Leaves the host out, so equally named tables on two servers share this value while their ids
    // differ.
    element.properties[std::string(model::kSqlFullName)] =
        joined_text({database_key, ".", schema_key, ".", object_key});
    set_identity_key(element, "sqlobj", key);
    return element;
}

model::Element path_element(std::string_view path) {
    std::string_view text = base::trim_white_space(path);
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    std::vector<std::string_view> pieces;
    for (std::string_view rest = text; !rest.empty();) {
        const auto slash = rest.rfind('/');
        const std::string_view piece = slash == rest.npos ? rest : rest.substr(slash + 1);
        if (!piece.empty()) pieces.push_back(piece.substr(0, piece.find('@')));
        if (slash == rest.npos || pieces.size() == 2) break;
        rest = rest.substr(0, slash);
    }
    std::string name;
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
        if (!name.empty()) name += '/';
        name += *piece;
    }
    if (name.empty()) name = std::string(text);
    // The id keeps the case of the path while the key is lower-cased, so "/mnt/Raw" and "/mnt/raw"
    // have two ids but one key.
    auto element = model::new_element("path:" + std::string(text), model::ElementKind::dataset, std::move(name));
    element.technology = "Cloud storage";
    element.properties[std::string(model::kPath)] = std::string(text);
    set_identity_key(element, "path", text);
    return element;
}

void linked_server_map(const SqlRows& rows, std::map<std::string, std::string, std::less<>>& map) {
    auto cell = [](const SqlRow& row, std::size_t at) -> std::string_view {
        // A null cell and a row too short to have the column both read as empty text.
        return at < row.size() ? row[at].value_or(std::string_view()) : std::string_view();
    };
    for (const SqlRow row : rows) map.insert_or_assign(lower(cell(row, 0)), normalize_server(cell(row, 1)));
}

std::vector<std::string> database_ids(const std::vector<std::string>& databases, std::string_view server) {
    // Without this a blank server would yield ids such as "sqldb:/sales", which every other blank
    // server would share.
    if (normalize_server(server).empty()) return {};
    std::vector<std::string> ids;
    ids.reserve(databases.size());
    for (const std::string& database : databases) ids.push_back(sql_database_id(server, database));
    return ids;
}

std::set<std::string, std::less<>> dependency_end_ids(const std::vector<SqlDependency>& dependencies,
                                                      std::string_view server) {
    std::set<std::string, std::less<>> ids;
    if (normalize_server(server).empty()) return ids;
    for (const SqlDependency& dependency : dependencies) {
        // Both ends are placed on the same server, though their databases may differ. The set
        // merges names that differ only in case or outer blanks, as sql_object_id evens those out.
        for (const SqlObjectName* name : {&dependency.referencing, &dependency.referenced})
            ids.insert(sql_object_id(server, name->database, name->schema, name->object));
    }
    return ids;
}

} // namespace quav::core::connectors
