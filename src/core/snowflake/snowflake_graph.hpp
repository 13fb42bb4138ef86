// The working set of one Snowflake mapping run and the vocabulary every stage of it shares:
// cells read by header name, the database-schema-object chain made on demand with Snowflake
// technology texts, dotted names resolved against a default database and schema, key marks and
// links that collect their notes. Every id comes from the shared element builders, so a table
// met in a key row, a procedure body and an access-history row lands on one element.
#pragma once

#include "core/model/element.hpp"
#include "core/snowflake/snowflake_domains.hpp"
#include "core/snowflake/snowflake_metadata.hpp"
#include "core/vocabulary/rel_kind.hpp"

#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace quav::core::snowflake {

using LinkKey = std::tuple<std::string, std::string, vocabulary::RelKind>;

// The distinct notes of one link, ascending as a set of strings orders them, packed into one
// buffer. A large account's access history gives tens of thousands of links of one short note
// each; a set spent a node and a second block per note, more than the note, and all of it is
// held beside the relationships the links turn into.
class LinkNotes {
public:
    // Nothing changes when the note is held already.
    void insert(std::string_view note);
    [[nodiscard]] std::vector<std::string_view> list() const;
    // The notes in order with `separator` between them, in a block of exactly their size.
    [[nodiscard]] std::string joined(std::string_view separator) const;

    friend bool operator==(const LinkNotes&, const LinkNotes&) = default;

private:
    // Each note as its length in four bytes, then its text.
    std::string packed_;
};

struct SnowflakeGraph {
    std::string server; // the metadata record's account, as read
    std::map<std::string, model::Element, std::less<>> elements;
    std::map<LinkKey, LinkNotes> links;
};

// The parts of a dotted name as written, empty parts kept ("a..b" has three).
[[nodiscard]] std::vector<std::string_view> dotted_parts(std::string_view name);

// The row's cell under the first header equal (ASCII case aside) to one of `names`; empty when no
// header matches, the row is short or the cell is NULL.
[[nodiscard]] std::string_view cell_by_names(const std::vector<std::string>& headers, const StatementRow& row,
                                             std::initializer_list<std::string_view> names);
[[nodiscard]] std::string_view cell_by_names(const std::vector<std::string>& headers, const ResultRows::Row& row,
                                             std::initializer_list<std::string_view> names);
[[nodiscard]] std::string_view cell_by_either(const std::vector<std::string>& headers, const StatementRow& row,
                                              std::string_view first, std::string_view second);
[[nodiscard]] std::string_view cell_by_either(const std::vector<std::string>& headers, const ResultRows::Row& row,
                                              std::string_view first, std::string_view second);

// Where a block's cell of one meaning sits: the first header equal (ASCII case aside) to one of
// the names, as `cell_by_names` finds it, looked up once per block instead of once per row.
class HeaderPosition {
public:
    HeaderPosition(const std::vector<std::string>& headers, std::initializer_list<std::string_view> names);
    // The row's cell there; empty when no header matched, the row is short or the cell is NULL.
    [[nodiscard]] std::string_view operator()(const ResultRows::Row& row) const;

private:
    std::size_t at_;
};

// The object's id; database, schema and object are added when missing. An element already there
// keeps its kind and technology.
std::string ensure_snowflake_object(SnowflakeGraph& graph, std::string_view database, std::string_view schema,
                                    std::string_view object, model::ElementKind kind, std::string_view technology);

// One part: the default database and schema; two: schema and object in the default database;
// more: the last three parts.
std::string resolve_snowflake_object(std::string_view database, std::string_view schema, SnowflakeGraph& graph,
                                     std::string_view name, model::ElementKind kind, std::string_view technology);
std::string resolve_snowflake_table(std::string_view database, std::string_view schema, SnowflakeGraph& graph,
                                    std::string_view name);

// A stage, schema and database by the builders' ids; the stage's id.
std::string ensure_snowflake_stage(SnowflakeGraph& graph, std::string_view database, std::string_view schema,
                                   std::string_view stage);

// A name of access history or object dependencies, by its Snowflake object domain: none without a
// database part; stages become storage, procedures pipelines, functions code functions, views and
// the rest table-kind elements.
std::optional<std::string> resolve_referenced_object(SnowflakeGraph& graph, std::string_view name,
                                                     std::string_view domain);
// The same for a name already split into its three parts; none when any part is empty.
std::optional<std::string> ensure_referenced_object(SnowflakeGraph& graph, std::string_view database,
                                                    std::string_view schema, std::string_view object,
                                                    std::string_view domain, ViewSpelling view_spelling);

[[nodiscard]] std::optional<std::string> find_snowflake_object(const SnowflakeGraph& graph, std::string_view database,
                                                               std::string_view schema, std::string_view object);

// A primary mark replaces any key; a foreign one only fills an empty one. Unknown element or column: nothing.
void mark_column_key(std::map<std::string, model::Element, std::less<>>& elements, std::string_view id,
                     std::string_view column, model::ColumnKey key);

// No self-links; a note already held changes nothing.
void add_snowflake_link(SnowflakeGraph& graph, vocabulary::RelKind kind, std::string_view source,
                        std::string_view target, std::string_view note);

} // namespace quav::core::snowflake
