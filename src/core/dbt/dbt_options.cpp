/*
 * Ties JSON field names to the members of DbtOptions and DbtCloud for the shared record reader.
 * Each description is built on the first call and returned by reference; the unnamed pointer only
 * picks the overload.
 */
#include "core/dbt/dbt_options.hpp"

namespace quav::core::dbt {

namespace json = base::json;
using json::Need;

const json::RecordDesc& json_record(const DbtOptions*) {
    static const auto desc = json::make_record("DbtOptions", {json::field<&DbtOptions::path>("path", Need::required),
                                                              json::field<&DbtOptions::host>("host", Need::defaulted),
                                                              json::field<&DbtOptions::manifest>("manifest", Need::defaulted)});
    return desc;
}

// Made as a quiet record because it holds the token: a wrong value's text stays out of the error
// message.
const json::RecordDesc& json_record(const DbtCloud*) {
    static const auto desc =
        json::make_quiet_record("DbtCloud", {json::field<&DbtCloud::account>("account", Need::required),
                                             json::field<&DbtCloud::token>("token", Need::required),
                                             json::field<&DbtCloud::host>("host", Need::defaulted)});
    return desc;
}

} // namespace quav::core::dbt
