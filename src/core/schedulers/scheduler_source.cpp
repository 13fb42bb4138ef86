/*
 * Describes how the settings of each scheduler source map to JSON: one record description per
 * tool, and a union that chooses among them by the "tool" member. The union takes the address of
 * every record, so its first call builds any that do not exist yet. Each description is a
 * function-local static, built once on first use and then returned by reference for the rest of
 * the program. A new tool needs both its own json_record overload and an entry in the union.
 */
#include "core/schedulers/scheduler_source.hpp"

namespace quav::core::schedulers {

namespace json = base::json;
using json::Need;

// The pointer parameter only selects the overload and is never read, so null is a valid argument.
// In each field the string is the JSON name and the template argument the member: renaming a
// member leaves the JSON format alone, changing the string alters it.
const json::RecordDesc& json_record(const Source::Airflow*) {
    using R = Source::Airflow;
    static const auto desc = json::make_record("Airflow", {json::field<&R::url>("url", Need::required),
                                                           json::field<&R::user>("user", Need::defaulted),
                                                           json::field<&R::secret>("secret", Need::defaulted)});
    return desc;
}

const json::RecordDesc& json_record(const Source::File*) {
    using R = Source::File;
    static const auto desc = json::make_record("File", {json::field<&R::path>("path", Need::required),
                                                        json::field<&R::default_ns>("default_ns", Need::defaulted),
                                                        json::field<&R::tz>("tz", Need::defaulted)});
    return desc;
}

// Both halves of the credential are marked required, and the record has no url member.
const json::RecordDesc& json_record(const Source::Fivetran*) {
    using R = Source::Fivetran;
    static const auto desc = json::make_record(
        "Fivetran", {json::field<&R::key>("key", Need::required), json::field<&R::secret>("secret", Need::required)});
    return desc;
}

// All the members are marked defaulted, url included. The description therefore does not tell a
// source with a token from one with a client id and secret, or from one with neither.
const json::RecordDesc& json_record(const Source::Airbyte*) {
    using R = Source::Airbyte;
    static const auto desc = json::make_record(
        "Airbyte", {json::field<&R::url>("url", Need::defaulted), json::field<&R::token>("token", Need::defaulted),
                    json::field<&R::client_id>("client_id", Need::defaulted),
                    json::field<&R::client_secret>("client_secret", Need::defaulted)});
    return desc;
}

const json::RecordDesc& json_record(const Source::Prefect*) {
    using R = Source::Prefect;
    static const auto desc = json::make_record(
        "Prefect", {json::field<&R::url>("url", Need::required), json::field<&R::key>("key", Need::defaulted)});
    return desc;
}

const json::RecordDesc& json_record(const Source::Dagster*) {
    using R = Source::Dagster;
    static const auto desc = json::make_record(
        "Dagster", {json::field<&R::url>("url", Need::required), json::field<&R::token>("token", Need::defaulted)});
    return desc;
}

// The one member is marked defaulted, so nothing is required here beyond the tool word that
// selects the record.
const json::RecordDesc& json_record(const Source::Fabric*) {
    static const auto desc = json::make_record("Fabric", {json::field<&Source::Fabric::auth>("auth", Need::defaulted)});
    return desc;
}

const json::RecordDesc& json_record(const Source::Aws*) {
    using R = Source::Aws;
    static const auto desc = json::make_record("Aws", {json::field<&R::region>("region", Need::required),
                                                       json::field<&R::profile>("profile", Need::defaulted)});
    return desc;
}

// Project and location are both required, and no credential is among the members.
const json::RecordDesc& json_record(const Source::Gcp*) {
    using R = Source::Gcp;
    static const auto desc = json::make_record("Gcp", {json::field<&R::project>("project", Need::required),
                                                       json::field<&R::location>("location", Need::required)});
    return desc;
}

// The first word of an entry is the value of "tool" in JSON, so changing it breaks settings
// already written with the old word. The second repeats the name given to make_record. The null
// casts only pick overloads, and the stored addresses stay valid because the records are statics.
const json::UnionDesc& json_union(const Source*) {
    // Holds API keys, passwords and tokens: nothing it was given is echoed.
    static const auto desc =
        json::make_union("Source", "tool",
                         {{"airflow", "Airflow", &json_record(static_cast<const Source::Airflow*>(nullptr))},
                          {"file", "File", &json_record(static_cast<const Source::File*>(nullptr))},
                          {"fivetran", "Fivetran", &json_record(static_cast<const Source::Fivetran*>(nullptr))},
                          {"airbyte", "Airbyte", &json_record(static_cast<const Source::Airbyte*>(nullptr))},
                          {"prefect", "Prefect", &json_record(static_cast<const Source::Prefect*>(nullptr))},
                          {"dagster", "Dagster", &json_record(static_cast<const Source::Dagster*>(nullptr))},
                          {"fabric", "Fabric", &json_record(static_cast<const Source::Fabric*>(nullptr))},
                          {"aws", "Aws", &json_record(static_cast<const Source::Aws*>(nullptr))},
                          {"gcp", "Gcp", &json_record(static_cast<const Source::Gcp*>(nullptr))}},
                         true);
    return desc;
}

} // namespace quav::core::schedulers
