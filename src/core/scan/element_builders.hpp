// The element builders of every connector that meets servers, databases, tables and storage
// paths: each element gets an id made of its natural key, so that a server found in a
// repository, in a cloud inventory and in a warehouse scan lands on one element, and the
// identity properties the merge matches by.
#pragma once

#include "core/model/element.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quav::core::scan {

struct QualifiedName {
    std::optional<std::string> database;
    std::string schema;
    std::string object;

    friend bool operator==(const QualifiedName&, const QualifiedName&) = default;
};

// Cut at each "." outside brackets and double quotes; each part loses surrounding quotes and brackets and is lower-cased; the last three
// parts count; one part takes `default_schema` unchanged.
[[nodiscard]] QualifiedName parse_qualified_name(std::string_view name, std::string_view default_schema);

// Trimmed, "tcp:" prefixes gone, lower-cased, cut at the first ":" or ",", trailing dots gone.
[[nodiscard]] std::string normalize_server(std::string_view server);

[[nodiscard]] model::Element host_element(std::string_view server, model::ElementKind kind,
                                          std::string_view technology);
[[nodiscard]] model::Element sql_database_element(std::string_view server, std::string_view database,
                                                  std::string_view technology);
[[nodiscard]] model::Element sql_schema_element(std::string_view server, std::string_view database,
                                                std::string_view schema);
[[nodiscard]] model::Element sql_object_element(std::string_view server, std::string_view database,
                                                std::string_view schema, std::string_view object,
                                                model::ElementKind kind, std::string_view technology);
[[nodiscard]] model::Element path_element(std::string_view path);

// The ids the builders above give, for look-ups that save a build.
[[nodiscard]] std::string host_element_id(std::string_view server);
[[nodiscard]] std::string sql_database_id(std::string_view server, std::string_view database);
[[nodiscard]] std::string sql_object_id(std::string_view server, std::string_view database, std::string_view schema,
                                        std::string_view object);

} // namespace quav::core::scan
