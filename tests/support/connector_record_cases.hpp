// Reads one row of the shared case table of connector configuration arguments
// (tests/fixtures/connector_records/cases.json) with our readers: "read" or the refusal's text.
// The golden test and the reading benchmark both go through it.
#pragma once

#include "base/json/parse.hpp"
#include "base/json/source.hpp"
#include "core/connectors/entra_auth.hpp"
#include "core/schedulers/scheduler_source.hpp"
#include "core/sources/source.hpp"
#include "core/sqlserver/sql_auth.hpp"
#include "core/sqlserver/sqlserver_records.hpp"
#include "core/databricks/credentials.hpp"
#include "core/repo/repo_auth.hpp"

#include <string>

namespace quav::testing {

namespace connector_cases {

namespace json = base::json;

template <class U>
std::string read_union_row(const json::Value& request, const std::string& key, const std::string& command) {
    auto read = json::read_union_arg<U>(request, key, command);
    return read ? "read" : read.error().text();
}

template <class R>
std::string read_record_row(const json::Value& request, const std::string& key, const std::string& command) {
    const json::Value* value = json::argument(request, key);
    if (value == nullptr)
        return json::invalid_args(key, command, "command " + command + " missing required key " + key);
    json::ValueSource source(*value);
    auto read = json::Codec<R>::read(source);
    return read ? "read" : json::invalid_args(key, command, read.error().text());
}

// `request` is the row's parsed request; `record` names the reader.
inline std::string read_row(const json::Value& request, const std::string& record, const std::string& key,
                            const std::string& command) {
    if (record == "schedulers::Source") return read_union_row<quav::core::schedulers::Source>(request, key, command);
    if (record == "sources::Source") return read_union_row<quav::core::sources::Source>(request, key, command);
    if (record == "EntraAuth") return read_union_row<quav::core::connectors::EntraAuth>(request, key, command);
    if (record == "SqlAuth") return read_union_row<quav::core::sqlserver::SqlAuth>(request, key, command);
    if (record == "Auth") return read_union_row<quav::core::repo::Auth>(request, key, command);
    if (record == "Credentials") return read_union_row<quav::core::databricks::Credentials>(request, key, command);
    if (record == "sqlserver::Connection")
        return read_record_row<quav::core::sqlserver::Connection>(request, key, command);
    return "no reader for " + record;
}

} // namespace connector_cases

} // namespace quav::testing
