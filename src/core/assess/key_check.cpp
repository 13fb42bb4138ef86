/*
 * Gives the JSON layer what it needs to read and write the key-profiling records: the platform's
 * allowed names, and for each record its fields in order with whether each may be absent. The
 * null-typed pointer parameters carry no data; they only let the overload be picked by type. Field
 * order here is also the order of the positional array form, so moving a line changes which value
 * lands in which member.
 */
#include "core/assess/key_check.hpp"

#include "base/json/content.hpp"

#include <array>

namespace quav::core::assess {

namespace {

// Kept in the enumerators' order, databricks then snowflake, as position is all that ties a name
// to its value.
constexpr std::array<std::string_view, 2> kProfilePlatformNames{"databricks", "snowflake"};

} // namespace

// The span points into a constant with static storage, so it outlives the call.
std::span<const std::string_view> json_variant_names(const ProfilePlatform*) { return kProfilePlatformNames; }

// The two ids lead and have defaults, so a positional check of only the six required values
// is one short, not a check without ids.
const base::json::RecordDesc& json_record(const Check*) {
    using base::json::Need;
    // Built on the first call and kept, so the returned reference stays valid until the program
    // ends.
    static const base::json::RecordDesc desc =
        base::json::make_record("Check", {
                                             base::json::field<&Check::suggestion>("suggestion", Need::defaulted),
                                             base::json::field<&Check::relationship>("relationship", Need::defaulted),
                                             base::json::field<&Check::child>("child", Need::required),
                                             base::json::field<&Check::child_column>("child_column", Need::required),
                                             base::json::field<&Check::parent>("parent", Need::required),
                                             base::json::field<&Check::parent_column>("parent_column", Need::required),
                                             base::json::field<&Check::platform>("platform", Need::required),
                                             base::json::field<&Check::sql>("sql", Need::required),
                                         });
    return desc;
}

const base::json::RecordDesc& json_record(const Outcome*) {
    using base::json::Need;
    // The defaulted `error` stands last, so six counts alone, such as [1,1,0,1,1,0], make a
    // complete positional outcome.
    static const base::json::RecordDesc desc = base::json::make_record(
        "Outcome", {
                       base::json::field<&Outcome::child_rows>("child_rows", Need::required),
                       base::json::field<&Outcome::child_values>("child_values", Need::required),
                       base::json::field<&Outcome::orphans>("orphans", Need::required),
                       base::json::field<&Outcome::parent_rows>("parent_rows", Need::required),
                       base::json::field<&Outcome::parent_distinct>("parent_distinct", Need::required),
                       base::json::field<&Outcome::parent_nulls>("parent_nulls", Need::required),
                       base::json::field<&Outcome::error>("error", Need::defaulted),
                   });
    return desc;
}

} // namespace quav::core::assess
