// How the SQL Server connector signs in: the tagged record under "auth" of a SQL Server
// connection. It has no default: a connection names its sign-in.
#pragma once

#include "base/json/tagged.hpp"
#include "base/secret.hpp"
#include "core/connectors/entra_auth.hpp"

#include <string>
#include <variant>

namespace quav::core::sqlserver {

struct SqlAuth {
    struct Windows {};
    struct SqlLogin {
        std::string user;
        base::Secret password;
    };
    struct AzureCli {};
    // Server and credentials both come from the connection string, which holds the password.
    struct ConnectionString {
        base::Secret value;
    };
    // Required here: unlike the sources, no fallback to the Azure command line.
    struct Entra {
        connectors::EntraAuth auth;
    };

    std::variant<Windows, SqlLogin, AzureCli, ConnectionString, Entra> variant;
};

const base::json::UnionDesc& json_union(const SqlAuth*);
const base::json::RecordDesc& json_record(const SqlAuth::SqlLogin*);
const base::json::RecordDesc& json_record(const SqlAuth::ConnectionString*);
const base::json::RecordDesc& json_record(const SqlAuth::Entra*);

} // namespace quav::core::sqlserver
