// How the SQL Server connector reaches a server, and what its scan reads: the arguments
// `connection` and `options` of `sql_databases` and `sql_scan`.
#pragma once

#include "base/json/tagged.hpp"
#include "core/sqlserver/sql_auth.hpp"

#include <string>
#include <vector>

namespace quav::core::sqlserver {

struct Connection {
    std::string server; // host, or host\INSTANCE
    sqlserver::SqlAuth auth;
    bool trust_server_certificate = false; // skipping the check is asked for, never assumed
};

struct ScanOptions {
    std::vector<std::string> databases;
    bool include_agent_jobs = true;
    bool create_views = true;
};

const base::json::RecordDesc& json_record(const Connection*);
const base::json::RecordDesc& json_record(const ScanOptions*);

} // namespace quav::core::sqlserver
