#include "core/assess/key_check.hpp"

#include "core/json/content.hpp"

#include <array>

namespace quav::core::assess {

namespace {

constexpr std::array<std::string_view, 2> kCheckPlatformNames{"databricks", "snowflake"};

} // namespace

std::span<const std::string_view> json_variant_names(const CheckPlatform*) { return kCheckPlatformNames; }

// The two ids lead and have defaults, so a positional check of only the six required values
// is one short, not a check without ids.
const json::RecordDesc& json_record(const Check*) {
    using json::Need;
    static const json::RecordDesc desc =
        json::make_record("Check", {
                                       json::field<&Check::suggestion>("suggestion", Need::defaulted),
                                       json::field<&Check::relationship>("relationship", Need::defaulted),
                                       json::field<&Check::child>("child", Need::required),
                                       json::field<&Check::child_column>("child_column", Need::required),
                                       json::field<&Check::parent>("parent", Need::required),
                                       json::field<&Check::parent_column>("parent_column", Need::required),
                                       json::field<&Check::platform>("platform", Need::required),
                                       json::field<&Check::sql>("sql", Need::required),
                                   });
    return desc;
}

const json::RecordDesc& json_record(const Outcome*) {
    using json::Need;
    static const json::RecordDesc desc =
        json::make_record("Outcome", {
                                         json::field<&Outcome::child_rows>("child_rows", Need::required),
                                         json::field<&Outcome::child_values>("child_values", Need::required),
                                         json::field<&Outcome::orphans>("orphans", Need::required),
                                         json::field<&Outcome::parent_rows>("parent_rows", Need::required),
                                         json::field<&Outcome::parent_distinct>("parent_distinct", Need::required),
                                         json::field<&Outcome::parent_nulls>("parent_nulls", Need::required),
                                         json::field<&Outcome::error>("error", Need::defaulted),
                                     });
    return desc;
}

json::Result<Check> read_key_check(json::Source& source) { return json::Codec<Check>::read(source); }
json::Result<Outcome> read_key_outcome(json::Source& source) { return json::Codec<Outcome>::read(source); }
json::Result<CheckPlatform> read_check_platform(json::Source& source) {
    return json::Codec<CheckPlatform>::read(source);
}

json::Result<std::vector<ProfileResult>> read_profile_results(json::Source& source) {
    return json::Codec<std::vector<ProfileResult>>::read(source);
}

} // namespace quav::core::assess
