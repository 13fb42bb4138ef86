/*
 * Describes to the JSON codec how the carried option and key check records are laid out, and
 * offers one named reader for each value an operation takes in whole. A reader asks the codec for
 * its type; the codec finds the names or the field table through the overloads of
 * json_variant_names and json_record. The tables hold pointers to members, so a renamed member
 * breaks the build, while the key beside it is plain text that must be kept in step by hand.
 */
#include "core/edit/op_carried.hpp"

#include "core/json/content.hpp"

#include <array>

namespace quav::core::edit {

namespace {

// In the order of the CheckPlatform enumerators, databricks 0 and snowflake 1, so that a value's
// number is its place here. A new platform needs its name at the matching place.
constexpr std::array<std::string_view, 2> kCheckPlatformNames{"databricks", "snowflake"};

} // namespace

// The pointer is unnamed and never read: its type alone picks the overload, so a null one will do.
// The span stays valid because the array lives as long as the program.
std::span<const std::string_view> json_variant_names(const CheckPlatform*) { return kCheckPlatformNames; }

// Every field has a default, so an array may stop early; an operation without options does not
// come through here at all and keeps `PlanOptions::empty()`.
const json::RecordDesc& json_record(const PlanOptions*) {
    using json::Need;
    // Built once, on the first call, and kept, so the returned reference stays good. The order of
    // the fields is their order in an array: two items set from_view and ids and leave detail at
    // "overview" and bands on.
    static const json::RecordDesc desc =
        json::make_record("PlanOptions", {
                                             json::field<&PlanOptions::from_view>("from_view", Need::defaulted),
                                             json::field<&PlanOptions::ids>("ids", Need::defaulted),
                                             json::field<&PlanOptions::detail>("detail", Need::defaulted),
                                             json::field<&PlanOptions::bands>("bands", Need::defaulted),
                                             json::field<&PlanOptions::route>("route", Need::defaulted),
                                             json::field<&PlanOptions::flows_only>("flows_only", Need::defaulted),
                                             json::field<&PlanOptions::replace>("replace", Need::defaulted),
                                             json::field<&PlanOptions::name>("name", Need::defaulted),
                                             json::field<&PlanOptions::placeholders>("placeholders", Need::defaulted),
                                             json::field<&PlanOptions::cloud>("cloud", Need::defaulted),
                                         });
    return desc;
}

const json::RecordDesc& json_record(const RunOptions*) {
    using json::Need;
    // With every key left out the member initialisers stand: the whole model, at metadata depth,
    // without hints.
    static const json::RecordDesc desc =
        json::make_record("RunOptions", {
                                            json::field<&RunOptions::scope>("scope", Need::defaulted),
                                            json::field<&RunOptions::depth>("depth", Need::defaulted),
                                            json::field<&RunOptions::include_hints>("include_hints", Need::defaulted),
                                            json::field<&RunOptions::by>("by", Need::defaulted),
                                            json::field<&RunOptions::at>("at", Need::defaulted),
                                        });
    return desc;
}

// The two ids lead and have defaults, so a positional check of only the six required values
// is one short, not a check without ids.
const json::RecordDesc& json_record(const Check*) {
    using json::Need;
    // In an object the two ids may be missing and stay blank. An array has to run through all
    // eight places, because the required sql comes last.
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
    // The error comes last and may be left out, so an array of the six counts alone is a complete
    // outcome of a query that ran.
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

json::Result<PlanOptions> read_plan_options(json::Source& source) { return json::Codec<PlanOptions>::read(source); }
json::Result<Check> read_key_check(json::Source& source) { return json::Codec<Check>::read(source); }
json::Result<Outcome> read_key_outcome(json::Source& source) { return json::Codec<Outcome>::read(source); }
json::Result<CheckPlatform> read_check_platform(json::Source& source) {
    return json::Codec<CheckPlatform>::read(source);
}

// The list and the pair need no field table of their own: the codec builds both from the tables of
// Check and Outcome, and each item is one check followed by its outcome.
json::Result<std::vector<ProfileResult>> read_profile_results(json::Source& source) {
    return json::Codec<std::vector<ProfileResult>>::read(source);
}

} // namespace quav::core::edit
