/*
 * Grows the graph of one run: names become ids through the shared builders, missing elements are
 * added with their parents, and links gather notes under a key of source, target and kind. Dotted
 * names pass through the resolving functions to the ensuring ones, which choose between a stage
 * and an object. Elements already present are kept as they are, so the order in which callers add
 * them decides kind and technology. The cell readers hand back views, so rows must stay alive
 * while their cells are in use.
 */
#include "core/snowflake/snowflake_graph.hpp"

#include "base/unicode_text.hpp"
#include "core/connectors/element_builders.hpp"
#include "core/connectors/text_routines.hpp"

#include <cstdint>
#include <cstring>
#include <vector>

namespace quav::core::snowflake {

namespace {

// The id is copied out first because the element that holds it is moved in the same call. An
// element already stored under that id stays untouched.
void insert_absent(SnowflakeGraph& graph, model::Element element) {
    std::string id = element.id;
    graph.elements.try_emplace(std::move(id), std::move(element));
}

// One body for both row types. Headers form the outer loop, so the leftmost matching column wins
// whatever the order of the names. The first match also ends the search: with headers TABLE_NAME
// and table_name and a row of NULL and "x", the result is empty, not "x".
template <class Cells>
std::string_view cell_of(const std::vector<std::string>& headers, const Cells& row,
                         std::initializer_list<std::string_view> names) {
    for (std::size_t at = 0; at < headers.size(); ++at) {
        for (const std::string_view name : names) {
            if (!base::ascii_equal_ignoring_case(headers[at], name)) continue;
            if (at >= row.size() || !row[at]) return {};
            return *row[at];
        }
    }
    return {};
}

} // namespace

std::string_view cell_by_names(const std::vector<std::string>& headers, const StatementRow& row,
                               std::initializer_list<std::string_view> names) {
    return cell_of(headers, row, names);
}

std::string_view cell_by_names(const std::vector<std::string>& headers, const ResultRows::Row& row,
                               std::initializer_list<std::string_view> names) {
    return cell_of(headers, row, names);
}

// The two names rank equally: if both have a column, the one further left is read, not the one
// passed first.
std::string_view cell_by_either(const std::vector<std::string>& headers, const StatementRow& row,
                                std::string_view first, std::string_view second) {
    return cell_by_names(headers, row, {first, second});
}

std::string_view cell_by_either(const std::vector<std::string>& headers, const ResultRows::Row& row,
                                std::string_view first, std::string_view second) {
    return cell_by_names(headers, row, {first, second});
}

// The outer loop stops once a position is set, which gives the same leftmost match as the per-row
// lookup. Without a match the position stays npos.
HeaderPosition::HeaderPosition(const std::vector<std::string>& headers, std::initializer_list<std::string_view> names)
    : at_(std::string::npos) {
    for (std::size_t at = 0; at < headers.size() && at_ == std::string::npos; ++at)
        for (const std::string_view name : names)
            if (base::ascii_equal_ignoring_case(headers[at], name)) at_ = at;
}

std::string_view HeaderPosition::operator()(const ResultRows::Row& row) const {
    // An unmatched header needs no test of its own, since npos is never below the row's size.
    if (at_ >= row.size()) return {};
    const auto cell = row[at_];
    return cell ? *cell : std::string_view();
}

std::string ensure_snowflake_object(SnowflakeGraph& graph, std::string_view database, std::string_view schema,
                                    std::string_view object, model::ElementKind kind, std::string_view technology) {
    std::string id = connectors::sql_object_id(graph.server, database, schema, object);
    // Returning early skips building the parents. That holds because database and schema are
    // inserted ahead of the object, so an object made here has both.
    if (graph.elements.contains(id)) return id;
    insert_absent(graph, connectors::sql_database_element(graph.server, database, "Snowflake database"));
    insert_absent(graph, connectors::sql_schema_element(graph.server, database, schema));
    insert_absent(graph, connectors::sql_object_element(graph.server, database, schema, object, kind, technology));
    return id;
}

std::string resolve_snowflake_object(std::string_view database, std::string_view schema, SnowflakeGraph& graph,
                                     std::string_view name, model::ElementKind kind, std::string_view technology) {
    const auto parts = connectors::split_texts(name, '.');
    if (parts.size() == 1) return ensure_snowflake_object(graph, database, schema, parts[0], kind, technology);
    if (parts.size() == 2) return ensure_snowflake_object(graph, database, parts[0], parts[1], kind, technology);
    // For A.B.C.D, last is 3 and parts 1 to 3 are used, so the object is D in schema C of database
    // B. An empty middle part counts: "x..y" has three parts and an empty schema.
    const std::size_t last = parts.size() - 1;
    return ensure_snowflake_object(graph, parts[last - 2], parts[last - 1], parts[last], kind, technology);
}

std::string resolve_snowflake_table(std::string_view database, std::string_view schema, SnowflakeGraph& graph,
                                    std::string_view name) {
    return resolve_snowflake_object(database, schema, graph, name, model::ElementKind::table, "Snowflake table");
}

std::string ensure_snowflake_stage(SnowflakeGraph& graph, std::string_view database, std::string_view schema,
                                   std::string_view stage) {
    // The stage sits under the schema element the builders make, so its id takes their server
    // key and trimmed, lower-cased names: a loopback or upper-case account finds its parent.
    const std::string object_id = connectors::sql_object_id(graph.server, database, schema, stage);
    std::string id = "snowstage:" + object_id.substr(std::string_view("sqlobj:").size());
    if (graph.elements.contains(id)) return id;
    auto schema_element = connectors::sql_schema_element(graph.server, database, schema);
    auto element = model::new_element(id, model::ElementKind::storage, std::string(base::trim_white_space(stage)));
    element.technology = "Snowflake stage";
    // Read before the schema element is moved into the graph below.
    element.parent = schema_element.id;
    insert_absent(graph, connectors::sql_database_element(graph.server, database, "Snowflake database"));
    insert_absent(graph, std::move(schema_element));
    insert_absent(graph, std::move(element));
    return id;
}

std::optional<std::string> ensure_referenced_object(SnowflakeGraph& graph, std::string_view database,
                                                    std::string_view schema, std::string_view object,
                                                    std::string_view domain, ViewSpelling view_spelling) {
    // Trimmed before the test, so a part of blanks counts as missing and nothing is added to the
    // graph.
    if (base::trim_white_space(database).empty() || base::trim_white_space(schema).empty() ||
        base::trim_white_space(object).empty())
        return std::nullopt;
    const ObjectDomain kind = object_domain(domain, view_spelling);
    // Stages branch off here because they have an id prefix of their own; the object path would
    // file them among the tables.
    if (kind.stage) return ensure_snowflake_stage(graph, database, schema, object);
    return ensure_snowflake_object(graph, database, schema, object, kind.element_kind, kind.technology);
}

std::optional<std::string> resolve_referenced_object(SnowflakeGraph& graph, std::string_view name,
                                                     std::string_view domain) {
    const connectors::QualifiedName parsed = connectors::parse_qualified_name(name, "public");
    // A name of one or two parts carries no database and is refused, as no default database is at
    // hand here.
    if (!parsed.database) return std::nullopt;
    return ensure_referenced_object(graph, *parsed.database, parsed.schema, parsed.object, domain,
                                    ViewSpelling::any_case);
}

// Looks without adding, so a row about an unlisted object can't create it. An empty schema is let
// through to the id; an empty database or object is not.
std::optional<std::string> find_snowflake_object(const SnowflakeGraph& graph, std::string_view database,
                                                 std::string_view schema, std::string_view object) {
    if (database.empty() || object.empty()) return std::nullopt;
    std::string id = connectors::sql_object_id(graph.server, database, schema, object);
    if (!graph.elements.contains(id)) return std::nullopt;
    return id;
}

void add_snowflake_link(SnowflakeGraph& graph, vocabulary::RelKind kind, std::string_view source,
                        std::string_view target, std::string_view note) {
    if (source == target) return;
    // The kind is part of the key, so a data flow and a trigger between the same two elements stay
    // separate links.
    graph.links[LinkKey{std::string(source), std::string(target), kind}].insert(note);
}

namespace {

constexpr std::size_t kLengthBytes = sizeof(std::uint32_t);

std::uint32_t length_at(const std::string& packed, std::size_t at) {
    std::uint32_t length = 0;
    // Copied byte by byte because a length can start at an odd offset: after the five-byte entry
    // of "a", the next one starts at 5.
    std::memcpy(&length, packed.data() + at, kLengthBytes);
    return length;
}

} // namespace

// Walks the entries from the front and stops at the first note greater than the new one, so the
// order holds and a duplicate is seen before that point. Adding "reads" to "writes" stops at
// offset 0 and puts it in front. The comparison takes bytes as unsigned, so text above 0x7f sorts
// after ASCII.
void LinkNotes::insert(std::string_view note) {
    std::size_t at = 0;
    while (at < packed_.size()) {
        const std::uint32_t length = length_at(packed_, at);
        const std::string_view held(packed_.data() + at + kLengthBytes, length);
        if (held == note) return;
        if (note < held) break;
        at += kLengthBytes + length;
    }
    const auto length = static_cast<std::uint32_t>(note.size());
    std::string entry(kLengthBytes + note.size(), '\0');
    std::memcpy(entry.data(), &length, kLengthBytes);
    std::memcpy(entry.data() + kLengthBytes, note.data(), note.size());
    if (packed_.empty()) {
        // Most links keep their first note only: a block of its size, not of the growth rule's.
        packed_ = std::move(entry);
        return;
    }
    // Here the offset is either the start of the first greater entry or the end of the buffer, so
    // entries are never split.
    packed_.insert(at, entry);
}

// The views point into the packed buffer and last only until the next insert or the end of this
// object.
std::vector<std::string_view> LinkNotes::list() const {
    std::vector<std::string_view> notes;
    for (std::size_t at = 0; at < packed_.size();) {
        const std::uint32_t length = length_at(packed_, at);
        notes.emplace_back(packed_.data() + at + kLengthBytes, length);
        at += kLengthBytes + length;
    }
    return notes;
}

std::string LinkNotes::joined(std::string_view separator) const {
    const std::vector<std::string_view> notes = list();
    std::size_t size = 0;
    for (const std::string_view note : notes) size += note.size();
    // Counted between notes, hence one less than their number; the guard keeps an empty list from
    // wrapping below zero.
    if (!notes.empty()) size += separator.size() * (notes.size() - 1);
    // Made at its length, not reserved: a reserve below thirty bytes still takes a block of thirty.
    std::string text(size, '\0');
    std::size_t at = 0;
    for (const std::string_view note : notes) {
        // Tests the written length, not the note's index. For "", "a" and "b" with "; " the text
        // is made six long, but the first separator is skipped and four characters remain: "a; b".
        if (at > 0) at += separator.copy(text.data() + at, separator.size());
        at += note.copy(text.data() + at, note.size());
    }
    // An empty first note takes no separator after it.
    text.resize(at);
    return text;
}

} // namespace quav::core::snowflake
