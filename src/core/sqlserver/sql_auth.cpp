/*
 * Describes the SQL Server sign-in record to the JSON layer, which reads it through these
 * descriptions. The union picks an alternative by the "method" tag and hands its fields to the
 * matching record description. Each description is a function-local static, built on the first
 * call and shared afterwards. The pointer parameters only select an overload and are never
 * dereferenced, so null is passed.
 */
#include "core/sqlserver/sql_auth.hpp"

namespace quav::core::sqlserver {

namespace json = base::json;
using json::Need;

const json::RecordDesc& json_record(const SqlAuth::SqlLogin*) {
    using R = SqlAuth::SqlLogin;
    static const auto desc = json::make_record("SqlLogin", {json::field<&R::user>("user", Need::required),
                                                            json::field<&R::password>("password", Need::required)});
    return desc;
}

const json::RecordDesc& json_record(const SqlAuth::ConnectionString*) {
    static const auto desc = json::make_record(
        "ConnectionString", {json::field<&SqlAuth::ConnectionString::value>("value", Need::required)});
    return desc;
}

const json::RecordDesc& json_record(const SqlAuth::Entra*) {
    static const auto desc = json::make_record("Entra", {json::field<&SqlAuth::Entra::auth>("auth", Need::required)});
    return desc;
}

// The entries stand in the order of the variant's alternatives, windows first and entra last; keep
// both lists in step when adding one. A null record marks a method without fields.
const json::UnionDesc& json_union(const SqlAuth*) {
    // Passwords and connection strings travel here: nothing given is echoed.
    static const auto desc =
        json::make_union("SqlAuth", "method",
                         {{"windows", "Windows", nullptr},
                          {"sql_login", "SqlLogin", &json_record(static_cast<const SqlAuth::SqlLogin*>(nullptr))},
                          {"azure_cli", "AzureCli", nullptr},
                          {"connection_string", "ConnectionString",
                           &json_record(static_cast<const SqlAuth::ConnectionString*>(nullptr))},
                          {"entra", "Entra", &json_record(static_cast<const SqlAuth::Entra*>(nullptr))}},
                         true);
    return desc;
}

} // namespace quav::core::sqlserver
