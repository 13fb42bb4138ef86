// The element builders of every connector that meets servers, databases, tables and storage
// paths: each element gets an id made of its natural key, so that a server found in a
// repository, in a cloud inventory and in a warehouse scan lands on one element, and the
// identity properties the merge matches by.
#pragma once

#include "base/result_rows.hpp"
#include "core/model/element.hpp"

#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::connectors {

struct QualifiedName {
    std::optional<std::string> database;
    std::string schema;
    std::string object;

    friend bool operator==(const QualifiedName&, const QualifiedName&) = default;
};

// Cut at each "." outside brackets and double quotes; each part loses surrounding quotes and brackets and is
// lower-cased; the last three parts count; one part takes `default_schema` unchanged.
[[nodiscard]] QualifiedName parse_qualified_name(std::string_view name, std::string_view default_schema);

// The parts one after another, in a block of exactly their size. Ids, parents and full names
// are kept once per table of a large scan; joined by "+" each kept the spare room its last
// growth left, and a short one reserved alone is still given a block of thirty.
[[nodiscard]] std::string joined_text(std::initializer_list<std::string_view> parts);

// Trimmed, "tcp:" prefixes gone, lower-cased, cut at the first ":" or ",", trailing dots gone.
[[nodiscard]] std::string normalize_server(std::string_view server);

// "key.{kind_word}" = the value lower-cased, replacing an earlier one: the merge matches on it.
void set_identity_key(model::Element& element, std::string_view kind_word, std::string_view value);

[[nodiscard]] model::Element host_element(std::string_view server, model::ElementKind kind,
                                          std::string_view technology);
[[nodiscard]] model::Element sql_database_element(std::string_view server, std::string_view database,
                                                  std::string_view technology);
[[nodiscard]] model::Element sql_schema_element(std::string_view server, std::string_view database,
                                                std::string_view schema);
[[nodiscard]] model::Element sql_object_element(std::string_view server, std::string_view database,
                                                std::string_view schema, std::string_view object,
                                                model::ElementKind kind, std::string_view technology);
// Named by its last two pieces, each cut before an "@" (a container written container@account).
[[nodiscard]] model::Element path_element(std::string_view path);

// The ids the builders above give, for look-ups that save a build.
[[nodiscard]] std::string host_element_id(std::string_view server);
[[nodiscard]] std::string sql_database_id(std::string_view server, std::string_view database);
[[nodiscard]] std::string sql_object_id(std::string_view server, std::string_view database, std::string_view schema,
                                        std::string_view object);

// A SQL Server result: its rows held compactly, each row read back as one optional text per
// column.
using SqlRows = base::ResultRows;
using SqlRow = base::ResultRows::Row;

// Linked-server name (lower-cased) to its data source's normalised server, from the rows of
// "SELECT name, data_source FROM sys.servers WHERE is_linked = 1"; a later name replaces.
void linked_server_map(const SqlRows& rows, std::map<std::string, std::string, std::less<>>& map);

// The database ids of a server's databases, in order; none on a server that normalises to
// nothing, so a blank server never claims databases of its own.
[[nodiscard]] std::vector<std::string> database_ids(const std::vector<std::string>& databases, std::string_view server);

struct SqlObjectName {
    std::string database;
    std::string schema;
    std::string object;
};

struct SqlDependency {
    SqlObjectName referencing;
    SqlObjectName referenced;
};

// The object ids at both ends of every dependency, each once; none for a blank server.
[[nodiscard]] std::set<std::string, std::less<>> dependency_end_ids(const std::vector<SqlDependency>& dependencies,
                                                                    std::string_view server);

} // namespace quav::core::connectors
