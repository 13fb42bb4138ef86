/*
 * Ties JSON keys to struct members through one description per type, built on the first call and
 * shared afterwards; the unnamed pointer only picks the overload.
 */
#include "core/sqlserver/sqlserver_records.hpp"

namespace quav::core::sqlserver {

namespace json = base::json;
using json::Need;

const json::RecordDesc& json_record(const Connection*) {
    using R = Connection;
    // Quiet since `auth` can hold a password: a wrong value is reported by kind, "a string,
    // expected a boolean", without its text.
    static const auto desc = json::make_quiet_record(
        "Connection", {json::field<&R::server>("server", Need::required), json::field<&R::auth>("auth", Need::required),
                       json::field<&R::trust_server_certificate>("trust_server_certificate", Need::defaulted)});
    return desc;
}

const json::RecordDesc& json_record(const ScanOptions*) {
    using R = ScanOptions;
    // Leaving out a defaulted key keeps the struct's initializer, here true for both flags.
    static const auto desc =
        json::make_record("ScanOptions", {json::field<&R::databases>("databases", Need::required),
                                          json::field<&R::include_agent_jobs>("include_agent_jobs", Need::defaulted),
                                          json::field<&R::create_views>("create_views", Need::defaulted)});
    return desc;
}

} // namespace quav::core::sqlserver
